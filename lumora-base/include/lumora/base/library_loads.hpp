#pragma once

// The dynamic loader has one lock: while a thread loads a library, every other thread's load
// waits, the UI thread's loads of Qt's plugins before the first frame among them. So the
// libraries loaded at run time off the UI thread (the keyring's, the transfers') wait for the
// program to hold them no more: once its first frame is painted, or a bound after the start,
// whichever comes first. The thread that holds them never waits: its own load goes first.

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumora {

namespace library_loads_detail {

struct Gate {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  std::thread::id holder;
  std::chrono::steady_clock::time_point deadline;
};

inline Gate& gate() {
  static Gate* const shared = new Gate();  // never destroyed: detached loaders may wait on it
  return *shared;
}

}  // namespace library_loads_detail

// Holds the loads until release_library_loads(), or for `bound` at most.
inline void hold_library_loads(std::chrono::milliseconds bound) {
  library_loads_detail::Gate& gate = library_loads_detail::gate();
  std::lock_guard lock(gate.mutex);
  gate.held = true;
  gate.holder = std::this_thread::get_id();
  gate.deadline = std::chrono::steady_clock::now() + bound;
}

inline void release_library_loads() {
  library_loads_detail::Gate& gate = library_loads_detail::gate();
  {
    std::lock_guard lock(gate.mutex);
    gate.held = false;
  }
  gate.released.notify_all();
}

// Returns once the loads are not held (at once when nothing holds them, or on the thread that
// holds them).
inline void wait_for_library_loads() {
  library_loads_detail::Gate& gate = library_loads_detail::gate();
  std::unique_lock lock(gate.mutex);
  if (gate.holder == std::this_thread::get_id()) return;
  gate.released.wait_until(lock, gate.deadline, [&gate] { return !gate.held; });
}

// The library, loaded once the loads are let through and keeping its names to itself, or null.
// Never closed: what it starts (threads, a bus connection, TLS state) lives as long as the
// process.
inline void* load_library(const char* file) {
  wait_for_library_loads();
  return ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// Points `function` at the library's function of that name; false when it has none.
template <typename Function>
bool bind_function(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace lumora
