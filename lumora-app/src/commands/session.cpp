// Signing in and out, and the sign-in screen's links.

#include <fmt/format.h>

#include <string>
#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

std::string sign_in_link_address(SignInLink link) {
  switch (link) {
    case SignInLink::SignUp:
      return fmt::format("{}/cabinet/sign_up", site_address);
    case SignInLink::ForgotPassword:
      return fmt::format("{}/users/password/new", site_address);
    case SignInLink::Help:
      return fmt::format("{}/help", site_address);
    case SignInLink::Contact:
      return std::string(contact_address);
    case SignInLink::BackgroundCredit:
      return std::string(background_credit_address);
  }
  return std::string(site_address);
}

}  // namespace

ShellEffects apply(Lumora& view, msg::SubmitSignIn) {
  // Set from the request until its answer (or the start-up library load) is in.
  if (view.core.state.signing_in) return {};
  std::string email = view.controls.email_input.text();
  std::string password = view.controls.password_input.text();
  return operate(view, begin_sign_in(view.core.state, std::move(email), std::move(password)));
}

// The screen's own fixed links, the contact mail link among them.
ShellEffects apply(Lumora&, msg::OpenSignInLink m) {
  return just(step::OpenUrl{sign_in_link_address(m.link)});
}

ShellEffects apply(Lumora& view, msg::LogOut) {
  view.popups.collection_dialog.reset();
  view.controls.email_input.set_text("");
  view.controls.password_input.set_text("");
  view.controls.search_input.set_text("");
  return operate(view, sign_out_state(view.core.state));
}

}  // namespace lumora::app
