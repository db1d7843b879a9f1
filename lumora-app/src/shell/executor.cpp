/*
 * Carries out the steps in a ShellEffects, in order. Steps that concern only the view (toasts,
 * timers, focus, redraws) are applied by apply_window_step, which both executors share;
 * RuntimeExecutor gives the others to a run_step overload, while RecordingExecutor keeps them for
 * take(). Work with an answer goes out through HandBack together with a function that turns its
 * outcome into a Msg. File writes, the ledger read and downloads also leave futures or stop
 * handles in view.jobs, for a quit that comes while they run.
 */
#include "lumora/app/shell/executor.hpp"

#include <fmt/format.h>

#include <exception>
#include <future>
#include <string_view>
#include <utility>

#include "lumora/api/overloaded.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/app/mood_board/export.hpp"
#include "lumora/app/platform/shell.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/shell/hand_back.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/core/downloads/download.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "shell/guarded_writes.hpp"
#include "shell/jobs.hpp"
#include "shell/keyring_calls.hpp"
#include "shell/quit.hpp"
#include "shell/services.hpp"
#include "uikit/app.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

// For messages only: a path is bytes that need not be valid text, so the result may not name the
// file any more.
std::string shown_path(const fs::path& path) { return text::decode_lossy(path.native()); }

// The start-up read of `path` on the blocking pool. One that throws, or that could not vouch
// for the file, leaves the file to itself for the run, and says so.
template <typename Read>
LedgerFileRead read_ledger_guarded(Read&& read, const fs::path& path) {
  // Filled by either handler, so that both kinds of exception end in the one message below.
  std::string error;
  try {
    LedgerFileRead done = read();
    // A reader that returns normally but withholds may_replace still has its entries passed on;
    // only the later writing is ruled out.
    if (!done.may_replace) {
      print_line(fmt::format("this run keeps its downloads in memory and leaves {} as it is",
                             shown_path(path)));
    }
    return done;
  } catch (const std::exception& thrown) {
    error = thrown.what();
  } catch (...) {
    error = "an unknown exception";
  }
  print_line(
      fmt::format("the download ledger {} could not be read ({}); this run keeps its "
                  "downloads in memory and leaves the file as it is",
                  shown_path(path), error));
  return LedgerFileRead{.may_replace = false};
}

// Does nothing while the view has no services or no window yet.
void focus(Lumora& view, FocusTarget target) {
  uikit::Window* window = view.services ? view.services->window : nullptr;
  if (window == nullptr) return;
  switch (target) {
    case FocusTarget::Root:
      window->focus(view.controls.focus_handle);
      break;
    case FocusTarget::SearchInput:
      view.controls.search_input.focus(*window);
      break;
    case FocusTarget::CollectionNameInput:
      view.controls.collection_name_input.focus(*window);
      break;
  }
}

void show_toast(Lumora& view, std::string text, uikit::Executor& timers) {
  const std::uint64_t id = view.core.next_toast_id++;
  view.core.toasts.push_back(Toast{.message = std::move(text), .id = id, .fading = false});
  // The timer carries the id, not a position, because other toasts may come or go before it fires.
  // It only announces the fading; the toast is not removed here.
  timers.after(toast_shown_for, [send = view.controls.send, id] { send(msg::ToastFading{id}); });
}

void release_in(uikit::Window& window, const uikit::ImageSource& source) {
  if (uikit::ImageCache* cache = uikit::image_cache(window)) cache->remove(source);
}

// Every window of the application drops its decoded copy.
void release_image(uikit::Window& window, std::string_view url) {
  const uikit::ImageSource source = uikit::image_source(url);
  uikit::App* app = window.app();
  // A window that belongs to no application can release only its own copy.
  if (app == nullptr) {
    release_in(window, source);
    return;
  }
  for (uikit::Window* each : app->windows()) release_in(*each, source);
}

Result<void> open_path(ShellOpenKind kind, const fs::path& path) {
  switch (kind) {
    case ShellOpenKind::File:
      return platform::open_with_shell(path);
    case ShellOpenKind::Reveal:
      return platform::reveal_in_explorer(path);
    // The folder may not exist before the first download, so it is created first; one that already
    // exists is no error.
    case ShellOpenKind::Folder: {
      std::error_code error;
      fs::create_directories(path, error);
      if (error) return fail(Error{error.message()});
      return platform::open_with_shell(path);
    }
    // Nothing is opened for this kind, and the step counts as done.
    case ShellOpenKind::Share:
      return {};
  }
  return {};
}

std::string_view open_kind_name(ShellOpenKind kind) {
  switch (kind) {
    case ShellOpenKind::File:
      return "File";
    case ShellOpenKind::Reveal:
      return "Reveal";
    case ShellOpenKind::Folder:
      return "Folder";
    case ShellOpenKind::Share:
      return "Share";
  }
  return "File";
}

std::vector<uikit::MenuItem> menu_items(MenuKind kind) {
  switch (kind) {
    case MenuKind::App:
      return app_menu_items();
    case MenuKind::Item:
      return item_context_menu_items(false);
    case MenuKind::FavoriteItem:
      return item_context_menu_items(true);
  }
  return {};
}

// An outcome has two layers: the outer is empty when the job ended abnormally, the inner when the
// download itself failed. Both become nullopt here. On success the path is moved out, so the
// outcome must not be read for it again.
template <typename T>
std::optional<fs::path> path_of(Result<Result<fs::path, T>>& outcome) {
  if (!outcome.has_value() || !outcome->has_value()) return std::nullopt;
  return std::move(**outcome);
}

struct RunningDownload {
  std::uint64_t number = 0;
  std::shared_ptr<DownloadStop> stop;
};

// A photo download is numbered and kept until its outcome is applied, for a quit that comes
// before: the quit stops it and records what it moved into place.
RunningDownload register_download(RunningJobs& jobs) {
  // The count is raised first: with 4 downloads started so far, this one is number 5. The stop
  // handle is shared by the list and the job, so a quit can reach a download that is already
  // running.
  RunningDownload download{.number = ++jobs.downloads_started,
                           .stop = std::make_shared<DownloadStop>()};
  jobs.running_downloads.emplace(download.number, download.stop);
  return download;
}

class RuntimeExecutor final : public ShellExecutor {
 public:
  // Members are initialized in the order of their declaration, not of this list. relay_ therefore
  // exists before hand_back_ takes it, and track_ is copied before the parameter is moved on;
  // reordering the fields below would break this.
  RuntimeExecutor(uikit::Executor& ui, Send send, JobTracker track)
      : relay_(std::make_shared<UiExecutorRelay>(ui)),
        track_(track),
        hand_back_(relay_, send, std::move(track)) {}
  // hand_back_ holds the same relay, so dropping relay_ alone would not end it; it has to be
  // closed.
  ~RuntimeExecutor() override { relay_->close(); }

  void run(Lumora& view, ShellEffects effects) override {
    // Each step is passed by mutable reference, so a run_step may move its contents out; a step is
    // not to be read again after its turn.
    for (Step& step : effects.steps) {
      if (apply_window_step(view, step, *relay_)) continue;
      std::visit([&](auto& each) { run_step(view, each); }, step);
    }
    // Last, so that several list changes in one batch reset the scroll position only once.
    follow_list_generation(view);
  }

 private:
  // The steps below need view.services to be set; unlike focus() and notify(), this does not
  // check.
  Services& services(Lumora& view) { return *view.services; }

  void run_step(Lumora& view, Effects& effects) {
    for (std::string& message : effects.messages) show_toast(view, std::move(message), *relay_);
    push_token_calls(*view.jobs, services(view), effects);
    for (Effect& effect : effects.effects) {
      // The effect itself is moved into the job, so a copy stays with the answer's function:
      // failed_result needs it to say which request failed.
      Effect sent = effect;
      // Session and token are those of this moment. The answer carries the session that asked, so
      // a reply that arrives after a change of session can be told apart.
      hand_back_.spawn(
          [sent = std::move(sent),
           session = view.core.state.session](Result<EffectResult> outcome) -> Msg {
            if (outcome.has_value()) return msg::RequestAnswered{std::move(*outcome), session};
            // A job that ended abnormally counts as a failed request, so no busy flag stays up.
            return msg::RequestAnswered{
                failed_result(sent, api_error::Offline{.error = outcome.error().message}), session};
          },
          jobs::api_request, services(view).api_client, view.core.state.token, std::move(effect));
    }
  }

  // Applied by apply_window_step; never reaches here.
  void run_step(Lumora&, step::Toast&) {}
  // std::visit in run() needs an overload for each kind of step, even for those already applied.
  void run_step(Lumora&, step::After&) {}
  void run_step(Lumora&, step::Focus&) {}
  void run_step(Lumora&, step::RenderAgain&) {}

  void run_step(Lumora& view, step::ShowMenu& step) {
    Services& s = services(view);
    if (s.platform == nullptr || s.window == nullptr) return;
    s.platform->show_popup_menu(*s.window, step.at, menu_items(step.menu), step.style);
  }

  void run_step(Lumora& view, step::OpenUrl& step) {
    if (uikit::Platform* platform = services(view).platform) (void)platform->open_url(step.url);
  }

  // Starting a program or asking the session bus takes long in a process this size: on the
  // blocking pool.
  void run_step(Lumora&, step::OpenPath& step) {
    hand_back_.spawn_blocking(
        [](Result<bool> opened) -> Msg {
          // False covers both a job that ended abnormally and a path that did not open; the second
          // has already printed its reason on the pool.
          return msg::PathOpened{.opened = opened.has_value() && *opened};
        },
        [kind = step.kind, path = std::move(step.path)] {
          const Result<void> done = open_path(kind, path);
          if (!done) {
            print_line(fmt::format("{} {}: {}", open_kind_name(kind), path.string(),
                                   done.error().message));
          }
          return done.has_value();
        });
  }

  void run_step(Lumora& view, step::WriteClipboardText& step) {
    if (uikit::Platform* platform = services(view).platform) {
      platform->write_clipboard_text(std::move(step.text));
    }
  }

  void run_step(Lumora& view, step::WriteClipboardImage& step) {
    uikit::Platform* platform = services(view).platform;
    // A missing platform is treated as a failed write, so that the answer below is sent in either
    // case.
    const Result<void> written = platform != nullptr ? platform->write_clipboard_image(step.image)
                                                     : Result<void>(fail(Error{"no clipboard"}));
    if (!written) print_line(fmt::format("clipboard: {}", written.error().message));
    view.controls.send(msg::ClipboardImageWritten{.written = written.has_value()});
  }

  void run_step(Lumora& view, step::SaveSettings& step) {
    const std::optional<fs::path>& path = services(view).settings_path;
    if (!path) return;
    CoalescedWrite<Settings>& write = view.jobs->settings_write;
    // Only the newest settings wait. If A is being written when B and then C arrive, C replaces B
    // in write.next and B never reaches the disk. The flag is not cleared here: the end of the
    // write is announced by SettingsSaved.
    if (write.running) {
      write.next = std::move(step.settings);
      return;
    }
    write.running = true;
    write.ended = start_write(
        [writer = settings_writer(services(view)), settings = std::move(step.settings),
         path = *path, quiet = step.quiet] {
          // A quiet save drops the writer's result; the other kind goes through write_settings.
          if (quiet) {
            (void)writer(settings, path);
          } else {
            write_settings(writer, settings, path);
          }
        },
        msg::SettingsSaved{});
  }

  // The entries are taken as they are now: later ones go in the next write. Until the start-up
  // read is in the state, the save waits for it (LedgerLoaded starts it).
  void run_step(Lumora& view, step::SaveLedger&) {
    RunningJobs& jobs = *view.jobs;
    const std::optional<fs::path>& path = services(view).ledger_path;
    // With no file to write to, the batches are discarded; they would otherwise pile up for the
    // whole run.
    if (!path || jobs.ledger_kept_in_memory) {
      jobs.ledger_batches.clear();
      return;
    }
    CoalescedWrite<bool>& write = jobs.ledger_write;
    // A flag is enough here, unlike for the settings: the batches stay in jobs.ledger_batches
    // until a later write takes them. The single running write is also what keeps two jobs from
    // changing the shared copy at once.
    if (write.running || jobs.ledger_read) {
      write.next = true;
      return;
    }
    write.running = true;
    std::optional<LedgerEntries> whole;
    // The full list is copied out of the state only while the writes' copy is not current. From
    // then on the flag is set and a save hands over just the new batches, however long the ledger
    // is.
    if (!jobs.ledger_written_current) whole = view.core.state.ledger_entries;
    jobs.ledger_written_current = true;
    write.ended = start_write(
        [writer = ledger_writer(services(view)), copy = jobs.ledger_written,
         whole = std::move(whole), batches = std::exchange(jobs.ledger_batches, {}),
         path = *path]() mutable {
          guarded(ledger_failed, [&] {
            // The full list replaces the copy, and the batches taken with it are not applied on
            // top. Otherwise they are recorded in the order they came: with 3 batches waiting,
            // record() runs 3 times and the file is written once.
            if (whole) {
              *copy = std::move(*whole);
            } else {
              for (std::vector<Entry>& batch : batches) copy->record(std::move(batch));
            }
            return writer(Ledger{.entries = copy->to_vector()}, path);
          });
        },
        msg::LedgerSaved{});
  }

  void run_step(Lumora& view, step::LoadToken&) {
    // The tracker may be an empty function, and calling one would throw; null is passed instead.
    push_token_load(*view.jobs, services(view), hand_back_, track_ ? track_() : nullptr);
  }

  // The entries also go to the read's future, for a quit that comes before they are applied,
  // and to the writes' copy, which the batches recorded meanwhile then bring up to date.
  void run_step(Lumora& view, step::LoadLedger&) {
    const std::optional<fs::path>& path = services(view).ledger_path;
    if (!path) return;
    auto read = std::make_shared<std::promise<LedgerFileRead>>();
    // Set before the job starts, so that a SaveLedger step handled after this one finds it and
    // waits.
    view.jobs->ledger_read = read->get_future().share();
    auto reader = services(view).ledger_reader;
    if (!reader) reader = read_ledger_file;
    hand_back_.spawn_blocking(
        [](Result<LedgerFileRead> loaded) -> Msg {
          // If the job itself ended abnormally, nothing is known about the file, so it must not be
          // replaced.
          if (!loaded.has_value()) return msg::LedgerLoaded{.may_replace = false};
          return msg::LedgerLoaded{.entries = std::move(loaded->ledger.entries),
                                   .may_replace = loaded->may_replace};
        },
        [path = *path, reader = std::move(reader), read, copy = view.jobs->ledger_written] {
          LedgerFileRead loaded = read_ledger_guarded(
              [&] {
                LedgerFileRead done = reader(path);
                // The copy is filled only when the file may be written later. Nothing else uses it
                // meanwhile, since saves hold back while ledger_read is set.
                if (done.may_replace) *copy = LedgerEntries(done.ledger.entries);
                return done;
              },
              path);
          // The guarded read turns exceptions into a result, so a failing reader still fulfils the
          // promise. The future is ready before the message is on its way, which a quit in between
          // depends on.
          read->set_value(loaded);
          return loaded;
        });
  }

  // The write on the blocking pool; `done` comes back once it has ended. The future is ready
  // then too, for the wait at quit.
  template <typename Write>
  std::shared_future<void> start_write(Write write, Msg done) {
    auto ended = std::make_shared<std::promise<void>>();
    std::shared_future<void> future = ended->get_future().share();
    // The outcome is ignored and `done` returned regardless, so a write that ended abnormally
    // still reports its end.
    hand_back_.spawn_blocking([done = std::move(done)](Result<void>) { return done; },
                              [write = std::move(write), ended]() mutable {
                                write();
                                // Only after write() has returned, so a ready future means that
                                // the write is over.
                                ended->set_value();
                              });
    return future;
  }

  // One write at a time, each printing its own failure; the quit waits for them.
  void run_step(Lumora& view, step::WriteMetadata& step) {
    RunningJobs& jobs = *view.jobs;
    std::function<net::Task<void>(Entry, std::string)> writer = services(view).metadata_writer;
    if (!writer) writer = write_download_metadata;
    std::optional<fs::path> sweep = step.entry.path.parent_path();
    // Only the first write into a folder in this run carries the sweep. For two photos saved to
    // the same folder, the first insert succeeds and keeps the path; the second finds it present
    // and clears it.
    if (!jobs.metadata_folders.insert(*sweep).second) sweep.reset();
    // The queue gets a function that makes the task, not a running one, so the work begins when
    // its turn comes. Its captures are moved out on the call, which makes it good for one call
    // only.
    jobs.metadata_writes->push(
        [sweep = std::move(sweep), started = jobs.started, writer = std::move(writer),
         entry = std::move(step.entry), site_url = services(view).api_client.base_url]() mutable {
          return jobs::write_metadata(std::move(sweep), started, std::move(writer),
                                      std::move(entry), std::move(site_url));
        },
        "writing a metadata file");
  }

  // Every road out ends here.
  void run_step(Lumora& view, step::Quit&) { quit_program(view); }

  void run_step(Lumora& view, step::MinimizeWindow&) {
    if (ShellWindow* window = services(view).shell_window) window->minimize();
  }

  void run_step(Lumora& view, step::ReleaseImages& step) {
    uikit::Window* window = services(view).window;
    if (window == nullptr) return;
    for (const std::string& url : step.urls) release_image(*window, url);
  }

  void run_step(Lumora& view, step::PickDownloadFolder&) {
    Services& s = services(view);
    if (s.platform == nullptr) return;
    // The callback comes later, so it holds a copy of send instead of a reference to the view. A
    // cancelled choice sends nothing, and only the first of several folders is used.
    s.platform->pick_folders(
        s.window, uikit::FolderPickOptions{.confirm_label = std::string(pick_folder_label)},
        [send = view.controls.send](std::vector<fs::path> picked) {
          if (picked.empty()) return;
          send(msg::DownloadFolderPicked{std::move(picked.front())});
        });
  }

  void run_step(Lumora& view, step::PromptForUpdate& step) {
    Services& s = services(view);
    if (s.platform == nullptr) return;
    uikit::Prompt prompt{
        .level = uikit::PromptLevel::Info,
        .message = std::string(update_prompt_message),
        .detail = step.offer.notes,
        .buttons = {std::string(update_download_button), std::string(update_skip_button)}};
    s.platform->prompt(s.window, std::move(prompt),
                       [send = view.controls.send,
                        offer = std::move(step.offer)](std::optional<std::size_t> answer) {
                         // The number is the position in the buttons above: 0 is the download. The
                         // skip button gives 1 and a dismissed prompt no value, and neither equals
                         // 0. Changing the order of the buttons would change what is accepted.
                         if (answer != std::size_t{0}) return;
                         send(msg::UpdateAccepted{offer});
                       });
  }

  // The job's copy of the item is made before the call: arguments are evaluated in no set
  // order, so a move among them could empty the item before the answer's capture copies it.
  void run_step(Lumora& view, step::DownloadPhoto& step) {
    Item fetched = step.item;
    RunningDownload download = register_download(*view.jobs);
    hand_back_.spawn(
        [item = std::move(step.item), name = step.file_name,
         number = download.number](Result<Result<fs::path, DownloadError>> outcome) mutable -> Msg {
          return msg::PhotoDownloaded{.item = std::move(item),
                                      .file_name = std::move(name),
                                      .path = path_of(outcome),
                                      .download = number};
        },
        download_item, services(view).download_client, std::move(fetched), std::move(step.folder),
        std::move(download.stop));
  }

  void run_step(Lumora& view, step::DownloadPhotos& step) {
    // The whole batch is one download with one number and one stop handle, so a quit stops it as a
    // unit.
    RunningDownload download = register_download(*view.jobs);
    hand_back_.spawn(
        [number = download.number](Result<BulkDownloadResult> outcome) -> Msg {
          if (!outcome.has_value()) {
            // This marks a batch that ended abnormally. Photos that merely failed are counted in
            // the other answer, where `ended` keeps its default.
            return msg::PhotosDownloaded{.ended = false, .download = number};
          }
          return msg::PhotosDownloaded{.downloaded = std::move(outcome->downloaded),
                                       .succeeded = outcome->succeeded,
                                       .failed = outcome->failed,
                                       .download = number};
        },
        download_items, services(view).download_client, std::move(step.items),
        std::move(step.folder), std::move(download.stop));
  }

  void run_step(Lumora& view, step::FetchPhotoFile& step) {
    Item fetched = step.item;
    RunningDownload download = register_download(*view.jobs);
    hand_back_.spawn(
        [item = std::move(step.item), use = step.use,
         number = download.number](Result<Result<fs::path, DownloadError>> outcome) mutable -> Msg {
          // `use` plays no part in the fetch; it travels along so that the receiver knows what the
          // file was wanted for.
          return msg::PhotoFileReady{
              .item = std::move(item), .use = use, .path = path_of(outcome), .download = number};
        },
        jobs::photo_file, services(view).download_client, std::move(fetched),
        std::move(step.folder), std::move(download.stop));
  }

  void run_step(Lumora& view, step::LoadPhotoImage& step) {
    using Loaded = Result<std::pair<fs::path, uikit::ClipboardImage>>;
    Item fetched = step.item;
    RunningDownload download = register_download(*view.jobs);
    hand_back_.spawn(
        [item = std::move(step.item),
         number = download.number](Result<Loaded> outcome) mutable -> Msg {
          // Either layer of failure gives a message without path and image, but still with the
          // number, by which the registered download can be found.
          if (!outcome.has_value() || !outcome->has_value()) {
            return msg::PhotoImageLoaded{.item = std::move(item), .download = number};
          }
          auto& [path, image] = **outcome;
          return msg::PhotoImageLoaded{.item = std::move(item),
                                       .path = std::move(path),
                                       .image = std::move(image),
                                       .download = number};
        },
        jobs::photo_image, services(view).download_client, std::move(fetched),
        std::move(step.folder), std::move(download.stop));
  }

  void run_step(Lumora& view, step::FetchPalette& step) {
    hand_back_.spawn(
        [photo_id = step.photo_id](Result<Result<imaging::Palette>> outcome) -> Msg {
          if (!outcome.has_value() || !outcome->has_value()) {
            // A failure is answered too, with the photo's id and no colours, so the request does
            // not stay open.
            return msg::PaletteFetched{.photo_id = photo_id};
          }
          return msg::PaletteFetched{.photo_id = photo_id, .colors = std::move(**outcome)};
        },
        imaging::fetch_preview_task, std::move(step.preview_url), services(view).download_client,
        services(view).image_cache_folder);
  }

  void run_step(Lumora& view, step::ExportMoodBoard& step) {
    hand_back_.spawn(
        [](Result<Result<mood_board::MoodBoardResult>> outcome) -> Msg {
          // A default MoodBoardBuilt stands for both kinds of failure; only an error returned by
          // the export itself has its text printed here.
          if (!outcome.has_value()) return msg::MoodBoardBuilt{};
          if (!outcome->has_value()) {
            print_line(fmt::format("mood board: {}", outcome->error().message));
            return msg::MoodBoardBuilt{};
          }
          const mood_board::MoodBoardResult& board = **outcome;
          return msg::MoodBoardBuilt{
              .html_path = board.html_path, .photos = board.photos, .skipped = board.skipped};
        },
        mood_board::write_mood_board, std::move(step.board_folder), std::move(step.title),
        std::move(step.photos), services(view).download_client, services(view).image_cache_folder);
  }

  void run_step(Lumora& view, step::ResetImageCache&) {
    http::CacheFolder folder = services(view).image_cache_folder;
    if (!folder) return;
    hand_back_.spawn(
        [](Result<Result<void>> outcome) -> Msg {
          if (outcome.has_value() && outcome->has_value()) return msg::ImageCacheReset{true};
          // The error is taken from whichever layer failed; reading the inner one when the job had
          // no value would be invalid.
          const Error& error = outcome.has_value() ? outcome->error() : outcome.error();
          print_line(fmt::format("failed to clear the image cache: {}", error.message));
          return msg::ImageCacheReset{false};
        },
        jobs::reset_image_cache, std::move(folder));
  }

  // After the window's next paint: the check is no part of the first screen, and a signed-out
  // start loads libcurl for it.
  void run_step(Lumora& view, step::CheckForUpdate&) {
    // The check may run long after this call, when the executor is already gone. The weak pointer
    // expires together with alive_ and is tested before `this` is used. The client is copied for
    // the same reason.
    auto check = [this, alive = std::weak_ptr<void>(alive_), client = services(view).api_client] {
      if (alive.expired()) return;
      using Checked = Result<std::optional<UpdateOffer>, ApiError>;
      hand_back_.spawn(
          [](Result<Checked> outcome) -> Msg {
            if (!outcome.has_value() || !outcome->has_value()) return msg::UpdateChecked{};
            return msg::UpdateChecked{std::move(**outcome)};
          },
          run_update_check, client, std::string(platform_key));
    };
    if (ShellWindow* window = services(view).shell_window) {
      window->on_first_paint(std::move(check));
    } else {
      // Without a window there is no paint to wait for, so the check starts at once.
      check();
    }
  }

  void run_step(Lumora& view, step::DownloadUpdate& step) {
    hand_back_.spawn(
        [](Result<Result<fs::path, DownloadError>> outcome) -> Msg {
          return msg::UpdateDownloaded{path_of(outcome)};
        },
        download_to_file, services(view).download_client, std::move(step.url),
        std::move(step.target));
  }

  void run_step(Lumora& view, step::ClearDragOutFolder&) {
    const std::optional<fs::path>& folder = services(view).drag_out_dir;
    if (!folder) return;
    auto cleared = std::make_shared<std::promise<void>>();
    // The future is in place before the clean-up starts, so a PrepareDragOut step that follows
    // hands it to its jobs and they do not write into a folder that is being emptied.
    view.jobs->drag_out_cleared = cleared->get_future().share();
    // Only the drag-out jobs wait for the clean-up; nothing is reported.
    (void)net::spawn_task(jobs::clear_drag_out_folder, *folder, std::move(cleared));
  }

  void run_step(Lumora& view, step::PrepareDragOut& step) {
    const std::optional<fs::path>& folder = services(view).drag_out_dir;
    if (!folder) return;
    RunningJobs& running = *view.jobs;
    for (Item& item : step.items) {
      // Read before the item is moved into the job, in the same call that uses the id as the key.
      const std::uint64_t id = item.id;
      // A photo whose file is there or under way is not fetched again. This also covers duplicates
      // within one step: the second finds the task that the first has just added.
      if (running.drag_out_files.contains(id) || running.drag_out_tasks.contains(id)) continue;
      running.drag_out_tasks.emplace(
          id, net::spawn_task(jobs::drag_out_file, running.drag_out_cleared,
                              services(view).download_client, std::move(item), *folder));
    }
  }

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for callbacks that may outlive it
  std::shared_ptr<UiExecutorRelay> relay_;
  JobTracker track_;
  HandBack hand_back_;
};

}  // namespace

std::unique_ptr<ShellExecutor> make_runtime_executor(uikit::Executor& ui, Send send,
                                                     std::function<std::shared_ptr<void>()> track) {
  return std::make_unique<RuntimeExecutor>(ui, std::move(send), std::move(track));
}

// Returns true when the step has been dealt with. On false the step is untouched, and the caller
// may still move it on.
bool apply_window_step(Lumora& view, Step& step, uikit::Executor& timers) {
  return std::visit(Overloaded{
                        [&](step::Toast& toast) {
                          show_toast(view, std::move(toast.text), timers);
                          return true;
                        },
                        [&](step::After& after) {
                          timers.after(after.delay,
                                       [send = view.controls.send, msg = after.msg]() mutable {
                                         send(std::move(msg));
                                       });
                          return true;
                        },
                        [&](step::Focus& target) {
                          focus(view, target.target);
                          return true;
                        },
                        [&](step::RenderAgain&) {
                          notify(view);
                          return true;
                        },
                        [](auto&) { return false; },
                    },
                    step);
}

void follow_list_generation(Lumora& view) {
  // A new generation puts the grid back at its top; an unchanged one keeps the scroll position. If
  // 3 was seen last and the state is at 5, there is one reset and 5 is remembered.
  if (view.core.state.list_generation == view.frame.seen_list_generation) return;
  view.frame.seen_list_generation = view.core.state.list_generation;
  view.controls.grid_scroll_handle.set_offset(uikit::Point{0, 0});
}

void notify(Lumora& view) {
  if (view.services && view.services->window != nullptr) view.services->window->notify();
}

void RecordingExecutor::run(Lumora& view, ShellEffects effects) {
  for (Step& step : effects.steps) {
    // Tested before apply_window_step, which would return false for such a record without showing
    // its messages. They are copied, not moved, so the kept step still holds them.
    if (auto* core = std::get_if<Effects>(&step)) {
      // The toasts of a core record are the window's; the rest is kept.
      for (std::string& message : core->messages) show_toast(view, message, *timers_);
      kept_.push_back(step);
      continue;
    }
    if (apply_window_step(view, step, *timers_)) continue;
    kept_.push_back(std::move(step));
  }
  follow_list_generation(view);
}

// Leaves an empty list behind, so each call returns only the steps kept since the one before.
std::vector<Step> RecordingExecutor::take() { return std::exchange(kept_, {}); }

}  // namespace lumora::app
