#include "lumora/app/ui/top_bar/top_bar.hpp"

#include <variant>

#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/app/ui/top_bar/filters.hpp"
#include "lumora/app/ui/top_bar/search_box.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::ClickEvent;
using uikit::Cx;
using uikit::Div;
using uikit::EventCx;

namespace {

// The left group's buttons, each with the margin before it.
constexpr float button_margin = 15;
constexpr float button_width = 30;
constexpr float shuffle_margin = 10;
constexpr float shuffle_width = 76;
// Between the left group and chips pushed aside by it.
constexpr float chips_gap = 10;

bool can_shuffle(const ViewMode& mode) {
  return std::holds_alternative<view::All>(mode) || std::holds_alternative<view::Source>(mode);
}

// Where the left group ends, from the bar's left edge.
float left_group_width(const ViewMode& mode) {
  const float width = 2 * (button_margin + button_width) + color_field_margin + color_field_width;
  return can_shuffle(mode) ? width + shuffle_margin + shuffle_width : width;
}

// A mouse click opens the menu under the pointer; one made with the keyboard opens it under
// the button.
uikit::Point app_menu_point(const ClickEvent& event, EventCx& event_cx) {
  if (event.from_keyboard) {
    if (const auto button = event_cx.window().bounds({"nav", "app-menu"})) {
      return {button->left(), button->top() + button->size.height};
    }
  }
  return event.position;
}

Div& build_chip_strip(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  Div& chips = cx.div().flex_row().gap(1);
  for (std::size_t i = 0; i < all_aspects.size(); ++i) {
    chips.child(build_aspect_chip(cx, i, all_aspects[i], view, palette));
  }
  // Absolute, so the chips stay centred on the whole bar whatever its other children measure:
  // two spacers of the left group's width share the room beside them equally. Where there is
  // too little, only the right one gives way, so the chips come right after the group instead
  // of under it.
  const float reserved = left_group_width(view.core.state.view_mode) + chips_gap;
  return cx.div()
      .absolute()
      .top(12)
      .left(0)
      .right(0)
      .flex_row()
      .child(cx.div().w(reserved).min_w(reserved).grow(1))
      .child(chips)
      .child(cx.div().w(reserved).grow(1));
}

Div& build_left_group(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send root = view.controls.send;
  const char* sidebar_icon = view.core.settings.sidebar_hidden ? "sidebar-show" : "sidebar-hide";
  Div& group =
      cx.div()
          .flex_row()
          .items_center()
          .pl(0)
          .child(build_toggle_button(cx, "app-menu", palette, false)
                     .w(button_width)
                     .ml(button_margin)
                     .on_click([root, colors = &palette](const ClickEvent& event, EventCx& event_cx) {
                       // The palettes live for the whole run.
                       root(app::msg::ShowAppMenu{.at = app_menu_point(event, event_cx),
                                                  .style = menu_style(*colors)});
                     })
                     .child(cx.text("\u2630")))
          .child(build_toggle_button(cx, "toggle-sidebar", palette, false)
                     .w(button_width)
                     .ml(button_margin)
                     .on_click(send_on_click(root, app::msg::ToggleSidebar{}))
                     .child(build_icon(cx, themed_icon_path(palette, sidebar_icon), 12, 12)))
          .child(build_color_field(cx, view, palette));
  if (!can_shuffle(view.core.state.view_mode)) return group;
  return group.child(build_toggle_button(cx, "shuffle", palette, view.core.state.shuffle)
                         .w(shuffle_width)
                         .ml(shuffle_margin)
                         .on_click(send_on_click(root, app::msg::ToggleShuffle{}))
                         .child(cx.text("Shuffle")));
}

}  // namespace

Div& render_top_bar(Cx& cx, const Lumora& view) {
  const ThemePalette& palette = palette_for_theme(view.core.settings.theme);
  Div& nav = cx.div()
                 .id("nav")
                 .absolute()
                 .top(0)
                 .left(0)
                 .right(0)
                 .h(45)
                 .bg(palette.bar_background)
                 .flex_row()
                 .items_center()
                 .justify_between()
                 // The photos scroll under the bar: a press between its controls stays here,
                 // while the wheel scrolls them and the press takes the focus as on the grid.
                 .occlude(uikit::Occlusion::Presses);
  if (palette.border) nav.border_b(1).border_color(*palette.border);
  return nav.child(build_chip_strip(cx, view, palette))
      .child(build_left_group(cx, view, palette))
      .child(build_search_box(cx, view, palette));
}

}  // namespace lumora::ui
