#pragma once

// Embedded assets (SVG icons, bitmaps) by path, such as "images/accounts.svg".

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/geometry.hpp"
#include "uikit/style.hpp"

namespace uikit {

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes stay valid as long as the source; nullopt when there is no such asset.
  virtual std::optional<std::span<const std::byte>> load(std::string_view path) const = 0;
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// Assets held in memory, for tests and small programs.
class MemoryAssets : public AssetSource {
 public:
  void add(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }
  std::optional<std::span<const std::byte>> load(std::string_view path) const override;
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// Where the first paint draws a bitmap: a box at the window's origin, in logical pixels, on a
// device of `ratio` device pixels a pixel, fitted so.
struct BitmapBox {
  Size size{};
  double ratio = 1;
  ObjectFit fit = ObjectFit::Fill;
  bool operator==(const BitmapBox&) const = default;
};

// Decodes the bitmap at `path` now, on the calling thread, for the first paint that draws it:
// that paint takes this picture instead of decoding it on the UI thread, waiting for the rest
// of the decode when it comes first. Given the box that paint draws it into, it makes the
// picture scaled into that box, from a reduced decode where the format allows one; a paint
// into another box decodes the whole bitmap itself. For a picture the first screen needs (the
// sign-in background), from a thread of the caller's once the application exists. Does
// nothing for a path a paint has already decoded, or after stop_decoding_ahead. `source`
// outlives the call.
void decode_bitmap_ahead(const AssetSource& source, std::string_view path,
                         const std::optional<BitmapBox>& box = std::nullopt);

// Waits for a decode ahead that is running and lets no other begin, so that none runs while Qt
// goes away; what was decoded and not drawn is freed.
void stop_decoding_ahead();

}  // namespace uikit
