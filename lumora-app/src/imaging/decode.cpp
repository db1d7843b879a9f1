#include "lumora/app/imaging/decode.hpp"

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "uikit/image.hpp"

namespace lumora::app::imaging {

namespace {

bool is_exr(std::span<const std::byte> bytes) {
  static constexpr unsigned char magic[] = {0x76, 0x2f, 0x31, 0x01};
  return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// libopenexr reads through this from our buffer; a read past the end throws, as a file would.
class MemoryStream final : public Imf::IStream {
 public:
  explicit MemoryStream(std::span<const std::byte> bytes) : Imf::IStream("memory"), bytes_(bytes) {}

  bool read(char c[], int n) override {
    if (n < 0 || static_cast<std::uint64_t>(n) > bytes_.size() - position_) {
      throw std::runtime_error("truncated EXR image");
    }
    std::memcpy(c, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::uint64_t>(n);
    return position_ < bytes_.size();
  }
  uint64_t tellg() override { return position_; }
  void seekg(uint64_t position) override {
    position_ = std::min<uint64_t>(position, bytes_.size());
  }

 private:
  std::span<const std::byte> bytes_;
  std::uint64_t position_ = 0;
};

// Linear light to an sRGB byte: values above 1 are clipped, as a display would.
std::uint8_t srgb_byte(float linear) {
  if (!(linear > 0.0f)) return 0;  // also NaN
  if (linear >= 1.0f) return 255;
  const float encoded =
      linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

std::uint8_t alpha_byte(float alpha) {
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
}

Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  try {
    MemoryStream stream(bytes);
    Imf::RgbaInputFile file(stream, 0);  // on this thread
    const Imath::Box2i window = file.dataWindow();
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    // The half-float buffer is twice the RGBA bytes; both are bounded before reading pixels.
    if (width <= 0 || height <= 0 || width > max_bytes / 4 || width * height * 4 > max_bytes) {
      return fail(Error{"image too large"});
    }
    Imf::Array2D<Imf::Rgba> halves(height, width);
    file.setFrameBuffer(&halves[0][0] - window.min.x - window.min.y * width, 1,
                        static_cast<std::size_t>(width));
    file.readPixels(window.min.y, window.max.y);

    RgbaImage image{.width = static_cast<std::uint32_t>(width),
                    .height = static_cast<std::uint32_t>(height),
                    .pixels = {}};
    image.pixels.resize(static_cast<std::size_t>(width * height * 4));
    std::uint8_t* out = image.pixels.data();
    for (std::int64_t y = 0; y < height; ++y) {
      for (std::int64_t x = 0; x < width; ++x, out += 4) {
        const Imf::Rgba& p = halves[y][x];
        out[0] = srgb_byte(p.r);
        out[1] = srgb_byte(p.g);
        out[2] = srgb_byte(p.b);
        out[3] = alpha_byte(p.a);
      }
    }
    return image;
  } catch (const std::exception& error) {
    return fail(Error{std::string("undecodable image: ") + error.what()});
  }
}

}  // namespace

Result<RgbaImage> decode_rgba(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (is_exr(bytes)) return decode_exr(bytes, max_bytes);
  Result<QImage> decoded = uikit::decode_image(bytes, uikit::DecodeLimits{.max_bytes = max_bytes});
  if (!decoded) return fail(decoded.error());
  const QImage rgba = decoded->convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) return fail(Error{"undecodable image"});
  RgbaImage image{.width = static_cast<std::uint32_t>(rgba.width()),
                  .height = static_cast<std::uint32_t>(rgba.height()),
                  .pixels = {}};
  const std::size_t row = std::size_t{image.width} * 4;
  image.pixels.resize(row * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + row * y, rgba.constScanLine(static_cast<int>(y)), row);
  }
  return image;
}

}  // namespace lumora::app::imaging
