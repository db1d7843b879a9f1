#include "lumora/app/ui/item/item_tag_strip.hpp"

#include <algorithm>
#include <utility>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {

// The swatches' ring: the white palette's border colour, a dark grey in the dark theme.
uikit::Rgba swatch_border(const ThemePalette& palette) {
  return &palette == &palette_for_theme(Theme::White) ? uikit::hex(0xe5e5e5) : uikit::hex(0x33373c);
}

Div& build_chip(Cx& cx, uikit::ElementId id, float padding) {
  return cx.div()
      .id(std::move(id))
      .h(22)
      .px(padding)
      .rounded(11)
      .shrink0()
      .flex_row()
      .items_center();
}

Div& build_tag_row(Cx& cx, const std::vector<std::string>& tags, const ThemePalette& palette,
                   const Send& root) {
  // Chips that do not fit are cut off at the row's right edge; the row may get narrower
  // than its chips.
  Div& row = cx.div().flex_row().items_center().gap(6).min_w(0).overflow_hidden();
  if (tags.empty()) return row;
  Div& more = build_chip(cx, "more-like-this", 12)
                  .bg(palette.primary_button)
                  .text_color(uikit::hex(0xffffff))
                  .text_size(10)
                  .font_weight(700);
  apply_hover_light_accent_bg(more, palette)
      .on_click(send_on_click(root, app::msg::ShowMoreLikeThis{}))
      .child(cx.text("MORE LIKE THIS"));
  row.child(more);
  const std::size_t shown = std::min(tags.size(), max_tag_chips);
  for (std::size_t index = 0; index < shown; ++index) {
    // The strip is the window's colour, which the controls share in the white theme: the
    // chips take the colour of the light buttons there (the same as the controls' in the dark).
    Div& chip = build_chip(cx, uikit::id("tag", index), 10)
                    .bg(palette.secondary_button)
                    .text_size(11)
                    .text_color(palette.detail_text);
    apply_hover_soft_bg(chip, palette)
        .on_click(send_on_click(root, app::msg::SearchTag{tags[index]}))
        .child(cx.text(tags[index]));
    row.child(chip);
  }
  return row;
}

Div& build_swatch_row(Cx& cx, const std::vector<PaletteColor>& colors, const ThemePalette& palette,
                      const Send& root) {
  Div& row = cx.div().flex_row().items_center().gap(6).shrink0();
  const uikit::Rgba ring = swatch_border(palette);
  for (std::size_t index = 0; index < colors.size(); ++index) {
    const PaletteColor color = colors[index];
    Div& swatch =
        cx.div()
            .id(uikit::id("swatch", index))
            .size(16, 16)
            .rounded(9999)
            .bg(uikit::Rgba{color.red / 255.f, color.green / 255.f, color.blue / 255.f, 1.f})
            .border(1)
            .border_color(ring);
    apply_hover_accent_border(swatch, palette)
        .on_click(send_on_click(root, app::msg::CopyColor{color}));
    row.child(swatch);
  }
  return row;
}

}  // namespace

Div* build_item_tag_strip(Cx& cx, const std::vector<std::string>& tags,
                          const app::OpenedItemPalette& colors, const ThemePalette& palette,
                          const Send& root) {
  if (tags.empty() && colors.colors.empty()) return nullptr;
  return &cx.div()
              .id("tag-strip")
              .absolute()
              .left(0)
              .right(0)
              .bottom(45)
              .h(34)
              .px(15)
              .flex_row()
              .items_center()
              .justify_between()
              .gap(15)
              .bg(palette.window_background)
              .child(build_tag_row(cx, tags, palette, root))
              .child(build_swatch_row(cx, colors.colors, palette, root));
}

}  // namespace lumora::ui
