/*
 * Carries out the root view's commands: searching, copying, the collection dialog, signing in and
 * out, Escape, saving and opening links. A command that changes the library usually reads its
 * inputs, closes the menus, lets a core function change the state and passes the resulting effects
 * to run_effects at once. Search commands that touch the history or saved searches then write the
 * settings file. The window pointers and the settings path may be unset, and the steps that need
 * them are then skipped.
 */
#include "lumora/app/app/root_operations.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <utility>
#include <variant>

#include "lumora/api/text/text.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/main_window.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {
namespace {

// For commands that act on the search itself; close_menus alone leaves the recent searches open.
void close_search_menus(Lumora& view) {
  close_menus(view);
  view.recent_menu_open = false;
}

void focus_root(Lumora& view) {
  if (view.window != nullptr) view.window->focus(view.focus_handle);
}

// A source's own list gives that source. Search results give the source the search was limited to,
// which may be none, and other lists give none.
std::optional<std::uint64_t> current_search_source(const AppState& state) {
  if (const auto* source = std::get_if<lumora::view::Source>(&state.view_mode)) return source->id;
  if (std::holds_alternative<lumora::view::SearchResults>(state.view_mode))
    return state.search_source_id;
  return std::nullopt;
}

// Nothing without an id, or when no listed source has it.
std::optional<std::string> source_title(const AppState& state, std::optional<std::uint64_t> id) {
  if (!id) return std::nullopt;
  for (const Source& source : state.sources) {
    if (source.id == *id) return source.title;
  }
  return std::nullopt;
}

// Changes only A to Z, whatever the locale: 'H' becomes 'h', while digits and signs pass
// unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void close_menus(Lumora& view) {
  view.color_menu_open = false;
  view.bulk_collections_menu_open = false;
}

void submit_search(Lumora& view) {
  // The input's text is the one source of the query, so callers with another text must put it
  // there first, as search_for_text does.
  const std::string text = view.search_input.text();
  close_search_menus(view);
  run_effects(view, set_search_text(view.state, text));
  add_recent_search(view.settings, text);
  // Also when nothing was added: the file follows every submit.
  persist_settings(view);
}

void search_for_text(Lumora& view, std::string text) {
  view.search_input.set_text(std::move(text));
  submit_search(view);
}

// Unlike search_for_text, this adds nothing to the recent searches and writes no settings.
void search_for_tag(Lumora& view, std::string tag) {
  view.search_input.set_text(tag);
  close_menus(view);
  run_effects(view, set_search_text(view.state, tag));
}

void show_more_like_this(Lumora& view) {
  // Taken before the search starts, while the opened photo is still in the state; without a text,
  // neither the input nor the menus change.
  std::optional<std::string> text = search_text_for_opened_item(view.state);
  if (!text) return;
  view.search_input.set_text(std::move(*text));
  close_menus(view);
  run_effects(view, search_more_like_this(view.state));
}

void apply_saved_search(Lumora& view, std::size_t index) {
  if (index >= view.settings.saved_searches.size()) return;
  // A copy, so the search stays intact while the settings that hold the list are changed below.
  const SavedSearch search = view.settings.saved_searches[index];
  view.search_input.set_text(search.query);
  close_search_menus(view);
  // The saved source, colour and aspect are handed over with the query, so the search runs once
  // with all of them.
  run_effects(view, search_with_filters(view.state, search.query, search.source_id, search.color,
                                        search.aspect));
  add_recent_search(view.settings, search.query);
  persist_settings(view);
}

void save_current_search(Lumora& view) {
  // Trimmed before saving, so "  red " is saved as "red" and a box of blanks saves nothing.
  const std::string query(text::trim(view.search_input.text()));
  if (query.empty()) return;
  const std::optional<std::uint64_t> source_id = current_search_source(view.state);
  SavedSearch search{.query = query,
                     .color = view.state.color_filter,
                     .aspect = view.state.aspect_filter,
                     .source_id = source_id,
                     .source_title = source_title(view.state, source_id)};
  // False means the search is already in the list; the settings are unchanged then, so the file is
  // not written.
  if (!add_saved_search(view.settings, std::move(search))) {
    show_toast(view, "Already saved");
    return;
  }
  persist_settings(view);
  show_toast(view, "Search saved");
}

void focus_search_input(Lumora& view) {
  // The shortcut does nothing before sign-in or over an opened photo.
  if (!view.state.signed_in || view.state.opened_item) return;
  if (view.window != nullptr) view.search_input.focus(*view.window);
}

void copy_color_to_clipboard(Lumora& view, PaletteColor color, uikit::Platform& platform) {
  std::string text = imaging::color_hex_text(color);
  platform.write_clipboard_text(text);
  show_toast(view, fmt::format("{} copied to clipboard", text));
}

void copy_credit_to_clipboard(Lumora& view, const Item& item, uikit::Platform& platform) {
  platform.write_clipboard_text(format_credit_line(item_credit(view.state, item)));
  show_toast(view, "Credit copied to clipboard");
}

void copy_credits_to_clipboard(Lumora& view, const std::vector<Item>& items,
                               uikit::Platform& platform) {
  // Leaves the clipboard as it was instead of emptying it.
  if (items.empty()) return;
  std::string text;
  for (const Item& item : items) {
    // The line break goes between credits, so three of them give two breaks and none at the end.
    if (!text.empty()) text += '\n';
    text += format_credit_line(item_credit(view.state, item));
  }
  platform.write_clipboard_text(std::move(text));
  show_toast(view, fmt::format("Copied {} credits to clipboard", items.size()));
}

void open_collection_dialog(Lumora& view, CollectionDialogKind kind, std::uint64_t collection_id) {
  // Stays empty for a new or deleted collection, and for an edit whose collection is not found.
  std::string text;
  if (kind == CollectionDialogKind::EditCollection) {
    if (const auto collection = find_collection(view.state, collection_id))
      text = collection->title;
  }
  view.collection_name_input.set_text(std::move(text));
  if (view.window != nullptr) view.collection_name_input.focus(*view.window);
  view.collection_dialog = CollectionDialog{.kind = kind, .collection_id = collection_id};
  notify(view);
}

void submit_collection_dialog(Lumora& view) {
  // The dialog is reset at the end, so a second submit of the same dialog stops here.
  if (!view.collection_dialog) return;
  const std::string name = view.collection_name_input.text();
  const CollectionDialog dialog = *view.collection_dialog;
  close_menus(view);
  switch (dialog.kind) {
    case CollectionDialogKind::NewCollection:
      run_effects(view, create_collection(view.state, name));
      break;
    case CollectionDialogKind::EditCollection:
      run_effects(view, rename_collection(view.state, dialog.collection_id, name));
      break;
    case CollectionDialogKind::DeleteCollection:
      run_effects(view, delete_collection(view.state, dialog.collection_id));
      break;
  }
  // Closed whichever operation ran, and the focus goes back to the root so that its keys work
  // again.
  view.collection_dialog.reset();
  focus_root(view);
  notify(view);
}

void close_collection_dialog(Lumora& view) {
  view.collection_dialog.reset();
  focus_root(view);
  notify(view);
}

void submit_sign_in(Lumora& view) {
  // Set from the request until its answer (or the start-up library load) is in.
  if (view.state.signing_in) return;
  std::string email = view.email_input.text();
  std::string password = view.password_input.text();
  close_menus(view);
  run_effects(view, begin_sign_in(view.state, std::move(email), std::move(password)));
}

void log_out(Lumora& view) {
  // The dialog and all three inputs are emptied before signing out, so neither the password nor
  // the last search is left in them.
  view.collection_dialog.reset();
  view.email_input.set_text("");
  view.password_input.set_text("");
  view.search_input.set_text("");
  close_menus(view);
  run_effects(view, sign_out_state(view.state));
}

void handle_dismiss(Lumora& view) {
  if (view.collection_dialog) {
    close_collection_dialog(view);
    return;
  }
  // The bulk bar's dropdown does not count as an open menu here.
  if (view.color_menu_open || view.collections_menu_open || view.recent_menu_open) {
    view.color_menu_open = false;
    view.collections_menu_open = false;
    view.recent_menu_open = false;
    notify(view);
    return;
  }
  // With a photo open the selection is skipped and the photo closes; the selection is cleared only
  // from the grid.
  if (!view.state.opened_item) {
    if (view.state.selection.empty()) return;
    close_menus(view);
    run_effects(view, clear_selection(view.state));
    return;
  }
  close_menus(view);
  run_effects(view, close_item(view.state));
}

void persist_settings(Lumora& view) {
  // Without a path the settings live in memory only.
  if (!view.settings_path) return;
  // A failed write is printed and the settings in memory stay changed, so the next save tries them
  // again.
  if (Result<void> saved = save_settings(view.settings, *view.settings_path); !saved) {
    std::fprintf(stderr, "failed to save settings: %s\n", saved.error().message.c_str());
  }
}

void save_window_bounds(Lumora& view) {
  if (view.shell_window == nullptr) return;
  (void)save_window_bounds(view.settings, view.settings_path, view.shell_window->bounds());
}

void handle_close_window(Lumora& view, Application& app) {
  // Saved before quitting, since a delayed save still pending might not get to run.
  save_window_bounds(view);
  app.quit();
}

void schedule_window_state_save(Lumora& view) {
  // One timer covers a whole drag: the first move starts it, later moves return here, and the
  // bounds are read only when it fires.
  if (view.window_save_pending) return;
  // Maximised and full-screen bounds are not what the next start should open with.
  if (view.shell_window == nullptr || view.shell_window->maximized_or_fullscreen()) return;
  view.window_save_pending = true;
  // The callback receives the view as its argument, so it captures no reference to it.
  view.hand_back.after(window_save_delay, [](Lumora& later) { save_window_state(later); });
}

void save_window_state(Lumora& view) {
  // Cleared before saving, so the next move can schedule a save again.
  view.window_save_pending = false;
  save_window_bounds(view);
}

// Compares the part before the first colon without regard to case: "HTTPS:" passes, "mailto:" does
// not, and a text without a colon is no link. The toolkit's own check must accept the whole URL
// too.
bool is_web_link(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (const char c : url.substr(0, colon)) scheme += ascii_lower(c);
  return (scheme == "http" || scheme == "https") && uikit::is_openable_url(url);
}

void open_web_link(uikit::Platform& platform, std::string_view url) {
  if (is_web_link(url)) (void)platform.open_url(url);
}

// Does not go through is_web_link, which would turn the mail link away.
void open_sign_in_link(uikit::Platform& platform, std::string_view url) {
  // The screen's own fixed links, the contact mail link among them.
  (void)platform.open_url(url);
}

void open_item_original(const Item& item, uikit::Platform& platform) {
  open_web_link(platform, item_preferred_url(item));
}

void open_page_link(const std::optional<std::string>& url, uikit::Platform& platform) {
  if (url) open_web_link(platform, *url);
}

void open_license_page(const Lumora& view, std::int64_t license_id, uikit::Platform& platform) {
  // Ids count from 1; zero and negative ones open nothing.
  if (license_id < 1) return;
  // Id 3 gives the path "/licenses/3" on the client's base URL, and the result still has to pass
  // the web link check.
  open_web_link(platform, join_base_url(view.api_client, fmt::format("/licenses/{}", license_id)));
}

}  // namespace lumora::app
