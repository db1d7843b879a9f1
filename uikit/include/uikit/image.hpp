#pragma once

// Images by source, decoded off the UI thread and kept per source in a cache with the states
// Loading, Loaded and Failed. Remote images come through the application's HttpClient (only
// http and https are fetched), embedded ones through an AssetSource. Everything here is for
// the UI thread unless a comment says otherwise.

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "uikit/executor.hpp"
#include "uikit/result.hpp"
#include "uikit/window_context.hpp"  // set_image_cache

namespace uikit {

class AssetSource;
class HttpClient;
class Window;

// A text that is a URI ("https://...") names a remote image, any other text an asset path.
struct ImageSource {
  enum class Kind { Uri, Asset };
  Kind kind = Kind::Asset;
  std::string location{};
  bool operator==(const ImageSource&) const = default;
};
ImageSource image_source(std::string_view text);

// Bounds on what a decode may allocate, checked from the image's header before decoding.
struct DecodeLimits {
  std::int64_t max_bytes = 256ll * 1024 * 1024;  // of the decoded RGBA image
  QSize max_size{};  // larger images are scaled down to fit; empty: kept at full size
};

// Thread-safe: runs on the decoding threads.
Result<QImage> decode_image(std::span<const std::byte> bytes, const DecodeLimits& limits);

// A decoded image, shared by the cache and the painters that draw it.
class Image {
 public:
  Image(std::uint64_t id, QImage bitmap) : id_(id), bitmap_(std::move(bitmap)) {}
  std::uint64_t id() const { return id_; }
  const QImage& bitmap() const { return bitmap_; }

 private:
  std::uint64_t id_;
  QImage bitmap_;
};

enum class LoadState { Loading, Loaded, Failed };

struct ImageEntry {
  LoadState state = LoadState::Loading;
  std::shared_ptr<const Image> image{};  // set when Loaded
};

class ImageCache {
 public:
  // http may be null (every remote image fails), so may assets. The executor and the clients
  // must outlive the cache.
  ImageCache(HttpClient* http, const AssetSource* assets, Executor& ui,
             BackgroundRunner background = thread_pool_runner(), DecodeLimits limits = {});
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  const ImageEntry* find(const ImageSource& source) const;  // null: never asked for, or removed
  void drop_textures(const Image& image);                   // its scaled variants
  void remove(const ImageSource& source);  // finished or not; a late result is dropped

  // Starts loading what is not in the cache. A failed entry stays failed until removed.
  const ImageEntry& request(const ImageSource& source);

  // The image scaled to a device size, kept for the next frames (least recently used go first).
  const QPixmap& texture(const Image& image, QSize device_size);
  std::size_t texture_count() const { return textures_.size(); }

  // fn runs after each finished load (loaded or failed); it stops when the token is dropped.
  [[nodiscard]] std::shared_ptr<void> observe(std::function<void()> fn);

 private:
  struct Shared;
  struct Slot {
    ImageEntry entry;
    std::uint64_t load = 0;  // which load may complete it
  };
  struct SourceHash {
    std::size_t operator()(const ImageSource& source) const;
  };
  void start(const ImageSource& source, std::uint64_t load);
  void finish(const ImageSource& source, std::uint64_t load, Result<QImage> decoded);

  HttpClient* http_;
  const AssetSource* assets_;
  Executor& ui_;
  BackgroundRunner background_;
  DecodeLimits limits_;
  std::shared_ptr<Shared> shared_;  // what late completions hold on to
  std::unordered_map<ImageSource, Slot, SourceHash> slots_;
  std::uint64_t next_load_ = 1;
  std::uint64_t next_image_ = 1;

  struct TextureKey {
    std::uint64_t image = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TextureKey&) const = default;
  };
  struct TextureHash {
    std::size_t operator()(const TextureKey& key) const;
  };
  static constexpr std::size_t max_textures = 512;
  std::list<std::pair<TextureKey, QPixmap>> textures_;  // most recently used first
  std::unordered_map<TextureKey, decltype(textures_)::iterator, TextureHash> texture_index_;
  std::vector<std::weak_ptr<std::function<void()>>> observers_;
};


}  // namespace uikit
