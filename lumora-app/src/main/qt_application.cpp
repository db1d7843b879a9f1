/*
 * Implements the application and its windows on Qt, and registers fonts from memory. One
 * application object owns the executor, the HTTP client, the image cache and the windows;
 * open_window makes a native window, points its context at the shared parts, then builds its
 * render function. The HTTP client has to be set before the first window opens, because the image
 * cache takes a plain pointer to it then and serves later windows too. Paint reports come from
 * event filters on the native widget.
 */
#include <fmt/format.h>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

#include "lumora/app/main/qt_application.hpp"
#include "uikit/fonts.hpp"
#include "uikit/image.hpp"
#include "uikit/window_context.hpp"

namespace lumora::app {

// Returns the first family name of each font, in the order given. A rejected font does not stop
// the loop, so the error can count them all, as in "1 of 3 fonts were not accepted"; fonts
// accepted in the same call stay registered even then.
Result<std::vector<std::string>> add_application_fonts(
    std::span<const std::span<const std::byte>> fonts) {
  std::vector<std::string> families;
  std::size_t rejected = 0;
  for (const std::span<const std::byte> font : fonts) {
    // Wraps the caller's bytes without copying them, so they must stay in place while Qt uses
    // them.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()),
                                                     static_cast<qsizetype>(font.size()));
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    // Qt gives -1 for data it cannot load. A font that loads but names no family counts as
    // rejected too.
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) {
      ++rejected;
      continue;
    }
    families.push_back(names.front().toStdString());
  }
  if (rejected > 0) {
    return fail(Error{fmt::format("{} of {} fonts were not accepted", rejected, fonts.size())});
  }
  return families;
}

namespace {

// Reports the end of each paint until the report says it has seen enough: the filter sees the
// paint event before the widget handles it, so the report is posted to run after it.
class PaintFilter final : public QObject {
 public:
  explicit PaintFilter(std::function<bool()> painted) : painted_(std::move(painted)) {}
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // While a report is waiting, further paints are folded into it, so two paints in one turn of
    // the loop give one call.
    if (event->type() == QEvent::Paint && !done_ && !posted_) {
      posted_ = true;
      // With this as the context object, Qt drops the pending call if the filter is destroyed
      // first.
      QTimer::singleShot(0, this, [this] {
        posted_ = false;
        if (!done_ && painted_()) {
          done_ = true;
          // Lets go of whatever the function captured, since the filter itself lives as long as
          // the window.
          painted_ = {};
        }
      });
    }
    // False passes the event on, so the widget still paints.
    return false;
  }

 private:
  std::function<bool()> painted_;
  bool posted_ = false;
  bool done_ = false;
};

// Ties a native window to a render function that arrives later: until set_render is called an
// empty element is drawn. The native window's callback captures this, so the object must not move,
// which is why the application holds it by unique_ptr.
class QtShellWindow final : public ShellWindow {
 public:
  QtShellWindow(uikit::App& app, const uikit::WindowOptions& options)
      : native_(app, options, [this](uikit::Cx& cx) -> uikit::Element& {
          if (render_) return render_(cx);
          return cx.div();
        }) {}

  void set_render(uikit::RenderFn render) {
    render_ = std::move(render);
    // Asks for a new frame, as the window may already have drawn the empty element.
    native_.notify();
  }
  uikit::Window& window() override { return native_; }
  uikit::Bounds bounds() const override { return native_.window_bounds(); }
  bool maximized_or_fullscreen() const override { return native_.maximized_or_fullscreen(); }
  void minimize() override { native_.minimize(); }
  void close() override { native_.close(); }
  void on_should_close(std::function<bool()> hook) override {
    native_.on_should_close(std::move(hook));
  }
  void on_bounds_changed(std::function<void(uikit::Bounds)> observer) override {
    native_.on_bounds_changed(std::move(observer));
  }
  void on_first_paint(std::function<void()> done) override {
    // Answering true after the first report ends the reports, so done runs once.
    on_each_paint([done = std::move(done)] {
      done();
      return true;
    });
  }
  void on_each_paint(std::function<bool()> painted) override {
    paint_filters_.push_back(std::make_unique<PaintFilter>(std::move(painted)));
    // Qt does not take ownership of an event filter; the vector keeps it alive. It is declared
    // after the native window, so the filters go first, and Qt unhooks a filter that is destroyed.
    native_.widget()->installEventFilter(paint_filters_.back().get());
  }
  QImage grab() override { return native_.widget()->grab().toImage(); }
  void activate() { native_.activate(); }

 private:
  uikit::RenderFn render_;
  uikit::NativeWindow native_;
  std::vector<std::unique_ptr<PaintFilter>> paint_filters_;
};

class QtApplication final : public Application {
 public:
  QtApplication(int& argc, char** argv, const uikit::AssetSource& assets)
      : qt_(QCoreApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv)),
        assets_(assets),
        platform_([](uikit::Window& window) -> QWidget* {
          // A window of another kind gives a null pointer, and so no widget.
          auto* native = dynamic_cast<uikit::NativeWindow*>(&window);
          return native ? native->widget() : nullptr;
        }) {
    // The close hook decides when to quit, not the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  ~QtApplication() override {
    // Windows first: their images and tasks refer to the cache and the executor.
    windows_.clear();
    image_cache_.reset();
  }

  void set_http_client(std::shared_ptr<uikit::HttpClient> client) override {
    http_ = std::move(client);
  }

  void run(std::function<void(Application&)> on_launch) override {
    // The timer fires once exec below is running the loop, so the launch code can count on a
    // working event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, on_launch = std::move(on_launch)] {
      on_launch(*this);
      if (app_.quit_requested()) QCoreApplication::quit();  // asked before the loop ran
    });
    QApplication::exec();
  }

  void init_widget_kit() override { uikit::load_fonts(); }

  Result<void> add_fonts(std::span<const std::span<const std::byte>> fonts) override {
    // The family names are not needed here; only success or the error is passed on.
    Result<std::vector<std::string>> added = add_application_fonts(fonts);
    if (!added) return fail(std::move(added).error());
    return {};
  }

  void bind_keys(std::vector<uikit::KeyBinding> bindings) override {
    app_.bind_keys(std::move(bindings));
  }
  void set_menus(std::vector<uikit::Menu> menus) override { platform_.set_menus(std::move(menus)); }
  uikit::App& app() override { return app_; }
  uikit::Platform& platform() override { return platform_; }
  uikit::Executor& executor() override { return executor_; }

  std::optional<uikit::Bounds> primary_display() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // The area without panels and docks, so that a window centred in it is not covered by them.
    const QRect area = screen->availableGeometry();
    return uikit::Bounds{{static_cast<float>(area.x()), static_cast<float>(area.y())},
                         {static_cast<float>(area.width()), static_cast<float>(area.height())}};
  }

  std::optional<double> primary_display_pixel_ratio() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->devicePixelRatio();
  }

  Result<ShellWindow*> open_window(const uikit::WindowOptions& options,
                                   BuildWindow build) override {
    if (!QGuiApplication::primaryScreen()) return fail(Error{"no screen to open a window on"});
    // Made at the first window, not in the constructor, because the HTTP client is set in between.
    if (!image_cache_) {
      image_cache_ = std::make_unique<uikit::ImageCache>(http_.get(), &assets_, executor_);
    }
    auto window = std::make_unique<QtShellWindow>(app_, options);
    uikit::set_window_context(
        window->window(),
        {.executor = &executor_, .images = image_cache_.get(), .assets = &assets_});
    // The context is set before this, so the build callback can already use the executor, images
    // and assets.
    window->set_render(build(*window));
    // Windows are removed only by the destructor, so the pointer returned stays valid after a
    // close. Growth of the vector moves the unique_ptr, not the window.
    windows_.push_back(std::move(window));
    return windows_.back().get();
  }

  void activate() override {
    for (const std::unique_ptr<QtShellWindow>& window : windows_) window->activate();
  }
  void quit() override { app_.quit(); }
  bool quitting() const override { return app_.quit_requested(); }

 private:
  // Declared first, so it is made before the members that need Qt and destroyed after them.
  std::unique_ptr<QApplication> qt_;  // none when the process made its own
  // Borrowed: the assets must outlive the application.
  const uikit::AssetSource& assets_;
  uikit::QtExecutor executor_;
  uikit::App app_;
  uikit::QtPlatform platform_;
  std::shared_ptr<uikit::HttpClient> http_;
  std::unique_ptr<uikit::ImageCache> image_cache_;
  std::vector<std::unique_ptr<QtShellWindow>> windows_;
};

}  // namespace

std::unique_ptr<Application> make_qt_application(int& argc, char** argv,
                                                 const uikit::AssetSource& assets) {
  return std::make_unique<QtApplication>(argc, argv, assets);
}

}  // namespace lumora::app
