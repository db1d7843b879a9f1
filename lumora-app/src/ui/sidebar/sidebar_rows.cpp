/*
 * Provides the parts that the sidebar's sections share: the basic row, the count badge and the
 * section header. A row carries two icons on one spot and shows one by opacity, either fixed
 * because the row is active or switched by hovering its group. The badge joins the same effect
 * only if its caller passes the group that the row was built with.
 */
#include "lumora/app/ui/sidebar/sidebar_rows.hpp"

#include <fmt/format.h>

#include <utility>

#include "lumora/app/ui/widgets/widgets.hpp"

namespace lumora::ui {
namespace {

constexpr float row_height = 35;
constexpr float icon_left = 12;

// An icon on the row's icon spot; the wrapper carries the opacity, which icons themselves
// cannot take per hover group.
uikit::Div& build_row_icon(uikit::Cx& cx, const ThemePalette& palette, std::string_view icon,
                           std::string_view state, float width, float height, float top) {
  // The path is made from the icon name and the form, so "collection" with "active" asks for
  // "collection-active" in the current theme.
  return cx.div()
      .absolute()
      .left(icon_left)
      .top(top)
      .size(width, height)
      .child(build_icon(cx, themed_icon_path(palette, fmt::format("{}-{}", icon, state)), width,
                        height));
}

}  // namespace

uikit::Div& build_sidebar_row(uikit::Cx& cx, const uikit::ElementId& id, std::string_view group,
                              const ThemePalette& palette, std::string_view icon, float icon_width,
                              float icon_height, float icon_top, bool active) {
  uikit::Div& normal =
      build_row_icon(cx, palette, icon, "normal", icon_width, icon_height, icon_top);
  uikit::Div& lit = build_row_icon(cx, palette, icon, "active", icon_width, icon_height, icon_top);
  // An active row shows the lit icon at once and gets no hover rule, so pointing at it changes
  // neither icon. Otherwise the two rules work as a pair: one hides the normal icon while the
  // other shows the lit one.
  if (active) {
    normal.opacity(0);
    lit.opacity(1);
  } else {
    normal.group_hover(group, {.opacity = 0.f});
    lit.opacity(0);
    show_on_group_hover(lit, std::string(group));
  }

  // The icons are out of the flow, so the left padding has to keep the label clear of them: a 16
  // wide icon at 12 ends at 28, and the label starts at 40.
  uikit::Div& row = cx.div()
                        .id(id)
                        .group(group)
                        .relative()
                        .flex_row()
                        .items_center()
                        .h(row_height)
                        .pl(40)
                        .pr(10)
                        .text_color(palette.sidebar_text);
  apply_hover_accent_fill(row, palette);
  // Must come after the default text colour above, which it replaces.
  if (active) row.bg(palette.accent).text_color(palette.accent_text);
  return row.child(normal).child(lit);
}

uikit::Div& build_count_badge(uikit::Cx& cx, const ThemePalette& palette, std::uint32_t count,
                              uikit::Rgba color, std::string_view group, bool active) {
  // An active row is filled with the accent colour, so the badge drops its own colour for the one
  // meant to be read on that fill.
  const uikit::Rgba shown = active ? palette.accent_text : color;
  // The numbers depend on the row height: 9 above, 17 of badge and 9 below make 35, which centres
  // it. Less a border of 1 on both sides, the 17 leave the line height of 15.
  uikit::Div& badge = cx.div()
                          .absolute()
                          .top(9)
                          .right(10)
                          .h(17)
                          .px(10)
                          .rounded(9)
                          .border(1)
                          .border_color(shown)
                          .text_color(shown)
                          .text_size(10)
                          .line_height_px(15);
  apply_group_hover_style(badge, std::string(group), palette);
  return badge.child(cx.text(fmt::format("{}", count)));
}

uikit::Div& build_section_header(uikit::Cx& cx, const ThemePalette& palette, std::string caption) {
  return cx.div()
      .flex_row()
      .items_center()
      .justify_between()
      .h(36)
      .px(10)
      .text_size(11)
      .font_weight(700)
      .text_color(palette.section_header_text)
      .child(cx.text(caption));
}

}  // namespace lumora::ui
