#include <algorithm>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imaging/exr_module.hpp"
#include "imaging/readers.hpp"
#include "lumora/api/net/shared_library.hpp"

namespace lumora::app::imaging {

namespace {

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

// Beside the program, where the build and the install put it; a test or a benchmark program
// elsewhere in the build tree takes the one this build made.
std::string exr_module_file() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = program.parent_path() / exr_module_name;
    if (std::filesystem::exists(beside, error)) return std::move(beside).string();
  }
  return LUMORA_EXR_MODULE_BUILT;
}

// What the module's callbacks fill.
struct Decoding {
  std::int64_t max_bytes = 0;
  std::optional<RgbaImage> image;
  Error error{"undecodable image"};
};

std::uint8_t* room(void* context, std::int64_t width, std::int64_t height) noexcept {
  auto& decoding = *static_cast<Decoding*>(context);
  if (!rgba_fits(width, height, decoding.max_bytes)) {
    decoding.error = Error{"image too large"};
    return nullptr;
  }
  try {
    decoding.image = RgbaImage{.width = static_cast<std::uint32_t>(width),
                               .height = static_cast<std::uint32_t>(height),
                               .pixels = {}};
    decoding.image->pixels.resize(static_cast<std::size_t>(width * height * 4));
    return decoding.image->pixels.data();
  } catch (const std::exception& error) {
    decoding.image.reset();
    decoding.error = Error{std::string("undecodable image: ") + error.what()};
    return nullptr;
  }
}

void refused(void* context, const char* reason) noexcept {
  auto& decoding = *static_cast<Decoding*>(context);
  decoding.image.reset();
  try {
    decoding.error = Error{std::string("undecodable image: ") + reason};
  } catch (const std::exception&) {
    decoding.error = Error{"undecodable image"};
  }
}

// Headers already checked.
Result<RgbaImage> decode_checked(std::span<const std::byte> bytes, std::int64_t max_bytes,
                                 ExrDecode decode) {
  if (decode == nullptr) return fail(Error{"undecodable image"});
  Decoding decoding;
  decoding.max_bytes = max_bytes;
  const ExrTarget target{.context = &decoding, .room = room, .refused = refused};
  if (decode(bytes.data(), bytes.size(), &target) == 0 || !decoding.image) {
    return fail(std::move(decoding.error));
  }
  return std::move(*decoding.image);
}

}  // namespace

ExrDecode load_exr_module(const char* file) {
  void* module = net::load_library(file);
  ExrDecode decode = nullptr;
  if (module == nullptr || !net::bind_function(module, file, exr_decode_name, decode)) {
    return nullptr;
  }
  return decode;
}

Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes,
                             ExrDecode decode) {
  if (Result<void> fits = check_exr_headers(bytes, max_bytes); !fits) return fail(fits.error());
  return decode_checked(bytes, max_bytes, decode);
}

Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (Result<void> fits = check_exr_headers(bytes, max_bytes); !fits) return fail(fits.error());
  // By the first EXR that passes the checks, on the thread that decodes it; a decode on
  // another thread meanwhile waits for that load, and a module that cannot be loaded is not
  // asked for again.
  static const ExrDecode decode = load_exr_module(exr_module_file().c_str());
  return decode_checked(bytes, max_bytes, decode);
}

}  // namespace lumora::app::imaging
