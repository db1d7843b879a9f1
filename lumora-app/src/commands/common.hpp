#pragma once

// What the handlers share: running a state operation (which closes the dropdowns), saving the
// settings, the download folder, and the parts of the services an update may read.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/popups.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora::app {

// The operation's record, with the popups closed as the rule says.
ShellEffects operate(Lumora& view, Effects effects, Closing why = Closing::StateOperation);

// Effects of one step.
template <typename S>
ShellEffects just(S step) {
  ShellEffects fx;
  fx.add(std::move(step));
  return fx;
}
ShellEffects just_toast(std::string text);

// The settings as they are now, to be written to "settings.json".
step::SaveSettings save_settings_now(const Lumora& view);

std::filesystem::path download_folder(const Lumora& view);

// The service's address ("" without services), a page on its site, and the time now.
std::string service_base_url(const Lumora& view);
std::string service_page(const Lumora& view, std::string_view path);
std::chrono::system_clock::time_point clock_now(const Lumora& view);

// The ledger entry (newest first, one per photo) and the metadata file written beside the
// photo; the caller saves "downloads.json" once it has recorded what it has.
void record_download(Lumora& view, ShellEffects& fx, Item item, std::filesystem::path path);
// The same for a batch in finishing order, put into the ledger at once: the last to finish
// first. One pass over a long ledger instead of one a photo.
void record_downloads(Lumora& view, ShellEffects& fx,
                      std::vector<std::pair<Item, std::filesystem::path>> downloaded);

// Whether the outcome of photo download `number` (0: not numbered) is to be applied, which
// forgets the download: not once the quit has stopped it and recorded what it moved into place.
bool download_outcome_applies(Lumora& view, std::uint64_t number);

// "Download started {file name}", then the photo into the download folder (always fetched
// anew); PhotoDownloaded comes back.
ShellEffects start_download(const Lumora& view, Item item);

// A photo of the current list, or null.
const Item* listed_item(const AppState& state, std::uint64_t id);

}  // namespace lumora::app
