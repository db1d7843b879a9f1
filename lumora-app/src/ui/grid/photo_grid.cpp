#include "lumora/app/ui/grid/photo_grid.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/grid/grid_states.hpp"
#include "lumora/app/ui/grid/photo_card.hpp"
#include "lumora/app/ui/grid/view_header.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/image.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction) {
  return cx.div().flex_col().w_pct(column_fraction * 100);
}

uikit::Element& render_photo_grid(uikit::Cx& cx, const app::Lumora& view) {
  const ThemePalette& palette = palette_for_theme(view.core.settings.theme);
  const uikit::Size viewport = cx.window().viewport();
  const GridColumns columns = grid_columns(viewport.width);
  const std::vector<Item>& items = view.core.state.items;
  const std::vector<CardPlace> places =
      app::place_cards(items, columns, card_width_estimate(view, viewport),
                       app::current_render_band(view, viewport));

  uikit::Div& row = cx.div().flex_row().w_full().pt(app::grid_columns_top);
  std::array<uikit::Div*, app::grid_max_columns> column{};
  for (std::size_t c = 0; c < columns.count; ++c) {
    column[c] = &build_grid_column(cx, columns.column_fraction);
    row.child(*column[c]);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const CardPlace& place = places[i];
    uikit::Div& card =
        build_photo_card(cx, item, is_selected(view.core.state, item.id),
                         place.in_band ? InBand::Yes : InBand::No, palette, view);
    card.w_full();
    if (const std::optional<double> ratio = item_aspect_ratio(item)) {
      card.aspect_ratio(static_cast<float>(*ratio));
    } else {
      card.min_h(100);
    }
    column[place.column]->child(cx.div().p(app::grid_wrapper_padding).child(card));
  }

  uikit::Div& main = cx.div()
                         .id("main")
                         .absolute()
                         .inset(0)
                         .p(app::grid_main_padding)
                         .overflow_y_scroll()
                         .track_scroll(view.controls.grid_scroll_handle)
                         .child(cx.scrollbar(view.controls.grid_scroll_handle))
                         .child(build_view_header(cx, view, palette))
                         .child(row)
                         .child(build_next_page_row(cx, view, palette));
  // The root's background shows between the cards: "main" fills none of its own. Later
  // children are drawn over the photos.
  return cx.div()
      .relative()
      .size_full()
      .child(main)
      .child(build_grid_empty_state(cx, view, palette))
      .child(build_loading_overlay(cx, view, palette))
      .child(build_bulk_bar(cx, view, palette));
}

}  // namespace lumora::ui
