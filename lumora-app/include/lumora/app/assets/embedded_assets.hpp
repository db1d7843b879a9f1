#pragma once

// The files compiled into the program: fonts, icons and images, looked up by relative path
// ("images/dark/back.svg"). The table is generated at build time, sorted byte-wise by path;
// the bytes are static data and are handed out without copying.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/assets.hpp"

namespace lumora::app {

struct EmbeddedAsset {
  std::string_view path;                       // "/" separated
  std::optional<std::int64_t> modified;        // Unix seconds; one value for the whole table
  std::optional<std::int64_t> created;         // the same value
  std::array<std::uint8_t, 32> digest;         // SHA-256 of the bytes
  std::optional<std::string_view> media_type;  // never set
  std::span<const std::byte> bytes;
};

std::span<const EmbeddedAsset> embedded_asset_table();  // sorted by path, byte-wise, no repeats

// "\" is read as "/"; nothing else is normalised (no case folding, no "./" or leading "/").
std::optional<EmbeddedAsset> lookup_embedded_asset(std::string_view path);

// The kit's own assets, consulted for every path the table does not hold. It has none of its
// own today, so it answers nothing.
const uikit::AssetSource& kit_assets();

// The table first, then `kit` with the path as given.
std::optional<std::span<const std::byte>> load_asset(std::string_view path,
                                                     const uikit::AssetSource& kit);
// The table's paths beginning with the prefix (byte-wise, not normalised), in table order,
// followed by the kit's.
std::vector<std::string> list_assets(std::string_view prefix, const uikit::AssetSource& kit);

// The asset source the program's UI application is created with.
class EmbeddedAssets final : public uikit::AssetSource {
 public:
  explicit EmbeddedAssets(const uikit::AssetSource& kit = kit_assets()) : kit_(kit) {}
  std::optional<std::span<const std::byte>> load(std::string_view path) const override {
    return load_asset(path, kit_);
  }
  std::vector<std::string> list(std::string_view prefix) const override {
    return list_assets(prefix, kit_);
  }

 private:
  const uikit::AssetSource& kit_;
};

}  // namespace lumora::app
