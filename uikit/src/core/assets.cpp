#include "uikit/assets.hpp"

#include <condition_variable>
#include <future>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/assets_ahead.hpp"
#include "uikit/image.hpp"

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

namespace {

// A picture is the one of its source's path: another source may hold another at the same path.
using AheadKey = std::pair<const AssetSource*, std::string>;

struct AheadKeyHash {
  std::size_t operator()(const AheadKey& key) const {
    return std::hash<const AssetSource*>{}(key.first) ^ std::hash<std::string>{}(key.second);
  }
};

struct DecodesAhead {
  std::mutex lock;
  std::condition_variable ended;
  std::unordered_map<AheadKey, std::shared_future<QImage>, AheadKeyHash> pictures;
  std::unordered_set<AheadKey, AheadKeyHash> taken;  // decoded by a paint: never again ahead
  int running = 0;
  bool stopped = false;
};

// Never destroyed: a thread still waiting to decode ahead may ask it after the statics are gone.
DecodesAhead& decodes_ahead() {
  static auto* const shared = new DecodesAhead();
  return *shared;
}

}  // namespace

void decode_bitmap_ahead(const AssetSource& source, std::string_view path) {
  DecodesAhead& ahead = decodes_ahead();
  std::promise<QImage> picture;
  {
    const std::lock_guard held(ahead.lock);
    const AheadKey key(&source, std::string(path));
    if (ahead.stopped || ahead.taken.contains(key) || ahead.pictures.contains(key)) return;
    ahead.pictures.emplace(key, picture.get_future().share());
    ++ahead.running;
  }
  QImage image;
  if (const auto bytes = source.load(path)) image = BytesImageReader(*bytes).reader().read();
  picture.set_value(std::move(image));
  const std::lock_guard held(ahead.lock);
  --ahead.running;
  ahead.ended.notify_all();
}

void stop_decoding_ahead() {
  DecodesAhead& ahead = decodes_ahead();
  std::unique_lock held(ahead.lock);
  ahead.stopped = true;
  ahead.ended.wait(held, [&] { return ahead.running == 0; });
  ahead.pictures.clear();
}

namespace detail {

std::optional<QImage> take_bitmap_decoded_ahead(const AssetSource* source,
                                               const std::string& path) {
  DecodesAhead& ahead = decodes_ahead();
  std::shared_future<QImage> picture;
  {
    const std::lock_guard held(ahead.lock);
    AheadKey key(source, path);
    ahead.taken.insert(key);
    const auto it = ahead.pictures.find(key);
    if (it == ahead.pictures.end()) return std::nullopt;
    picture = std::move(it->second);
    ahead.pictures.erase(it);
  }
  return picture.get();
}

}  // namespace detail
}  // namespace uikit
