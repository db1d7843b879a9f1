/*
 * Serves assets by path from the embedded table, with a second source behind it. load_asset tries
 * the table first, so an embedded entry hides a kit asset of the same path. list_assets puts the
 * embedded paths before the kit's and keeps duplicates.
 */
#include "lumora/app/assets/embedded_assets.hpp"

#include <algorithm>

namespace lumora::app {

std::optional<EmbeddedAsset> lookup_embedded_asset(std::string_view path) {
  std::string normalised(path);
  // A path such as a\b.svg is looked up as a/b.svg.
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  const std::span<const EmbeddedAsset> table = embedded_asset_table();
  // A binary search, so the table must be sorted by path. lower_bound gives the first entry not
  // below the key, hence the equality check after it.
  const auto found = std::lower_bound(
      table.begin(), table.end(), std::string_view(normalised),
      [](const EmbeddedAsset& entry, std::string_view key) { return entry.path < key; });
  if (found == table.end() || found->path != normalised) return std::nullopt;
  return *found;
}

const uikit::AssetSource& kit_assets() {
  static const uikit::MemoryAssets* const none = new uikit::MemoryAssets();  // never destroyed
  return *none;
}

std::optional<std::span<const std::byte>> load_asset(std::string_view path,
                                                     const uikit::AssetSource& kit) {
  if (const std::optional<EmbeddedAsset> entry = lookup_embedded_asset(path)) return entry->bytes;
  return kit.load(path);
}

std::vector<std::string> list_assets(std::string_view prefix, const uikit::AssetSource& kit) {
  std::vector<std::string> paths;
  for (const EmbeddedAsset& entry : embedded_asset_table()) {
    if (entry.path.starts_with(prefix)) paths.emplace_back(entry.path);
  }
  for (std::string& path : kit.list(prefix)) paths.push_back(std::move(path));
  return paths;
}

}  // namespace lumora::app
