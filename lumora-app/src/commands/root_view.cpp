#include "lumora/app/commands/root_view.hpp"

#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "commands/common.hpp"
#include "commands/drag_out.hpp"
#include "commands/handlers.hpp"
#include "lumora/api/overloaded.hpp"
#include "lumora/app/commands/update.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/state/operations.hpp"
#include "shell/services.hpp"
#include "uikit/event_loop.hpp"

namespace lumora::app {
namespace {

// Applies messages one at a time: a message sent while another is applied (by an executor
// step, say) waits for it, so an update never runs inside another.
class RootDispatch final : public Dispatch {
 public:
  explicit RootDispatch(RootHandle root) : root_(std::move(root)) {}

  void send(Msg msg) override {
    pending_.push_back(std::move(msg));
    if (applying_) return;
    applying_ = true;
    struct Done {
      RootDispatch& dispatch;
      ~Done() {
        dispatch.applying_ = false;
        dispatch.pending_.clear();
      }
    } done{*this};
    root_.update([this](Lumora& view) {
      while (!pending_.empty()) {
        Msg next = std::move(pending_.front());
        pending_.pop_front();
        ShellEffects effects = update(view, std::move(next));
        if (view.services && view.services->executor) {
          view.services->executor->run(view, std::move(effects));
        }
      }
      notify(view);
    });
  }

  const Lumora* view() const override {
    const Lumora* found = nullptr;
    root_.update([&found](Lumora& view) { found = &view; });
    return found;
  }

 private:
  RootHandle root_;
  std::deque<Msg> pending_;
  bool applying_ = false;
};

// Listeners that only send; events after the view is gone do nothing.
std::shared_ptr<void> send_on_enter(uikit::TextInput input, Send send, Msg msg) {
  return input.subscribe(
      [send = std::move(send), msg = std::move(msg)](const uikit::InputEvent& event) {
        if (std::holds_alternative<uikit::input_event::Enter>(event)) send(msg);
      });
}

std::shared_ptr<void> subscribe_search_input(uikit::TextInput input, Send send) {
  return input.subscribe([send = std::move(send)](const uikit::InputEvent& event) {
    std::visit(Overloaded{
                   [&](const uikit::input_event::Enter&) { send(msg::SubmitSearch{}); },
                   [&](const uikit::input_event::Changed&) {},
                   [&](const uikit::input_event::FocusGained&) {
                     send(msg::SearchFocusChanged{.focused = true});
                   },
                   [&](const uikit::input_event::FocusLost&) {
                     send(msg::SearchFocusChanged{.focused = false});
                   },
               },
               event);
  });
}

// The window's bounds observer lives as long as the window; this token, kept by the view,
// tells it whether the view still wants to hear.
std::shared_ptr<void> observe_window_bounds(ShellWindow& window, Send send) {
  auto token = std::make_shared<char>();
  window.on_bounds_changed(
      [send = std::move(send), alive = std::weak_ptr<char>(token)](uikit::Bounds) {
        if (alive.expired()) return;
        send(msg::WindowMoved{});
      });
  return token;
}

}  // namespace

RootView make_root_view(AppContext context, RootWiring wiring) {
  RootView entity;
  Lumora& view = entity.get();
  auto services = std::make_shared<Services>();
  services->api_client = std::move(context.api_client);
  services->download_client = std::move(context.download_client);
  services->token_store = context.token_store
                              ? std::shared_ptr<TokenStore>(std::move(context.token_store))
                              : std::make_shared<MemoryTokenStore>();
  services->wait_in_loop = uikit::run_events_until;
  services->settings_path = std::move(context.settings_path);
  services->ledger_path = std::move(context.ledger_path);
  services->sign_out_marker = std::move(context.sign_out_marker);
  services->drag_out_dir = std::move(context.drag_out_dir);
  services->image_cache_folder = http::image_cache_folder();
  services->window = wiring.window;
  services->shell_window = wiring.shell_window;
  services->application = wiring.application;
  services->platform = wiring.platform;
  services->dispatch = std::make_shared<RootDispatch>(entity.weak());
  view.services = services;
  view.jobs = std::make_shared<RunningJobs>();
  view.jobs->early_token = std::move(context.early_token);
  view.jobs->settings_save_once = context.settings_save_once;
  view.core.settings = std::move(context.settings);

  Controls& controls = view.controls;
  controls.send = Send(services->dispatch);
  controls.drag_out_files = drag_out_files_of(view.jobs, services->wait_in_loop);
  if (wiring.make_executor) services->executor = wiring.make_executor(controls.send);

  std::vector<std::shared_ptr<void>>& subscriptions = services->subscriptions;
  subscriptions.push_back(
      send_on_enter(controls.password_input, controls.send, msg::SubmitSignIn{}));
  subscriptions.push_back(send_on_enter(controls.email_input, controls.send, msg::SubmitSignIn{}));
  subscriptions.push_back(subscribe_search_input(controls.search_input, controls.send));
  subscriptions.push_back(
      send_on_enter(controls.collection_name_input, controls.send, msg::SubmitCollectionDialog{}));
  if (wiring.shell_window != nullptr) {
    subscriptions.push_back(observe_window_bounds(*wiring.shell_window, controls.send));
  }
  return entity;
}

// The keyring may take its time (it may even ask the user for a password), so the token is
// read off the UI thread, from the process's start when it can be, and the window shows only
// the spinner until it is in; the rest of the start follows its answer (TokenLoaded).
void start_root_view(RootView& root) {
  Lumora& view = root.get();
  view.core.state = AppState{};
  view.core.token_loading = true;
  ShellEffects first;
  // The one-time import's save, where a first start's window does not wait for the disk.
  if (std::exchange(view.jobs->settings_save_once, false)) {
    first.add(step::SaveSettings{.settings = view.core.settings, .quiet = true});
  }
  // The clean-up first: the drag-out jobs wait for it.
  first.add(step::ClearDragOutFolder{});
  std::shared_future<std::optional<std::string>>& early = view.jobs->early_token;
  if (early.valid() && early.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    // Read while Qt started: the first frame is the screen the token leads to, and its
    // requests go out now.
    std::optional<std::string> token = std::exchange(early, {}).get();
    first.add(step::LoadLedger{});
    run_on_view(view, std::move(first));
    run_on_view(view, apply(view, msg::TokenLoaded{std::move(token)}));
    return;
  }
  first.add(step::LoadToken{});
  first.add(step::LoadLedger{});
  run_on_view(view, std::move(first));
}

// The first state from the token, its requests, then the release check: the start's requests
// go out in that order.
// The ledger is read beside the keyring: what it brought stays across the first state.
ShellEffects apply(Lumora& view, msg::TokenLoaded m) {
  view.core.token_loading = false;
  LedgerEntries entries = std::move(view.core.state.ledger_entries);
  ShellEffects fx;
  fx.add(sign_in_with_token(view.core.state, std::move(m.token)));
  set_ledger_entries(view.core.state, std::move(entries));
  fx.add(step::CheckForUpdate{});
  return fx;
}

// Entries recorded while the file was read are newer than all of it; a save asked for
// meanwhile waited for this and now writes both. A read that could not vouch for the file
// leaves it alone: the run's downloads stay in memory, and no save is started.
ShellEffects apply(Lumora& view, msg::LedgerLoaded m) {
  RunningJobs& jobs = *view.jobs;
  // The read also filled the writes' copy; without it (no read of ours) a write copies anew.
  jobs.ledger_written_current = jobs.ledger_read.has_value();
  jobs.ledger_read.reset();
  if (!m.may_replace) jobs.ledger_kept_in_memory = true;
  AppState& state = view.core.state;
  LedgerEntries entries = std::move(state.ledger_entries);
  entries.add_older(std::move(m.entries));
  set_ledger_entries(state, std::move(entries));
  CoalescedWrite<bool>& write = jobs.ledger_write;
  if (write.running || !std::exchange(write.next, std::nullopt)) return {};
  return just(step::SaveLedger{});
}

// The write that ended leaves room for the newest contents asked for meanwhile.
ShellEffects apply(Lumora& view, msg::LedgerSaved) {
  CoalescedWrite<bool>& write = view.jobs->ledger_write;
  write.running = false;
  if (!std::exchange(write.next, std::nullopt)) return {};
  return just(step::SaveLedger{});
}

ShellEffects apply(Lumora& view, msg::SettingsSaved) {
  CoalescedWrite<Settings>& write = view.jobs->settings_write;
  write.running = false;
  std::optional<Settings> next = std::exchange(write.next, std::nullopt);
  if (!next) return {};
  return just(step::SaveSettings{std::move(*next)});
}

RootView new_root_view(AppContext context, ShellWindow& window, Application& app) {
  RootWiring wiring{.window = &window.window(),
                    .shell_window = &window,
                    .application = &app,
                    .platform = &app.platform(),
                    .make_executor = [&app](Send send) {
                      return make_runtime_executor(app.executor(), std::move(send),
                                                   [&app] { return app.startup_jobs().begin(); });
                    }};
  RootView root = make_root_view(std::move(context), std::move(wiring));
  start_root_view(root);
  return root;
}

RootView create_root_view(ShellWindow& window, Application& app, const Environment& environment) {
  return new_root_view(build_app_context(environment), window, app);
}

void prepare_root_frame(Lumora& view, uikit::Size viewport) {
  ShellEffects effects = prepare_frame(view, viewport);
  if (effects.empty()) return;
  if (view.services && view.services->executor) {
    view.services->executor->run(view, std::move(effects));
  }
}

void run_on_view(Lumora& view, ShellEffects effects) {
  if (view.services && view.services->executor) {
    view.services->executor->run(view, std::move(effects));
  }
  notify(view);
}

}  // namespace lumora::app
