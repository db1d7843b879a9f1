/*
 * Makes, blends and encodes images held as tightly packed rows of four bytes a pixel: red, green,
 * blue, alpha. filled_image builds a canvas of one colour, draw_over blends another image onto it,
 * and the two PNG functions hand the pixels to Qt's writer without copying them first. Both check
 * the size beforehand, because the Qt view reads as many bytes as width and height imply. Failures
 * come back in the Result with Qt's own text.
 */
#include "lumora/app/imaging/rgba_image.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>

namespace lumora::app::imaging {

namespace {

// A view of the pixels for Qt, without a copy; the image must outlive it.
QImage as_qimage(const RgbaImage& image) {
  return QImage(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
}

// The width limit is divided by 4 because a row takes four bytes a pixel. The last test ties the
// buffer's length to the stated size, so Qt cannot read past its end; an image without any pixels
// is refused as well.
bool fits_qt(const RgbaImage& image) {
  // Qt keeps sizes and row lengths in int.
  return image.width > 0 && image.height > 0 && image.width <= 0x7fffffffu / 4 &&
         image.height <= 0x7fffffffu &&
         image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

}  // namespace

RgbaImage filled_image(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  RgbaImage image{.width = width, .height = height, .pixels = {}};
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
  const std::size_t count = std::size_t{width} * height;
  image.pixels.resize(count * 4);
  // Shifts, not a memory copy, so the byte order of the machine does not matter: 0x11223380
  // becomes 11 22 33 80.
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
      static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)};
  for (std::size_t i = 0; i < count; ++i) std::copy_n(bytes, 4, image.pixels.data() + i * 4);
  return image;
}

// x and y place the image's top left corner on the canvas and may be negative; only the overlap is
// drawn. A 10 pixel wide image at x = -3 on a wider canvas covers columns 0 to 6 and is read from
// its column 3. With no overlap the loops do nothing.
void draw_over(RgbaImage& canvas, const RgbaImage& image, std::int64_t x, std::int64_t y) {
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(x + image.width, canvas.width);
  const std::int64_t bottom = std::min<std::int64_t>(y + image.height, canvas.height);
  for (std::int64_t row = top; row < bottom; ++row) {
    const std::uint8_t* from =
        image.pixels.data() + ((row - y) * std::int64_t{image.width} + (left - x)) * 4;
    std::uint8_t* to = canvas.pixels.data() + (row * std::int64_t{canvas.width} + left) * 4;
    for (std::int64_t col = left; col < right; ++col, from += 4, to += 4) {
      const std::uint32_t alpha = from[3];
      if (alpha == 255) {
        std::copy_n(from, 4, to);
      } else if (alpha != 0) {
        // Straight alpha: colours weighted by their own coverage.
        const std::uint32_t under = to[3] * (255 - alpha) / 255;
        // Never zero here, as alpha is at least 1, so the division below is sound. Half of it is
        // added there to round to nearest: 200 at alpha 128 over an opaque 100 gives (25600 +
        // 12700 + 127) / 255 = 150.
        const std::uint32_t out_alpha = alpha + under;
        for (int c = 0; c < 3; ++c) {
          to[c] = static_cast<std::uint8_t>((from[c] * alpha + to[c] * under + out_alpha / 2) /
                                            out_alpha);
        }
        to[3] = static_cast<std::uint8_t>(out_alpha);
      }
    }
  }
}

Result<void> write_png(const RgbaImage& image, const std::filesystem::path& path) {
  if (!fits_qt(image)) return fail(Error{"image too large to encode"});
  QImageWriter writer(QString::fromStdString(path.string()), "png");
  if (!writer.write(as_qimage(image))) {
    return fail(
        Error{"failed to write " + path.string() + ": " + writer.errorString().toStdString()});
  }
  return {};
}

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
  if (!fits_qt(image)) return fail(Error{"image too large to encode"});
  QByteArray bytes;
  // The buffer writes into bytes without owning it, so bytes is declared first and outlives it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(as_qimage(image))) {
    return fail(Error{"PNG encoding failed: " + writer.errorString().toStdString()});
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace lumora::app::imaging
