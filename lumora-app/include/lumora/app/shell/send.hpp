#pragma once

// The views' one road to the root view: a listener sends a message, which `update` applies at
// once on the UI thread; the window is notified once per message, however much it changed.
// A listener that must decide something before it sends (a key handled or passed on) reads
// the view, never changes it. Both do nothing once the view is gone.

#include <memory>
#include <utility>

#include "lumora/app/shell/msg.hpp"

namespace lumora::app {

struct Lumora;

// What a Send reaches: the root view and the loop that applies messages to it.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  virtual void send(Msg msg) = 0;                 // UI thread
  virtual const Lumora* view() const = 0;         // null once the view is gone
};

class Send {
 public:
  Send() = default;  // goes nowhere
  explicit Send(std::weak_ptr<Dispatch> target) : target_(std::move(target)) {}

  void operator()(Msg msg) const {
    if (const std::shared_ptr<Dispatch> target = target_.lock()) target->send(std::move(msg));
  }

  // f(const Lumora&) when the view is there; `fallback` otherwise.
  template <typename F, typename R>
  R read(F&& f, R fallback) const {
    const std::shared_ptr<Dispatch> target = target_.lock();
    const Lumora* view = target ? target->view() : nullptr;
    if (view == nullptr) return fallback;
    return std::forward<F>(f)(*view);
  }

  bool alive() const { return !target_.expired(); }

 private:
  std::weak_ptr<Dispatch> target_;
};

}  // namespace lumora::app
