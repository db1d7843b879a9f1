/*
 * Keeps the view's list of toasts: each new one gets the next id, and two delayed callbacks
 * chained through hand_back first mark it fading, then erase it. The callbacks look it up by id,
 * because other toasts may have come or gone meanwhile.
 */
#include "lumora/app/app/toasts.hpp"

#include <algorithm>
#include <utility>

namespace lumora::app {

void show_toast(Lumora& view, std::string message) {
  const std::uint64_t id = view.next_toast_id;
  view.next_toast_id = id + 1;
  view.toasts.push_back(Toast{.message = std::move(message), .id = id, .fading = false});
  expire_toast(id, view.hand_back);
  notify(view);
}

void expire_toast(std::uint64_t toast_id, const HandBack<Lumora>& hand_back) {
  hand_back.after(toast_shown_for, [toast_id](Lumora& view) {
    mark_toast_fading(view, toast_id);
    view.hand_back.after(toast_fades_for,
                         [toast_id](Lumora& later) { remove_toast(later, toast_id); });
  });
}

void mark_toast_fading(Lumora& view, std::uint64_t toast_id) {
  // A toast that is already gone is skipped, though notify still runs.
  const auto toast = std::find_if(view.toasts.begin(), view.toasts.end(),
                                  [toast_id](const Toast& t) { return t.id == toast_id; });
  if (toast != view.toasts.end()) toast->fading = true;
  notify(view);
}

void remove_toast(Lumora& view, std::uint64_t toast_id) {
  std::erase_if(view.toasts, [toast_id](const Toast& t) { return t.id == toast_id; });
  notify(view);
}

}  // namespace lumora::app
