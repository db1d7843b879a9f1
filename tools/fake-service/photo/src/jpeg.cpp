/*
 * Paints a picture pixel by pixel into a QImage and has Qt compress it into memory, without a
 * file. The pixels depend on the PictureSpec alone, since its seed drives the places and sizes of
 * the discs. A zero size, an empty palette, a failed allocation or a failed save gives an empty
 * string, which the caller has to check.
 */
#include "fake_service/jpeg.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdint>

namespace fake_service {
namespace {

struct Disc {
  double x = 0;
  double y = 0;
  double radius = 0;
  Rgb colour{};
};

// Adding 0.5 rounds to the nearest value, as the cast alone would cut the fraction off; t runs
// from 0 (a) to 1 (b).
std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(double(a) + (double(b) - double(a)) * t + 0.5);
}

Rgb shade(Rgb colour, double factor) {
  auto scale = [factor](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(double(c) * factor, 0.0, 255.0));
  };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

}  // namespace

std::string render_jpeg(const PictureSpec& picture) {
  if (picture.width == 0 || picture.height == 0 || picture.palette.empty()) return {};
  QImage image(int(picture.width), int(picture.height), QImage::Format_RGB32);
  if (image.isNull()) return {};

  const Rgb main = picture.palette.front();
  const Rgb top = shade(main, 1.12);
  const Rgb bottom = shade(main, 0.82);

  // The accents stay small enough that the main colour dominates every palette.
  Random random(picture.seed);
  std::vector<Disc> discs;
  const double short_side = double(std::min(picture.width, picture.height));
  for (std::size_t i = 1; i < picture.palette.size(); ++i) {
    // The radius is 8 to 17 percent of the short side: 18 to 38.25 pixels for a 400 by 225
    // preview.
    discs.push_back(Disc{.x = double(random.below(picture.width)),
                         .y = double(random.below(picture.height)),
                         .radius = short_side * (0.08 + double(random.below(10)) / 100.0),
                         .colour = picture.palette[i]});
  }

  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // A picture one row high would otherwise divide zero by zero.
    const double t = image.height() > 1 ? double(y) / double(image.height() - 1) : 0.0;
    const Rgb row{mix(top.red, bottom.red, t), mix(top.green, bottom.green, t),
                  mix(top.blue, bottom.blue, t)};
    for (int x = 0; x < image.width(); ++x) {
      Rgb pixel = row;
      // The loop runs on after a hit, so where discs overlap the later palette entry shows.
      for (const Disc& disc : discs) {
        const double dx = double(x) - disc.x;
        const double dy = double(y) - disc.y;
        if (dx * dx + dy * dy <= disc.radius * disc.radius) pixel = disc.colour;
      }
      line[x] = qRgb(pixel.red, pixel.green, pixel.blue);
    }
  }

  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  if (!image.save(&buffer, "JPEG", 85)) return {};
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace fake_service
