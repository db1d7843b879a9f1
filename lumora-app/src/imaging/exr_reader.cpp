#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imaging/readers.hpp"

namespace lumora::app::imaging {

namespace {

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

// What the EXR library will allocate for, read from the headers before it sees them: it
// reserves an attribute's declared size, a chunk table for the declared picture and the
// buffers of a chunk before any check of its own.
struct ExrHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::int64_t> chunk_count;  // multi-part files declare it
  std::int64_t tile_width = 0;              // 0: scan lines
  std::int64_t tile_height = 0;
  int compression = 3;           // the library's default: zip, 16 rows a chunk
  std::int64_t pixel_bytes = 0;  // a sample of every channel
  bool luminance = false;        // luminance and chroma: read through a filter of rows
};

constexpr std::size_t max_exr_name = 255;
constexpr std::int64_t max_exr_lines_per_chunk = 256;

std::optional<std::string_view> exr_name(std::span<const std::byte> bytes, std::size_t& at) {
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  const std::string_view rest(text + at, std::min(bytes.size() - at, max_exr_name + 1));
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  at += end + 1;
  return rest.substr(0, end);
}

// The library reads a value of these types at the type's own size, whatever size the
// attribute declares, and the next attribute where it stopped.
std::optional<std::size_t> exr_fixed_size(std::string_view type) {
  static constexpr std::pair<std::string_view, std::size_t> sizes[] = {
      {"box2f", 16},
      {"box2i", 16},
      {"chromaticities", 32},
      {"compression", 1},
      {"deepImageState", 1},
      {"double", 8},
      {"envmap", 1},
      {"float", 4},
      {"int", 4},
      {"keycode", 28},
      {"lineOrder", 1},
      {"m33d", 72},
      {"m33f", 36},
      {"m44d", 128},
      {"m44f", 64},
      {"rational", 8},
      {"tiledesc", 9},
      {"timecode", 8},
      {"v2d", 16},
      {"v2f", 8},
      {"v2i", 8},
      {"v3d", 24},
      {"v3f", 12},
      {"v3i", 12},
  };
  for (const auto& [name, size] : sizes) {
    if (name == type) return size;
  }
  return std::nullopt;
}

struct ExrChannels {
  std::size_t size = 0;  // the bytes the library reads
  std::int64_t pixel_bytes = 0;
  bool luminance = false;
};

// A channel list as the library reads it, whatever size the attribute declares: channels up
// to an empty name, each a name and 16 bytes (the sample type first).
std::optional<ExrChannels> exr_channel_list(std::span<const std::byte> bytes, std::size_t from) {
  ExrChannels channels;
  std::size_t at = from;
  while (true) {
    const auto name = exr_name(bytes, at);
    if (!name || (!name->empty() && bytes.size() - at < 16)) return std::nullopt;
    if (name->empty()) break;
    const std::uint32_t type = little_u32(bytes, at);
    if (type > 2) return std::nullopt;  // unsigned int, half and float only
    channels.pixel_bytes += type == 1 ? 2 : 4;
    channels.luminance = channels.luminance || *name == "Y" || *name == "RY" || *name == "BY";
    at += 16;
  }
  channels.size = at - from;
  return channels;
}

// The bytes the library reads for a value of a type other than a channel list; any type not
// named here is read at its declared size.
std::optional<std::size_t> exr_value_size(std::string_view type, std::size_t declared) {
  if (const auto fixed = exr_fixed_size(type)) return *fixed;
  if (type == "floatvector") return declared / 4 * 4;
  if (type == "idmanifest") {  // its uncompressed size, then the declared bytes
    if (declared < 4) return std::nullopt;
    return declared + 4;
  }
  return declared;
}

// One header, up to and including its terminating NUL, walked as the library walks it: each
// attribute starts where the library stopped reading the one before. Every declared size and
// every value lies inside the file, and no attribute is named twice: the library reads every
// value it is given, adding a second channel list to the first and replacing other values.
Result<ExrHeader> scan_exr_header(std::span<const std::byte> bytes, std::size_t& at) {
  ExrHeader header;
  bool has_window = false;
  std::unordered_set<std::string_view> names;
  while (true) {
    const auto name = exr_name(bytes, at);
    if (!name) return fail(Error{"undecodable image"});
    if (name->empty()) break;
    if (!names.insert(*name).second) return fail(Error{"undecodable image"});
    const auto type = exr_name(bytes, at);
    if (!type || bytes.size() - at < 4) return fail(Error{"undecodable image"});
    const std::int32_t size = little_i32(bytes, at);
    at += 4;
    if (size < 0 || static_cast<std::uint64_t>(size) > bytes.size() - at) {
      return fail(Error{"undecodable image"});
    }
    std::optional<std::size_t> read;
    if (*type == "chlist") {
      const std::optional<ExrChannels> channels = exr_channel_list(bytes, at);
      if (channels && *name == "channels") {
        header.pixel_bytes = channels->pixel_bytes;
        header.luminance = channels->luminance;
      }
      if (channels) read = channels->size;
    } else {
      read = exr_value_size(*type, static_cast<std::size_t>(size));
    }
    if (!read || *read > bytes.size() - at) return fail(Error{"undecodable image"});
    if (*name == "dataWindow" && *type == "box2i") {
      const std::int64_t min_x = little_i32(bytes, at), min_y = little_i32(bytes, at + 4);
      const std::int64_t max_x = little_i32(bytes, at + 8), max_y = little_i32(bytes, at + 12);
      header.width = max_x - min_x + 1;
      header.height = max_y - min_y + 1;
      has_window = true;
    } else if (*name == "chunkCount" && *type == "int") {
      header.chunk_count = little_i32(bytes, at);
    } else if (*name == "tiles" && *type == "tiledesc") {
      header.tile_width = little_u32(bytes, at);
      header.tile_height = little_u32(bytes, at + 4);
    } else if (*name == "compression" && *type == "compression") {
      header.compression = std::to_integer<int>(bytes[at]);
    }
    at += *read;
  }
  if (!has_window) return fail(Error{"undecodable image"});
  return header;
}

// The rows a chunk of scan lines holds, by compression; none for a method the library lacks.
std::optional<std::int64_t> exr_lines_per_chunk(int compression) {
  static constexpr std::int64_t lines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
  if (compression < 0 || compression >= static_cast<int>(std::size(lines))) return std::nullopt;
  return lines[compression];
}

// Whether the product of the factors is at most `limit` (not negative), without multiplying
// them: divided instead.
bool product_fits(std::initializer_list<std::int64_t> factors, std::int64_t limit) {
  if (std::find(factors.begin(), factors.end(), 0) != factors.end()) return true;
  std::int64_t left = limit;
  for (const std::int64_t factor : factors) {
    if (factor < 0) return false;
    left /= factor;
  }
  return left >= 1;
}

// Every header of the file fits in it, and so do the chunk tables they imply, all parts'
// together. The buffers the library keeps for a chunk, a few of its size, take at most an
// eighth of the bound each: at the default bound a picture 8192 wide in 32-bit floats still
// decodes in chunks of 256 rows.
Result<void> check_exr_headers(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (bytes.size() < 8) return fail(Error{"undecodable image"});
  const std::uint32_t version = little_u32(bytes, 4);
  const bool tiled = (version & 0x200) != 0;
  const bool deep = (version & 0x800) != 0;
  const bool multi_part = (version & 0x1000) != 0;
  if ((version & 0xff) != 2 || deep) return fail(Error{"undecodable image"});
  std::size_t at = 8;
  std::vector<ExrHeader> headers;
  do {
    Result<ExrHeader> header = scan_exr_header(bytes, at);
    if (!header) return fail(header.error());
    headers.push_back(*header);
  } while (multi_part && at < bytes.size() && bytes[at] != std::byte{0});
  const auto file_size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t chunk_bound = max_bytes / 8;
  std::int64_t all_chunks = 0;
  for (const ExrHeader& header : headers) {
    if (header.width <= 0 || header.height <= 0) return fail(Error{"undecodable image"});
    if (!rgba_fits(header.width, header.height, max_bytes)) return fail(Error{"image too large"});
    std::int64_t chunks = 0;
    if (tiled || header.tile_width > 0) {
      if (header.tile_width <= 0 || header.tile_height <= 0) {
        return fail(Error{"undecodable image"});
      }
      // A tile is decoded whole, whatever part of it the picture covers, and a row of them is
      // kept for reading by rows.
      if (!product_fits(
              {std::max(header.width, header.tile_width), header.tile_height, header.pixel_bytes},
              chunk_bound)) {
        return fail(Error{"image too large"});
      }
      chunks = ((header.width + header.tile_width - 1) / header.tile_width) *
               ((header.height + header.tile_height - 1) / header.tile_height);
    } else {
      const std::optional<std::int64_t> lines = exr_lines_per_chunk(header.compression);
      if (!lines) return fail(Error{"undecodable image"});
      // The rows of a chunk whatever the picture's height.
      if (!product_fits({header.width, *lines, header.pixel_bytes}, chunk_bound)) {
        return fail(Error{"image too large"});
      }
      chunks = (header.height + *lines - 1) / *lines;
    }
    // Luminance and chroma pass through a filter of some 30 rows of half-float RGBA, twice.
    if (header.luminance && !product_fits({header.width, 8, 64}, chunk_bound)) {
      return fail(Error{"image too large"});
    }
    // Each chunk has an 8-byte entry in the file's tables, whichever way it is counted.
    chunks = std::max(chunks, header.chunk_count.value_or(0));
    if (header.chunk_count.value_or(0) < 0 || chunks > file_size / 8 - all_chunks) {
      return fail(Error{"undecodable image"});
    }
    all_chunks += chunks;
  }
  return {};
}

// The library finds pixel (x, y) at base + x + y * width. With the window's corner far from
// the origin the base lies far outside the strip, where pointer arithmetic is undefined: it is
// formed as a number, and only the library's sums bring it back inside.
Imf::Rgba* strip_base(std::vector<Imf::Rgba>& strip, std::int64_t first_pixel) {
  const auto offset = static_cast<std::uintptr_t>(first_pixel) * sizeof(Imf::Rgba);
  return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(strip.data()) - offset);
}

}  // namespace

Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (Result<void> fits = check_exr_headers(bytes, max_bytes); !fits) return fail(fits.error());
  try {
    MemoryStream stream(bytes);
    Imf::RgbaInputFile file(stream, 0);  // on this thread
    const Imath::Box2i window = file.dataWindow();
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    if (!rgba_fits(width, height, max_bytes)) return fail(Error{"image too large"});
    RgbaImage image{.width = static_cast<std::uint32_t>(width),
                    .height = static_cast<std::uint32_t>(height),
                    .pixels = {}};
    image.pixels.resize(static_cast<std::size_t>(width * height * 4));
    // At most a sixteenth of the rows (two bytes a channel: an eighth of the picture's
    // bytes), and never more than a chunk holds.
    const std::int64_t strip = std::clamp<std::int64_t>(height / 16, 1, max_exr_lines_per_chunk);
    std::vector<Imf::Rgba> halves(static_cast<std::size_t>(strip * width));
    std::uint8_t* out = image.pixels.data();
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
    return image;
  } catch (const std::exception& error) {
    return fail(Error{std::string("undecodable image: ") + error.what()});
  }
}

}  // namespace lumora::app::imaging
