// Searching and filtering: the search box and its recent searches, saved searches, tags, the
// colour and aspect filters, shuffle.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

std::optional<std::uint64_t> current_search_source(const AppState& state) {
  if (const auto* source = std::get_if<lumora::view::Source>(&state.view_mode)) return source->id;
  if (std::holds_alternative<lumora::view::SearchResults>(state.view_mode))
    return state.search_source_id;
  return std::nullopt;
}

std::optional<std::string> source_title(const AppState& state, std::optional<std::uint64_t> id) {
  if (!id) return std::nullopt;
  for (const Source& source : state.sources) {
    if (source.id == *id) return source.title;
  }
  return std::nullopt;
}

// The Search input's text into the state's search, then into the recent searches (a blank
// one is not added); the settings are saved on every submit, also when nothing was added.
ShellEffects submit_search_text(Lumora& view) {
  const std::string text = view.controls.search_input.text();
  ShellEffects fx = operate(view, set_search_text(view.core.state, text), Closing::Search);
  add_recent_search(view.core.settings, text);
  fx.add(save_settings_now(view));
  return fx;
}

}  // namespace

ShellEffects apply(Lumora& view, msg::SubmitSearch) { return submit_search_text(view); }

ShellEffects apply(Lumora& view, msg::SearchRecent m) {
  view.controls.search_input.set_text(std::move(m.text));
  return submit_search_text(view);
}

ShellEffects apply(Lumora& view, msg::SearchFocusChanged m) {
  view.popups.search_focused = m.focused;
  view.popups.recent_menu_open = m.focused;
  return {};
}

ShellEffects apply(Lumora& view, msg::PressSearchBox) {
  view.popups.recent_menu_open = true;
  return {};
}

ShellEffects apply(Lumora& view, msg::CloseRecentMenu) {
  view.popups.recent_menu_open = false;
  return {};
}

// "Search saved", or "Already saved" when an equal search is kept; nothing for a blank query.
ShellEffects apply(Lumora& view, msg::SaveCurrentSearch) {
  const std::string query(text::trim(view.controls.search_input.text()));
  if (query.empty()) return {};
  const AppState& state = view.core.state;
  const std::optional<std::uint64_t> source_id = current_search_source(state);
  SavedSearch search{.query = query,
                     .color = state.color_filter,
                     .aspect = state.aspect_filter,
                     .source_id = source_id,
                     .source_title = source_title(state, source_id)};
  ShellEffects fx;
  if (!add_saved_search(view.core.settings, std::move(search))) {
    fx.toast("Already saved");
    return fx;
  }
  fx.add(save_settings_now(view));
  fx.toast("Search saved");
  return fx;
}

// A tag searches without touching the recent searches or the settings.
ShellEffects apply(Lumora& view, msg::SearchTag m) {
  view.controls.search_input.set_text(m.tag);
  return operate(view, set_search_text(view.core.state, std::move(m.tag)));
}

ShellEffects apply(Lumora& view, msg::ShowMoreLikeThis) {
  std::optional<std::string> text = search_text_for_opened_item(view.core.state);
  if (!text) return {};  // the opened photo has no tags
  view.controls.search_input.set_text(std::move(*text));
  return operate(view, search_more_like_this(view.core.state));
}

ShellEffects apply(Lumora& view, msg::ApplySavedSearch m) {
  if (m.index >= view.core.settings.saved_searches.size()) return {};
  const SavedSearch search = view.core.settings.saved_searches[m.index];
  view.controls.search_input.set_text(search.query);
  ShellEffects fx =
      operate(view,
              search_with_filters(view.core.state, search.query, search.source_id, search.color,
                                  search.aspect),
              Closing::Search);
  add_recent_search(view.core.settings, search.query);
  fx.add(save_settings_now(view));
  return fx;
}

ShellEffects apply(Lumora& view, msg::RemoveSavedSearch m) {
  if (m.index >= view.core.settings.saved_searches.size()) return {};
  remove_saved_search(view.core.settings, m.index);
  return just(save_settings_now(view));
}

// Only signed in and with no photo open.
ShellEffects apply(Lumora& view, msg::FocusSearch) {
  if (!view.core.state.signed_in || view.core.state.opened_item) return {};
  return just(step::Focus{FocusTarget::SearchInput});
}

ShellEffects apply(Lumora& view, msg::ToggleColorMenu) {
  view.popups.color_menu_open = !view.popups.color_menu_open;
  return {};
}

ShellEffects apply(Lumora& view, msg::CloseColorMenu) {
  view.popups.color_menu_open = false;
  return {};
}

// Both dropdowns close and the listing is asked for again.
ShellEffects apply(Lumora& view, msg::ChooseColor m) {
  return operate(view, set_color_filter(view.core.state, std::move(m.color)));
}

ShellEffects apply(Lumora& view, msg::ChooseAspect m) {
  return operate(view, set_aspect_filter(view.core.state, m.aspect));
}

ShellEffects apply(Lumora& view, msg::ToggleShuffle) {
  return operate(view, toggle_shuffle(view.core.state));
}

}  // namespace lumora::app
