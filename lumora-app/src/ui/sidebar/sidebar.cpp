/*
 * Assembles the whole sidebar: a scrolling list with the fixed rows, collections, saved searches
 * and sources, and a theme bar pinned below it. render_sidebar reads the state and settings from
 * the view and rebuilds the element tree from them; the helpers append to the list they are given,
 * so the order of calls is the order on screen. User actions go out as messages through a copy of
 * the view's `send`, and nothing here keeps state between renders.
 */
#include "lumora/app/ui/sidebar/sidebar.hpp"

#include <fmt/format.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lumora/app/ui/widgets/drag_preview.hpp"
#include "lumora/app/ui/sidebar/library_rows.hpp"
#include "lumora/app/ui/sidebar/saved_search_rows.hpp"
#include "lumora/app/ui/sidebar/sidebar_rows.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::ui {
namespace {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;

// The list, the theme bar and the sidebar itself share this width, so they stay flush when it
// changes.
constexpr float sidebar_width = 210;
constexpr float theme_bar_height = 35;

// Compares only the kind of view. Rows for one collection or source must also compare an id, which
// is why they do not use this.
template <typename Mode>
bool shows(const AppState& state) {
  return std::holds_alternative<Mode>(state.view_mode);
}

// A fixed row: its name is its id, its hover group and its icon.
Div& build_fixed_row(Cx& cx, const char* name, const ThemePalette& palette, bool active,
                     std::string_view label) {
  return build_sidebar_row(cx, name, name, palette, name, 16, 16, 9, active).child(cx.text(label));
}

// Takes any Div, not just a row: the add-collection button and the theme switch are wired through
// it as well.
Div& on_row_click(Div& row, const Send& send, app::Msg msg) {
  return row.on_click(send_on_click(send, std::move(msg)));
}

Div& build_fixed_rows(Cx& cx, Div& list, const Lumora& view, const ThemePalette& palette,
                      const Send& root) {
  const AppState& state = view.core.state;
  Div& all = build_fixed_row(cx, "all", palette, shows<view::All>(state), "All");
  list.child(on_row_click(all, root, app::msg::ShowAll{}));

  const bool favorites_active = shows<view::Favorites>(state);
  Div& favorites = build_fixed_row(cx, "favorites", palette, favorites_active, "Favorites");
  // Dropping photos and clicking are separate paths: a drop sends the dragged item ids, a click
  // only switches the view.
  drop_target_highlight(favorites, palette)
      .on_drop<DragPayload>([root](const DragPayload& payload, uikit::EventCx&) {
        root(app::msg::DropOnFavorites{payload.item_ids});
      });
  on_row_click(favorites, root, app::msg::ShowFavorites{});
  if (state.favorites_count != 0) {
    // The group must be the same string that build_fixed_row got as its name, since that name is
    // the row's hover group. With another string the badge would no longer follow the row's hover.
    favorites.child(build_count_badge(cx, palette, state.favorites_count, palette.favorites_badge,
                                      "favorites", favorites_active));
  }
  list.child(favorites);

  const bool downloads_active = shows<view::Downloads>(state);
  Div& downloads = build_fixed_row(cx, "downloads", palette, downloads_active, "Downloads");
  on_row_click(downloads, root, app::msg::ShowDownloads{});
  if (!state.ledger_entries.empty()) {
    // The badge takes a 32-bit count, hence the explicit narrowing from the container's size.
    downloads.child(build_count_badge(cx, palette,
                                      static_cast<std::uint32_t>(state.ledger_entries.size()),
                                      palette.count_badge, "downloads", downloads_active));
  }
  return list.child(downloads);
}

// Two icons on the same spot: the normal one gives way to the hover one while `group` is
// hovered.
Div& build_hover_icon_button(Cx& cx, uikit::ElementId id, std::string_view group, float width,
                             float height, std::string_view normal_icon,
                             std::string_view hover_icon, float icon_width, float icon_height) {
  // Both icons are positioned absolutely, so they take no room in the layout; the outer box must
  // therefore be given its size and be the relative parent they are placed against.
  Div& normal =
      cx.div().absolute().child(build_static_icon(cx, normal_icon, icon_width, icon_height));
  normal.group_hover(group, {.opacity = 0.f});
  Div& hover = cx.div().absolute().opacity(0).child(
      build_static_icon(cx, hover_icon, icon_width, icon_height));
  show_on_group_hover(hover, std::string(group));
  return cx.div()
      .id(std::move(id))
      .group(group)
      .relative()
      .size(width, height)
      .child(normal)
      .child(hover);
}

Div& build_collections_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                              const Send& root) {
  const std::string normal = themed_icon_path(palette, "add-collection-normal");
  const std::string hover = themed_icon_path(palette, "add-collection-hover");
  // The first string is the element id, the second the hover group that ties the two icons
  // together.
  Div& button = build_hover_icon_button(cx, "new-collection", "new-collection", 16, 16, normal,
                                        hover, 15, 15);
  on_row_click(button, root,
               app::msg::OpenCollectionDialog{.kind = app::CollectionDialogKind::NewCollection});
  // The header spreads its children to both ends, so the button added after the caption lands on
  // the right.
  return build_section_header(cx, palette,
                              fmt::format("COLLECTIONS ({})", view.core.state.collections.size()))
      .child(button);
}

Div& build_spacer(Cx& cx) { return cx.div().h(10); }

Div& build_theme_bar(Cx& cx, const Lumora& view, const ThemePalette& palette,
                     const Send& root) {
  // The label names the theme in use now, not the one a click would switch to.
  const bool white = view.core.settings.theme == Theme::White;
  Div& theme_switch =
      build_hover_icon_button(cx, "theme-switch", "switch", 22, 12, palette.theme_switch_icon,
                              palette.theme_switch_icon_hover, 20, 12);
  on_row_click(theme_switch, root, app::msg::ToggleTheme{});
  return cx.div()
      .id("theme-bar")
      .absolute()
      .bottom(0)
      .left(0)
      .size(sidebar_width, theme_bar_height)
      .bg(palette.theme_switch_background)
      .flex_row()
      .items_center()
      .justify_between()
      .pl(15)
      .pr(12)
      .child(cx.text(white ? "WHITE MODE" : "DARK MODE")
                 .text_size(9)
                 .font_weight(700)
                 .text_color(palette.theme_switch_text))
      .child(theme_switch);
}

}  // namespace

uikit::Element* render_sidebar(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send root = view.controls.send;
  const AppState& state = view.core.state;

  // The bottom edge stops at the height of the theme bar, 35 above the window edge, so the last
  // rows can be scrolled clear of the bar. The list and its scrollbar must get the same scroll
  // handle, or the bar would not follow the list.
  Div& list = cx.div()
                  .id("sidebar-items")
                  .absolute()
                  .top(0)
                  .left(0)
                  .bottom(theme_bar_height)
                  .w(sidebar_width)
                  .overflow_y_scroll()
                  .track_scroll(view.controls.sidebar_scroll_handle)
                  .text_size(13)
                  .child(cx.scrollbar(view.controls.sidebar_scroll_handle));
  build_fixed_rows(cx, list, view, palette, root);
  // The header is added even with no collections, reading "COLLECTIONS (0)", because it holds the
  // button that creates the first one.
  list.child(build_collections_header(cx, view, palette, root));
  for (const Collection& collection : state.collections)
    list.child(build_collection_row(cx, collection, state, palette, root));
  if (!state.collections.empty()) list.child(build_spacer(cx));
  const std::span<const SavedSearch> searches(view.core.settings.saved_searches);
  // Unlike collections and sources, this section disappears together with its header when it is
  // empty.
  if (!searches.empty()) {
    list.child(build_section_header(cx, palette, fmt::format("SEARCHES ({})", searches.size())));
    build_saved_search_rows(cx, list, searches, state, palette, root);
  }
  list.child(build_section_header(cx, palette, fmt::format("SOURCES ({})", state.sources.size())));
  for (const Source& source : state.sources)
    list.child(build_source_row(cx, source, state, palette, root));
  list.child(build_spacer(cx));

  Div& sidebar = cx.div()
                     .id("sidebar")
                     .absolute()
                     .top(0)
                     .bottom(0)
                     .left(0)
                     .w(sidebar_width)
                     .bg(palette.sidebar_background);
  // The border colour is optional; a palette without one gets no dividing line.
  if (palette.border) sidebar.border_r(1).border_color(*palette.border);
  return &sidebar.child(list).child(build_theme_bar(cx, view, palette, root));
}

// Sets only the colours shown while a DragPayload is over the row. Accepting the drop is up to the
// caller, which chains its own on_drop for the same payload type; collection rows and the
// favorites row both do so.
Div& drop_target_highlight(Div& row, const ThemePalette& palette) {
  return row.drag_over<DragPayload>(
      {.background = palette.accent, .text_color = palette.accent_text});
}

}  // namespace lumora::ui
