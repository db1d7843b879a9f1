#include <ImfIO.h>
#include <dlfcn.h>
#include <pthread.h>

#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <cstddef>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's allocation hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_allocated)(const volatile void*,
                                                                              std::size_t),
                                                         void (*on_freed)(const volatile void*));
#define LUMORA_ALLOCATION_HOOKS 1
#endif

#include <ImfHeader.h>
#include <ImfStringAttribute.h>
#include <ImfTiledRgbaFile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QImageReader>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// After <cstdio>: libjpeg's header uses FILE and size_t without including them.
#include <jpeglib.h>

#include "imaging/readers.hpp"
#include "lumora/app/imaging/decode.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/app/imaging/resize.hpp"
#include "lumora/app/imaging/rgba_image.hpp"
#include "test_support/files.hpp"
#include "uikit/image.hpp"

namespace lumora::app::imaging {
namespace {

std::span<const std::byte> as_bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string encoded_with_qt(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return bytes.toStdString();
}

QImage solid_qimage(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

class MemoryOut final : public Imf::OStream {
 public:
  MemoryOut() : Imf::OStream("memory") {}
  void write(const char c[], int n) override {
    if (bytes.size() < position + n) bytes.resize(position + n);
    std::memcpy(bytes.data() + position, c, static_cast<std::size_t>(n));
    position += static_cast<std::uint64_t>(n);
  }
  uint64_t tellp() override { return position; }
  void seekp(uint64_t to) override { position = to; }
  std::string bytes;
  std::uint64_t position = 0;
};

// 4 x 2, each row: linear 0.5 grey, 1.0, 2.0 (clipped), 0.0 with alpha 0.5.
std::string exr_image() {
  std::vector<Imf::Rgba> pixels;
  for (int y = 0; y < 2; ++y) {
    pixels.emplace_back(0.5f, 0.5f, 0.5f, 1.0f);
    pixels.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
    pixels.emplace_back(2.0f, 0.0f, 1.0f, 1.0f);
    pixels.emplace_back(0.0f, 0.0f, 0.0f, 0.5f);
  }
  MemoryOut out;
  {
    Imf::RgbaOutputFile file(out, Imf::Header(4, 2), Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, 4);
    file.writePixels(2);
  }
  return out.bytes;
}

std::array<int, 4> pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string png_chunk(const std::string& type_and_data) {
  return big_endian(static_cast<std::uint32_t>(type_and_data.size() - 4)) + type_and_data +
         big_endian(crc32(type_and_data));
}

// A PNG signature, a valid IHDR for width x height (8-bit RGBA) and a few bytes of pixels.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         png_chunk("IHDR" + big_endian(width) + big_endian(height) +
                   std::string("\x08\x06\x00\x00\x00", 5)) +
         png_chunk("IDAT" + std::string("\x78\x9c\x01\x00\x00", 5)) + png_chunk("IEND");
}

TEST(DecodeRgba, ReadsEveryFormatFromItsBytes) {
  const QImage picture = solid_qimage(16, 12, QColor(40, 120, 200));
  // Qt writes no GIF: one red pixel, LZW codes clear, 0, end.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      35);
  struct Row {
    const char* format;
    std::string bytes;
    PhotoSize size;
    std::array<int, 4> centre;
    int tolerance;  // lossy formats move a channel a little
  };
  const std::array<int, 4> blue = {40, 120, 200, 255};
  const Row rows[] = {
      {"png", encoded_with_qt(picture, "png"), {16, 12}, blue, 0},
      {"jpeg", encoded_with_qt(picture, "jpeg"), {16, 12}, blue, 6},
      {"bmp", encoded_with_qt(picture, "bmp"), {16, 12}, blue, 0},
      {"webp", encoded_with_qt(picture, "webp"), {16, 12}, blue, 6},
      {"tiff", encoded_with_qt(picture, "tiff"), {16, 12}, blue, 0},
      {"gif", gif, {1, 1}, {255, 0, 0, 255}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    const Result<RgbaImage> image = decode_rgba(as_bytes(row.bytes));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, row.size.width);
    EXPECT_EQ(image->height, row.size.height);
    const auto p = pixel_at(*image, row.size.width / 2, row.size.height / 2);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], row.centre[c], row.tolerance) << "channel " << c;
  }
}

TEST(DecodeRgba, ToneMapsOpenExrToSrgbBytes) {
  const Result<RgbaImage> image = decode_rgba(as_bytes(exr_image()));
  ASSERT_TRUE(image) << image.error().message;
  ASSERT_EQ(image->width, 4u);
  ASSERT_EQ(image->height, 2u);
  EXPECT_EQ(pixel_at(*image, 0, 1), (std::array<int, 4>{188, 188, 188, 255}));
  EXPECT_EQ(pixel_at(*image, 1, 1), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(*image, 2, 1), (std::array<int, 4>{255, 0, 255, 255}));
  EXPECT_EQ(pixel_at(*image, 3, 0), (std::array<int, 4>{0, 0, 0, 128}));
}

// The JPEG whose frame header, of any coding, claims side x side.
std::string with_frame_claiming(std::string jpeg, std::uint16_t side) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      const std::string big_endian_side{static_cast<char>(side >> 8), static_cast<char>(side)};
      jpeg.replace(at + 5, 2, big_endian_side);
      jpeg.replace(at + 7, 2, big_endian_side);
      return jpeg;
    }
    at += 2 + (std::size_t{static_cast<std::uint8_t>(jpeg[at + 2])} << 8 |
               static_cast<std::uint8_t>(jpeg[at + 3]));
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// A JPEG encoded by Qt, 16 x 16, whose frame header then claims side x side: a few hundred
// bytes whose scan stops long before the rows it claims.
std::string jpeg_claiming_square(std::uint16_t side) {
  return with_frame_claiming(encoded_with_qt(solid_qimage(16, 16, QColor(200, 30, 30)), "jpeg"),
                             side);
}

// Its first Huffman table claims 255 codes of every length.
std::string jpeg_with_a_bogus_huffman_table() {
  std::string jpeg = encoded_with_qt(solid_qimage(16, 16, QColor(200, 30, 30)), "jpeg");
  const std::size_t table = jpeg.find("\xFF\xC4");
  EXPECT_NE(table, std::string::npos);
  jpeg.replace(table + 5, 16, std::string(16, '\xFF'));
  return jpeg;
}

void append_little(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// An uncompressed grey TIFF of width x height in one strip, with 16 bytes of pixels.
std::string tiff_header(std::uint32_t width, std::uint32_t height) {
  std::string tiff("II*\0", 4);
  append_little(tiff, 8, 4);  // the directory's offset
  const std::uint32_t entries[][3] = {
      {256, 4, width}, {257, 4, height}, {258, 3, 8},      {259, 3, 1},  // 8 bits, uncompressed
      {262, 3, 1},     {273, 4, 128},    {278, 4, height}, {279, 4, 16},
  };
  append_little(tiff, std::size(entries), 2);
  for (const auto& [tag, type, value] : entries) {
    append_little(tiff, tag, 2);
    append_little(tiff, type, 2);
    append_little(tiff, 1, 4);
    append_little(tiff, value, 4);
  }
  append_little(tiff, 0, 4);  // no next directory
  tiff.resize(128 + 16, '\0');
  return tiff;
}

// A BMP encoded by Qt whose header then claims width x height at 32 bits a pixel.
std::string bmp_claiming(std::uint32_t width, std::uint32_t height) {
  std::string bmp = encoded_with_qt(solid_qimage(4, 4, Qt::red), "bmp");
  std::string fields;
  append_little(fields, width, 4);
  append_little(fields, height, 4);
  append_little(fields, 1, 2);   // planes
  append_little(fields, 32, 2);  // bits a pixel
  bmp.replace(18, fields.size(), fields);
  return bmp;
}

TEST(DecodeRgba, RefusesGarbageAndHugeHeaders) {
  const std::string exr = exr_image();
  struct Row {
    const char* name;
    std::string bytes;
    const char* error;  // a prefix of the message
  };
  const Row rows[] = {
      {"nothing", "", "undecodable image"},
      {"an error page", "<html><body>Not Found</body></html>", "undecodable image"},
      {"a cut PNG", encoded_with_qt(solid_qimage(8, 8, Qt::red), "png").substr(0, 40),
       "undecodable image"},
      {"a cut EXR", exr.substr(0, exr.size() / 2), "undecodable image"},
      {"EXR magic and noise", std::string("\x76\x2f\x31\x01", 4) + std::string(64, '\x7f'),
       "undecodable image"},
      // 40 GB of pixels: refused from the header, before anything is allocated.
      {"a PNG header of 100000 x 100000", png_header(100000, 100000), "image too large"},
      // Its size in bytes passes 64 bits.
      {"a TIFF header of 2^31-1 x 2^31-1", tiff_header(0x7fffffff, 0x7fffffff), "image too large"},
      // The JPEG reader refuses these headers.
      {"a JPEG header of 65535 x 65535", jpeg_claiming_square(65535), "undecodable image"},
      {"a JPEG with a bogus Huffman table", jpeg_with_a_bogus_huffman_table(), "undecodable image"},
      // Its rows in bytes pass 64 bits.
      {"a BMP header of 2^31-1 x 2^31-1", bmp_claiming(0x7fffffff, 0x7fffffff),
       "undecodable image"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<RgbaImage> image = decode_rgba(as_bytes(row.bytes));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message.rfind(row.error, 0), 0u) << image.error().message;
  }
}

#ifdef LUMORA_ALLOCATION_HOOKS
// The large blocks (64 KiB and more) this thread allocates while a recording runs, through
// the sanitizer's allocation hooks (installed once; they cannot be removed). The hooks must
// not allocate, so the blocks alive are kept in a fixed table.
constexpr std::size_t large_block = 64 * 1024;
struct Block {
  const volatile void* pointer = nullptr;
  std::size_t size = 0;
};
// Not thread-local: a large thread-local block in every thread keeps the leak checker from
// stopping the threads at exit. Only the recording thread's allocations count.
std::atomic<bool> recording = false;
pthread_t recorder{};
std::array<Block, 256> blocks{};
std::int64_t live = 0;
std::int64_t peak = 0;
std::int64_t largest = 0;

bool counts() { return recording.load() && pthread_equal(pthread_self(), recorder); }

void on_allocated(const volatile void* pointer, std::size_t size) {
  if (!counts()) return;
  largest = std::max(largest, static_cast<std::int64_t>(size));
  if (size < large_block) return;
  for (Block& block : blocks) {
    if (block.pointer) continue;
    block = {pointer, size};
    live += static_cast<std::int64_t>(size);
    peak = std::max(peak, live);
    return;
  }
  ADD_FAILURE() << "more large blocks alive than the table holds";
}
void on_freed(const volatile void* pointer) {
  if (!pointer || !counts()) return;
  for (Block& block : blocks) {
    if (block.pointer != pointer) continue;
    live -= static_cast<std::int64_t>(block.size);
    block = {};
    return;
  }
}

struct Allocations {
  std::int64_t peak = 0;     // the most bytes in large blocks alive at once
  std::int64_t largest = 0;  // the largest single request
};

bool install_hooks() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(on_allocated, on_freed) != 0;
  return installed;
}

template <typename F>
Allocations record_allocations(F&& run) {
  EXPECT_TRUE(install_hooks());
  blocks = {};
  live = peak = largest = 0;
  recorder = pthread_self();
  recording = true;
  run();
  recording = false;
  return {peak, largest};
}
#endif

// Nothing near the size a refused header claims is ever asked for, where that can be seen.
void expect_refused_without_claiming_much(const std::string& bytes) {
  Result<RgbaImage> image = fail(Error{"not run"});
#ifdef LUMORA_ALLOCATION_HOOKS
  const Allocations allocations = record_allocations([&] { image = decode_rgba(as_bytes(bytes)); });
  EXPECT_LT(allocations.largest, std::int64_t{1} << 20);
#else
  image = decode_rgba(as_bytes(bytes));
#endif
  ASSERT_FALSE(image) << image->width << " x " << image->height;
  EXPECT_EQ(image.error().message, "undecodable image");
}

// A small EXR with one more attribute, a text whose size field then claims 2 GiB.
std::string exr_claiming_a_huge_attribute() {
  Imf::Header header(4, 2);
  header.insert("note", Imf::StringAttribute("x"));
  std::vector<Imf::Rgba> pixels(8, Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
  MemoryOut out;
  {
    Imf::RgbaOutputFile file(out, header, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, 4);
    file.writePixels(2);
  }
  std::string bytes = out.bytes;
  const std::string attribute("note\0string\0", 12);
  const std::size_t at = bytes.find(attribute);
  EXPECT_NE(at, std::string::npos);
  bytes.replace(at + attribute.size(), 4, std::string("\xF0\xFF\xFF\x7F", 4));
  return bytes;
}

// The channel list's size grown by 8 and, after its terminating NUL, an attribute "x" of
// type "y" whose size claims 2 GiB: the library reads the list up to its NUL, whatever its
// declared size, and takes "x" for the next attribute.
std::string exr_hiding_an_attribute_after_its_channel_list() {
  std::string bytes = exr_image();
  const std::string attribute("channels\0chlist\0", 16);
  const std::size_t found = bytes.find(attribute);
  EXPECT_NE(found, std::string::npos);
  const std::size_t at = found + attribute.size();
  std::uint32_t size = 0;
  std::memcpy(&size, bytes.data() + at, 4);
  EXPECT_EQ(bytes[at + 4 + size - 1], '\0');
  bytes.insert(at + 4 + size, "x\0y\0\xFF\xFF\xFF\x7F", 8);
  bytes.replace(at, 4, std::string{static_cast<char>(size + 8), 0, 0, 0});
  return bytes;
}

// The data window of a small EXR made (0, 0) to (max_x, max_y).
std::string exr_with_window(std::string bytes, std::int32_t max_x, std::int32_t max_y) {
  const std::string attribute("dataWindow\0box2i\0\x10\0\0\0", 21);
  const std::size_t at = bytes.find(attribute);
  EXPECT_NE(at, std::string::npos);
  std::string window(8, '\0');
  append_little(window, static_cast<std::uint32_t>(max_x), 4);
  append_little(window, static_cast<std::uint32_t>(max_y), 4);
  bytes.replace(at + attribute.size(), 16, window);
  return bytes;
}

// 4 x 2 in luminance and chroma.
std::string exr_of_luminance_and_chroma() {
  std::vector<Imf::Rgba> pixels(8, Imf::Rgba(0.5f, 0.25f, 0.125f, 1.0f));
  MemoryOut out;
  {
    Imf::RgbaOutputFile file(out, Imf::Header(4, 2), Imf::WRITE_YCA);
    file.setFrameBuffer(pixels.data(), 1, 4);
    file.writePixels(2);
  }
  return out.bytes;
}

// An attribute as a header holds it: its name, its type, the value's size and the value.
std::string exr_attribute(std::string_view name, std::string_view type, std::string_view value) {
  std::string bytes = std::string(name) + '\0' + std::string(type) + '\0';
  append_little(bytes, static_cast<std::uint32_t>(value.size()), 4);
  return bytes + std::string(value);
}

// The attribute of that name and type in the file's first header, whole.
std::string exr_attribute_of(const std::string& exr, std::string_view name, std::string_view type) {
  const std::string head = std::string(name) + '\0' + std::string(type) + '\0';
  const std::size_t at = exr.find(head);
  EXPECT_NE(at, std::string::npos) << name;
  std::uint32_t size = 0;
  std::memcpy(&size, exr.data() + at + head.size(), 4);
  return exr.substr(at, head.size() + 4 + size);
}

// The file of one part with `attribute` before every other of its header, the chunks' offsets
// moved along.
std::string with_exr_attribute_first(std::string exr, const std::string& attribute) {
  std::size_t at = 8;
  while (exr[at] != '\0') {
    at = exr.find('\0', exr.find('\0', at) + 1) + 1;  // the name, the type
    std::uint32_t size = 0;
    std::memcpy(&size, exr.data() + at, 4);
    at += 4 + size;
  }
  const std::size_t table = at + 1;
  std::uint64_t first = 0;
  std::memcpy(&first, exr.data() + table, 8);
  for (std::size_t entry = table; entry < first; entry += 8) {
    std::uint64_t offset = 0;
    std::memcpy(&offset, exr.data() + entry, 8);
    offset += attribute.size();
    std::memcpy(exr.data() + entry, &offset, 8);
  }
  exr.insert(8, attribute);
  return exr;
}

// A channel list of the given names, each of 32-bit floats.
std::string exr_float_channels(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    list += name + '\0';
    append_little(list, 2, 4);     // float
    list += std::string(4, '\0');  // linear, reserved
    append_little(list, 1, 4);     // sampling
    append_little(list, 1, 4);
  }
  return exr_attribute("channels", "chlist", list + '\0');
}

// 4 x 2 in tiles of 2 x 2.
std::string exr_tiled_image() {
  std::vector<Imf::Rgba> pixels(8, Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
  MemoryOut out;
  {
    Imf::TiledRgbaOutputFile file(out, Imf::Header(4, 2), Imf::WRITE_RGBA, 2, 2, Imf::ONE_LEVEL);
    file.setFrameBuffer(pixels.data(), 1, 4);
    file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
  }
  return out.bytes;
}

TEST(DecodeRgba, RefusesASmallHeaderThatClaimsALot) {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '5'; ++c) names.push_back(std::string("f") + c);
  const std::string many_floats = exr_float_channels(names);
  std::string cut_jpeg = jpeg_claiming_square(8000);
  cut_jpeg.resize(cut_jpeg.size() - 2);  // without its end-of-image marker
  ASSERT_TRUE(decode_rgba(as_bytes(exr_of_luminance_and_chroma())));
  struct Row {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Row rows[] = {
      {"a cut JPEG of 8000 x 8000", cut_jpeg, "undecodable image"},
      {"a JPEG of 16 x 16 claiming 8000 x 8000, its end marker kept", jpeg_claiming_square(8000),
       "undecodable image"},
      {"an EXR attribute of 2 GiB", exr_claiming_a_huge_attribute(), "undecodable image"},
      {"an EXR attribute of 2 GiB after the channel list",
       exr_hiding_an_attribute_after_its_channel_list(), "undecodable image"},
      // 4 MB of RGBA, but the library's buffers for a chunk of 16 such rows take 128 MB.
      {"an EXR of 1000000 x 1", exr_with_window(exr_image(), 999999, 0), "image too large"},
      // Its filter keeps some 30 rows of the width, twice.
      {"an EXR of 100000 x 2 in luminance and chroma",
       exr_with_window(exr_of_luminance_and_chroma(), 99999, 1), "image too large"},
      // The library reads both lists: its buffers for a chunk take 142 MB, not 8 MB.
      {"an EXR of 65536 x 16 whose channel list, given twice, first holds 32 floats",
       with_exr_attribute_first(exr_with_window(exr_image(), 65535, 15), many_floats),
       "undecodable image"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_LT(row.bytes.size(), 1000u);
    Result<RgbaImage> image = fail(Error{"not run"});
#ifdef LUMORA_ALLOCATION_HOOKS
    const Allocations allocations =
        record_allocations([&] { image = decode_rgba(as_bytes(row.bytes)); });
    // Nothing near the size the header claims is ever asked for.
    EXPECT_LT(allocations.largest, std::int64_t{1} << 20);
#else
    image = decode_rgba(as_bytes(row.bytes));
#endif
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message, row.error);
  }
}

// The library reads an attribute each time the header names it, adding to a channel list and
// replacing other values, while the check of its bounds would read one: a header that names
// any attribute twice is refused.
TEST(DecodeRgba, AnExrHeaderThatNamesAnAttributeTwiceIsUndecodable) {
  const std::string scan_lines = exr_image();
  const std::string tiled = exr_tiled_image();
  std::string one_chunk(4, '\0');
  one_chunk[0] = 1;
  struct Row {
    const char* name;
    std::string once;  // a file that holds the attribute once
    std::string attribute;
  };
  const auto held = [](const char* name, const std::string& exr, std::string_view type) {
    return Row{name, exr, exr_attribute_of(exr, name, type)};
  };
  const auto added = [](const char* name, const std::string& exr, const std::string& attribute) {
    return Row{name, with_exr_attribute_first(exr, attribute), attribute};
  };
  const Row rows[] = {
      held("channels", scan_lines, "chlist"),
      held("dataWindow", scan_lines, "box2i"),
      held("compression", scan_lines, "compression"),
      held("tiles", tiled, "tiledesc"),
      added("chunkCount", scan_lines, exr_attribute("chunkCount", "int", one_chunk)),
      added("type", scan_lines, exr_attribute("type", "string", "scanlineimage")),
      added("an attribute of its own", scan_lines, exr_attribute("note", "string", "x")),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<RgbaImage> once = decode_rgba(as_bytes(row.once));
    ASSERT_TRUE(once) << once.error().message;
    EXPECT_EQ(once->width, 4u);
    expect_refused_without_claiming_much(with_exr_attribute_first(row.once, row.attribute));
  }
}

// Width x 2 pixels of linear 0.5 grey, the data window's corner at (min_x, min_y).
std::string exr_at(std::int32_t min_x, std::int32_t min_y, std::int32_t width) {
  const Imath::Box2i window({min_x, min_y}, {min_x + width - 1, min_y + 1});
  std::vector<Imf::Rgba> pixels(std::size_t(width) * 2, Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
  // The library finds a pixel at base + x + y * width: the base lies outside the pixels, so it
  // is formed as a number.
  const auto offset = static_cast<std::uintptr_t>(min_x + std::int64_t{min_y} * width);
  auto* const base = reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(pixels.data()) -
                                                  offset * sizeof(Imf::Rgba));
  MemoryOut out;
  {
    Imf::RgbaOutputFile file(out, Imf::Header(window, window), Imf::WRITE_RGBA);
    file.setFrameBuffer(base, 1, static_cast<std::size_t>(width));
    file.writePixels(2);
  }
  return out.bytes;
}

// The corner of the picture may lie as far from the origin as the library lets a window lie
// (2^30).
TEST(DecodeRgba, AnExrFarFromTheOriginDecodes) {
  struct Row {
    const char* name;
    std::int32_t min_x, min_y, width;
  };
  const Row rows[] = {
      {"10^9 rows down", 0, 1'000'000'000, 65536},
      {"10^9 rows up", 0, -1'000'000'000, 65536},
      {"10^9 columns right", 1'000'000'000, 0, 65536},
      {"10^9 columns left and 10^9 rows down", -1'000'000'000, 1'000'000'000, 4096},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<RgbaImage> image = decode_rgba(as_bytes(exr_at(row.min_x, row.min_y, row.width)));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, std::uint32_t(row.width));
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(pixel_at(*image, std::uint32_t(row.width) - 1, 1),
              (std::array<int, 4>{188, 188, 188, 255}));
  }
}

// The loader's own message for a module it cannot load, or one without the entry point.
std::string loader_message(const char* file) {
  void* module = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (module != nullptr) {
    (void)::dlerror();
    (void)::dlsym(module, exr_decode_name);
  }
  const char* message = ::dlerror();
  return message != nullptr ? message : "";
}

// An EXR module that cannot be loaded, or that lacks its entry point, is one line on stderr
// with the loader's message; an EXR is then undecodable, and other pictures decode as ever.
TEST(DecodeRgba, WithoutItsModuleAnExrIsUndecodableAndOtherPicturesDecode) {
  struct Row {
    const char* what;
    const char* file;
  };
  const Row rows[] = {
      {"a missing module", "liblumora-no-such-module.so"},
      {"a module without the entry point", "libc.so.6"},
  };
  const std::string exr = exr_image();
  const QImage picture = solid_qimage(16, 12, QColor(40, 120, 200));
  const std::string others[] = {encoded_with_qt(picture, "jpeg"), encoded_with_qt(picture, "png")};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string expected = loader_message(row.file);
    ASSERT_FALSE(expected.empty());
    ::testing::internal::CaptureStderr();
    const ExrDecode decode = load_exr_module(row.file);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(decode, nullptr);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;  // one line, ended
    const Result<RgbaImage> image = decode_exr(as_bytes(exr), max_decoded_bytes, decode);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message, "undecodable image");
    for (const std::string& other : others) {
      const Result<RgbaImage> decoded = decode_rgba(as_bytes(other));
      ASSERT_TRUE(decoded) << decoded.error().message;
      EXPECT_EQ(decoded->width, 16u);
    }
  }
}

TEST(DecodeRgba, APictureWhoseDataEndsEarlyIsUndecodable) {
  const QImage picture = solid_qimage(64, 48, QColor(40, 120, 200));
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      35);
  struct Row {
    const char* format;
    std::string whole;
  };
  const Row rows[] = {
      {"jpeg", encoded_with_qt(picture, "jpeg")},
      {"png", encoded_with_qt(picture, "png")},
      {"bmp", encoded_with_qt(picture, "bmp")},
      {"webp", encoded_with_qt(picture, "webp")},
      {"tiff", encoded_with_qt(picture, "tiff")},
      {"gif", gif},
      {"exr", exr_image()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    ASSERT_TRUE(decode_rgba(as_bytes(row.whole)));
    // The last quarter of the file is gone (at least its final bytes).
    const std::size_t kept = std::min(row.whole.size() - 2, row.whole.size() * 3 / 4);
    EXPECT_FALSE(decode_rgba(as_bytes(row.whole.substr(0, kept))));
  }
}

// 64 x 48 of colours that change in every block.
QImage gradient_qimage() {
  QImage picture(64, 48, QImage::Format_RGBA8888);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) picture.setPixelColor(x, y, QColor(x * 4, y * 5, (x * y) % 256));
  }
  return picture;
}

// Where the entropy-coded data of the JPEG's first scan starts.
std::size_t first_scan_data(const std::string& jpeg) {
  const std::size_t scan = jpeg.find("\xFF\xDA");
  EXPECT_NE(scan, std::string::npos);
  return scan + 2 +
         (std::size_t{static_cast<std::uint8_t>(jpeg[scan + 2])} << 8 |
          static_cast<std::uint8_t>(jpeg[scan + 3]));
}

// Half of what follows the first scan's header is kept, then the end-of-image marker.
std::string cut_inside_its_scan(const std::string& whole) {
  const std::size_t scan = whole.find("\xFF\xDA");
  return whole.substr(0, scan + (whole.size() - scan) / 2) + "\xFF\xD9";
}

// A restart marker half-way through the first scan's data, where no restart interval was set.
std::string with_a_marker_inside_its_scan(std::string whole) {
  const std::size_t data = first_scan_data(whole);
  std::size_t middle = data + (whole.size() - data) / 2;
  if (whole[middle - 1] == '\xFF') ++middle;  // not between a byte and its stuffing
  whole.insert(middle, "\xFF\xD0");
  return whole;
}

// libjpeg fills a scan that stops early with grey when the end-of-image marker follows it.
TEST(DecodeRgba, AJpegWhoseScanStopsBeforeItsEndMarkerIsUndecodable) {
  const QImage picture = gradient_qimage();
  const auto cut_in_half = [](const std::string& whole) {
    EXPECT_TRUE(decode_rgba(as_bytes(whole)));
    return cut_inside_its_scan(whole);
  };
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"a JPEG of 16 x 16 claiming 8000 x 8000", jpeg_claiming_square(8000)},
      {"a JPEG cut inside its scan, its end marker after the cut",
       cut_in_half(encoded_with_qt(picture, "jpeg"))},
      {"a progressive JPEG cut inside a scan, its end marker after the cut",
       cut_in_half(encoded_with_qt(picture, "jpeg", true))},
      {"a JPEG with a marker inside its scan",
       with_a_marker_inside_its_scan(encoded_with_qt(picture, "jpeg"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_LT(row.bytes.size(), 2000u);
    const Result<RgbaImage> image = decode_rgba(as_bytes(row.bytes));
    ASSERT_FALSE(image) << image->width << " x " << image->height;
    EXPECT_EQ(image.error().message, "undecodable image");
  }
}

// The test above in a program of its own, under each logging rule people set to quiet Qt
// programs: Qt reads them once, as its logging starts.
TEST(DecodeRgba, ATruncatedJpegIsRefusedWhateverTheLoggingRules) {
  const lumora::testing::TempDir config;
  lumora::testing::write_bytes(config.path() / "QtProject" / "qtlogging.ini",
                               "[Rules]\n*.warning=false\n");
  const std::string ini_home = "XDG_CONFIG_HOME=" + config.path().string();
  const char* const rules[] = {"QT_LOGGING_RULES=*=false", "QT_LOGGING_RULES=qt.*=false",
                               "QT_LOGGING_RULES=*.warning=false", ini_home.c_str()};
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view name(*variable);
      if (!name.starts_with("QT_LOGGING_RULES=") && !name.starts_with("XDG_CONFIG_HOME=")) {
        environment.push_back(*variable);
      }
    }
    environment.push_back(const_cast<char*>(rule));
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=DecodeRgba.AJpegWhoseScanStopsBeforeItsEndMarkerIsUndecodable";
    char brief[] = "--gtest_brief=1";
    char* arguments[] = {program, filter, brief, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

// An Exif segment whose first directory holds only the orientation, after the start marker.
std::string with_exif_orientation(std::string jpeg, int orientation) {
  const std::string tiff = std::string("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                           static_cast<char>(orientation) + std::string(6, '\0');
  const std::string data = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = data.size() + 2;
  jpeg.insert(2, "\xFF\xE1" +
                     std::string{static_cast<char>(length >> 8), static_cast<char>(length)} + data);
  return jpeg;
}

// How libjpeg is asked to code a picture; Huffman-coded in one scan by default.
struct JpegCoding {
  bool arithmetic = false;
  bool progressive = false;
  bool scan_a_component = false;  // sequential, one scan for each component
};

// What libjpeg writes for rows of `components` samples a pixel in `space`.
std::string libjpeg_encoded(int width, int height, int components, J_COLOR_SPACE space,
                            const std::vector<std::uint8_t>& samples, JpegCoding coding = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  info.arith_code = coding.arithmetic ? TRUE : FALSE;
  if (coding.progressive) jpeg_simple_progression(&info);
  std::vector<jpeg_scan_info> scans;
  if (coding.scan_a_component) {
    for (int c = 0; c < info.num_components; ++c) {
      scans.push_back(
          {.comps_in_scan = 1, .component_index = {c}, .Ss = 0, .Se = 63, .Ah = 0, .Al = 0});
    }
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t row_bytes = std::size_t(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {const_cast<std::uint8_t*>(samples.data()) + row_bytes * info.next_scanline};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

// Adobe's inverted CMYK, as libjpeg writes it, every pixel the given inks.
std::string cmyk_jpeg(int width, int height, std::array<std::uint8_t, 4> inks) {
  std::vector<std::uint8_t> samples;
  for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), inks.begin(), inks.end());
  return libjpeg_encoded(width, height, 4, JCS_CMYK, samples);
}

// A colour picture as libjpeg codes it.
std::string encoded_with_libjpeg(const QImage& picture, JpegCoding coding) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < rgb.height(); ++y) {
    samples.insert(samples.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
  }
  return libjpeg_encoded(rgb.width(), rgb.height(), 3, JCS_RGB, samples, coding);
}

// JPEGs were read by Qt's reader, turned by their Exif orientation: they still show the same.
TEST(DecodeRgba, AJpegShowsAsQtsReaderShowsIt) {
  QImage picture(24, 16, QImage::Format_RGBA8888);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) picture.setPixelColor(x, y, QColor(x * 10, y * 15, 90));
  }
  const std::string colour = encoded_with_qt(picture, "jpeg");
  struct Row {
    std::string name;
    std::string bytes;
  };
  std::vector<Row> rows = {
      {"colour", colour},
      {"grey", encoded_with_qt(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg")},
      {"progressive", encoded_with_qt(picture, "jpeg", true)},
      {"cmyk", cmyk_jpeg(24, 16, {40, 120, 200, 180})},
  };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    rows.push_back(
        {"orientation " + std::to_string(orientation), with_exif_orientation(colour, orientation)});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray bytes = QByteArray::fromStdString(row.bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    const QImage shown = reader.read().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(shown.isNull());
    const Result<RgbaImage> image = decode_rgba(as_bytes(row.bytes));
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->width, std::uint32_t(shown.width()));
    ASSERT_EQ(image->height, std::uint32_t(shown.height()));
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y) {
      const std::uint8_t* expected = shown.constScanLine(y);
      const std::uint8_t* got = image->pixels.data() + std::size_t(y) * image->width * 4;
      for (int i = 0; i < shown.width() * 4; ++i)
        worst = std::max(worst, std::abs(got[i] - expected[i]));
    }
    EXPECT_LE(worst, 1);
  }
}

// The JPEG with its first scan repeated after itself until it holds `scans` scans: a scan that
// sets coefficients rather than refining them reads the same data each time.
std::string with_a_scan_repeated(std::string jpeg, std::size_t scans) {
  std::vector<std::size_t> starts;
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2)) {
    starts.push_back(at);
  }
  EXPECT_GE(starts.size(), 2u);
  EXPECT_LE(starts.size(), scans);
  const std::string scan = jpeg.substr(starts[0], starts[1] - starts[0]);
  std::string repeated;
  for (std::size_t i = starts.size(); i < scans; ++i) repeated += scan;
  jpeg.insert(starts[1], repeated);
  return jpeg;
}

// The arithmetic decoder says nothing when its data ends early or meets a marker, so the check
// that a scan ran to its end cannot hold for it: that coding is refused, as common viewers do.
TEST(DecodeRgba, AnArithmeticCodedJpegIsUndecodable) {
  const QImage picture = gradient_qimage();
  const QImage small = solid_qimage(16, 16, QColor(200, 30, 30));
  const std::string sequential = encoded_with_libjpeg(picture, {.arithmetic = true});
  const std::string claiming =
      with_frame_claiming(encoded_with_libjpeg(small, {.arithmetic = true}), 8000);
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"sequential", sequential},
      {"progressive", encoded_with_libjpeg(picture, {.arithmetic = true, .progressive = true})},
      {"a scan for each component",
       encoded_with_libjpeg(picture, {.arithmetic = true, .scan_a_component = true})},
      {"16 x 16 claiming 8000 x 8000", claiming},
      {"claiming 8000 x 8000, turned by its Exif orientation", with_exif_orientation(claiming, 6)},
      {"progressive, claiming 8000 x 8000",
       with_frame_claiming(encoded_with_libjpeg(small, {.arithmetic = true, .progressive = true}),
                           8000)},
      {"cut inside its scan, its end marker after the cut", cut_inside_its_scan(sequential)},
      {"a marker inside its scan", with_a_marker_inside_its_scan(sequential)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_refused_without_claiming_much(row.bytes);
  }
}

// Each scan is a pass over the whole picture: a few kilobytes repeating one would hold a
// decoding thread for minutes. Encoders write about ten.
TEST(DecodeRgba, AJpegOfMoreScansThanAnyPhotoIsUndecodable) {
  const QImage picture = gradient_qimage();
  struct Row {
    const char* name;
    JpegCoding coding;
  };
  const Row rows[] = {
      {"progressive", {.progressive = true}},
      {"sequential, a scan for each component", {.scan_a_component = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string whole = encoded_with_libjpeg(picture, row.coding);
    const Result<RgbaImage> most = decode_rgba(as_bytes(with_a_scan_repeated(whole, 100)));
    ASSERT_TRUE(most) << most.error().message;
    EXPECT_EQ(most->width, 64u);
    const Result<RgbaImage> over = decode_rgba(as_bytes(with_a_scan_repeated(whole, 101)));
    EXPECT_EQ(over ? "decoded" : over.error().message, "undecodable image");
  }
}

// The grid's previews and the item view's photo are read by the image cache, through Qt's
// reader: what the segments show the photo reader refuses for its cost (an end cut off,
// arithmetic coding, more scans than any photo) is refused there too, at any box. A scan cut
// before an end marker shows only while it is decoded, within the cache's memory bound.
TEST(DecodeImage, TheImageCacheRefusesTheJpegsThePhotoReaderRefuses) {
  const QImage picture = gradient_qimage();
  const QImage small = solid_qimage(16, 16, QColor(200, 30, 30));
  const std::string baseline = encoded_with_qt(picture, "jpeg");
  const std::string progressive = encoded_with_libjpeg(picture, {.progressive = true});
  const std::string arithmetic = encoded_with_libjpeg(picture, {.arithmetic = true});
  struct Row {
    const char* name;
    std::string bytes;
    bool decodes;
  };
  const Row rows[] = {
      {"baseline", baseline, true},
      {"progressive", progressive, true},
      {"progressive of 100 scans", with_a_scan_repeated(progressive, 100), true},
      {"the last quarter gone", baseline.substr(0, baseline.size() * 3 / 4), false},
      {"arithmetic", arithmetic, false},
      {"arithmetic, progressive",
       encoded_with_libjpeg(picture, {.arithmetic = true, .progressive = true}), false},
      {"arithmetic, claiming 8000 x 8000",
       with_frame_claiming(encoded_with_libjpeg(small, {.arithmetic = true}), 8000), false},
      {"arithmetic, a marker inside its scan", with_a_marker_inside_its_scan(arithmetic), false},
      {"progressive of 101 scans", with_a_scan_repeated(progressive, 101), false},
      {"a scan for each component, 101 scans",
       with_a_scan_repeated(encoded_with_libjpeg(picture, {.scan_a_component = true}), 101), false},
  };
  const uikit::DecodeLimits boxes[] = {{}, {.cover = QSize(300, 300)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<RgbaImage> photo = decode_rgba(as_bytes(row.bytes));
    EXPECT_EQ(photo ? "decoded" : photo.error().message,
              row.decodes ? "decoded" : "undecodable image");
    for (const uikit::DecodeLimits& limits : boxes) {
      const auto image = uikit::decode_image(as_bytes(row.bytes), limits);
      EXPECT_EQ(image ? "decoded" : image.error().message,
                row.decodes ? "decoded" : "undecodable image");
    }
  }
}

#ifdef LUMORA_ALLOCATION_HOOKS
TEST(DecodeRgba, KeepsOneCopyOfThePictureAtATime) {
  const int side = 1024;
  QImage picture(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) picture.setPixelColor(x, y, QColor(x % 256, y % 256, 90));
  }
  std::vector<Imf::Rgba> halves(std::size_t(side) * side, Imf::Rgba(0.2f, 0.4f, 0.6f, 1.0f));
  MemoryOut exr;
  {
    Imf::RgbaOutputFile file(exr, Imf::Header(side, side), Imf::WRITE_RGBA);
    file.setFrameBuffer(halves.data(), 1, side);
    file.writePixels(side);
  }
  struct Row {
    const char* format;
    std::string bytes;
  };
  const Row rows[] = {
      {"jpeg", encoded_with_qt(picture, "jpeg")},
      {"png", encoded_with_qt(picture, "png")},
      {"grey png", encoded_with_qt(picture.convertToFormat(QImage::Format_Grayscale8), "png")},
      {"exr", exr.bytes}};
  const std::int64_t decoded = std::int64_t{side} * side * 4;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    Result<RgbaImage> image = fail(Error{"not run"});
    const Allocations allocations =
        record_allocations([&] { image = decode_rgba(as_bytes(row.bytes)); });
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, std::uint32_t(side));
    EXPECT_LE(allocations.peak, decoded * 5 / 4) << "peak of " << allocations.peak << " bytes";
  }
}
#endif

TEST(Thumbnail, FitsTheBoxKeepingTheAspectRatio) {
  struct Row {
    PhotoSize from;
    PhotoSize box;
    PhotoSize to;
  };
  const Row rows[] = {{{600, 400}, {560, 2240}, {560, 373}},
                      {{100, 100}, {560, 2240}, {560, 560}},
                      {{100, 1000}, {560, 2240}, {224, 2240}},
                      {{1, 2240}, {560, 2240}, {1, 2240}},
                      {{1, 1}, {96, 96}, {96, 96}},
                      {{2000, 1}, {96, 96}, {96, 1}},
                      {{150, 100}, {96, 96}, {96, 64}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from.width) + "x" + std::to_string(row.from.height));
    EXPECT_EQ(thumbnail_size(row.from.width, row.from.height, row.box.width, row.box.height),
              row.to);
  }
  const RgbaImage image = thumbnail(filled_image(600, 400, 0x102030ff), 560, 2240);
  EXPECT_EQ(image.width, 560u);
  EXPECT_EQ(image.height, 373u);
  EXPECT_EQ(image.pixels.size(), 560u * 373u * 4u);
}

TEST(Resize, AUniformImageStaysUniform) {
  struct Row {
    const char* name;
    PhotoSize from;
    PhotoSize to;
    bool triangle;
  };
  const Row rows[] = {{"thumbnail shrinking", {600, 400}, {560, 373}, false},
                      {"thumbnail enlarging", {10, 7}, {96, 67}, false},
                      {"triangle shrinking", {600, 400}, {130, 97}, true},
                      {"triangle enlarging", {50, 40}, {123, 377}, true}};
  const std::uint32_t colour = 0x0dc84db4;  // (13, 200, 77, 180)
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RgbaImage source = filled_image(row.from.width, row.from.height, colour);
    const RgbaImage resized = row.triangle ? resize_triangle(source, row.to.width, row.to.height)
                                           : thumbnail(source, row.to.width, row.to.height);
    EXPECT_EQ(resized, filled_image(row.to.width, row.to.height, colour));
  }
}

TEST(Resize, TriangleAtScaleOneIsTheIdentityAndShrinkingAverages) {
  RgbaImage pattern = filled_image(37, 23, 0);
  for (std::size_t i = 0; i < pattern.pixels.size(); ++i) {
    pattern.pixels[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  }
  EXPECT_EQ(resize_triangle(pattern, 37, 23), pattern);

  // A black and white checkerboard halved: every target pixel covers two of each.
  RgbaImage checker = filled_image(4, 4, 0x000000ff);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = (y % 2); x < 4; x += 2) {
      std::fill_n(checker.pixels.data() + (y * 4 + x) * 4, 3, std::uint8_t{255});
    }
  }
  EXPECT_EQ(thumbnail(checker, 2, 2), filled_image(2, 2, 0x808080ff));
}

TEST(DrawOver, BlendsByAlphaAndClipsAtTheEdges) {
  struct Row {
    const char* name;
    std::int64_t x;
    std::int64_t y;
    std::uint32_t colour;
    std::uint32_t expected[4];  // canvas pixels (0,0), (1,1), (3,3), (2,0)
  };
  const std::uint32_t grey = 0xf4f4f4ff;
  const Row rows[] = {
      {"opaque covers", 1, 1, 0xff0000ff, {grey, 0xff0000ff, grey, grey}},
      {"past the lower right corner", 3, 3, 0xff0000ff, {grey, grey, 0xff0000ff, grey}},
      {"past the upper left corner", -1, -1, 0xff0000ff, {0xff0000ff, grey, grey, grey}},
      {"half alpha blends", 0, 0, 0xff000080, {0xfa7a7aff, 0xfa7a7aff, grey, grey}},
      {"transparent leaves the canvas", 0, 0, 0x00ff0000, {grey, grey, grey, grey}},
      {"entirely outside", 9, -9, 0xff0000ff, {grey, grey, grey, grey}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RgbaImage canvas = filled_image(4, 4, grey);
    draw_over(canvas, filled_image(2, 2, row.colour), row.x, row.y);
    const std::pair<std::uint32_t, std::uint32_t> at[] = {{0, 0}, {1, 1}, {3, 3}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
      const auto p = pixel_at(canvas, at[i].first, at[i].second);
      const std::uint32_t packed = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
      EXPECT_EQ(packed, row.expected[i]) << "pixel " << i;
    }
  }
}

TEST(EncodePng, RoundTripsThroughTheDecoder) {
  RgbaImage image = filled_image(5, 3, 0x11223344);
  image.pixels[0] = 250;
  const Result<std::vector<std::uint8_t>> png = encode_png(image);
  ASSERT_TRUE(png);
  const Result<RgbaImage> back = decode_rgba(std::as_bytes(std::span(*png)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, image);
}

TEST(PaletteFromImageBytes, DecodesFitsAndClusters) {
  const std::string uniform = encoded_with_qt(solid_qimage(10, 10, QColor(200, 100, 50)), "png");
  const Result<Palette> palette = palette_from_image_bytes(as_bytes(uniform));
  ASSERT_TRUE(palette);
  EXPECT_EQ(*palette, (Palette{{200, 100, 50}}));

  const std::string clear = encoded_with_qt(solid_qimage(10, 10, QColor(9, 9, 9, 127)), "png");
  const Result<Palette> none = palette_from_image_bytes(as_bytes(clear));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, Palette{});

  EXPECT_FALSE(palette_from_image_bytes(as_bytes("not found")));
}

TEST(ColorHexText, TwoUpperCaseDigitsPerChannel) {
  EXPECT_EQ(color_hex_text({0, 171, 255}), "#00ABFF");
  EXPECT_EQ(color_hex_text({0, 0, 0}), "#000000");
  EXPECT_EQ(color_hex_text({16, 10, 239}), "#100AEF");
}

}  // namespace
}  // namespace lumora::app::imaging
