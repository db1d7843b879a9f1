#include "uikit/assets.hpp"

namespace uikit {

std::optional<std::span<const std::byte>> MemoryAssets::load(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return std::as_bytes(std::span(it->second.data(), it->second.size()));
}

std::vector<std::string> MemoryAssets::list(std::string_view prefix) const {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : files_) {
    if (path.starts_with(prefix)) paths.push_back(path);
  }
  return paths;
}

}  // namespace uikit
