/*
 * Builds the colour field with its drop-down menu and the chips that choose an aspect. What is
 * selected comes from the filters in the state and whether the menu is open from the view's
 * popups, so a click changes nothing here: it sends ChooseColor, ChooseAspect or ToggleColorMenu,
 * and the result shows at the next build. The open menu is a child of the field, which is why its
 * entries must keep their clicks to themselves.
 */
#include "lumora/app/ui/top_bar/filters.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/app/ui/widgets/dropdown.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::ClickEvent;
using uikit::Cx;
using uikit::Div;
using uikit::EventCx;
using uikit::MouseDownEvent;

namespace {

constexpr float entry_height = 26;

// Gives the base name only; build_aspect_chip adds "-normal" or "-active" to it. The switch has no
// default, so a compiler can warn about an enumerator left out, and the last return serves values
// outside the enumeration.
std::string_view aspect_icon_name(Aspect aspect) {
  switch (aspect) {
    case Aspect::All:
      return "all-tab";
    case Aspect::Square:
      return "square";
    case Aspect::Portrait:
      return "portrait";
    case Aspect::Landscape:
      return "landscape";
  }
  return "all-tab";
}

// The common base of all menu entries. The id, the left padding and the click handler are left to
// the caller, as they differ between "All Colors" and the named colours.
Div& build_color_entry(Cx& cx, const ThemePalette& palette, bool highlighted) {
  Div& entry = cx.div()
                   .relative()
                   .h(entry_height)
                   .flex_row()
                   .items_center()
                   .bg(highlighted ? palette.menu_hover_background : palette.menu_background)
                   .text_size(13)
                   .text_color(palette.control_text);
  return apply_hover_highlight_bg(entry, palette);
}

Div& build_all_colors_entry(Cx& cx, const Lumora& view, const ThemePalette& palette,
                            Send root) {
  // No filter set means all colours, so this entry is highlighted exactly when the optional is
  // empty.
  return build_color_entry(cx, palette, !view.core.state.color_filter)
      .id("color-none")
      .pl(11)
      .on_click([root](const ClickEvent&, EventCx& event) {
        // Without this the click would go on to the field around the menu and send ToggleColorMenu
        // as well.
        event.stop_propagation();
        root(app::msg::ChooseColor{std::nullopt});
      })
      .child(cx.text("All Colors"));
}

Div& build_color_menu(Cx& cx, const Lumora& view, const ThemePalette& palette, Send root) {
  // A press anywhere outside the menu closes it, with no choice made.
  Div& menu = build_dropdown_frame(cx, "color-menu", color_field_width)
                  .on_mouse_down_out([root](const MouseDownEvent&, EventCx&) {
                    root(app::msg::CloseColorMenu{});
                  })
                  .child(build_all_colors_entry(cx, view, palette, root));
  for (std::size_t i = 0; i < color_names.size(); ++i) {
    menu.child(build_color_swatch(cx, i, color_names[i], palette, view));
  }
  return menu;
}

}  // namespace

Div& build_color_swatch(Cx& cx, std::size_t index, std::string_view name,
                        const ThemePalette& palette, const Lumora& view) {
  const SwatchColors colors = pick_swatch_colors(name);
  const Send root = view.controls.send;
  // Placed by hand inside the entry: 8 above, 10 of dot and 8 below fill the entry height of 26,
  // and the dot ends at 21, short of the label at 28.
  Div& swatch = cx.div()
                    .absolute()
                    .left(11)
                    .top(8)
                    .size(10, 10)
                    .rounded(9999)
                    .bg(colors.fill)
                    .border(1)
                    .border_color(colors.border);
  // Comparing the optional with a name is false when no filter is set, so no colour is highlighted
  // then. The handler captures `name` as a view, so its characters must outlive the entry; the
  // message gets its own string at the time of the click.
  return build_color_entry(cx, palette, view.core.state.color_filter == name)
      .id(uikit::id("color", index))
      .pl(28)
      .on_click([root, name](const ClickEvent&, EventCx& event) {
        event.stop_propagation();
        root(app::msg::ChooseColor{std::string(name)});
      })
      .child(cx.text(name))
      .child(swatch);
}

Div& build_color_field(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send root = view.controls.send;
  // The button is built as not pressed whatever the menu does; the pressed background is set
  // further down, once the menu is known to be open.
  Div& field = build_toggle_button(cx, "color-field", palette, false)
                   .relative()
                   .w(color_field_width)
                   .ml(color_field_margin)
                   .pl(10)
                   .justify_start()
                   .on_click(send_on_click(root, app::msg::ToggleColorMenu{}))
                   .child(cx.text(view.core.state.color_filter.value_or("All Colors")))
                   .child(build_icon(cx, themed_icon_path(palette, "dropdown"), 8, 4)
                              .absolute()
                              .top(9)
                              .left(130));
  // The menu is built only while it is open, so a closed field costs no entries.
  if (!view.popups.color_menu_open) return field;
  field.bg(palette.control_pressed_background);
  return field.child(
      build_dropdown_overlay(cx, build_color_menu(cx, view, palette, root), {-10, 22}));
}

Div& build_aspect_chip(Cx& cx, std::size_t index, Aspect aspect, const Lumora& view,
                       const ThemePalette& palette) {
  const Send root = view.controls.send;
  const bool active = view.core.state.aspect_filter == aspect;
  const std::string_view icon = aspect_icon_name(aspect);
  // One group per chip, so that hovering one does not swap the icons of its neighbours.
  std::string group = fmt::format("aspect-{}", index);
  constexpr float radius = 4;
  uikit::Corners<float> corners{};
  // The chips form one strip with indexes 0 to 3: only the outer corners of the first and the last
  // are rounded. Adding a chip means moving the 3.
  if (index == 0) corners = {.top_left = radius, .bottom_left = radius};
  if (index == 3) corners = {.top_right = radius, .bottom_right = radius};

  // The two forms of the icon lie on the same spot; opacity decides which one shows.
  const auto icon_form = [&](std::string_view form, bool shown) -> Div& {
    return cx.div()
        .id(uikit::ElementId(fmt::format("icon-{}", form)))
        .absolute()
        .opacity(shown ? 1.f : 0.f)
        .child(build_icon(cx, themed_icon_path(palette, fmt::format("{}-{}", icon, form)), 13, 11));
  };
  Div& normal_icon = icon_form("normal", !active);
  Div& active_icon = icon_form("active", active);
  // The active chip gets no hover rule and keeps its active icon; the others swap the two forms
  // while hovered.
  if (!active) {
    normal_icon.group_hover(group, {.opacity = 0.f});
    show_on_group_hover(active_icon, group);
  }

  Div& chip = cx.div()
                  .id(uikit::id("aspect", index))
                  .group(group)
                  .relative()
                  .size(30, 22)
                  .flex_row()
                  .items_center()
                  .justify_center()
                  .rounded_corners(corners)
                  .bg(active ? palette.accent : palette.control_background);
  // Clicking the active chip sends the same aspect again; nothing here turns the filter off, which
  // takes the chip for Aspect::All.
  return apply_hover_accent_bg(chip, palette)
      .on_mouse_down(uikit::MouseButton::Left, stop_press)
      .on_click(send_on_click(root, app::msg::ChooseAspect{aspect}))
      .child(normal_icon)
      .child(active_icon);
}

}  // namespace lumora::ui
