/*
 * Draws the bar along the top of an opened photo and the collections menu that hangs from it.
 * build_item_action_bar puts navigation at the left and the photo's actions at the right, and
 * nests the menu in its "Add to Collections" button while the popup flag is set. The menu in turn
 * builds a row per collection, or a box saying that there are none. Whether the menu is open and
 * which rows are marked is read from the view on each build; clicks only send messages.
 */
#include "lumora/app/ui/item/item_action_bar.hpp"

#include <string>
#include <utility>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {

constexpr uikit::Rgba shadow_black = uikit::hex(0x000000, 0.1f);

Div& build_text_button(Cx& cx, std::string_view id, const ThemePalette& palette,
                       std::string_view label) {
  // The false keeps the button in its unpressed look. No width is set, so the label and 20 of
  // padding on each side decide it.
  return build_toggle_button(cx, uikit::ElementId(std::string(id)), palette, false)
      .px(20)
      .child(cx.text(label));
}

// The width of 170 is that of the button and of the collection rows, so the menu keeps its width
// whether or not there are collections.
Div& build_no_collections_box(Cx& cx, const ThemePalette& palette) {
  return cx.div()
      .w(170)
      .h(104)
      .flex_col()
      .items_center()
      .justify_end()
      .gap(14)
      .pb(20)
      .bg(palette.menu_background)
      .child(build_icon(cx, themed_icon_path(palette, "no-collections"), 32, 26))
      .child(cx.div().text_color(palette.control_text).child(cx.text("You have no collections")));
}

}  // namespace

// item must not be null: it is dereferenced at once. The photo's id and the messages' contents are
// copied out of it while building, so later clicks act on the photo drawn here.
Div& build_item_action_bar(Cx& cx, const Lumora& view, const std::shared_ptr<const Item>& item,
                           const ThemePalette& palette) {
  const Send root = view.controls.send;
  const std::uint64_t photo_id = item->id;
  const bool favorite = view.core.state.opened_is_favorite;

  Div& back = build_toggle_button(cx, "back", palette, false)
                  .w(28)
                  .ml(15)
                  .on_click(send_on_click(root, app::msg::CloseItem{}))
                  .child(build_icon(cx, themed_icon_path(palette, "back"), 7, 10));
  Div& collectionize = build_toggle_button(cx, "collectionize", palette, false)
                           .w(170)
                           .ml(10)
                           .px(10)
                           .relative()
                           .justify_between()
                           .on_click(send_on_click(root, app::msg::ToggleItemCollectionsMenu{}))
                           .child(cx.text("Add to Collections"))
                           .child(build_icon(cx, themed_icon_path(palette, "dropdown"), 8, 4));
  // The menu becomes a child of the button that toggles it, so a click inside the menu would also
  // reach that button unless it is stopped; build_collect_row stops it.
  if (view.popups.collections_menu_open) {
    // Shown as pressed while open; the hover colour stays.
    collectionize.bg(palette.control_pressed_background)
        .child(build_item_collections_menu(cx, view, photo_id, palette));
  }

  Div& download = build_text_button(cx, "download", palette, "Download")
                      .on_click(send_on_click(root, app::msg::DownloadPhoto{*item}));
  // The label names what a click will do, while the message carries the state as drawn: a
  // favourite photo shows "Unfavorite" and sends favorite = true.
  Div& favorite_button =
      build_text_button(cx, "favorite", palette, favorite ? "Unfavorite" : "Favorite")
          .on_click(send_on_click(
              root, app::msg::ToggleFavorite{.photo_id = photo_id, .favorite = favorite}));
  Div& copy = build_text_button(cx, "copy", palette, "Copy Photo")
                  .on_click(send_on_click(root, app::msg::CopyPhoto{*item}));
  // The address is worked out now and stored in the message, not looked up at the click.
  Div& open_original =
      build_text_button(cx, "open-original", palette, "Open Original")
          .on_click(send_on_click(root, app::msg::OpenWebLink{item_preferred_url(*item)}));

  // Being absolute, the bar takes no room from the photo. The image area keeps clear of it by its
  // own margin, which counts on the height of 45, so the two must change together.
  Div& bar = cx.div()
                 .id("item-nav")
                 .absolute()
                 .top(0)
                 .left(0)
                 .right(0)
                 .h(45)
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .bg(palette.bar_background);
  // Only the white palette has a border colour.
  if (palette.border) bar.border_b(1).border_color(*palette.border);
  // Just two children, so justify_between sets the first group at the left edge and the second at
  // the right.
  return bar.child(cx.div().flex_row().items_center().pl(0).child(back).child(collectionize))
      .child(cx.div()
                 .flex_row()
                 .items_center()
                 .gap(10)
                 .mr(15)
                 .child(download)
                 .child(favorite_button)
                 .child(copy)
                 .child(open_original));
}

uikit::Element& build_item_collections_menu(Cx& cx, const Lumora& view, std::uint64_t photo_id,
                                            const ThemePalette& palette) {
  const Send root = view.controls.send;
  // The menu does not close itself: a press outside it sends a message, and the next build leaves
  // the menu out once the popup flag is cleared.
  Div& menu = cx.div()
                  .id("collections-menu")
                  .rounded(4)
                  .overflow_hidden()
                  // Hangs over the photo: a press on it must not reach the image beneath.
                  .occlude()
                  .shadow({uikit::BoxShadow{{0, 10}, 15, -3, shadow_black},
                           uikit::BoxShadow{{0, 4}, 6, -4, shadow_black}})
                  .on_mouse_down_out([root](const uikit::MouseDownEvent&, uikit::EventCx&) {
                    root(app::msg::CloseItemCollectionsMenu{});
                  });
  const std::vector<Collection>& collections = view.core.state.collections;
  if (collections.empty()) {
    menu.child(build_no_collections_box(cx, palette));
  } else {
    Div& rows = cx.div().w(170).bg(palette.control_background);
    for (const Collection& collection : collections) {
      rows.child(build_collect_row(cx, collection, view, photo_id, palette));
    }
    menu.child(rows);
  }
  // Hung by its top left corner, 22 down and 10 to the left. The 10 equals the button's side
  // padding, so the menu, also 170 wide, lines up with the button's edges instead of its text.
  return cx.deferred(cx.anchored()
                         .corner(uikit::AnchorCorner::TopLeft)
                         .offset({-10, 22})
                         .switch_anchor()
                         .child(menu),
                     1);
}

Div& build_collect_row(Cx& cx, const Collection& collection, const Lumora& view,
                       std::uint64_t photo_id, const ThemePalette& palette) {
  // Membership is looked up for each row on each build, so the marking follows the state and is
  // not stored in the menu.
  const bool member = collection_contains_item(view.core.state, collection.id, photo_id);
  const std::uint64_t collection_id = collection.id;
  Div& row = cx.div()
                 .id(uikit::id("collect", collection_id))
                 .h(28)
                 .pl(10)
                 .flex_row()
                 .items_center()
                 .bg(member ? palette.accent : palette.control_background)
                 .text_color(member ? white : palette.control_text);
  // A member's row keeps its accent colour under the pointer; only the other rows get the hover
  // colour.
  apply_hover_bg_unless(row, palette, member);
  return row
      .on_click([root = view.controls.send, collection_id, photo_id](const uikit::ClickEvent&,
                                                                     uikit::EventCx& e) {
        // Without this the click would go on to the "Add to Collections" button around the menu
        // and toggle the menu shut, so a photo could not be put into several collections in one
        // go.
        e.stop_propagation();
        // Sends the two ids, not whether the photo was a member when the row was drawn.
        root(app::msg::ToggleInCollection{.collection_id = collection_id, .photo_id = photo_id});
      })
      .child(cx.text(shorten_label(collection.title)));
}

}  // namespace lumora::ui
