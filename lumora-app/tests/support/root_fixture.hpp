#pragma once

// A root view without start-up work, on a manual UI executor and a headless window, and the
// pumping that waits for runtime jobs to hand their outcome back.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lumora/app/shell/lumora.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

struct BareRoot {
  std::shared_ptr<uikit::ManualExecutor> executor = std::make_shared<uikit::ManualExecutor>();
  std::unique_ptr<uikit::TestWindow> window = std::make_unique<uikit::TestWindow>();
  std::optional<RootView> root{RootView{}};

  BareRoot() {
    Lumora& view = root->get();
    view.window = window.get();
    view.hand_back = HandBack<Lumora>(executor, root->weak());
    view.token_store = std::make_unique<MemoryTokenStore>();
    window->set_render([](uikit::Cx& cx) -> uikit::Element& { return cx.div(); });
    window->frame();  // clean, so that a notify shows
  }
  Lumora& view() { return root->get(); }
  RootHandle handle() const { return root->weak(); }
};

// The messages of the view's toasts, oldest first.
inline std::vector<std::string> toast_texts(const Lumora& view) {
  std::vector<std::string> texts;
  for (const Toast& toast : view.toasts) texts.push_back(toast.message);
  return texts;
}

// Runs the UI executor's posted work until `done` holds; false after the time-out. Runtime
// jobs post from their own threads, so the loop sleeps a little between rounds.
inline bool pump_until(uikit::ManualExecutor& executor, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    executor.run_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits, without running anything, until `done` holds; false after the time-out.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lumora::app::testing
