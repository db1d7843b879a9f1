#include "lumora/app/imaging/decode.hpp"

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// After <cstdio>: libjpeg's headers use FILE and size_t without including them.
#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

#include "uikit/image.hpp"

namespace lumora::app::imaging {

namespace {

// Whether width x height RGBA pixels fit in max_bytes. It divides rather than multiplies: two
// 32-bit header fields and the 4 bytes a pixel overflow 64 bits.
bool rgba_fits(std::int64_t width, std::int64_t height, std::int64_t max_bytes) {
  return width > 0 && height > 0 && width <= max_bytes / 4 / height;
}

bool is_exr(std::span<const std::byte> bytes) {
  static constexpr unsigned char magic[] = {0x76, 0x2f, 0x31, 0x01};
  return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

bool is_jpeg(std::span<const std::byte> bytes) {
  return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0;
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

std::uint32_t little_u32(std::span<const std::byte> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{std::to_integer<std::uint8_t>(bytes[at + i])} << (8 * i);
  }
  return value;
}

std::int32_t little_i32(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::int32_t>(little_u32(bytes, at));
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
// every value lies inside the file.
Result<ExrHeader> scan_exr_header(std::span<const std::byte> bytes, std::size_t& at) {
  ExrHeader header;
  bool has_window = false;
  while (true) {
    const auto name = exr_name(bytes, at);
    if (!name) return fail(Error{"undecodable image"});
    if (name->empty()) break;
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

// Pixels are read a strip at a time into half floats and turned into bytes straight away,
// so the half-float copy of the picture never exists whole.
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
      file.setFrameBuffer(halves.data() - window.min.x - top * width, 1,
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

std::uint8_t byte_at(std::span<const std::byte> bytes, std::size_t at) {
  return std::to_integer<std::uint8_t>(bytes[at]);
}

// A JPEG whose segments and scans run to an end-of-image marker.
bool jpeg_is_whole(std::span<const std::byte> bytes) {
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (byte_at(bytes, at) != 0xFF) return false;
    while (at < bytes.size() && byte_at(bytes, at) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return false;
    const std::uint8_t marker = byte_at(bytes, at++);
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (bytes.size() - at < 2) return false;
    const std::size_t length = std::size_t{byte_at(bytes, at)} << 8 | byte_at(bytes, at + 1);
    if (length < 2 || length > bytes.size() - at) return false;
    at += length;
    if (marker != 0xDA) continue;
    // Entropy-coded data: a marker is 0xFF followed by anything but 0x00 (a stuffed byte),
    // a restart marker or another 0xFF.
    while (at + 1 < bytes.size()) {
      const std::uint8_t next = byte_at(bytes, at + 1);
      if (byte_at(bytes, at) == 0xFF && next != 0x00 && next != 0xFF &&
          !(next >= 0xD0 && next <= 0xD7)) {
        break;
      }
      ++at;
    }
    if (at + 1 >= bytes.size()) return false;
  }
  return false;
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
  if (starts_with("\xFF\xD8")) return !jpeg_is_whole(bytes);
  if (starts_with("GIF87a") || starts_with("GIF89a")) return !gif_is_whole(bytes);
  if (starts_with("BM")) return !bmp_is_whole(bytes);
  return false;
}

// libjpeg ends a read by a jump back to the call that began it: an error, or the warning that
// the data ended early. It fills the rest of a scan whose data stops before its last block
// with grey, also at an end-of-image marker, and only warns; that warning, not a log line,
// refuses the picture. Its other warnings (stray bytes between segments) are kept quiet.
struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf escape{};
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void jpeg_message(j_common_ptr info, int level) {
  if (level >= 0) return;  // traces
  const int code = info->err->msg_code;
  if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) jpeg_failed(info);
  ++info->err->num_warnings;
}

// What the jump may leave behind lives here, outside the function that sets it.
struct JpegRead {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  std::vector<std::uint8_t> rows;  // the few rows a call hands back
  RgbaImage image;
  int orientation = 1;
  JpegRead() = default;
  JpegRead(const JpegRead&) = delete;
  JpegRead& operator=(const JpegRead&) = delete;
  ~JpegRead() { jpeg_destroy_decompress(&info); }
};

enum class JpegOutcome { decoded, undecodable, too_large };

// Adobe's CMYK, stored inverted as every writer of it does: the ink left times the black left.
void cmyk_to_rgba_in_place(std::uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, pixels += 4) {
    const unsigned k = pixels[3];
    for (int c = 0; c < 3; ++c) pixels[c] = static_cast<std::uint8_t>(pixels[c] * k / 255);
    pixels[3] = 255;
  }
}

std::uint32_t exif_number(const std::uint8_t* at, int size, bool big_endian) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    value |= std::uint32_t{at[big_endian ? size - 1 - i : i]} << (8 * i);
  }
  return value;
}

// The orientation (1 to 8) of the first Exif segment's first directory; 1 when there is none.
int exif_orientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14 ||
        std::memcmp(marker->data, "Exif\0\0", 6) != 0) {
      continue;
    }
    const std::uint8_t* tiff = marker->data + 6;
    const std::size_t size = marker->data_length - 6;
    const bool big_endian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big_endian && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
    if (exif_number(tiff + 2, 2, big_endian) != 42) return 1;
    const std::size_t directory = exif_number(tiff + 4, 4, big_endian);
    if (directory > size - 2) return 1;
    const std::size_t entries = exif_number(tiff + directory, 2, big_endian);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t entry = directory + 2 + 12 * i;
      if (entry + 12 > size) return 1;
      if (exif_number(tiff + entry, 2, big_endian) != 0x0112) continue;
      const auto value = static_cast<int>(exif_number(tiff + entry + 8, 2, big_endian));
      return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
  }
  return 1;
}

// Sets nothing up that the jump would skip: every object with a destructor is in `read`.
JpegOutcome run_jpeg(JpegRead& read, std::span<const std::byte> bytes, std::int64_t max_bytes) {
  jpeg_decompress_struct& info = read.info;
  info.err = jpeg_std_error(&read.errors.manager);
  read.errors.manager.error_exit = jpeg_failed;
  read.errors.manager.emit_message = jpeg_message;
  if (setjmp(read.errors.escape)) return JpegOutcome::undecodable;
  jpeg_create_decompress(&info);
  // libjpeg's own buffers (a progressive picture's coefficients) within the budget too; past
  // it libjpeg fails, as it has nowhere else to put them.
  info.mem->max_memory_to_use = static_cast<long>(max_bytes);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  read.orientation = exif_orientation(info);  // the saved segments go with the read
  if (!rgba_fits(info.image_width, info.image_height, max_bytes)) return JpegOutcome::too_large;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const std::size_t width = info.output_width;
  const std::size_t height = info.output_height;
  const std::size_t row_bytes = width * 4;
  const int per_call = std::clamp(info.rec_outbuf_height, 1, 4);
  read.rows.resize(row_bytes * static_cast<std::size_t>(per_call));
  JSAMPROW rows[4];
  for (int i = 0; i < per_call; ++i) rows[i] = read.rows.data() + row_bytes * i;
  // The picture's size is a claim of its header until its data has filled the first row of
  // blocks: a few hundred bytes claiming 8000 x 8000 cost that row, not the picture.
  std::vector<std::uint8_t>& pixels = read.image.pixels;
  const std::size_t first_rows =
      std::min<std::size_t>(height, std::size_t(info.max_v_samp_factor) * DCTSIZE);
  pixels.reserve(row_bytes * first_rows);
  while (info.output_scanline < info.output_height) {
    if (info.output_scanline >= first_rows) pixels.reserve(row_bytes * height);
    const JDIMENSION got = jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(per_call));
    if (cmyk) cmyk_to_rgba_in_place(read.rows.data(), width * got);
    pixels.insert(pixels.end(), read.rows.data(), read.rows.data() + row_bytes * got);
  }
  jpeg_finish_decompress(&info);
  read.image.width = static_cast<std::uint32_t>(width);
  read.image.height = static_cast<std::uint32_t>(height);
  return JpegOutcome::decoded;
}

// The stored picture as its Exif orientation shows it: a pixel of the result is read from the
// stored one at `origin + x * step_x + y * step_y`.
RgbaImage oriented(RgbaImage stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const std::int64_t w = stored.width, h = stored.height;
  const std::int64_t last_row = (h - 1) * w, last = last_row + w - 1;
  struct Walk {
    std::int64_t origin, step_x, step_y;
  };
  const Walk walks[] = {
      {w - 1, -1, w},     // 2: mirrored left to right
      {last, -1, -w},     // 3: half a turn
      {last_row, 1, -w},  // 4: upside down
      {0, w, 1},          // 5: rows and columns swapped
      {last_row, -w, 1},  // 6: a quarter turn clockwise
      {last, -w, -1},     // 7: swapped across the other diagonal
      {w - 1, w, -1},     // 8: a quarter turn anticlockwise
  };
  const Walk walk = walks[orientation - 2];
  const bool turned = orientation >= 5;
  RgbaImage shown{.width = turned ? stored.height : stored.width,
                  .height = turned ? stored.width : stored.height,
                  .pixels = {}};
  shown.pixels.resize(stored.pixels.size());
  std::uint8_t* out = shown.pixels.data();
  for (std::int64_t y = 0; y < shown.height; ++y) {
    std::int64_t from = walk.origin + y * walk.step_y;
    for (std::int64_t x = 0; x < shown.width; ++x, from += walk.step_x, out += 4) {
      std::memcpy(out, stored.pixels.data() + from * 4, 4);
    }
  }
  return shown;
}

// Read by libjpeg itself, so that nothing about the data is learnt from a log message.
Result<RgbaImage> decode_jpeg(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  JpegRead read;
  switch (run_jpeg(read, bytes, max_bytes)) {
    case JpegOutcome::decoded:
      break;
    case JpegOutcome::too_large:
      return fail(Error{"image too large"});
    case JpegOutcome::undecodable:
      return fail(Error{"undecodable image"});
  }
  read.rows = {};
  return oriented(std::move(read.image), read.orientation);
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
