#include "lumora/app/ui/sign_in.hpp"

#include <fmt/format.h>

#include "lumora/api/text/text.hpp"
#include "lumora/app/app/root_inputs.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::ui {

using app::Lumora;
using app::RootHandle;
using uikit::Cx;
using uikit::Div;
using uikit::hex;

namespace {

constexpr std::string_view licence_text =
    "Get access to more then 50 sources and 80 000 photos are licensed under Creative Commons "
    "Zero and Public Domain which means you can copy, modify, distribute and use the photos for "
    "free, including commercial purposes, without asking permission from or providing "
    "attribution to the photographer";

// Presses on the controls stop there, so the root does not take the focus from the field.
void stop_press(const uikit::MouseDownEvent&, uikit::EventCx& event_cx) {
  event_cx.stop_propagation();
}

// The sign-in screen's own fixed links, through the view's platform.
void open_link(const Lumora& view, std::string_view address) {
  if (view.platform != nullptr) app::open_sign_in_link(*view.platform, address);
}

template <typename F>
auto on_click_view(RootHandle root, F operation) {
  return [root, operation](const uikit::ClickEvent&, uikit::EventCx&) {
    root.update([&](Lumora& view) { operation(view); });
  };
}

Div& build_sign_up_button(Cx& cx, RootHandle root) {
  Div& button = cx.div()
                    .id("sign-up")
                    .size(160, 28)
                    .mt(10)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .rounded(14)
                    .bg(hex(0xffffff))
                    .text_color(hex(0x121213))
                    .text_size(11)
                    .font_weight(700)
                    .on_mouse_down(uikit::MouseButton::Left, stop_press)
                    .on_click(on_click_view(root, open_sign_up_page))
                    .child(cx.text("CREATE ACCOUNT"));
  return apply_active_green_fill(apply_hover_green_fill(button));
}

}  // namespace

Div& build_sign_in_input(Cx& cx, const uikit::TextInput& input, uikit::ElementId id) {
  return cx.div()
      .id(id)
      .size(274, 28)
      .mt(20)
      .px(10)
      .flex_row()
      .items_center()
      .rounded(4)
      .bg(hex(0x4b4d50))
      .text_color(hex(0xffffff))
      .text_size(13)
      .on_mouse_down(uikit::MouseButton::Left, stop_press)
      .child(cx.input_view(input));
}

Div& build_sign_in_link(Cx& cx, RootHandle root, uikit::ElementId id, std::string_view label,
                        std::string_view address) {
  Div& link = cx.div()
                  .id(id)
                  .opacity(0.65f)
                  .text_color(hex(0xffffff))
                  .text_size(11)
                  .font_weight(700)
                  .on_mouse_down(uikit::MouseButton::Left, stop_press)
                  .on_click([root, address](const uikit::ClickEvent&, uikit::EventCx&) {
                    root.update([&](Lumora& view) { open_link(view, address); });
                  })
                  .child(cx.text(text::to_upper(label)));
  return apply_hover_full_opacity(link);
}

void open_sign_up_page(Lumora& view) {
  open_link(view, fmt::format("{}/cabinet/sign_up", site_address));
}

void open_background_credit(Lumora& view) {
  open_link(view, background_credit_address);
}

Div& render_sign_in(Cx& cx, Lumora& view, RootHandle root) {
  static const std::string forgot_address = fmt::format("{}/users/password/new", site_address);
  static const std::string help_address = fmt::format("{}/help", site_address);
  Div& footer =
      cx.div()
          .absolute()
          .bottom(40)
          .left(0)
          .right(0)
          .flex_row()
          .justify_center()
          .gap(30)
          .child(build_sign_in_link(cx, root, "forgot", "Forgot Password", forgot_address))
          .child(build_sign_in_link(cx, root, "help", "Help", help_address))
          .child(build_sign_in_link(cx, root, "contact", "Contact Us", contact_address));
  Div& credit = cx.div()
                    .id("credit")
                    .absolute()
                    .bottom(10)
                    .opacity(0.35f)
                    .text_size(11)
                    .on_click(on_click_view(root, open_background_credit))
                    .child(cx.text(background_credit));
  Div& sign_in_button =
      build_pill_button(cx, "sign-in-btn", "Sign in", hex(0x007aff), hex(0x00a5ff), hex(0x0057ff))
          .w(160)
          .mt(30)
          .mb(10)
          .on_mouse_down(uikit::MouseButton::Left, stop_press)
          .on_click(on_click_view(root, app::submit_sign_in));
  return cx.div()
      .id("sign-in")
      .absolute()
      .inset(0)
      .flex_col()
      .items_center()
      .text_color(hex(0xffffff))
      .child(cx.img("images/accounts_background.jpg")
                 .fit(uikit::ObjectFit::Cover)
                 .absolute()
                 .inset(0)
                 .size_full())
      .child(build_static_icon(cx, "images/accounts.svg", 64, 69).mt(70))
      .child(cx.div().mt(30).text_size(25).font_weight(700).child(
          cx.text(fmt::format("Welcome to the Lumora {}", short_version(app_version)))))
      .child(cx.div().w(500).mt(40).mb(20).text_center().child(cx.text(licence_text)))
      .child(build_sign_in_input(cx, view.email_input, "email"))
      .child(build_sign_in_input(cx, view.password_input, "password"))
      .child(sign_in_button)
      .child(cx.div().h(16).opacity(0.85f).child(cx.text("or")))
      .child(build_sign_up_button(cx, root))
      .child(footer)
      .child(apply_hover_half_opacity(credit));
}

}  // namespace lumora::ui
