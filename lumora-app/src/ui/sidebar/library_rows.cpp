/*
 * Builds the sidebar row of a collection and of a source, both on top of build_sidebar_row, which
 * supplies the icon pair, the hover group and the active look. A row is active when the view mode
 * holds the matching alternative with the same id. Clicks and drops leave as messages through
 * `root`; the state is only read.
 */
#include "lumora/app/ui/sidebar/library_rows.hpp"

#include <fmt/format.h>

#include <string>
#include <variant>

#include "lumora/app/ui/widgets/drag_preview.hpp"
#include "lumora/app/ui/sidebar/sidebar.hpp"
#include "lumora/app/ui/sidebar/sidebar_rows.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/view_mode.hpp"

namespace lumora::ui {

uikit::Div& build_collection_row(uikit::Cx& cx, const Collection& collection, const AppState& state,
                                 const ThemePalette& palette, const app::Send& root) {
  const std::string group = fmt::format("col-{}", collection.id);
  // get_if gives null while another kind of view is shown, so the null test has to come before the
  // id is read.
  const auto* shown = std::get_if<view::Collection>(&state.view_mode);
  const bool active = shown && shown->id == collection.id;
  // The drop handler runs long after this call, so it captures this plain number and not the
  // `collection` reference.
  const std::uint64_t collection_id = collection.id;
  uikit::Div& row = build_sidebar_row(cx, uikit::id("collection", collection_id), group, palette,
                                      "collection", 16, 13, 11, active);
  row.child(cx.text(shorten_label(collection.title)));
  drop_target_highlight(row, palette)
      .on_drop<DragPayload>([root, collection_id](const DragPayload& payload, uikit::EventCx&) {
        root(app::msg::DropOnCollection{.collection_id = collection_id,
                                        .item_ids = payload.item_ids});
      })
      .on_click(send_on_click(root, app::msg::ShowCollection{collection_id}));
  if (collection.items_count != 0) {
    // The badge gets the row's own group, so hovering any part of the row restyles it too. A
    // collection with no items has no badge rather than a "0".
    row.child(
        build_count_badge(cx, palette, collection.items_count, palette.count_badge, group, active));
  }
  return row;
}

uikit::Div& build_source_row(uikit::Cx& cx, const Source& source, const AppState& state,
                             const ThemePalette& palette, const app::Send& root) {
  const auto* shown = std::get_if<view::Source>(&state.view_mode);
  const bool active = shown && shown->id == source.id;
  const std::uint64_t source_id = source.id;
  return build_sidebar_row(cx, uikit::id("source", source_id), fmt::format("src-{}", source_id),
                           palette, "source", 16, 13, 11, active)
      .child(cx.text(source.title))
      .on_click(send_on_click(root, app::msg::ShowSource{source_id}));
}

}  // namespace lumora::ui
