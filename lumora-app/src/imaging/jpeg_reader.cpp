#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// After <cstdio>: libjpeg's headers use FILE and size_t without including them.
#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

#include "imaging/readers.hpp"
#include "uikit/jpeg_outline.hpp"

namespace lumora::app::imaging {

namespace {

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
  // The arithmetic decoder fills a scan whose data stops early or meets a marker with grey and
  // gives no warning, so a cut picture would pass unseen; common viewers do not show that
  // coding either.
  if (info.arith_code) return JpegOutcome::undecodable;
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

}  // namespace

Result<RgbaImage> decode_jpeg(std::span<const std::byte> bytes, std::int64_t max_bytes) {
  if (uikit::jpeg_outline(bytes).scans > uikit::max_jpeg_scans) {
    return fail(Error{"undecodable image"});
  }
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

}  // namespace lumora::app::imaging
