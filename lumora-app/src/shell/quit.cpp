#include "shell/quit.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <future>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "shell/guarded_writes.hpp"
#include "shell/keyring_calls.hpp"
#include "shell/services.hpp"

namespace lumora::app {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// True once the write that ran has ended, or when none ran; false when `deadline` came first.
template <typename Contents>
bool ended_by(const CoalescedWrite<Contents>& write, Deadline deadline) {
  if (!write.running || !write.ended.valid()) return true;
  return write.ended.wait_until(deadline) == std::future_status::ready;
}

// The state's entries, with the start-up read's behind them when it has not been applied.
// Nothing is written when that read has not ended by `deadline`, or leaves the file alone.
Result<void> write_ledger_at_quit(Lumora& view, bool ledger_free, Deadline deadline) {
  const RunningJobs& jobs = *view.jobs;
  if (jobs.ledger_kept_in_memory) return {};  // said when it was read
  const std::optional<std::shared_future<LedgerFileRead>>& read = jobs.ledger_read;
  if (!ledger_free || (read && read->wait_until(deadline) != std::future_status::ready)) {
    print_line(
        "quit while the download ledger was being read or written; the latest downloads are "
        "not saved");
    return {};
  }
  LedgerEntries entries = view.core.state.ledger_entries;
  if (read) {
    LedgerFileRead older = read->get();
    if (!older.may_replace) return {};  // said when it was read
    entries.add_older(std::move(older.ledger.entries));
  }
  return ledger_writer(*view.services)(Ledger{.entries = entries.to_vector()},
                                       *view.services->ledger_path);
}

// Stops every photo download still running: from here on none moves a photo into place. The
// photos they moved before, in order.
std::vector<std::pair<Item, std::filesystem::path>> stop_downloads(RunningJobs& jobs) {
  std::vector<std::pair<Item, std::filesystem::path>> placed;
  for (auto& [download, stop] : std::exchange(jobs.running_downloads, {})) {
    std::vector<std::pair<Item, std::filesystem::path>> some = stop->stop();
    placed.insert(placed.end(), std::make_move_iterator(some.begin()),
                  std::make_move_iterator(some.end()));
    jobs.stopped_downloads.push_back(std::move(stop));
  }
  return placed;
}

}  // namespace

void quit_program(Lumora& view) {
  // The downloads stop before the ledger's last write, so that no photo gets into place after
  // it; what they placed is recorded first (DownloadsStopped), and the quit comes again.
  if (std::vector<std::pair<Item, std::filesystem::path>> placed = stop_downloads(*view.jobs);
      !placed.empty() && view.controls.send.alive()) {
    view.controls.send(msg::DownloadsStopped{std::move(placed)});
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + quit_wait;
  RunningJobs& jobs = *view.jobs;
  const Services& s = *view.services;
  const bool settings_free = ended_by(jobs.settings_write, deadline);
  const bool ledger_free = ended_by(jobs.ledger_write, deadline);
  finish_keyring_calls(jobs, deadline);
  // A stopped transfer removes its partial file as it ends.
  for (const std::shared_ptr<DownloadStop>& stopped : std::exchange(jobs.stopped_downloads, {})) {
    if (!stopped->wait_until_ended(deadline)) {
      print_line("quit before a stopped download had removed its partial files");
      break;
    }
  }
  if (jobs.settings_write.next && s.settings_path) {
    if (settings_free) {
      write_settings(settings_writer(s), *jobs.settings_write.next, *s.settings_path);
    } else {
      print_line("quit while the settings were being written; the latest change is not saved");
    }
    jobs.settings_write.next.reset();
  }
  if (jobs.ledger_write.next && s.ledger_path) {
    guarded(ledger_failed, [&] { return write_ledger_at_quit(view, ledger_free, deadline); });
    jobs.ledger_write.next.reset();
  }
  // The metadata files of what the ledger holds go in turn; none is asked for after this.
  if (!jobs.metadata_writes->wait_until_idle(deadline)) {
    if (const std::size_t left = jobs.metadata_writes->unfinished(); left > 0) {
      print_line(fmt::format("quit before {} metadata files were written", left));
    }
  }
  if (Application* app = s.application) app->quit();
}

}  // namespace lumora::app
