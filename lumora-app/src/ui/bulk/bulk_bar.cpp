#include "lumora/app/ui/bulk/bulk_bar.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <variant>

#include "lumora/app/app/download_commands.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/mood_board_commands.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/ui/bulk/bulk_collections_menu.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::ui {

using app::Lumora;
using app::RootHandle;
using uikit::Cx;
using uikit::Div;

namespace {

// The bar's text is palette colour 14 in both themes, written out as the fixed values.
uikit::Rgba bar_text(Theme theme) {
  return theme == Theme::White ? uikit::hex(0x73767b) : uikit::hex(0xbebfc3);
}

Div& build_bar_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette) {
  return build_toggle_button(cx, id, palette, false).px(14).child(cx.text(label));
}

// A button whose handler needs nothing from the render but the view.
Div& build_view_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette,
                       const RootHandle& root, void (*handler)(Lumora&)) {
  return build_bar_button(cx, id, label, palette)
      .on_click([root, handler](const uikit::ClickEvent&, uikit::EventCx&) {
        root.update([&](Lumora& view) { handler(view); });
      });
}

Div& build_favorite_button(Cx& cx, const Lumora& view, const ThemePalette& palette,
                           const RootHandle& root, std::uint64_t count) {
  const bool in_favorites = std::holds_alternative<view::Favorites>(view.state.view_mode);
  return build_bar_button(cx, "bulk-favorite", in_favorites ? "Unfavorite" : "Favorite", palette)
      .on_click([root, count, in_favorites](const uikit::ClickEvent&, uikit::EventCx&) {
        root.update([&](Lumora& current) {
          if (in_favorites) {
            on_bulk_unfavorite_click(current, count);
          } else {
            on_bulk_favorite_click(current, count);
          }
        });
      });
}

Div& build_collect_button(Cx& cx, const Lumora& view, const ThemePalette& palette,
                          const RootHandle& root, std::uint64_t count) {
  Div& button = build_view_button(cx, "bulk-collect", "Add to Collection", palette, root,
                                  on_bulk_collect_click)
                    .relative();
  if (view.bulk_collections_menu_open) {
    button.bg(palette.control_pressed_background)
        .child(build_bulk_collections_menu(cx, view, palette, count));
  }
  return button;
}

Div& build_remove_button(Cx& cx, const Lumora& view, std::uint64_t collection_id,
                         const ThemePalette& palette, const RootHandle& root, std::uint64_t count) {
  const std::optional<Collection> shown = find_collection(view.state, collection_id);
  std::string title = shown ? shown->title : std::string();
  return build_bar_button(cx, "bulk-remove", "Remove from Collection", palette)
      .on_click([root, collection_id, title = std::move(title), count](const uikit::ClickEvent&,
                                                                       uikit::EventCx&) {
        root.update(
            [&](Lumora& current) { on_bulk_remove_click(current, collection_id, title, count); });
      });
}

}  // namespace

uikit::Element* build_bulk_bar(Cx& cx, const Lumora& view, const ThemePalette& palette,
                               app::Application& app) {
  if (view.state.opened_item || view.state.selection.empty()) return nullptr;
  const std::uint64_t count = view.state.selection.size();
  const RootHandle root = view.hand_back.view();
  app::Application* const shell = &app;

  Div& bar = cx.div()
                 .id("bulk-bar")
                 .h(45)
                 .px(15)
                 .rounded(8)
                 .bg(palette.bar_background)
                 .shadow(floating_shadows)
                 .flex_row()
                 .items_center()
                 .gap(8)
                 .text_color(bar_text(view.settings.theme))
                 .text_size(13)
                 // Floats over the photos: a press or the pointer between its buttons must not
                 // reach the card beneath. The row that centres it stays click-through.
                 .occlude();
  if (palette.border) bar.border(1).border_color(*palette.border);

  bar.child(cx.div().mr(6).font_weight(700).child(cx.text(fmt::format("{} selected", count))))
      .child(
          build_view_button(cx, "bulk-download", "Download", palette, root, on_bulk_download_click))
      .child(build_favorite_button(cx, view, palette, root, count))
      .child(build_collect_button(cx, view, palette, root, count));
  if (const auto* collection = std::get_if<view::Collection>(&view.state.view_mode)) {
    bar.child(build_remove_button(cx, view, collection->id, palette, root, count));
  }
  bar.child(build_bar_button(cx, "bulk-credits", "Copy Credits", palette)
                .on_click([root, shell](const uikit::ClickEvent&, uikit::EventCx&) {
                  root.update(
                      [&](Lumora& current) { on_bulk_credits_click(current, shell->platform()); });
                }))
      .child(build_view_button(cx, "bulk-moodboard", "Mood Board", palette, root,
                               on_bulk_moodboard_click))
      .child(build_toggle_button(cx, "bulk-clear", palette, false)
                 .w(22)
                 .child(cx.text("\u00d7"))
                 .on_click([root](const uikit::ClickEvent&, uikit::EventCx&) {
                   root.update([](Lumora& current) { on_bulk_clear_click(current); });
                 }));

  return &cx.div().absolute().bottom(20).left(0).right(0).flex_row().justify_center().child(bar);
}

void on_bulk_download_click(Lumora& view) { app::download_selected_items(view); }

// The core reports how many reached the service once every answer is in.
void on_bulk_unfavorite_click(Lumora& view, std::uint64_t) {
  app::close_menus(view);
  app::run_effects(view, unfavorite_selection_reported(view.state));
}

void on_bulk_favorite_click(Lumora& view, std::uint64_t) {
  app::close_menus(view);
  app::run_effects(view, favorite_selection_reported(view.state));
}

void on_bulk_collect_click(Lumora& view) {
  view.bulk_collections_menu_open = !view.bulk_collections_menu_open;
  app::notify(view);
}

void on_bulk_remove_click(Lumora& view, std::uint64_t collection_id, const std::string&,
                          std::uint64_t) {
  app::close_menus(view);
  app::run_effects(view, remove_selection_from_collection_reported(view.state, collection_id));
}

void on_bulk_credits_click(Lumora& view, uikit::Platform& platform) {
  app::copy_credits_to_clipboard(view, selected_items(view.state), platform);
}

void on_bulk_moodboard_click(Lumora& view) { app::build_selection_mood_board(view); }

void on_bulk_clear_click(Lumora& view) {
  app::close_menus(view);
  app::run_effects(view, clear_selection(view.state));
}

}  // namespace lumora::ui
