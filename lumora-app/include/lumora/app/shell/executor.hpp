#pragma once

// Carries out what an update asked for, step by step in order, on the UI thread. Jobs start on
// the network runtime with copies of what they need and hand their outcome back as a message
// through the view's Send; timers go to the window's executor and come back the same way.
//
// The recording executor applies what only concerns the window (toasts and their timers,
// focus, re-renders) and keeps every other step, so that tests see what would have run.

#include <functional>
#include <memory>
#include <vector>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "uikit/executor.hpp"

namespace lumora::app {

class ShellExecutor {
 public:
  virtual ~ShellExecutor() = default;
  virtual void run(Lumora& view, ShellEffects effects) = 0;
};

// The program's executor. `ui` is the window's executor and must outlive the view; outcomes go
// back through `send`. `track`, when given, is called as each job starts and its token kept
// until the job's outcome has been sent (the application's start-up jobs).
std::unique_ptr<ShellExecutor> make_runtime_executor(
    uikit::Executor& ui, Send send, std::function<std::shared_ptr<void>()> track = {});

class RecordingExecutor final : public ShellExecutor {
 public:
  explicit RecordingExecutor(uikit::Executor& timers) : timers_(&timers) {}
  void run(Lumora& view, ShellEffects effects) override;
  std::vector<Step> take();  // the kept steps since the last take, oldest first
  const std::vector<Step>& kept() const { return kept_; }

 private:
  uikit::Executor* timers_;
  std::vector<Step> kept_;
};

// The window's own steps, shared by both executors: a toast (shown, then its two timers), a
// timer, a focus change, a re-render. False for any other step, which is left alone.
bool apply_window_step(Lumora& view, Step& step, uikit::Executor& timers);

// Asks the window for a re-render; one coalesced frame however often it is called.
void notify(Lumora& view);

// The grid goes back to its top when the state's list generation moved since it last looked.
void follow_list_generation(Lumora& view);

}  // namespace lumora::app
