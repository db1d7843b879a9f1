/*
 * Builds the menu that adds the selected photos to a collection, shown while the bulk bar has it
 * open. It lists the collections in the order the state holds them, or a notice when there are
 * none. A press outside asks for the menu to close; a click on an entry sends the collection's id
 * and leaves the adding to the receiver.
 */
#include "lumora/app/ui/bulk/bulk_collections_menu.hpp"

#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {
constexpr float menu_width = 170;
}  // namespace

uikit::Element& build_bulk_collections_menu(Cx& cx, const Lumora& view,
                                            const ThemePalette& palette) {
  const Send root = view.controls.send;
  Div& content = cx.div().w(menu_width);
  if (view.core.state.collections.empty()) {
    content.p(12)
        .bg(palette.menu_background)
        .text_color(palette.control_text)
        .child(cx.text("You have no collections"));
  } else {
    content.bg(palette.control_background);
    for (const Collection& collection : view.core.state.collections) {
      content.child(build_bulk_collection_entry(cx, collection, palette, root));
    }
  }
  Div& menu = cx.div()
                  .id("bulk-collections-menu")
                  .rounded(4)
                  .overflow_hidden()
                  .shadow(floating_shadows)
                  // Over the photos as well: the card beneath is neither hovered nor pressed.
                  .occlude()
                  .on_mouse_down_out([root](const uikit::MouseDownEvent&, uikit::EventCx&) {
                    // This only asks: the menu goes when the bar is next built with
                    // bulk_collections_menu_open false.
                    root(app::msg::CloseBulkCollectionsMenu{});
                  })
                  .child(content);
  // Drawn above the rest of the window, unfolding upwards from the button's top-left corner.
  return cx.deferred(cx.anchored()
                         .corner(uikit::AnchorCorner::BottomLeft)
                         .offset({0, -4})
                         .switch_anchor()
                         .child(menu),
                     1);
}

Div& build_bulk_collection_entry(Cx& cx, const Collection& collection, const ThemePalette& palette,
                                 const Send& root) {
  // The collection's id is part of the element id, so entries with the same title stay distinct.
  Div& entry = cx.div()
                   .id(uikit::id("bulk-collect", collection.id))
                   .h(22)
                   .pl(10)
                   .flex_row()
                   .items_center()
                   .text_color(palette.control_text);
  apply_hover_soft_bg(entry, palette);
  // The click handler outlives this call, so it copies the id and the Send and keeps no reference
  // to the collection.
  return entry.child(cx.text(shorten_label(collection.title)))
      .on_click([root, collection_id = collection.id](const uikit::ClickEvent&,
                                                      uikit::EventCx& event) {
        // The menu sits inside the collect button: without this the click would go on to it and
        // send ToggleBulkCollectionsMenu too.
        event.stop_propagation();
        root(app::msg::AddSelectionToCollection{collection_id});
      });
}

}  // namespace lumora::ui
