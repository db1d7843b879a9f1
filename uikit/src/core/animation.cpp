/*
 * Steps element animations once a frame. While the tree is built, add_animation queues a step for
 * an element; run_animations then drains the queue, timing each entry from a start time kept under
 * the element's id path. Because the starts are keyed by path and not by element, an animation
 * carries on when the tree is rebuilt.
 */
#include "uikit/animation.hpp"

#include <cmath>
#include <unordered_set>

#include "core/window_services.hpp"

namespace uikit {

float linear(float t) { return t; }

float ease_out_quint(float t) {
  const float rest = 1.f - t;
  // At t = 0.5 this is 1 - 0.03125 = 0.96875, so most of the way is covered early.
  return 1.f - rest * rest * rest * rest * rest;
}

float animation_progress(const Animation& animation, Duration elapsed) {
  // Returning here also keeps a zero duration out of the modulo and the division below.
  if (animation.duration <= Duration::zero()) return animation.easing(1.f);
  if (elapsed < Duration::zero()) elapsed = Duration::zero();
  // With a duration of 200 ms, 500 ms elapsed wraps to 100 ms, so t is 0.5.
  if (animation.repeat) elapsed %= animation.duration;
  const double t = std::chrono::duration<double>(elapsed).count() /
                   std::chrono::duration<double>(animation.duration).count();
  return animation.easing(static_cast<float>(std::min(t, 1.0)));
}

bool animation_running(const Animation& animation, Duration elapsed) {
  return animation.repeat || elapsed < animation.duration;
}

namespace detail {
void add_animation(Cx& cx, Element& element, Animation animation,
                   std::function<void(Cx&, float)> step) {
  WindowServicesAccess::get(cx.window()).pending.push_back({&element, animation, std::move(step)});
}
}  // namespace detail

TimePoint WindowServices::now() const {
  return context.executor ? context.executor->now() : std::chrono::steady_clock::now();
}

namespace {

// Elements without an id add nothing to the key, so those under the same ids share one start time.
std::string path_key(const Element& element) {
  IdPath path;
  for (const Element* e = &element; e; e = e->parent()) {
    if (e->element_id()) path.push_back(*e->element_id());
  }
  std::reverse(path.begin(), path.end());
  return to_string(path);
}

}  // namespace

// Steps this frame's animations. Called before layout, when the tree is complete: only then
// is an element's id path known.
void run_animations(WindowServices& services, Cx& cx) {
  const TimePoint now = services.now();
  std::unordered_set<std::string> seen;
  services.animating = false;
  // A step may add animated elements of its own; they are stepped in the same pass.
  for (std::size_t i = 0; i < services.pending.size(); ++i) {
    // Moved out before the step runs, which may add to the queue and so move its entries.
    WindowServices::PendingAnimation pending = std::move(services.pending[i]);
    std::string key = path_key(*pending.element);
    // Keeps the start of an earlier frame; a new path starts now, at zero elapsed.
    const TimePoint start = services.starts.try_emplace(key, now).first->second;
    seen.insert(std::move(key));
    const Duration elapsed = now - start;
    if (animation_running(pending.animation, elapsed)) services.animating = true;
    pending.step(cx, animation_progress(pending.animation, elapsed));
  }
  services.pending.clear();
  // A path not stepped this frame loses its start, so it begins anew if it returns.
  std::erase_if(services.starts, [&](const auto& entry) { return !seen.contains(entry.first); });
}

}  // namespace uikit
