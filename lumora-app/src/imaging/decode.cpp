#include "lumora/app/imaging/decode.hpp"

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "imaging/readers.hpp"
#include "uikit/image.hpp"
#include "uikit/jpeg_outline.hpp"

namespace lumora::app::imaging {

namespace {

bool is_exr(std::span<const std::byte> bytes) {
  static constexpr unsigned char magic[] = {0x76, 0x2f, 0x31, 0x01};
  return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

bool is_jpeg(std::span<const std::byte> bytes) {
  return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0;
}

// A GIF whose blocks run to its trailer.
bool gif_is_whole(std::span<const std::byte> bytes) {
  if (bytes.size() < 13) return false;
  std::size_t at = 13;
  const auto skip_table = [&](std::uint8_t flags) {
    if (flags & 0x80) at += 3 * (std::size_t{2} << (flags & 0x07));
  };
  const auto skip_sub_blocks = [&] {
    while (at < bytes.size()) {
      const std::size_t length = byte_at(bytes, at++);
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  skip_table(byte_at(bytes, 10));
  while (at < bytes.size()) {
    const std::uint8_t block = byte_at(bytes, at++);
    if (block == 0x3B) return true;
    if (block == 0x21) {
      ++at;  // the extension's label
      if (!skip_sub_blocks()) return false;
    } else if (block == 0x2C) {
      if (bytes.size() - at < 10) return false;
      const std::uint8_t flags = byte_at(bytes, at + 8);
      at += 9;
      skip_table(flags);
      ++at;  // the LZW code size
      if (!skip_sub_blocks()) return false;
    } else {
      return false;
    }
  }
  return false;
}

// An uncompressed BMP whose pixel rows all lie inside the file (run-length ones are not
// judged).
bool bmp_is_whole(std::span<const std::byte> bytes) {
  if (bytes.size() < 26) return false;
  const std::uint32_t offset = little_u32(bytes, 10);
  const std::uint32_t header = little_u32(bytes, 14);
  std::int64_t width = 0, height = 0, bits = 0, compression = 0;
  if (header == 12) {
    width = byte_at(bytes, 18) | byte_at(bytes, 19) << 8;
    height = byte_at(bytes, 20) | byte_at(bytes, 21) << 8;
    bits = byte_at(bytes, 24) | byte_at(bytes, 25) << 8;
  } else {
    if (bytes.size() < 34) return false;
    width = little_i32(bytes, 18);
    height = little_i32(bytes, 22);
    bits = byte_at(bytes, 28) | byte_at(bytes, 29) << 8;
    compression = little_u32(bytes, 30);
  }
  if (compression != 0 && compression != 3 && compression != 6) return true;
  const std::int64_t row = (std::abs(width) * bits + 31) / 32 * 4;  // below 2^45
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (offset > size) return false;
  // The rows' total can pass 64 bits: divided instead.
  return height == 0 || row <= (size - offset) / std::abs(height);
}

bool ends_early(std::span<const std::byte> bytes) {
  const auto starts_with = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
  };
  if (starts_with("\xFF\xD8")) return !uikit::jpeg_outline(bytes).whole;
  if (starts_with("GIF87a") || starts_with("GIF89a")) return !gif_is_whole(bytes);
  if (starts_with("BM")) return !bmp_is_whole(bytes);
  return false;
}

// Straight RGBA bytes from each of the 32-bit layouts a decoder writes, in place.
void to_rgba_in_place(std::uint8_t* pixels, std::size_t count, QImage::Format format) {
  const auto unpremultiply = [](std::uint8_t* p) {
    const unsigned alpha = p[3];
    if (alpha == 0 || alpha == 255) return;
    for (int c = 0; c < 3; ++c) {
      p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = pixels + i * 4;
    std::uint32_t word = 0;
    std::memcpy(&word, p, 4);
    switch (format) {
      case QImage::Format_RGB32:
      case QImage::Format_ARGB32:
      case QImage::Format_ARGB32_Premultiplied:
        p[0] = static_cast<std::uint8_t>(word >> 16);
        p[1] = static_cast<std::uint8_t>(word >> 8);
        p[2] = static_cast<std::uint8_t>(word);
        p[3] = format == QImage::Format_RGB32 ? 255 : static_cast<std::uint8_t>(word >> 24);
        if (format == QImage::Format_ARGB32_Premultiplied) unpremultiply(p);
        break;
      case QImage::Format_RGBX8888:
        p[3] = 255;
        break;
      case QImage::Format_RGBA8888_Premultiplied:
        unpremultiply(p);
        break;
      default:
        break;
    }
  }
}

bool is_byte_order_32(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return true;
    default:
      return false;
  }
}

// Rows of any layout of at most 32 bits a pixel, stored from the buffer's start with Qt's
// row length, widened to RGBA in place from the last row up: row y is read before anything
// is written over it, and what is written only covers rows already done.
void widen_in_place(QImage& stored, std::uint8_t* pixels) {
  const int width = stored.width();
  const std::size_t row_bytes = std::size_t(width) * 4;
  for (int y = stored.height() - 1; y >= 0; --y) {
    QImage row(stored.constScanLine(y), width, 1, stored.bytesPerLine(), stored.format());
    if (!stored.colorTable().isEmpty()) row.setColorTable(stored.colorTable());
    const QImage wide = row.convertToFormat(QImage::Format_RGBA8888);
    std::memcpy(pixels + row_bytes * std::size_t(y), wide.constScanLine(0), row_bytes);
  }
}

// Decodes into the final buffer where the decoder allows it (it writes into an image of the
// size and layout it announced), so one copy of the picture lives at a time.
Result<RgbaImage> decode_with_qt(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  uikit::BytesImageReader bytes_reader(bytes);
  QImageReader& reader = bytes_reader.reader();
  reader.setAutoTransform(true);
  // Qt's own limit (in megabytes) guards formats whose header does not tell the size.
  reader.setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, max_bytes >> 20)));
  const QSize size = reader.size();
  if (size.isValid() && !rgba_fits(size.width(), size.height(), max_bytes)) {
    return fail(Error{"image too large"});
  }
  // A header the reader refused announces no layout: a reader may hand back a format it never
  // set.
  const QImage::Format announced = size.isValid() ? reader.imageFormat() : QImage::Format_Invalid;
  std::vector<std::uint8_t> pixels;
  QImage target;
  const int depth = QImage::toPixelFormat(announced).bitsPerPixel();
  if (size.isValid() && announced != QImage::Format_Invalid && depth > 0 && depth <= 32) {
    pixels.resize(std::size_t(size.width()) * std::size_t(size.height()) * 4);
    const qsizetype row = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    target = QImage(pixels.data(), size.width(), size.height(), row, announced);
  }
  if (!reader.read(&target) || target.isNull()) {
    return fail(Error{"undecodable image"});
  }
  if (!rgba_fits(target.width(), target.height(), max_bytes)) return fail(Error{"image too large"});
  RgbaImage image{.width = static_cast<std::uint32_t>(target.width()),
                  .height = static_cast<std::uint32_t>(target.height()),
                  .pixels = {}};
  const std::size_t count = std::size_t{image.width} * image.height;
  if (!pixels.empty() && target.constBits() == pixels.data()) {
    if (is_byte_order_32(target.format()) && target.bytesPerLine() == qsizetype(image.width) * 4) {
      to_rgba_in_place(pixels.data(), count, target.format());
    } else {
      widen_in_place(target, pixels.data());
    }
    target = QImage();  // it points into the pixels
    image.pixels = std::move(pixels);
    return image;
  }
  // The decoder made a picture of its own (a turned photo, some formats): one copy more.
  pixels = {};
  target.convertTo(QImage::Format_RGBA8888);
  if (target.isNull()) return fail(Error{"undecodable image"});
  const std::size_t row = std::size_t{image.width} * 4;
  image.pixels.resize(row * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + row * y, target.constScanLine(static_cast<int>(y)), row);
  }
  return image;
}

}  // namespace

Result<RgbaImage> decode_rgba(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (is_exr(bytes)) return decode_exr(bytes, max_bytes);
  // A decoder fills what is missing of a cut JPEG or GIF with grey and says nothing (a JPEG
  // whose scan stops before its end marker is caught while it is read).
  if (ends_early(bytes)) return fail(Error{"undecodable image"});
  if (is_jpeg(bytes)) return decode_jpeg(bytes, max_bytes);
  return decode_with_qt(bytes, max_bytes);
}

}  // namespace lumora::app::imaging
