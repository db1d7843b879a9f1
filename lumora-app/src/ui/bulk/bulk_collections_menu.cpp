#include "lumora/app/ui/bulk/bulk_collections_menu.hpp"

#include <fmt/format.h>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::ui {

using app::Lumora;
using app::RootHandle;
using uikit::Cx;
using uikit::Div;

namespace {
constexpr float menu_width = 170;
}  // namespace

uikit::Element& build_bulk_collections_menu(Cx& cx, const Lumora& view, const ThemePalette& palette,
                                            std::uint64_t count) {
  const RootHandle root = view.hand_back.view();
  Div& content = cx.div().w(menu_width);
  if (view.state.collections.empty()) {
    content.p(12)
        .bg(palette.menu_background)
        .text_color(palette.control_text)
        .child(cx.text("You have no collections"));
  } else {
    content.bg(palette.control_background);
    for (const Collection& collection : view.state.collections) {
      content.child(build_bulk_collection_entry(cx, collection, palette, count, root));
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
                    root.update([](Lumora& current) { close_bulk_collections_menu(current); });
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
                                 std::uint64_t count, const RootHandle& root) {
  Div& entry = cx.div()
                   .id(uikit::id("bulk-collect", collection.id))
                   .h(22)
                   .pl(10)
                   .flex_row()
                   .items_center()
                   .text_color(palette.control_text);
  apply_hover_soft_bg(entry, palette);
  return entry.child(cx.text(shorten_label(collection.title)))
      .on_click([root, collection_id = collection.id, title = collection.title, count](
                    const uikit::ClickEvent&, uikit::EventCx& event) {
        event.stop_propagation();
        root.update([&](Lumora& current) {
          on_bulk_collection_choice_click(current, collection_id, title, count);
        });
      });
}

// The core reports how many reached the service once every answer is in.
void on_bulk_collection_choice_click(Lumora& view, std::uint64_t collection_id,
                                     const std::string&, std::uint64_t) {
  app::close_menus(view);
  app::run_effects(view, add_selection_to_collection_reported(view.state, collection_id));
}

void close_bulk_collections_menu(Lumora& view) {
  view.bulk_collections_menu_open = false;
  app::notify(view);
}

}  // namespace lumora::ui
