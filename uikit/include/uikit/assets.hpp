#pragma once

// Embedded assets (SVG icons, bitmaps) by path, such as "images/accounts.svg".

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace uikit
