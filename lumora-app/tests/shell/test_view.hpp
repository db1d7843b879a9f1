#pragma once

// A root view made as the program makes it, on a manual UI executor with a virtual clock and a
// headless window. Its jobs are recorded: a message sent to it is applied at once, its toasts,
// timers, focus changes and re-renders happen, and every other step is kept for the test to
// look at and answer with the message the job would have sent. No thread, no server, no sleep.
//
// With Jobs::OnRuntime the jobs run on the network runtime as in the program, for the
// integration tests on the loopback service; settle() then runs the UI executor until every
// job has handed its outcome back.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_application.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/commands/update.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "lumora/core/token/token_store.hpp"
#include "shell/print_effects.hpp"
#include "shell/services.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

enum class Jobs { Recorded, OnRuntime };

struct TestViewOptions {
  Jobs jobs = Jobs::Recorded;
  ShellWindow* shell_window = nullptr;
  Application* application = nullptr;
  uikit::Size viewport{1200, 800};
};

struct TestView {
  std::shared_ptr<uikit::ManualExecutor> executor = std::make_shared<uikit::ManualExecutor>();
  std::unique_ptr<uikit::TestWindow> window;
  RecordingPlatform platform;
  RecordingExecutor* recorder = nullptr;  // with Jobs::Recorded
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  std::optional<RootView> root;

  explicit TestView(AppContext context = {}, TestViewOptions options = {})
      : window(std::make_unique<uikit::TestWindow>(options.viewport)) {
    if (!context.token_store) context.token_store = std::make_unique<MemoryTokenStore>();
    RootWiring wiring{.window = window.get(),
                      .shell_window = options.shell_window,
                      .application = options.application,
                      .platform = &platform};
    if (options.jobs == Jobs::Recorded) {
      wiring.make_executor = [this](Send) {
        auto recording = std::make_unique<RecordingExecutor>(*executor);
        recorder = recording.get();
        return recording;
      };
    } else {
      wiring.make_executor = [this](Send send) {
        return make_runtime_executor(*executor, std::move(send), [counter = running] {
          counter->fetch_add(1);
          return std::shared_ptr<void>(nullptr, [counter](void*) { counter->fetch_sub(1); });
        });
      };
    }
    root.emplace(make_root_view(std::move(context), std::move(wiring)));
    window->set_render([](uikit::Cx& cx) -> uikit::Element& { return cx.div(); });
    window->frame();  // clean, so that a notify shows
  }
  ~TestView() {
    if (recorder == nullptr) settle();
  }

  Lumora& view() { return root->get(); }
  Services& services() { return *view().services; }
  RunningJobs& jobs() { return *view().jobs; }

  // As a listener sends it: applied, its effects run (or kept), one notify.
  void send(Msg msg) { view().controls.send(std::move(msg)); }
  // Only the update: nothing is run, nothing kept.
  ShellEffects update(Msg msg) { return app::update(view(), std::move(msg)); }
  // The steps kept since the last call, oldest first; empty with Jobs::OnRuntime.
  std::vector<Step> steps() { return recorder != nullptr ? recorder->take() : std::vector<Step>{}; }
  // The start of the program's view: token, first state, ledger, first effects, release check.
  void start() { start_root_view(*root); }

  // Runs the UI executor's posted work until `done` holds; false after the time-out. Runtime
  // jobs post from their own threads, so the loop sleeps a little between rounds.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      executor->run_pending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Every job of the view has handed its outcome back.
  bool settle() {
    return pump_until([this] { return running->load() == 0; });
  }
};

// The messages of the view's toasts, oldest first.
inline std::vector<std::string> toast_texts(const Lumora& view) {
  std::vector<std::string> texts;
  for (const Toast& toast : view.core.toasts) texts.push_back(toast.message);
  return texts;
}

// The kept steps of one kind, in order.
template <typename S>
std::vector<S> steps_of(const std::vector<Step>& steps) {
  std::vector<S> found;
  for (const Step& step : steps) {
    if (const S* one = std::get_if<S>(&step)) found.push_back(*one);
  }
  return found;
}

template <typename... S>
ShellEffects effects_of(S... steps) {
  ShellEffects fx;
  (fx.steps.emplace_back(std::move(steps)), ...);
  return fx;
}

}  // namespace lumora::app::testing
