#pragma once

// The two opaque holders of the root view, for the shell's sources only: what the shell talks
// to, and the jobs it keeps track of while they run. Views never see this header, so they
// compile without the network runtime.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/records/ledger_entries.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/token_store.hpp"
#include "shell/keyring_calls.hpp"
#include "shell/serial_jobs.hpp"
#include "shell/serial_tasks.hpp"
#include "uikit/platform.hpp"
#include "uikit/window.hpp"

namespace lumora::app {

struct Services {
  ApiClient api_client{};  // cloned into every request job
  net::HttpClient download_client{};
  // Called on the keyring's own queue, off the UI thread; shared with the jobs in that queue.
  std::shared_ptr<TokenStore> token_store{};
  std::optional<std::filesystem::path> settings_path{};
  std::optional<std::filesystem::path> ledger_path{};
  // Kept from a Log Out until the keyring confirms it (shell/keyring_calls.hpp).
  std::optional<std::filesystem::path> sign_out_marker{};
  std::optional<std::filesystem::path> drag_out_dir{};
  http::CacheFolder image_cache_folder{};  // the disk cache of images; null without one
  // The window the view is drawn in (null when it is drawn nowhere), the application's window
  // around it and the application (null in tests that need none), the platform's services.
  uikit::Window* window = nullptr;
  ShellWindow* shell_window = nullptr;
  Application* application = nullptr;
  uikit::Platform* platform = nullptr;
  // Read and write "downloads.json" and write "settings.json" (read_ledger_file, save_ledger
  // and save_settings, unless a test watches them); on the blocking pool, and at quit.
  std::function<LedgerFileRead(const std::filesystem::path&)> ledger_reader{};
  std::function<Result<void>(const Ledger&, const std::filesystem::path&)> ledger_writer{};
  std::function<Result<void>(const Settings&, const std::filesystem::path&)> settings_writer{};
  // Writes a photo's metadata file (write_download_metadata, unless a test watches them); the
  // writes run in turn.
  std::function<net::Task<void>(Entry, std::string)> metadata_writer{};
  // Waits on the UI thread with the events running (a drop asking for the dragged files).
  std::function<bool(const std::function<bool()>& done, std::chrono::nanoseconds timeout)>
      wait_in_loop{};
  // The time stamps of ledger entries and mood-board titles.
  std::function<std::chrono::system_clock::time_point()> clock = std::chrono::system_clock::now;
  // The loop that applies messages (what every Send reaches) and the executor it runs effects
  // with; both end with the view.
  std::shared_ptr<Dispatch> dispatch{};
  std::unique_ptr<ShellExecutor> executor{};
  std::vector<std::shared_ptr<void>> subscriptions{};  // inputs and window bounds; end with us
};

// A file written off the UI thread: while one write runs, later contents wait and the newest of
// them goes in one next write.
template <typename Contents>
struct CoalescedWrite {
  bool running = false;
  std::optional<Contents> next{};    // newest contents asked for while one write ran
  std::shared_future<void> ended{};  // of the write running; waited for at quit
};

struct RunningJobs {
  std::map<std::uint64_t, std::filesystem::path> drag_out_files{};  // prepared, by item id
  std::map<std::uint64_t, net::JoinHandle<Result<std::filesystem::path>>> drag_out_tasks{};
  std::shared_future<void> drag_out_cleared{};  // ready once the start-up clean-up has ended
  bool window_save_pending = false;
  std::shared_ptr<SerialJobs> keyring = std::make_shared<SerialJobs>();
  KeyringCalls keyring_calls{};
  // The start's token, read before the window (start_reading_token); taken by its load.
  std::shared_future<std::optional<std::string>> early_token{};
  // The one-time import ran: the start's first job saves the settings, and says nothing of a
  // failure.
  bool settings_save_once = false;
  // The photo downloads, single and bulk, whose outcome has not been applied, by number: the
  // quit stops them and records what they moved into place, then waits for them to end.
  std::uint64_t downloads_started = 0;
  std::map<std::uint64_t, std::shared_ptr<DownloadStop>> running_downloads{};
  std::vector<std::shared_ptr<DownloadStop>> stopped_downloads{};
  std::shared_ptr<SerialTasks> metadata_writes = std::make_shared<SerialTasks>();
  // The folders this run has written metadata files to: its first write into each removes the
  // temporaries that killed writes left there before the run started.
  std::set<std::filesystem::path> metadata_folders{};
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
  CoalescedWrite<Settings> settings_write{};
  CoalescedWrite<bool> ledger_write{};  // the ledger's contents are the state's when it starts
  // The ledger's writes keep their own copy of it, brought up to date with the batches
  // recorded since the last write began: a write costs the UI thread the batch, not the whole
  // ledger. Touched by one write at a time (and by the start-up read, before any write).
  std::shared_ptr<LedgerEntries> ledger_written = std::make_shared<LedgerEntries>();
  std::vector<std::vector<Entry>> ledger_batches{};  // oldest batch first, each newest first
  bool ledger_written_current = false;  // false: the next write copies the state's entries
  // The start-up read of "downloads.json" until its entries are in the state: no save may
  // write before, or the file would lose what it held.
  std::optional<std::shared_future<LedgerFileRead>> ledger_read{};
  // The read could not vouch that the file may be replaced (it ended abnormally, or the file
  // could be neither read nor moved aside): the run keeps its downloads in memory only.
  bool ledger_kept_in_memory = false;
};

}  // namespace lumora::app
