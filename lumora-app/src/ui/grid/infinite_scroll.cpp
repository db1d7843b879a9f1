#include "lumora/app/ui/grid/infinite_scroll.hpp"

#include <utility>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::ui {

void load_more_if_scrolled_to_end(app::Lumora& view) {
  const AppState& state = view.state;
  if (state.loading || state.loading_more || !state.has_more || state.opened_item) return;
  if (state.items.size() != view.last_seen_item_count) {
    // The new photos are not laid out yet: measure on the next render.
    view.last_seen_item_count = state.items.size();
    app::notify(view);
    return;
  }
  const float y = view.grid_scroll_handle.offset().y;
  const float left_to_scroll = view.grid_scroll_handle.max_offset().height;
  const float viewport_height = view.grid_scroll_handle.bounds().size.height;
  if (!(viewport_height > 0)) return;  // not laid out yet
  if (!(viewport_height >= y + left_to_scroll)) return;
  Effects effects = load_next_page(view.state, y);
  if (!effects.effects.empty()) app::run_effects(view, std::move(effects));
}

}  // namespace lumora::ui
