#include "lumora/app/ui/grid/view_header.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "lumora/app/app/download_commands.hpp"
#include "lumora/app/app/file_commands.hpp"
#include "lumora/app/app/mood_board_commands.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/base/overloaded.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::ui {

using app::Lumora;
using app::RootHandle;
using uikit::Cx;
using uikit::Div;

namespace {

// The handlers keep the root's handle only and read the view when the click comes.
using ViewClick = void (*)(Lumora&);

Div& build_header_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette,
                         const RootHandle& root, ViewClick handler) {
  return build_pill_button(cx, id, label, palette.primary_button, palette.primary_button_hover,
                           palette.primary_button_pressed)
      .on_click([root, handler](const uikit::ClickEvent&, uikit::EventCx&) {
        root.update([&](Lumora& view) { handler(view); });
      });
}

Div& build_button_group(Cx& cx) { return cx.div().flex_row().gap(5).shrink0(); }

std::string photos_count(std::uint64_t count) { return fmt::format("{} photos", count); }

// While the search, colour or aspect filters leave out some downloads, both counts.
std::string downloads_subtitle(std::size_t shown, std::size_t total) {
  if (shown != total) return fmt::format("{} of {} photos", shown, total);
  return photos_count(total);
}

Div* build_favorites_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                            const RootHandle& root) {
  if (view.state.favorites_count == 0) return nullptr;
  Div& buttons = build_button_group(cx)
                     .child(build_header_button(cx, "download-favorites", "Download", palette, root,
                                                on_download_favorites_click))
                     .child(build_header_button(cx, "moodboard-favorites", "Mood Board", palette,
                                                root, on_moodboard_favorites_click));
  return &build_grid_section_header(cx, palette, "Favorites",
                                    photos_count(view.state.favorites_count))
              .child(buttons);
}

Div* build_downloads_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                            const RootHandle& root, app::Application& app) {
  if (view.state.ledger_entries.empty()) return nullptr;
  Div& buttons = build_button_group(cx);
  if (!view.state.items.empty()) {
    app::Application* const shell = &app;
    buttons
        .child(build_pill_button(cx, "copy-credits", "Copy Credits", palette.primary_button,
                                 palette.primary_button_hover, palette.primary_button_pressed)
                   .on_click([root, shell](const uikit::ClickEvent&, uikit::EventCx&) {
                     root.update([&](Lumora& current) {
                       on_copy_downloads_credits_click(current, shell->platform());
                     });
                   }))
        .child(build_header_button(cx, "moodboard-downloads", "Mood Board", palette, root,
                                   on_moodboard_downloads_click));
  }
  buttons.child(build_header_button(cx, "open-downloads", "Open Folder", palette, root,
                                    on_open_downloads_click));
  return &build_grid_section_header(
              cx, palette, "Downloads",
              downloads_subtitle(view.state.items.size(), view.state.ledger_entries.size()))
              .child(buttons);
}

Div& build_source_header(Cx& cx, const view::Source& source, const ThemePalette& palette,
                         app::Application& app) {
  app::Application* const shell = &app;
  return build_grid_section_header(cx, palette, source.title, std::nullopt)
      .child(build_pill_button(cx, "visit-source", "Go to the site", palette.primary_button,
                               palette.primary_button_hover, palette.primary_button_pressed)
                 .shrink0()
                 .on_click([url = source.url, shell](const uikit::ClickEvent&, uikit::EventCx&) {
                   on_visit_source_click(url, shell->platform());
                 }));
}

Div* build_collection_header(Cx& cx, const Lumora& view, std::uint64_t collection_id,
                             const ThemePalette& palette, const RootHandle& root) {
  const std::optional<Collection> shown = find_collection(view.state, collection_id);
  if (!shown) return nullptr;
  const bool has_photos = shown->items_count != 0;
  Div& buttons = build_button_group(cx);
  if (has_photos) {
    buttons
        .child(build_header_button(cx, "download-collection", "Download", palette, root,
                                   on_download_collection_click))
        .child(build_header_button(cx, "moodboard-collection", "Mood Board", palette, root,
                                   on_moodboard_collection_click));
  }
  buttons.child(
      build_pill_button(cx, "edit-collection", "Edit", palette.primary_button,
                        palette.primary_button_hover, palette.primary_button_pressed)
          .on_click([root, collection_id](const uikit::ClickEvent&, uikit::EventCx&) {
            root.update([&](Lumora& current) { on_edit_collection_click(current, collection_id); });
          }));
  std::optional<std::string> subtitle;
  if (has_photos) subtitle = photos_count(shown->items_count);
  return &build_grid_section_header(cx, palette, shown->title, std::move(subtitle)).child(buttons);
}

}  // namespace

uikit::Element* build_view_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                                  app::Application& app) {
  const RootHandle root = view.hand_back.view();
  return std::visit(
      Overloaded{
          [](const view::All&) -> Div* { return nullptr; },
          [](const view::SearchResults&) -> Div* { return nullptr; },
          [&](const view::Favorites&) { return build_favorites_header(cx, view, palette, root); },
          [&](const view::Downloads&) {
            return build_downloads_header(cx, view, palette, root, app);
          },
          [&](const view::Source& source) -> Div* {
            return &build_source_header(cx, source, palette, app);
          },
          [&](const view::Collection& collection) {
            return build_collection_header(cx, view, collection.id, palette, root);
          },
      },
      view.state.view_mode);
}

Div& build_grid_section_header(Cx& cx, const ThemePalette& palette, std::string title,
                               std::optional<std::string> subtitle) {
  // A title too long for the row wraps inside the title block; the buttons keep their width.
  Div& title_block = cx.div().flex_row().gap(10).items_end().min_w(0).child(
      cx.text(std::move(title))
          .text_size(25)
          .font_weight(900)
          .text_color(palette.header_title_text));
  if (subtitle) {
    title_block.child(cx.div()
                          .pb(4)
                          .shrink0()
                          .text_size(13)
                          .text_color(palette.header_subtitle_text)
                          .child(cx.text(std::move(*subtitle))));
  }
  return cx.div().mt(56).mr(10).ml(10).h(30).flex_row().items_center().justify_between().child(
      title_block);
}

void on_download_favorites_click(Lumora& view) { app::download_favorites(view); }

void on_moodboard_favorites_click(Lumora& view) { app::build_favorites_mood_board(view); }

void on_copy_downloads_credits_click(Lumora& view, uikit::Platform& platform) {
  app::copy_credits_to_clipboard(view, view.state.items, platform);
}

void on_moodboard_downloads_click(Lumora& view) { app::build_downloads_mood_board(view); }

void on_open_downloads_click(Lumora& view) {
  app::open_path(view, app::ShellOpenKind::Folder, effective_download_folder(view.settings));
}

void on_download_collection_click(Lumora& view) { app::download_collection(view); }

void on_moodboard_collection_click(Lumora& view) {
  const std::optional<Collection> shown = current_collection(view.state);
  if (!shown) return;
  app::build_mood_board(view, shown->title, view.state.items);
}

void on_edit_collection_click(Lumora& view, std::uint64_t collection_id) {
  app::open_collection_dialog(view, app::CollectionDialogKind::EditCollection, collection_id);
}

void on_visit_source_click(const std::optional<std::string>& url, uikit::Platform& platform) {
  if (url) app::open_web_link(platform, *url);
}

}  // namespace lumora::ui
