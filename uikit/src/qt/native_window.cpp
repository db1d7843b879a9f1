#include "uikit/native_window.hpp"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "core/drag_state.hpp"
#include "core/window_services.hpp"
#include "qt/canvas_widget.hpp"
#include "uikit/app.hpp"

namespace uikit {

std::optional<Size> first_viewport(const WindowOptions& options) {
  if (!options.bounds) return std::nullopt;
  // Whole pixels as the widget takes them, and no smaller than its minimum.
  const auto side = [](float length, float minimum) {
    return static_cast<float>(std::max(static_cast<int>(length), static_cast<int>(minimum)));
  };
  return Size{side(options.bounds->size.width, options.min_size.width),
              side(options.bounds->size.height, options.min_size.height)};
}

NativeWindow::NativeWindow(App& app, const WindowOptions& options, RenderFn render)
    : Window(&app), canvas_(std::make_unique<CanvasWidget>(*this)) {
  if (!options.app_id.empty()) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(options.app_id));
  }
  canvas_->setWindowTitle(QString::fromStdString(options.title));
  canvas_->setMinimumSize(static_cast<int>(options.min_size.width),
                          static_cast<int>(options.min_size.height));
  if (const std::optional<Size> size = first_viewport(options)) {
    const Bounds& b = *options.bounds;
    canvas_->setGeometry(static_cast<int>(b.left()), static_cast<int>(b.top()),
                         static_cast<int>(size->width), static_cast<int>(size->height));
  }
  if (!options.resizable) canvas_->setFixedSize(canvas_->size());
  set_viewport(Size{static_cast<float>(canvas_->width()), static_cast<float>(canvas_->height())});
  set_input_parent(*this, canvas_.get());
  // A drag runs as the platform's own, so that files can be dropped on the desktop; drags
  // over this window come back through the canvas's drop events.
  drag_state(*this).platform = [this](const QImage& preview, Point hot_spot,
                                      std::unique_ptr<QMimeData> mime) {
    auto* drag = new QDrag(canvas_.get());
    drag->setMimeData(mime.release());
    if (!preview.isNull()) drag->setPixmap(QPixmap::fromImage(preview));
    drag->setHotSpot(QPoint(static_cast<int>(hot_spot.x), static_cast<int>(hot_spot.y)));
    platform_drag_ = PlatformDrag::Running;
    drag->exec(Qt::CopyAction);
    const bool taken_back = platform_drag_ == PlatformDrag::TakenBack;
    platform_drag_ = PlatformDrag::None;
    platform_drag_ended(*this, taken_back ? PlatformDragEnd::TakenBack : PlatformDragEnd::Ended);
    if (taken_back && drag_state(*this).active) {
      // The window carries the drag on: held, the pointer tells it of the drag leaving again
      // and of the button coming up anywhere.
      canvas_->grabMouse();
    } else if (QWidget::mouseGrabber() == canvas_.get()) {
      canvas_->releaseMouse();
    }
  };
  // Qt ends its drag early on X. Asked from inside the drag's own report, it would answer that
  // report after ending and keep its drag cursor: the end waits for the next pass of the loop.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    drag_state(*this).take_back = [this] {
      QTimer::singleShot(0, canvas_.get(), [this] {
        if (platform_drag_ != PlatformDrag::Running) return;  // it ended by itself meanwhile
        platform_drag_ = PlatformDrag::TakenBack;
        QDrag::cancel();
      });
    };
  }
  set_render(std::move(render));
  canvas_->show();
}

NativeWindow::~NativeWindow() {
  // The widget goes first; nothing may call back into it while it does.
  set_frame_requester({});
  set_repaint_requester({});
  canvas_.reset();
}

Bounds NativeWindow::window_bounds() const {
  const QRect g = canvas_->geometry();  // the client area: what setGeometry takes back
  return Bounds{{static_cast<float>(g.x()), static_cast<float>(g.y())},
                {static_cast<float>(g.width()), static_cast<float>(g.height())}};
}

bool NativeWindow::maximized_or_fullscreen() const {
  return canvas_->isMaximized() || canvas_->isFullScreen();
}

void NativeWindow::minimize() { canvas_->showMinimized(); }

void NativeWindow::activate() {
  canvas_->raise();
  canvas_->activateWindow();
}

void NativeWindow::close() { canvas_->close(); }

void NativeWindow::on_bounds_changed(std::function<void(Bounds)> observer) {
  canvas_->bounds_changed = std::move(observer);
}

void NativeWindow::on_should_close(std::function<bool()> hook) {
  canvas_->should_close = std::move(hook);
}

QWidget* NativeWindow::widget() const { return canvas_.get(); }

}  // namespace uikit
