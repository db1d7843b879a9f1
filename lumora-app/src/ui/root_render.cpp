#include "lumora/app/ui/root_render.hpp"

#include <span>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/global_actions.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/ui/grid/infinite_scroll.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "lumora/app/ui/item/item_view.hpp"
#include "lumora/app/ui/modal.hpp"
#include "lumora/app/ui/sidebar/sidebar.hpp"
#include "lumora/app/ui/sign_in.hpp"
#include "lumora/app/ui/spinner.hpp"
#include "lumora/app/ui/theme.hpp"
#include "lumora/app/ui/toast_view.hpp"
#include "lumora/app/ui/top_bar/top_bar.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::ui {

using app::Lumora;
using app::RootHandle;
using uikit::Cx;
using uikit::Div;

namespace {

constexpr float sidebar_width = 210;

Div& render_signed_in_layout(Cx& cx, Lumora& view, app::Application& app,
                             const ThemePalette& palette) {
  const bool sidebar_shown = !view.settings.sidebar_hidden;
  Div& layout = cx.div().size_full().relative();
  if (sidebar_shown) layout.child(render_sidebar(cx, view, app, palette));
  Div& content =
      cx.div().absolute().top(0).right(0).bottom(0).left(sidebar_shown ? sidebar_width : 0);
  if (view.state.opened_item) {
    content.child(render_item_view(cx, view, app));
  } else {
    load_more_if_scrolled_to_end(view);
    content.child(render_photo_grid(cx, view, app)).child(render_top_bar(cx, view, app));
  }
  return layout.child(content);
}

Div& render_global_loading(Cx& cx, const ThemePalette& palette) {
  return cx.div()
      .id("global-loading")
      .absolute()
      .inset(0)
      .flex_row()
      .items_center()
      .justify_center()
      .bg(palette.loading_background)
      .occlude()
      .child(build_spinner(cx));
}

}  // namespace

Div& render_root(Cx& cx, Lumora& view, RootHandle root, app::Application& app) {
  const ThemePalette& palette = palette_for_theme(view.settings.theme);
  Div& frame = cx.div()
                   .id("root")
                   .key_context("Lumora")
                   .track_focus(view.focus_handle)
                   .size_full()
                   .relative()
                   .overflow_hidden()
                   .bg(palette.window_background)
                   .font_family("Lato")
                   .text_size(13)
                   .line_height(1.5f)
                   .on_key_down([root](const uikit::KeyDownEvent& event, uikit::EventCx& event_cx) {
                     root.update([&](Lumora& v) { handle_root_key_down(v, event, event_cx); });
                   });
  app::on_root_actions(frame, root, app);
  if (view.state.signed_in) {
    frame.child(render_signed_in_layout(cx, view, app, palette));
  } else {
    frame.child(render_sign_in(cx, view, root));
  }
  if (view.state.signing_in) frame.child(render_global_loading(cx, palette));
  if (view.collection_dialog) frame.child(render_collection_dialog(cx, view, root, palette));
  return frame.child(build_toast_stack(cx, std::span<const Toast>(view.toasts)));
}

void handle_root_key_down(Lumora& view, const uikit::KeyDownEvent& event,
                          uikit::EventCx& event_cx) {
  Effects effects;
  if (view.state.opened_item) {
    if (event.modifiers.any()) return;
    if (event.key != "right" && event.key != "left") return;
    view.color_menu_open = false;
    view.bulk_collections_menu_open = false;
    effects =
        event.key == "right" ? step_to_next_item(view.state) : step_to_previous_item(view.state);
  } else {
    if (event.key != "a" || !event.modifiers.control) return;
    if (view.search_focused || view.collection_dialog) return;
    view.color_menu_open = false;
    view.bulk_collections_menu_open = false;
    effects = select_all(view.state);
  }
  app::run_effects(view, std::move(effects));
  event_cx.stop_propagation();
}

}  // namespace lumora::ui
