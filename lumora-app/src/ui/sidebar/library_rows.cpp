#include "lumora/app/ui/sidebar/library_rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/ui/drag_preview.hpp"
#include "lumora/app/ui/sidebar/sidebar.hpp"
#include "lumora/app/ui/sidebar/sidebar_rows.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/view_mode.hpp"

namespace lumora::ui {

uikit::Div& build_collection_row(uikit::Cx& cx, const Collection& collection, const AppState& state,
                                 const ThemePalette& palette, const app::RootHandle& root) {
  const std::string group = fmt::format("col-{}", collection.id);
  const auto* shown = std::get_if<view::Collection>(&state.view_mode);
  const bool active = shown && shown->id == collection.id;
  const std::uint64_t collection_id = collection.id;
  uikit::Div& row = build_sidebar_row(cx, uikit::id("collection", collection_id), group, palette,
                                      "collection", 16, 13, 11, active);
  row.child(cx.text(shorten_label(collection.title)));
  drop_target_highlight(row, palette)
      .on_drop<DragPayload>([root, collection_id](const DragPayload& payload, uikit::EventCx&) {
        root.update([&](app::Lumora& view) {
          on_drop_photos_on_collection(view, collection_id, payload.item_ids);
        });
      })
      .on_click([root, collection_id](const uikit::ClickEvent&, uikit::EventCx&) {
        root.update([&](app::Lumora& view) { on_collection_click(view, collection_id); });
      });
  if (collection.items_count != 0) {
    row.child(
        build_count_badge(cx, palette, collection.items_count, palette.count_badge, group, active));
  }
  return row;
}

uikit::Div& build_source_row(uikit::Cx& cx, const Source& source, const AppState& state,
                             const ThemePalette& palette, const app::RootHandle& root) {
  const auto* shown = std::get_if<view::Source>(&state.view_mode);
  const bool active = shown && shown->id == source.id;
  const std::uint64_t source_id = source.id;
  return build_sidebar_row(cx, uikit::id("source", source_id), fmt::format("src-{}", source_id),
                           palette, "source", 16, 13, 11, active)
      .child(cx.text(source.title))
      .on_click([root, source_id](const uikit::ClickEvent&, uikit::EventCx&) {
        root.update([&](app::Lumora& view) { on_source_click(view, source_id); });
      });
}

void on_collection_click(app::Lumora& view, std::uint64_t collection_id) {
  app::close_menus(view);
  app::run_effects(view, show_collection(view.state, collection_id));
}

void on_source_click(app::Lumora& view, std::uint64_t source_id) {
  const auto found = std::find_if(view.state.sources.begin(), view.state.sources.end(),
                                  [source_id](const Source& s) { return s.id == source_id; });
  if (found == view.state.sources.end()) return;
  const Source source = *found;
  app::close_menus(view);
  app::run_effects(view, show_source(view.state, source.title, source.url, source.id));
}

}  // namespace lumora::ui
