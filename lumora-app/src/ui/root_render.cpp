/*
 * Builds the window's whole element tree from the state and turns key presses and actions into
 * messages. render_root picks loading, sign-in or the signed-in layout, then lays dialog and
 * toasts over it. Drawing uses the view it is given, but a key press is judged against the app as
 * it is at that moment.
 */
#include "lumora/app/ui/root_render.hpp"

#include <span>

#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/dialogs/collection_dialog.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "lumora/app/ui/item/item_view.hpp"
#include "lumora/app/ui/sidebar/sidebar.hpp"
#include "lumora/app/ui/sign_in.hpp"
#include "lumora/app/ui/top_bar/top_bar.hpp"
#include "lumora/app/ui/widgets/spinner.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/app/ui/widgets/toast_view.hpp"
#include "uikit/text_input.hpp"

namespace lumora::ui {

using app::Lumora;
using uikit::Cx;
using uikit::Div;

namespace {

Div& render_signed_in_layout(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const bool sidebar_shown = !view.core.settings.sidebar_hidden;
  Div& layout = cx.div().size_full().relative();
  if (sidebar_shown) layout.child(render_sidebar(cx, view, palette));
  // Absolute, so its left edge must be set by hand: the sidebar's width, or 0 when the sidebar is
  // hidden.
  Div& content = cx.div().absolute().top(0).right(0).bottom(0).left(
      sidebar_shown ? app::grid_sidebar_width : 0);
  // An opened photo takes the place of both the grid and the top bar; the sidebar stays.
  if (view.core.state.opened_item) {
    content.child(render_item_view(cx, view));
  } else {
    content.child(render_photo_grid(cx, view)).child(render_top_bar(cx, view));
  }
  return layout.child(content);
}

// Covers the whole window, and occlude keeps the mouse from what lies beneath while the spinner
// runs.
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

template <typename A>
Div& send_on_action(Div& root, const app::Send& send, app::Msg msg) {
  // The action's type alone picks the message. The message is copied on each call, since the same
  // action can come again.
  return root.on_action<A>([send, msg = std::move(msg)](const A&, uikit::EventCx&) { send(msg); });
}

}  // namespace

Div& render_root(Cx& cx, const Lumora& view) {
  const ThemePalette& palette = palette_for_theme(view.core.settings.theme);
  const app::Send& send = view.controls.send;
  Div& frame = cx.div()
                   .id("root")
                   .key_context("Lumora")
                   .track_focus(view.controls.focus_handle)
                   .size_full()
                   .relative()
                   .overflow_hidden()
                   .bg(palette.window_background)
                   .font_family("Lato")
                   .text_size(13)
                   .line_height(1.5f)
                   .on_key_down([send](const uikit::KeyDownEvent& event, uikit::EventCx& event_cx) {
                     // Reads the app now rather than capturing view, which belongs to this build
                     // and may be out of date by the time of the press.
                     std::optional<app::Msg> msg = send.read(
                         [&](const Lumora& now) { return root_key_message(now, event); },
                         std::optional<app::Msg>());
                     // A key that means nothing here is passed on; only a handled one is stopped.
                     if (!msg) return;
                     send(std::move(*msg));
                     event_cx.stop_propagation();
                   });
  // Set before the early return below, so that closing or minimizing the window works during
  // loading too.
  on_root_actions(frame, send);
  // Until the token is loaded it is not known which page to show, so neither is drawn. Toasts
  // still appear.
  if (view.core.token_loading) {
    return frame.child(render_global_loading(cx, palette))
        .child(build_toast_stack(cx, std::span<const Toast>(view.core.toasts)));
  }
  if (view.core.state.signed_in) {
    frame.child(render_signed_in_layout(cx, view, palette));
  } else {
    frame.child(render_sign_in(cx, view));
  }
  // Unlike the token loading above, this lies over the page, which stays in the tree.
  if (view.core.state.signing_in) frame.child(render_global_loading(cx, palette));
  if (view.popups.collection_dialog) frame.child(render_collection_dialog(cx, view, palette));
  return frame.child(build_toast_stack(cx, std::span<const Toast>(view.core.toasts)));
}

// With a photo open only the plain left and right arrows count: Ctrl+A and Ctrl+Right both give
// nothing. Otherwise only "a" with Control counts, and selects all.
std::optional<app::Msg> root_key_message(const Lumora& view, const uikit::KeyDownEvent& event) {
  if (view.core.state.opened_item) {
    if (event.modifiers.any()) return std::nullopt;
    if (event.key != "right" && event.key != "left") return std::nullopt;
    return app::msg::PressArrowKey{.right = event.key == "right"};
  }
  if (event.key != "a" || !event.modifiers.control) return std::nullopt;
  // While typing in the search field or a dialog, Ctrl+A belongs to the text, so it must not
  // select photos.
  if (view.popups.search_focused || view.popups.collection_dialog) return std::nullopt;
  return app::msg::SelectAll{};
}

Div& on_root_actions(Div& root, const app::Send& send) {
  send_on_action<app::CloseWindow>(root, send, app::msg::CloseWindow{});
  send_on_action<app::FocusSearch>(root, send, app::msg::FocusSearch{});
  send_on_action<app::Dismiss>(root, send, app::msg::Dismiss{});
  // Escape from a text input is an action of its own, so it is bound to Dismiss separately.
  send_on_action<uikit::input::Escape>(root, send, app::msg::Dismiss{});
  return send_on_action<app::Minimize>(root, send, app::msg::Minimize{});
}

}  // namespace lumora::ui
