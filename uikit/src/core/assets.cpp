#include "uikit/assets.hpp"

#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/assets_ahead.hpp"
#include "core/large_pages.hpp"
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
  std::unordered_map<AheadKey, std::shared_future<BitmapAhead>, AheadKeyHash> pictures;
  std::unordered_set<AheadKey, AheadKeyHash> taken;  // decoded by a paint: never again ahead
  int running = 0;
  bool stopped = false;
};

// Never destroyed: a thread still waiting to decode ahead may ask it after the statics are gone.
DecodesAhead& decodes_ahead() {
  static auto* const shared = new DecodesAhead();
  return *shared;
}

// A reduced decode may fall an eighth short of covering the box: enlarged that little it looks
// as the whole picture scaled down does, and JPEG's halvings save most of the decode (its other
// reductions cost about as much as the whole).
constexpr double least_cover = 7.0 / 8;

// The JPEG at its smallest halving (down to an eighth) that the box can still be drawn from.
QSize reduced_size(QSize whole, const ScaledBitmapKey& key) {
  if (whole.isEmpty()) return whole;
  const double sx = key.device_size.width() / static_cast<double>(whole.width());
  const double sy = key.device_size.height() / static_cast<double>(whole.height());
  const double needed = key.fit == ObjectFit::Contain ? std::min(sx, sy) : std::max(sx, sy);
  for (int halvings = 3; halvings > 0; --halvings) {
    const int denominator = 1 << halvings;
    if (needed * denominator * least_cover > 1) continue;
    // The decoder's own rounding: a side of n at 1/d is ceil(n / d).
    return QSize((whole.width() + denominator - 1) / denominator,
                 (whole.height() + denominator - 1) / denominator);
  }
  return whole;
}

BitmapAhead decode_ahead(std::span<const std::byte> bytes, const std::optional<BitmapBox>& box) {
  BytesImageReader bytes_reader(bytes);
  QImageReader& reader = bytes_reader.reader();
  if (!box) return BitmapAhead{.picture = reader.read()};
  const ScaledBitmapPlace place = scaled_bitmap_place(
      QPointF(0, 0), QSizeF(box->size.width, box->size.height), box->ratio, box->fit);
  if (place.pixels.isEmpty()) return BitmapAhead{.picture = reader.read()};
  QImage picture;
  if (image_format_of(bytes) == "jpeg") {
    const QSize whole = reader.size();
    const QSize reduced = reduced_size(whole, place.key);
    if (whole.isValid() && reduced != whole) reader.setScaledSize(reduced);
    // Decoded into pixels of its own size and format, which the decoder writes in place.
    if (whole.isValid()) picture = image_in_large_pages(reduced, reader.imageFormat());
  }
  if (!reader.read(&picture)) picture = QImage();
  if (picture.isNull()) return {};
  return BitmapAhead{.picture = scale_bitmap(picture, place.key), .scaled_for = place.key};
}

}  // namespace

void decode_bitmap_ahead(const AssetSource& source, std::string_view path,
                         const std::optional<BitmapBox>& box) {
  DecodesAhead& ahead = decodes_ahead();
  std::promise<BitmapAhead> picture;
  {
    const std::lock_guard held(ahead.lock);
    const AheadKey key(&source, std::string(path));
    if (ahead.stopped || ahead.taken.contains(key) || ahead.pictures.contains(key)) return;
    ahead.pictures.emplace(key, picture.get_future().share());
    ++ahead.running;
  }
  BitmapAhead decoded;
  if (const auto bytes = source.load(path)) decoded = decode_ahead(*bytes, box);
  picture.set_value(std::move(decoded));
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

std::optional<BitmapAhead> take_bitmap_decoded_ahead(const AssetSource* source,
                                                     const std::string& path) {
  DecodesAhead& ahead = decodes_ahead();
  std::shared_future<BitmapAhead> picture;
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
