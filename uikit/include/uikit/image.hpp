#pragma once

// Images by source, decoded off the UI thread and kept per source in a cache with the states
// Loading, Loaded and Failed. Remote images come through the application's HttpClient (only
// http and https are fetched), embedded ones through an AssetSource. Everything here is for
// the UI thread unless a comment says otherwise.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "uikit/executor.hpp"
#include "uikit/geometry.hpp"
#include "uikit/http.hpp"
#include "uikit/result.hpp"
#include "uikit/style.hpp"
#include "uikit/window_context.hpp"  // set_image_cache

namespace uikit {

class AssetSource;
class Window;

// A text that is a URI ("https://...") names a remote image, any other text an asset path.
struct ImageSource {
  enum class Kind { Uri, Asset };
  Kind kind = Kind::Asset;
  std::string location{};
  bool operator==(const ImageSource&) const = default;
};
ImageSource image_source(std::string_view text);

// Bounds on what a decode may allocate, checked from the image's header before decoding, and
// the boxes the image is drawn in, which it need not be decoded larger than.
struct DecodeLimits {
  std::int64_t max_bytes = 256ll * 1024 * 1024;  // of the decoded RGBA image (at full size)
  QSize max_size{};  // larger images are scaled down to fit; empty: kept at full size
  // The largest boxes it is drawn in, in device pixels: scaled down (aspect kept) no further
  // than covering `cover` (Cover and Fill boxes) and filling `contain` (Contain boxes) on one
  // side. Both empty: no box is known and the image keeps its full size.
  QSize cover{};
  QSize contain{};
};

// The Qt image format the leading bytes announce ("jpeg", "png", "gif", "webp", "bmp"), or
// empty when they name none of these.
QByteArray image_format_of(std::span<const std::byte> bytes);

// Loads Qt's JPEG reader on the calling thread: its plugin, and before it the read of every
// image plugin's metadata, which Qt does once a process. Otherwise the first decodes of a start
// pay for it, each waiting on the other. Thread-safe.
void load_jpeg_reader();

// A Qt image reader over bytes it does not copy (they must outlive it). It reads by the one
// handler of the format the bytes announce, when they announce one, else Qt guesses as ever:
// left to guess, or even told a format built into Qt, Qt loads every image plugin (and the
// libraries beneath them) to ask each whether it reads the bytes.
class BytesImageReader {
 public:
  explicit BytesImageReader(std::span<const std::byte> bytes);
  BytesImageReader(const BytesImageReader&) = delete;
  BytesImageReader& operator=(const BytesImageReader&) = delete;
  QImageReader& reader() { return reader_; }

 private:
  QByteArray data_;
  QBuffer buffer_;
  QImageReader reader_;
};

// What a decode under these limits makes of an image of `full` size; never larger than it.
QSize decoded_size(QSize full, const DecodeLimits& limits);

// Thread-safe: runs on the decoding threads.
Result<QImage> decode_image(std::span<const std::byte> bytes, const DecodeLimits& limits);

// A decoded image, shared by the cache and the painters that draw it.
class Image {
 public:
  // full_size: the source's size before the decode scaled it down; empty: the bitmap's.
  Image(std::uint64_t id, QImage bitmap, QSize full_size = {})
      : id_(id),
        bitmap_(std::move(bitmap)),
        full_size_(full_size.isEmpty() ? bitmap_.size() : full_size) {}
  std::uint64_t id() const { return id_; }
  const QImage& bitmap() const { return bitmap_; }
  QSize full_size() const { return full_size_; }

 private:
  std::uint64_t id_;
  QImage bitmap_;
  QSize full_size_;
};

// An image laid into its box for drawing, in whole device pixels: scaled to fill it, fitted
// inside it centred, or covering it centred and cropped, with the corners cut away smoothly.
struct TextureShape {
  QSize box{};
  ObjectFit fit = ObjectFit::Fill;
  Corners<float> radii{};  // device pixels
  bool operator==(const TextureShape&) const = default;
};

// Where the picture of an image of `image` size lies in the shape's box: all of it, or for
// Contain the fitted, centred part. Whole pixels.
QRect texture_rect(QSize image, const TextureShape& shape);

// A texture is drawn 1:1 at `offset` from the box's top left corner and needs no clip.
struct Texture {
  QPixmap pixmap{};
  QPoint offset{};
};
Texture make_texture(const QImage& bitmap, const TextureShape& shape);

enum class LoadState { Loading, Loaded, Failed };

// Urgent: the one image a view shows on its own, which no ordinary fetch may hold up.
enum class Urgency { Ordinary, Urgent };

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
  // Finished or not; a late result is dropped, and a request still under way is cancelled:
  // nothing else waits for it (a source asked for again starts anew).
  void remove(const ImageSource& source);

  // Starts loading what is not in the cache, fetched with the urgency given. A failed entry
  // stays failed until removed, but for one whose request stalled: it is asked again by the
  // next request. The fetched bytes are decoded on a later turn of the UI executor, so that the
  // boxes noted in the frame that asked are known by then.
  const ImageEntry& request(const ImageSource& source, Urgency urgency = Urgency::Ordinary);

  // A box (device pixels) the source is drawn in. Its decode is made no larger than the
  // largest boxes noted; a loaded image that a box outgrows by more than a tenth is decoded
  // again, and shows at its old size until then. Nothing for a source never asked for.
  void note_box(const ImageSource& source, QSize device_box, ObjectFit fit);
  bool has_box(const ImageSource& source) const;  // a box was noted since it was asked for
  // The source was laid out in view since it was asked for: its bytes are decoded before
  // those of images that were not (the rest of a page below the window), whichever came first.
  void note_in_view(const ImageSource& source);

  // The image laid into a shape, kept for the next frames (least recently used go first).
  const Texture& texture(const Image& image, const TextureShape& shape);
  std::size_t texture_count() const { return textures_.size(); }

  // How often the heap was trimmed: once a second has passed without images or textures being
  // freed, what malloc holds free is given back to the system.
  std::size_t heap_trims() const { return heap_trims_; }

  // fn runs after each finished load (loaded or failed); it stops when the token is dropped.
  [[nodiscard]] std::shared_ptr<void> observe(std::function<void()> fn);

 private:
  struct Shared;
  struct Decoded;
  struct DecodeQueue;
  struct Slot {
    ImageEntry entry;
    std::uint64_t load = 0;  // which load may complete it
    bool regrowing = false;  // a larger decode is under way; the entry keeps its image
    bool urgent = false;     // as its latest request asked
    bool ask_again = false;  // failed as its request stalled: the next request starts anew
    bool in_view = false;    // laid out in view since it was asked for
    QSize cover{};           // the largest boxes noted, per side (DecodeLimits)
    QSize contain{};
    QSize asked{};  // the size the latest decode was for; a box must outgrow it to decode again
    std::optional<Cancellation> fetch{};  // of the request under way, until its bytes come
  };
  struct SourceHash {
    std::size_t operator()(const ImageSource& source) const;
  };
  DecodeLimits limits_for(const Slot& slot) const;
  void start(const ImageSource& source, std::uint64_t load);
  void decode(const ImageSource& source, std::uint64_t load, std::string bytes);
  // `stalled`: the failure is a request that heard nothing for too long.
  void finish(const ImageSource& source, std::uint64_t load, Result<Decoded> decoded,
              bool stalled = false);
  void freed();  // images or textures were let go: trim the heap once it is quiet
  void trim_when_quiet(Duration delay);

  HttpClient* http_;
  const AssetSource* assets_;
  Executor& ui_;
  BackgroundRunner background_;
  DecodeLimits limits_;
  std::shared_ptr<Shared> shared_;        // what late completions hold on to
  std::shared_ptr<DecodeQueue> decodes_;  // bytes waiting for a turn of the background runner
  std::unordered_map<ImageSource, Slot, SourceHash> slots_;
  std::uint64_t next_load_ = 1;
  std::uint64_t next_image_ = 1;

  struct TextureKey {
    std::uint64_t image = 0;
    TextureShape shape{};
    bool operator==(const TextureKey&) const = default;
  };
  struct TextureHash {
    std::size_t operator()(const TextureKey& key) const;
  };
  static constexpr std::size_t max_textures = 512;
  std::list<std::pair<TextureKey, Texture>> textures_;  // most recently used first
  std::unordered_map<TextureKey, decltype(textures_)::iterator, TextureHash> texture_index_;
  std::vector<std::weak_ptr<std::function<void()>>> observers_;

  TimePoint last_freed_{};
  bool trim_armed_ = false;
  TimerId trim_timer_{};
  std::size_t heap_trims_ = 0;
};

}  // namespace uikit
