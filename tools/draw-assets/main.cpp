// Draws the pictures the program embeds that are not written by hand:
//   draw-assets icon SVG SIZE OUT.png       the SVG rendered into a SIZE x SIZE PNG
//   draw-assets background OUT.jpg          the sign-in background, a painted landscape
//   draw-assets sheet OUT.png SVG...        the SVGs side by side on both theme backgrounds
//   draw-assets png IN OUT.png              any picture Qt reads, as a PNG (for viewers)
// Runs on Qt's offscreen platform, so it needs no display.

#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: draw-assets icon SVG SIZE OUT.png | background OUT.jpg | "
               "sheet OUT.png SVG... | png IN OUT.png\n");
  return 2;
}

int draw_icon(const QString& svg_path, int size, const QString& out) {
  QSvgRenderer renderer(svg_path);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "draw-assets: %s is not a valid SVG\n", qPrintable(svg_path));
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
  }
  if (!image.save(out, "PNG")) {
    std::fprintf(stderr, "draw-assets: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}

// A ridge line from a few summed sines, so that each range has its own irregular shape.
QPainterPath ridge(int width, int height, double base, double amplitude, double seed) {
  QPainterPath path;
  path.moveTo(0, height);
  for (int x = 0; x <= width; x += 4) {
    const double t = x / static_cast<double>(width);
    const double y = base - amplitude * (0.55 * std::sin(t * 5.1 + seed) +
                                         0.30 * std::sin(t * 11.7 + seed * 2.3) +
                                         0.15 * std::sin(t * 27.0 + seed * 0.7));
    path.lineTo(x, y);
  }
  path.lineTo(width, height);
  path.closeSubpath();
  return path;
}

int draw_background(const QString& out) {
  const int width = 1920;
  const int height = 1200;
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // Dusk sky: deep blue above, warm near the horizon.
  QLinearGradient sky(0, 0, 0, height * 0.72);
  sky.setColorAt(0.0, QColor(0x1b, 0x24, 0x4f));
  sky.setColorAt(0.45, QColor(0x5a, 0x4f, 0x8f));
  sky.setColorAt(0.8, QColor(0xe8, 0x92, 0x7c));
  sky.setColorAt(1.0, QColor(0xf7, 0xc9, 0x8b));
  painter.fillRect(image.rect(), sky);

  // The low sun with its glow.
  const QPointF sun(width * 0.68, height * 0.60);
  QRadialGradient glow(sun, height * 0.45);
  glow.setColorAt(0.0, QColor(255, 236, 190, 200));
  glow.setColorAt(0.25, QColor(255, 200, 150, 90));
  glow.setColorAt(1.0, QColor(255, 180, 140, 0));
  painter.fillRect(image.rect(), glow);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 244, 214));
  painter.drawEllipse(sun, 46, 46);

  // Ranges from far to near, each darker and more saturated (aerial perspective).
  struct Range {
    double base, amplitude, seed;
    QColor color;
  };
  const Range ranges[] = {
      {height * 0.62, 70, 0.4, QColor(0xb0, 0x7f, 0x93)},
      {height * 0.68, 95, 2.1, QColor(0x7e, 0x5c, 0x83)},
      {height * 0.76, 110, 4.2, QColor(0x4f, 0x3d, 0x6a)},
      {height * 0.85, 120, 1.3, QColor(0x2d, 0x25, 0x49)},
      {height * 0.95, 90, 3.7, QColor(0x17, 0x14, 0x2c)},
  };
  for (const Range& range : ranges) {
    painter.setBrush(range.color);
    painter.drawPath(ridge(width, height, range.base, range.amplitude, range.seed));
  }
  painter.end();
  if (!image.save(out, "JPEG", 86)) {
    std::fprintf(stderr, "draw-assets: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}

// Each SVG at its own aspect, 48 px high, on the dark and the white theme's backgrounds and
// on the accent (where the active forms sit).
int draw_sheet(const QString& out, const std::vector<QString>& svgs) {
  const int cell = 64;
  const int columns = 8;
  const int rows = static_cast<int>((svgs.size() + columns - 1) / columns);
  QImage image(columns * cell, rows * (cell + 14), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const int x = static_cast<int>(i % columns) * cell;
    const int y = static_cast<int>(i / columns) * (cell + 14);
    const QString name = QFileInfo(svgs[i]).fileName();
    const bool dark = svgs[i].contains("/dark/");
    const bool active = name.contains("-active") || name.contains("-push");
    QColor background = dark ? QColor(0x2a, 0x2d, 0x31) : QColor(0xff, 0xff, 0xff);
    if (active && !name.startsWith("add-collection")) background = QColor(0x00, 0x7a, 0xff);
    painter.fillRect(x + 1, y + 1, cell - 2, cell - 2, background);
    QSvgRenderer renderer(svgs[i]);
    const QSizeF size = renderer.defaultSize();
    const double scale = 40.0 / std::max(size.width(), size.height());
    const QSizeF drawn = size * scale;
    renderer.render(&painter,
                    QRectF(x + (cell - drawn.width()) / 2, y + (cell - drawn.height()) / 2,
                           drawn.width(), drawn.height()));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(8);
    painter.setFont(font);
    painter.drawText(QRect(x, y + cell, cell, 14), Qt::AlignCenter, name.chopped(4));
  }
  painter.end();
  return image.save(out, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == "icon") {
    bool ok = false;
    const int size = args[3].toInt(&ok);
    if (!ok || size < 1 || size > 4096) return usage();
    return draw_icon(args[2], size, args[4]);
  }
  if (args.size() == 4 && args[1] == "png") {
    const QImage image(args[2]);
    return !image.isNull() && image.save(args[3], "PNG") ? 0 : 1;
  }
  if (args.size() == 3 && args[1] == "background") return draw_background(args[2]);
  if (args.size() >= 4 && args[1] == "sheet") {
    std::vector<QString> svgs(args.begin() + 3, args.end());
    return draw_sheet(args[2], svgs);
  }
  return usage();
}
