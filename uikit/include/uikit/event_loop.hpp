#pragma once

// Waiting on the UI thread without freezing it: the window system's events keep running (the
// windows paint and answer) until the wait is over. For the few waits the platform forces on
// the UI thread, such as a drop that asks for the dragged files.

#include <chrono>
#include <functional>

namespace uikit {

// Runs the events until done() holds (asked every few milliseconds) or `timeout` has passed;
// true when done() held. Needs a Qt application on this thread.
bool run_events_until(const std::function<bool()>& done, std::chrono::nanoseconds timeout);

}  // namespace uikit
