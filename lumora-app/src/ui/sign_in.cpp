/*
 * Draws the sign-in screen: a full-size background image with a centred column of logo, welcome
 * line, licence text, the two inputs and the buttons over it, and links pinned to the bottom. The
 * inputs live in the view's controls and are only displayed here. Submitting sends SubmitSignIn,
 * while sign-up, the footer links and the image credit all send OpenSignInLink with a value that
 * says which page is wanted.
 */
#include "lumora/app/ui/sign_in.hpp"

#include <fmt/format.h>

#include "lumora/api/text/text.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/updates/version.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;
using uikit::hex;

namespace {

// Adjacent literals are joined without a separator, so each piece but the last has to end in a
// space.
constexpr std::string_view licence_text =
    "Get access to more then 50 sources and 80 000 photos are licensed under Creative Commons "
    "Zero and Public Domain which means you can copy, modify, distribute and use the photos for "
    "free, including commercial purposes, without asking permission from or providing "
    "attribution to the photographer";

// The corner radius is half of the height of 28, which gives fully round ends.
Div& build_sign_up_button(Cx& cx, const Send& root) {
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
                    .on_click(send_on_click(root, app::msg::OpenSignInLink{app::SignInLink::SignUp}))
                    .child(cx.text("CREATE ACCOUNT"));
  return apply_active_green_fill(apply_hover_green_fill(button));
}

}  // namespace

// Only a frame around the caller's input, which holds the text. Both fields share this look, so
// the id has to differ between them.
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

// Knows no web address: the SignInLink value travels in the message, and whoever handles it picks
// the target.
Div& build_sign_in_link(Cx& cx, const Send& root, uikit::ElementId id, std::string_view label,
                        app::SignInLink address) {
  // Callers pass the label in ordinary case and it is put in capitals here, so "Help" appears as
  // "HELP". The opacity of 0.65 is the resting look; the hover style applied on return lifts it.
  Div& link = cx.div()
                  .id(id)
                  .opacity(0.65f)
                  .text_color(hex(0xffffff))
                  .text_size(11)
                  .font_weight(700)
                  .on_mouse_down(uikit::MouseButton::Left, stop_press)
                  .on_click(send_on_click(root, app::msg::OpenSignInLink{address}))
                  .child(cx.text(text::to_upper(label)));
  return apply_hover_full_opacity(link);
}

// Uses the same fit as the image in render_sign_in. The two have to agree, or a bitmap prepared
// for this box would not match how the image is laid out on screen.
uikit::BitmapBox sign_in_background_box(uikit::Size window, double ratio) {
  return uikit::BitmapBox{.size = window, .ratio = ratio, .fit = sign_in_background_fit};
}

Div& render_sign_in(Cx& cx, const Lumora& view) {
  const Send& root = view.controls.send;
  // Pinned to both sides so that it spans the window and the links can be centred in it. At 40
  // from the bottom it stays above the credit line, which sits at 10.
  Div& footer =
      cx.div()
          .absolute()
          .bottom(40)
          .left(0)
          .right(0)
          .flex_row()
          .justify_center()
          .gap(30)
          .child(build_sign_in_link(cx, root, "forgot", "Forgot Password",
                                        app::SignInLink::ForgotPassword))
          .child(build_sign_in_link(cx, root, "help", "Help", app::SignInLink::Help))
          .child(build_sign_in_link(cx, root, "contact", "Contact Us", app::SignInLink::Contact));
  Div& credit = cx.div()
                    .id("credit")
                    .absolute()
                    .bottom(10)
                    .opacity(0.35f)
                    .text_size(11)
                    .on_click(send_on_click(root, app::msg::OpenSignInLink{app::SignInLink::BackgroundCredit}))
                    .child(cx.text(background_credit));
  // The message is sent empty; the typed email and password are not copied into it and remain in
  // the inputs held by the view's controls.
  Div& sign_in_button =
      build_pill_button(cx, "sign-in-btn", "Sign in", hex(0x007aff), hex(0x00a5ff), hex(0x0057ff))
          .w(160)
          .mt(30)
          .mb(10)
          .on_mouse_down(uikit::MouseButton::Left, stop_press)
          .on_click(send_on_click(root, app::msg::SubmitSignIn{}));
  // The background image has to be the first child, because later siblings are painted over
  // earlier ones. It is absolute and so takes no place in the column; the footer and the credit
  // are absolute too, and their position among the children does not move the other items.
  return cx.div()
      .id("sign-in")
      .absolute()
      .inset(0)
      .flex_col()
      .items_center()
      .text_color(hex(0xffffff))
      .child(cx.img(sign_in_background)
                 .fit(sign_in_background_fit)
                 .absolute()
                 .inset(0)
                 .size_full())
      .child(build_static_icon(cx, "images/accounts.svg", 64, 69).mt(70))
      .child(cx.div().mt(30).text_size(25).font_weight(700).child(
          cx.text(fmt::format("Welcome to the Lumora {}", short_version(app_version)))))
      .child(cx.div().w(500).mt(40).mb(20).text_center().child(cx.text(licence_text)))
      .child(build_sign_in_input(cx, view.controls.email_input, "email"))
      .child(build_sign_in_input(cx, view.controls.password_input, "password"))
      .child(sign_in_button)
      .child(cx.div().h(16).opacity(0.85f).child(cx.text("or")))
      .child(build_sign_up_button(cx, root))
      .child(footer)
      .child(apply_hover_half_opacity(credit));
}

}  // namespace lumora::ui
