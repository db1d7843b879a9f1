/*
 * Provides the small building blocks shared by the views: buttons, icons, the empty-state text,
 * label shortening, swatch colours and a family of hover, press and group styles. The builders
 * create an element and return it for further chaining, while the style helpers change the element
 * they are given and return that same one. Nothing here keeps state; colours come from the
 * palette, the caller or fixed constants.
 */
#include "lumora/app/ui/widgets/widgets.hpp"

#include <array>
#include <utility>

#include "lumora/api/text/text.hpp"

namespace lumora::ui {

using uikit::Cx;
using uikit::Div;
using uikit::hex;
using uikit::Rgba;

namespace {

// Counted in Unicode scalars, not bytes, and without the ellipsis.
constexpr std::size_t label_limit = 16;

}  // namespace

// Sets no width and adds no content, so the caller chains both, along with the click handler.
Div& build_toggle_button(Cx& cx, uikit::ElementId id, const ThemePalette& palette, bool selected) {
  Div& toggle = cx.div()
                    .id(std::move(id))
                    .h(22)
                    .rounded(4)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .text_size(13)
                    .on_mouse_down(uikit::MouseButton::Left,
                                   [](const uikit::MouseDownEvent&, uikit::EventCx& event) {
                                     // Keeps a left press on the button from also reaching the
                                     // elements that contain it, which could otherwise react to
                                     // the same press.
                                     event.stop_propagation();
                                   });
  // A selected button returns before the hover and pressed styles are added, so it keeps the
  // accent colour under the pointer.
  if (selected) return toggle.bg(palette.accent).text_color(white);
  return toggle.bg(palette.control_background)
      .text_color(palette.control_text)
      .hover({.background = palette.control_hover_background})
      .active({.background = palette.control_pressed_background});
}

// The radius is half the height, which makes the ends semicircles. The label is white whatever the
// palette, so the three backgrounds passed in must contrast with white.
Div& build_pill_button(Cx& cx, uikit::ElementId id, std::string label, Rgba background,
                       Rgba hover_background, Rgba pressed_background) {
  return cx.div()
      .id(std::move(id))
      .h(28)
      .px(22)
      .rounded(14)
      .flex_row()
      .items_center()
      .justify_center()
      .bg(background)
      .text_color(white)
      .text_size(11)
      .font_weight(700)
      .hover({.background = hover_background})
      .active({.background = pressed_background})
      .child(cx.text(std::move(label)));
}

uikit::Svg& build_icon(Cx& cx, std::string path, float width, float height) {
  return cx.svg(std::move(path), width, height);
}

// Takes a view and copies it into a string, for paths that the caller does not own as a string;
// build_icon moves its argument instead.
uikit::Svg& build_static_icon(Cx& cx, std::string_view path, float width, float height) {
  return cx.svg(std::string(path), width, height);
}

// Stretches over the whole of its containing element and centres the text there, without taking
// part in the layout of its siblings.
Div& build_empty_state(Cx& cx, const ThemePalette& palette, std::string text) {
  return cx.div()
      .absolute()
      .inset(0)
      .flex_row()
      .items_center()
      .justify_center()
      .text_size(25)
      .font_weight(700)
      .text_color(palette.empty_state_text)
      .child(cx.text(std::move(text)));
}

// A label of 16 scalars comes back unchanged; one of 17 becomes its first 16 plus an ellipsis.
// Cutting by scalars never splits a multi-byte UTF-8 character.
std::string shorten_label(std::string_view label) {
  if (text::count_scalars(label) <= label_limit) return std::string(label);
  return text::first_scalars(label, label_limit) + "\u2026";
}

// Names must match exactly, including case: "Red" is found, but "red" or an empty name falls
// through to the near-black pair at the end.
SwatchColors pick_swatch_colors(std::string_view color_name) {
  struct Swatch {
    std::string_view name;
    SwatchColors colors;
  };
  static constexpr std::array<Swatch, 9> swatches{{
      {"Red", {hex(0xf14425), hex(0xff6f55)}},
      {"Blue", {hex(0x003eff), hex(0x3a6aff)}},
      {"Grey", {hex(0x5f5f5f), hex(0x7e7e7e)}},
      {"Brown", {hex(0x9d3b30), hex(0xc95043)}},
      {"Green", {hex(0x377a01), hex(0x489f00)}},
      {"White", {hex(0xffffff), hex(0xffffff)}},
      {"Violet", {hex(0xe193f0), hex(0xf5c3ff)}},
      {"Yellow", {hex(0xffd64b), hex(0xffeeb1)}},
      {"Orange", {hex(0xffa101), hex(0xffc562)}},
  }};
  for (const Swatch& swatch : swatches)
    if (swatch.name == color_name) return swatch.colors;
  return {hex(0x000000), hex(0x414245)};
}

Div& apply_hover_accent_fill(Div& element, const ThemePalette& palette) {
  return element.hover({.background = palette.accent, .text_color = palette.accent_text});
}

Div& apply_hover_accent_bg(Div& element, const ThemePalette& palette) {
  return element.hover({.background = palette.accent});
}

Div& apply_hover_highlight_bg(Div& element, const ThemePalette& palette) {
  return element.hover({.background = palette.menu_hover_background});
}

// Highlighted elements get a hover style with no fields set, so the pointer does not replace their
// highlight with the ordinary hover background.
Div& apply_hover_bg_unless(Div& element, const ThemePalette& palette, bool highlighted) {
  if (highlighted) return element.hover({});
  return element.hover({.background = palette.control_hover_background});
}

Div& apply_hover_bg_color(Div& element, Rgba background) {
  return element.hover({.background = background});
}

// Only shows an effect on an element whose normal opacity is below 1.
Div& apply_hover_full_opacity(Div& element) { return element.hover({.opacity = 1.f}); }

Div& apply_hover_soft_bg(Div& element, const ThemePalette& palette) {
  return element.hover({.background = palette.control_hover_background});
}

Div& apply_hover_accent_text(Div& element, const ThemePalette& palette) {
  return element.hover({.text_color = palette.accent});
}

Div& apply_hover_grey_text(Div& element) { return element.hover({.text_color = hex(0x9ba1a9)}); }

Div& apply_hover_light_accent_bg(Div& element, const ThemePalette& palette) {
  return element.hover({.background = palette.primary_button_hover});
}

Div& apply_hover_accent_border(Div& element, const ThemePalette& palette) {
  return element.hover({.border_color = palette.accent});
}

Div& apply_hover_green_fill(Div& element) {
  return element.hover({.background = hex(0x28ca42), .text_color = white});
}

Div& apply_hover_half_opacity(Div& element) { return element.hover({.opacity = 0.5f}); }

Div& apply_active_green_fill(Div& element) {
  return element.active({.background = hex(0x16992b), .text_color = white});
}

// The group name must be the one given to the containing element, and this element needs a lower
// opacity of its own to be hidden until then.
Div& show_on_group_hover(Div& element, std::string group) {
  return element.group_hover(std::move(group), {.opacity = 1.f});
}

// Text and border both take the colour meant for use on the accent, which suits a group that fills
// with the accent on hover.
Div& apply_group_hover_style(Div& element, std::string group, const ThemePalette& palette) {
  return element.group_hover(
      std::move(group), {.text_color = palette.accent_text, .border_color = palette.accent_text});
}

Div& apply_group_hover_text(Div& element, std::string group, const ThemePalette& palette) {
  return element.group_hover(std::move(group), {.text_color = palette.group_hover_text});
}

}  // namespace lumora::ui
