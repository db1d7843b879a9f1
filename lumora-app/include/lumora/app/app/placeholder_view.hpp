#pragma once

// The main window's view until the root view exists: it owns the application context and
// shows the product's mark and name on the theme's background.

#include "lumora/app/app/app_context.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/focus.hpp"

namespace lumora::app {

class PlaceholderView {
 public:
  explicit PlaceholderView(AppContext context) : context_(std::move(context)) {}

  uikit::Element& render(uikit::Cx& cx) const;
  AppContext& context() { return context_; }
  const uikit::FocusHandle& focus_handle() const { return focus_; }

 private:
  AppContext context_;
  uikit::FocusHandle focus_;
};

}  // namespace lumora::app
