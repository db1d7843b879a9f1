/*
 * Builds the floating bar that offers actions on the selected photos. build_bulk_bar reads the
 * state afresh on each call and gives nullptr when there is nothing to act on. The small builders
 * stack up: a toggle button gets a label, then a message to send on click. A click changes nothing
 * here; the bar looks different only once it is built again from a new state.
 */
#include "lumora/app/ui/bulk/bulk_bar.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <variant>

#include "lumora/app/ui/bulk/bulk_collections_menu.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {

// The bar's text is palette colour 14 in both themes, written out as the fixed values.
uikit::Rgba bar_text(Theme theme) {
  // build_next_page_row picks between the same two values, so a change here alone would make the
  // two texts differ.
  return theme == Theme::White ? uikit::hex(0x73767b) : uikit::hex(0xbebfc3);
}

Div& build_bar_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette) {
  return build_toggle_button(cx, id, palette, false).px(14).child(cx.text(label));
}

Div& build_message_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette,
                          const Send& send, app::Msg msg) {
  return build_bar_button(cx, id, label, palette).on_click(send_on_click(send, std::move(msg)));
}

Div& build_favorite_button(Cx& cx, const Lumora& view, const ThemePalette& palette,
                           const Send& root) {
  // The view mode alone decides, not whether the selected photos are favourites: the Favorites
  // view sends UnfavoriteSelection, any other view FavoriteSelection. Label and message come from
  // the same flag, so they cannot disagree.
  const bool in_favorites = std::holds_alternative<view::Favorites>(view.core.state.view_mode);
  app::Msg msg = in_favorites ? app::Msg(app::msg::UnfavoriteSelection{})
                              : app::Msg(app::msg::FavoriteSelection{});
  return build_message_button(cx, "bulk-favorite", in_favorites ? "Unfavorite" : "Favorite",
                              palette, root, std::move(msg));
}

Div& build_collect_button(Cx& cx, const Lumora& view, const ThemePalette& palette,
                          const Send& root) {
  Div& button = build_message_button(cx, "bulk-collect", "Add to Collection", palette, root,
                                     app::msg::ToggleBulkCollectionsMenu{})
                    .relative();
  // The open menu is a child of this button, so a click in the menu could bubble up to the toggle
  // above; the menu's entries stop their clicks from doing so.
  if (view.popups.bulk_collections_menu_open) {
    button.bg(palette.control_pressed_background)
        .child(build_bulk_collections_menu(cx, view, palette));
  }
  return button;
}

Div& build_remove_button(Cx& cx, std::uint64_t collection_id, const ThemePalette& palette,
                         const Send& root) {
  return build_message_button(cx, "bulk-remove", "Remove from Collection", palette, root,
                              app::msg::RemoveSelectionFromCollection{collection_id});
}

}  // namespace

uikit::Element* build_bulk_bar(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  // An opened item hides the bar even while photos stay selected. Past this line the count is at
  // least 1, so the bar never reads "0 selected".
  if (view.core.state.opened_item || view.core.state.selection.empty()) return nullptr;
  const std::uint64_t count = view.core.state.selection.size();
  const Send root = view.controls.send;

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
                 .text_color(bar_text(view.core.settings.theme))
                 .text_size(13)
                 // Floats over the photos: a press or the pointer between its buttons must not
                 // reach the card beneath. The row that centres it stays click-through.
                 .occlude();
  if (palette.border) bar.border(1).border_color(*palette.border);

  bar.child(cx.div().mr(6).font_weight(700).child(cx.text(fmt::format("{} selected", count))))
      .child(build_message_button(cx, "bulk-download", "Download", palette, root,
                                  app::msg::DownloadSelection{}))
      .child(build_favorite_button(cx, view, palette, root))
      .child(build_collect_button(cx, view, palette, root));
  // get_if gives null in every view but a collection's, so the button appears only there and its
  // message names the collection on show.
  if (const auto* collection = std::get_if<view::Collection>(&view.core.state.view_mode)) {
    bar.child(build_remove_button(cx, collection->id, palette, root));
  }
  bar.child(build_message_button(cx, "bulk-credits", "Copy Credits", palette, root,
                                 app::msg::CopyCredits{app::CreditsOf::Selection}))
      .child(build_message_button(cx, "bulk-moodboard", "Mood Board", palette, root,
                                  app::msg::BuildMoodBoard{app::BoardOf::Selection}))
      .child(build_toggle_button(cx, "bulk-clear", palette, false)
                 .w(22)
                 .child(cx.text("\u00d7"))
                 .on_click(send_on_click(root, app::msg::ClearSelection{})));

  // Left and right both at 0 stretch this row across its parent, so the bar is centred whatever
  // its width, which changes with the view and the count.
  return &cx.div().absolute().bottom(20).left(0).right(0).flex_row().justify_center().child(bar);
}

}  // namespace lumora::ui
