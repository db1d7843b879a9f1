/*
 * Opens a window of fixed size that shows an icon, the version and a maker name that opens a web
 * page when clicked. The data for it sits in one shared constant AboutView, captured by the
 * window's render function and so alive as long as that function. Each call opens a further
 * window; no check is made for one already open.
 */
#include "lumora/app/main/about_window.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "lumora/app/shell/app_context.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "uikit/color.hpp"

namespace lumora::app {
namespace {

constexpr uikit::Rgba about_background = uikit::hex(0x111213);
constexpr uikit::Rgba about_text = uikit::hex(0xbebfc3);
constexpr uikit::Rgba about_hover_text = uikit::hex(0xffffff);

}  // namespace

std::string about_version_text() { return "Version " + short_version(app_version); }

// With a display, the size is cut down to fit and centred, counting from the display's own corner
// so that it lands on that screen: 400 wide on a 1920 wide display starting at 100 gives 100 +
// 1520 / 2 = 860. Without one, the full size is placed at the origin.
uikit::WindowOptions about_window_options(const std::optional<uikit::Bounds>& display) {
  uikit::Bounds bounds{{0, 0}, about_window_size};
  if (display) {
    const uikit::Size fitted{std::min(about_window_size.width, display->size.width),
                             std::min(about_window_size.height, display->size.height)};
    bounds = uikit::Bounds{{display->left() + (display->size.width - fitted.width) / 2,
                            display->top() + (display->size.height - fitted.height) / 2},
                           fitted};
  }
  return uikit::WindowOptions{.title = std::string(about_window_title),
                              .app_id = {},
                              .min_size = {},
                              .bounds = bounds,
                              .resizable = false};
}

uikit::Element& render_about_view(uikit::Cx& cx, const AboutView& view) {
  const AboutView* about = &view;  // the window's render owns the view for its whole life
  return cx.div()
      .id("about")
      .size_full()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(8)
      .bg(about_background)
      .text_color(about_text)
      .font_family("Lato")
      .text_size(13)
      .child(cx.img(about_icon).id("about-icon").size(68, 68))
      .child(cx.text(about_version_text()).id("about-version"))
      .child(cx.div()
                 .id("about-maker")
                 .hover(uikit::Refinement{.text_color = about_hover_text})
                 .on_click([about](const uikit::ClickEvent&, uikit::EventCx&) {
                   open_maker_site(*about);
                 })
                 .child(cx.text(maker_name)));
}

void open_maker_site(const AboutView& view) {
  // Without a platform a click does nothing, and the result of opening the link is dropped, so a
  // failure is silent.
  if (view.platform != nullptr) (void)view.platform->open_url(view.maker_site);
}

ShellWindow* open_about_window(Application& app, std::string maker_site) {
  // The platform is borrowed from the application, which must outlive the window.
  auto view = std::make_shared<const AboutView>(
      AboutView{.maker_site = std::move(maker_site), .platform = &app.platform()});
  Result<ShellWindow*> window = app.open_window(
      about_window_options(app.primary_display()), [view](ShellWindow&) -> uikit::RenderFn {
        return [view](uikit::Cx& cx) -> uikit::Element& { return render_about_view(cx, *view); };
      });
  // The error text is lost here; callers only learn of a failure by the null pointer.
  return window ? *window : nullptr;
}

ShellWindow* open_about_window(Application& app) {
  return open_about_window(app, service_base_url(system_environment()));
}

}  // namespace lumora::app
