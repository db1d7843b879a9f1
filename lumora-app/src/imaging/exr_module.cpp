// The EXR module's one entry point (imaging/exr_module.hpp); everything else stays hidden.

#include "imaging/exr_module.hpp"

#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::int64_t max_exr_lines_per_chunk = 256;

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

// The library finds pixel (x, y) at base + x + y * width. With the window's corner far from
// the origin the base lies far outside the strip, where pointer arithmetic is undefined: it is
// formed as a number, and only the library's sums bring it back inside.
Imf::Rgba* strip_base(std::vector<Imf::Rgba>& strip, std::int64_t first_pixel) {
  const auto offset = static_cast<std::uintptr_t>(first_pixel) * sizeof(Imf::Rgba);
  return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(strip.data()) - offset);
}

// Pixels are read a strip at a time into half floats and turned into bytes straight away, so
// the half-float copy of the picture never exists whole.
bool decode(std::span<const std::byte> bytes, const ExrTarget& target) {
  MemoryStream stream(bytes);
  Imf::RgbaInputFile file(stream, 0);  // on this thread
  const Imath::Box2i window = file.dataWindow();
  const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
  const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
  std::uint8_t* out = target.room(target.context, width, height);
  if (out == nullptr) return false;
  // At most a sixteenth of the rows (two bytes a channel: an eighth of the picture's bytes),
  // and never more than a chunk holds.
  const std::int64_t strip = std::clamp<std::int64_t>(height / 16, 1, max_exr_lines_per_chunk);
  std::vector<Imf::Rgba> halves(static_cast<std::size_t>(strip * width));
  for (std::int64_t first = 0; first < height; first += strip) {
    const std::int64_t rows = std::min(strip, height - first);
    const std::int64_t top = window.min.y + first;
    file.setFrameBuffer(strip_base(halves, window.min.x + top * width), 1,
                        static_cast<std::size_t>(width));
    file.readPixels(static_cast<int>(top), static_cast<int>(top + rows - 1));
    for (std::int64_t i = 0; i < rows * width; ++i, out += 4) {
      const Imf::Rgba& p = halves[static_cast<std::size_t>(i)];
      out[0] = srgb_byte(p.r);
      out[1] = srgb_byte(p.g);
      out[2] = srgb_byte(p.b);
      out[3] = alpha_byte(p.a);
    }
  }
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int lumora_exr_decode(const std::byte* bytes,
                                                                        std::size_t size,
                                                                        const ExrTarget* target) {
  try {
    return decode(std::span(bytes, size), *target) ? 1 : 0;
  } catch (const std::exception& error) {
    target->refused(target->context, error.what());
    return 0;
  }
}
