#include "lumora/app/app/lumora.hpp"

#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/root_inputs.hpp"
#include "lumora/app/app/update_check.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

// Subscribes `handler(Lumora&, const InputEvent&)` to the input; events after the view is
// gone do nothing.
template <typename F>
std::shared_ptr<void> subscribe_input(uikit::TextInput input, RootHandle root, F handler) {
  return input.subscribe([root, handler](const uikit::InputEvent& event) {
    root.update([&](Lumora& view) { handler(view, event); });
  });
}

void submit_sign_in_on_enter(Lumora& view, const uikit::InputEvent& event) {
  if (std::holds_alternative<uikit::input_event::Enter>(event)) submit_sign_in(view);
}

void submit_dialog_on_enter(Lumora& view, const uikit::InputEvent& event) {
  if (std::holds_alternative<uikit::input_event::Enter>(event)) submit_collection_dialog(view);
}

// The window's bounds observer lives as long as the window; this token, kept by the view,
// tells it whether the view still wants to hear.
std::shared_ptr<void> observe_window_bounds(ShellWindow& window, RootHandle root) {
  auto token = std::make_shared<char>();
  window.on_bounds_changed([root, alive = std::weak_ptr<char>(token)](uikit::Bounds) {
    if (alive.expired()) return;
    root.update([](Lumora& view) { schedule_window_state_save(view); });
  });
  return token;
}

// Removes the whole folder, whatever is in it; a missing folder or any error is no concern.
// `cleared` is kept by the drag-out jobs, which wait for it before they write.
net::Task<void> clear_drag_out_dir_task(std::filesystem::path folder,
                                        std::shared_ptr<std::promise<void>> cleared) {
  auto remove = [folder = std::move(folder), cleared = std::move(cleared)] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    cleared->set_value();
  };
  co_await net::run_blocking(std::move(remove));
}

}  // namespace

void notify(Lumora& view) {
  if (view.window != nullptr) view.window->notify();
}

RootView new_root_view(AppContext context, ShellWindow& window, Application& app) {
  // The four inputs are made with the view; its fields take the context and their initial
  // values.
  RootView entity;
  Lumora& view = entity.get();
  view.window = &window.window();
  view.shell_window = &window;
  view.platform = &app.platform();
  auto relay = std::make_shared<UiExecutorRelay>(app.executor());
  view.hand_back_closer = std::shared_ptr<void>(nullptr, [relay](void*) { relay->close(); });
  view.hand_back =
      HandBack<Lumora>(relay, entity.weak(), [&app] { return app.startup_jobs().begin(); });
  view.settings = std::move(context.settings);
  view.api_client = std::move(context.api_client);
  view.settings_path = std::move(context.settings_path);
  view.ledger_path = std::move(context.ledger_path);
  view.drag_out_dir = std::move(context.drag_out_dir);
  view.download_client = std::move(context.download_client);
  view.token_store =
      context.token_store ? std::move(context.token_store) : std::make_unique<MemoryTokenStore>();

  const RootHandle root = entity.weak();
  view.subscriptions.push_back(subscribe_input(view.password_input, root, submit_sign_in_on_enter));
  view.subscriptions.push_back(subscribe_input(view.email_input, root, submit_sign_in_on_enter));
  view.subscriptions.push_back(subscribe_input(view.search_input, root, handle_search_input_event));
  view.subscriptions.push_back(
      subscribe_input(view.collection_name_input, root, submit_dialog_on_enter));
  view.subscriptions.push_back(observe_window_bounds(window, root));

  view.state = AppState{};
  std::optional<std::string> token = view.token_store->load();
  Effects first = sign_in_with_token(view.state, std::move(token));
  if (view.ledger_path) set_ledger_entries(view.state, load_ledger(*view.ledger_path).entries);
  // Only the drag-out jobs wait for the clean-up; nothing is reported.
  if (view.drag_out_dir) {
    auto cleared = std::make_shared<std::promise<void>>();
    view.drag_out_cleared = cleared->get_future().share();
    std::filesystem::path folder = *view.drag_out_dir;
    (void)net::network_runtime().spawn(
        clear_drag_out_dir_task(std::move(folder), std::move(cleared)));
  }
  run_effects(view, std::move(first));
  check_for_update(view);
  return entity;
}

RootView create_root_view(ShellWindow& window, Application& app, const Environment& environment) {
  return new_root_view(build_app_context(environment), window, app);
}

}  // namespace lumora::app
