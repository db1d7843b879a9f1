/*
 * Appends one row per saved search to the sidebar list, in stored order, each with a remove button
 * on its right side. A search is identified by its position in the span: the ids, the hover groups
 * and both messages carry that index, so it is valid only against the same list in the same order.
 * The row whose query is now showing results gets the active look.
 */
#include "lumora/app/ui/sidebar/saved_search_rows.hpp"

#include <fmt/format.h>

#include <string>
#include <variant>

#include "lumora/app/ui/sidebar/sidebar_rows.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/view_mode.hpp"

namespace lumora::ui {
namespace {

// Exactly the query: no trimming, no case folding; the saved filters do not count.
bool shows_results_for(const AppState& state, const std::string& query) {
  // The optional is tested before it is read, so with no current query nothing matches, not even a
  // saved search with empty text.
  return std::holds_alternative<view::SearchResults>(state.view_mode) && state.search_query &&
         *state.search_query == query;
}

uikit::Div& build_remove_search_button(uikit::Cx& cx, std::size_t index, const std::string& group,
                                       const app::Send& root) {
  uikit::Div& button = cx.div()
                           .id(uikit::id("remove-search", index))
                           .absolute()
                           .right(10)
                           .top(9)
                           .size(17, 17)
                           .flex_row()
                           .items_center()
                           .justify_center()
                           .opacity(0.5f)
                           .text_size(13);
  show_on_group_hover(button, group);
  // The row underneath must not see the press, or it would start the search.
  return button
      .on_mouse_down(uikit::MouseButton::Left,
                     [](const uikit::MouseDownEvent&, uikit::EventCx& e) { e.stop_propagation(); })
      .on_click([root, index](const uikit::ClickEvent&, uikit::EventCx& e) {
        // The click is stopped as well as the press, since the row has its own click handler that
        // would apply the search being removed.
        e.stop_propagation();
        root(app::msg::RemoveSavedSearch{index});
      })
      .child(cx.text("×"));
}

}  // namespace

void build_saved_search_rows(uikit::Cx& cx, uikit::Div& list, std::span<const SavedSearch> searches,
                             const AppState& state, const ThemePalette& palette,
                             const app::Send& root) {
  for (std::size_t index = 0; index < searches.size(); ++index) {
    const SavedSearch& search = searches[index];
    const std::string group = fmt::format("saved-{}", index);
    // Activity is judged by text and not by index, so two saved searches with the same query light
    // up together.
    uikit::Div& row =
        build_sidebar_row(cx, uikit::id("saved-search", index), group, palette, "saved-search", 16,
                          16, 9, shows_results_for(state, search.query));
    // An empty query gets no label, but its row is still built and can still be removed.
    if (!search.query.empty()) row.child(cx.text(shorten_label(search.query)));
    row.child(build_remove_search_button(cx, index, group, root))
        .on_click(send_on_click(root, app::msg::ApplySavedSearch{index}));
    list.child(row);
  }
}

}  // namespace lumora::ui
