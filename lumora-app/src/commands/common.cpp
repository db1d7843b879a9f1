/*
 * Helpers from which the command handlers build their effects: they change the view's state
 * directly and put file writes into ShellEffects as steps. record_download is a batch of one for
 * record_downloads, which adds the metadata steps, queues a copy of the batch for the ledger's
 * writer and records the entries in the state. Saving the ledger is left to the caller.
 */
#include "commands/common.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "lumora/core/records/entry.hpp"
#include "lumora/core/records/ledger_entries.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "shell/services.hpp"

namespace lumora::app {

// The effects are an argument, so a state operation called in the argument list has already run
// when the popups close.
ShellEffects operate(Lumora& view, Effects effects, Closing why) {
  close_popups(view.popups, why);
  ShellEffects fx;
  fx.add(std::move(effects));
  return fx;
}

ShellEffects just_toast(std::string text) {
  ShellEffects fx;
  fx.toast(std::move(text));
  return fx;
}

step::SaveSettings save_settings_now(const Lumora& view) {
  return step::SaveSettings{view.core.settings};
}

std::filesystem::path download_folder(const Lumora& view) {
  return effective_download_folder(view.core.settings);
}

std::string service_base_url(const Lumora& view) {
  return view.services ? view.services->api_client.base_url : std::string();
}

std::string service_page(const Lumora& view, std::string_view path) {
  return view.services ? join_base_url(view.services->api_client, path) : std::string(path);
}

std::chrono::system_clock::time_point clock_now(const Lumora& view) {
  return view.services && view.services->clock ? view.services->clock()
                                               : std::chrono::system_clock::now();
}

void record_download(Lumora& view, ShellEffects& fx, Item item, std::filesystem::path path) {
  std::vector<std::pair<Item, std::filesystem::path>> one;
  one.emplace_back(std::move(item), std::move(path));
  record_downloads(view, fx, std::move(one));
}

void record_downloads(Lumora& view, ShellEffects& fx,
                      std::vector<std::pair<Item, std::filesystem::path>> downloaded) {
  AppState& state = view.core.state;
  std::unordered_set<std::uint64_t> ids;
  std::vector<Entry> newest_first;
  // Walks backwards, so the last download of a photo wins: A, B, A again gives the later A, then
  // B.
  for (auto it = downloaded.rbegin(); it != downloaded.rend(); ++it) {
    if (!ids.insert(it->first.id).second) continue;  // a later download of the same photo
    // Must come before the next statement, which moves the item away.
    std::optional<Source> source = find_item_source(state, it->first);
    newest_first.push_back(new_ledger_entry(std::move(it->first), std::move(source),
                                            std::move(it->second), clock_now(view)));
  }
  // Backwards again, so the metadata steps are added in finishing order.
  for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
    fx.add(step::WriteMetadata{*it});
  }
  // The ledger's writer keeps its own copy and is handed the batch alone.
  if (view.jobs) view.jobs->ledger_batches.push_back(newest_first);
  // Taken out of the state, changed, then handed back through set_ledger_entries; in between, the
  // state's own ledger must not be read.
  LedgerEntries entries = std::move(state.ledger_entries);
  entries.record(std::move(newest_first));
  set_ledger_entries(state, std::move(entries));
}

bool download_outcome_applies(Lumora& view, std::uint64_t number) {
  // The erase lets a numbered outcome apply once: the first call for a running 7 removes it and
  // gives true, a second finds nothing and gives false.
  return number == 0 || !view.jobs || view.jobs->running_downloads.erase(number) == 1;
}

// Points into state.items, so it is good only until that list changes.
const Item* listed_item(const AppState& state, std::uint64_t id) {
  const auto found = std::find_if(state.items.begin(), state.items.end(),
                                  [id](const Item& item) { return item.id == id; });
  return found == state.items.end() ? nullptr : &*found;
}

}  // namespace lumora::app
