#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "uikit/heap.hpp"
#include "core/paint.hpp"
#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/jpeg_outline.hpp"

namespace uikit {

namespace {

bool is_uri(std::string_view text) {
  // scheme ":" as URIs spell it: a letter, then letters, digits, "+", "-" or ".".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

bool is_fetchable(std::string_view uri) {
  auto starts = [&](std::string_view scheme) {
    if (uri.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

ImageSource image_source(std::string_view text) {
  return ImageSource{is_uri(text) ? ImageSource::Kind::Uri : ImageSource::Kind::Asset,
                     std::string(text)};
}

namespace {

struct DecodedImage {
  QImage bitmap;
  QSize full;  // as shown, after the image's own orientation
};

// The smallest scale (at most 1) at which an image of `full` size still covers `cover` and
// fills `contain` on one side.
double box_scale(QSize full, const DecodeLimits& limits) {
  if (limits.cover.isEmpty() && limits.contain.isEmpty()) return 1;
  const double w = full.width(), h = full.height();
  double scale = 0;
  if (!limits.cover.isEmpty()) {
    scale = std::max({scale, limits.cover.width() / w, limits.cover.height() / h});
  }
  if (!limits.contain.isEmpty()) {
    scale = std::max(scale, std::min(limits.contain.width() / w, limits.contain.height() / h));
  }
  return std::min(scale, 1.0);
}

Result<DecodedImage> decode_bytes(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  // Qt's JPEG reader fills a cut picture with grey, decodes arithmetic coding and runs every
  // scan: a few hundred bytes could claim the whole memory bound, or hold a decoding thread
  // for minutes.
  if (image_format_of(bytes) == "jpeg" && !jpeg_is_decodable(jpeg_outline(bytes))) {
    return fail(Error{"undecodable image"});
  }
  BytesImageReader bytes_reader(bytes);
  QImageReader& reader = bytes_reader.reader();
  reader.setAutoTransform(true);
  // Qt's own limit (in megabytes) guards formats whose header does not tell the size.
  reader.setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, limits.max_bytes >> 20)));
  const QSize stored = reader.size();
  QSize full;
  if (stored.isValid()) {
    const std::int64_t needed = std::int64_t{stored.width()} * std::int64_t{stored.height()} * 4;
    if (stored.isEmpty() || needed > limits.max_bytes) return fail(Error{"image too large"});
    // A quarter turn shows the stored rows as columns; the boxes are in shown terms.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    full = turned ? stored.transposed() : stored;
    const QSize shown = decoded_size(full, limits);
    if (shown != full) reader.setScaledSize(turned ? shown.transposed() : shown);
  }
  QImage image = reader.read();
  if (image.isNull()) return fail(Error{"undecodable image"});
  if (!full.isValid()) full = image.size();
  return DecodedImage{std::move(image), full};
}

}  // namespace

QByteArray image_format_of(std::span<const std::byte> bytes) {
  const auto starts_with = [&](std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
  };
  if (starts_with("\xFF\xD8\xFF")) return "jpeg";
  if (starts_with("\x89PNG\r\n\x1A\n")) return "png";
  if (starts_with("GIF87a") || starts_with("GIF89a")) return "gif";
  if (starts_with("RIFF") && starts_with("WEBP", 8)) return "webp";
  if (starts_with("BM")) return "bmp";
  return {};
}

BytesImageReader::BytesImageReader(std::span<const std::byte> bytes)
    : data_(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<qsizetype>(bytes.size()))),
      buffer_(&data_) {
  buffer_.open(QIODevice::ReadOnly);
  reader_.setDevice(&buffer_);
  if (const QByteArray format = image_format_of(bytes); !format.isEmpty()) {
    reader_.setFormat(format);
    reader_.setAutoDetectImageFormat(false);
  }
}

void load_jpeg_reader() {
  QByteArray none;
  QBuffer buffer(&none);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setAutoDetectImageFormat(false);
  (void)reader.canRead();  // makes the handler, which loads the plugin
}

QSize decoded_size(QSize full, const DecodeLimits& limits) {
  if (full.isEmpty()) return full;
  QSize size = full;
  const double scale = box_scale(full, limits);
  if (scale < 1) {
    // Rounded up, less a hair, so that the side that meets the box meets it exactly.
    auto side = [&](int length) {
      return std::max(1, static_cast<int>(std::ceil(length * scale - 1e-6)));
    };
    size = QSize(std::min(full.width(), side(full.width())),
                 std::min(full.height(), side(full.height())));
  }
  if (limits.max_size.isValid() &&
      (size.width() > limits.max_size.width() || size.height() > limits.max_size.height())) {
    size = size.scaled(limits.max_size, Qt::KeepAspectRatio);
  }
  return size;
}

Result<QImage> decode_image(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  Result<DecodedImage> decoded = decode_bytes(bytes, limits);
  if (!decoded) return fail(decoded.error());
  return std::move(decoded->bitmap);
}

QRect texture_rect(QSize image, const TextureShape& shape) {
  const QSize box = shape.box.expandedTo(QSize(1, 1));
  if (shape.fit != ObjectFit::Contain || image.isEmpty()) return QRect(QPoint(), box);
  const double scale =
      std::min(double(box.width()) / image.width(), double(box.height()) / image.height());
  const QSize fitted(
      std::clamp(static_cast<int>(std::lround(image.width() * scale)), 1, box.width()),
      std::clamp(static_cast<int>(std::lround(image.height() * scale)), 1, box.height()));
  return QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2),
               fitted);
}

namespace {

constexpr double cut_not_scaled = 0.015;  // of a side: about 3 px of a card's picture

// Smooth either way: averaging where it shrinks; where it only grows, the painter's bilinear
// filter gives the same picture for a fraction of the work.
QImage scaled_smoothly(const QImage& bitmap, QSize size) {
  if (size == bitmap.size() || size.width() < bitmap.width() || size.height() < bitmap.height()) {
    return bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage grown(
      size, bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  grown.fill(Qt::transparent);
  QPainter painter(&grown);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRect(QPoint(), size), bitmap);
  return grown;
}

// The part of `image` inside `rect`, sharing its pixels where its rows allow. A card's
// picture is decoded for its box and cut by a pixel or two, if at all: a copy would be a
// fresh quarter of a megabyte to fault in and fill as each card first shows.
QImage part_of(const QImage& image, const QRect& rect) {
  if (rect == image.rect()) return image;
  if (image.depth() % 8 != 0 || image.colorCount() > 0) return image.copy(rect);
  auto* kept = new QImage(image);  // the pixels live as long as the part
  const uchar* first =
      kept->constBits() + rect.top() * kept->bytesPerLine() + rect.left() * (kept->depth() / 8);
  QImage part(
      first, rect.width(), rect.height(), kept->bytesPerLine(), kept->format(),
      [](void* info) { delete static_cast<QImage*>(info); }, kept);
  if (part.isNull()) {  // never made: its clean-up was not taken either
    delete kept;
    return image.copy(rect);
  }
  part.setDevicePixelRatio(image.devicePixelRatio());
  return part;
}

}  // namespace

Texture make_texture(const QImage& bitmap, const TextureShape& shape) {
  const QRect placed = texture_rect(bitmap.size(), shape);
  QImage picture;
  if (shape.fit == ObjectFit::Cover && !bitmap.isNull()) {
    // Scaled until both sides cover the box, then the middle is cut out. A picture decoded
    // for about this box covers it already: a pixel or two more is cut, not scaled away.
    double scale = std::max(double(placed.width()) / bitmap.width(),
                            double(placed.height()) / bitmap.height());
    if (scale <= 1 && scale >= 1 - cut_not_scaled) scale = 1;
    const QSize covering(
        std::max(placed.width(), static_cast<int>(std::lround(bitmap.width() * scale))),
        std::max(placed.height(), static_cast<int>(std::lround(bitmap.height() * scale))));
    const QImage scaled = scaled_smoothly(bitmap, covering);
    // The cut is centred on the exact scaled size, to the nearest pixel.
    auto cut_at = [](double exact, int length, int box) {
      return std::clamp(static_cast<int>(std::lround((exact - box) / 2)), 0, length - box);
    };
    const QPoint cut(cut_at(bitmap.width() * scale, covering.width(), placed.width()),
                     cut_at(bitmap.height() * scale, covering.height(), placed.height()));
    // Unscaled, the part shares the pixels of the bitmap, which the cache keeps anyway.
    const QRect part(cut, placed.size());
    picture = scale == 1 ? part_of(scaled, part) : scaled.copy(part);
  } else {
    picture = scaled_smoothly(bitmap, placed.size());
  }
  const Corners<float>& r = shape.radii;
  if (r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0) {
    // The rounded box, in the picture's coordinates, filled with the picture at 1:1.
    QImage cut(placed.size(), QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(picture));
    painter.drawPath(rounded_path(QRectF(-placed.topLeft(), shape.box.expandedTo(QSize(1, 1))), r));
    painter.end();
    picture = std::move(cut);
  }
  return Texture{QPixmap::fromImage(std::move(picture)), placed.topLeft()};
}

struct ImageCache::Shared {
  ImageCache* cache = nullptr;  // null once the cache is gone
};

struct ImageCache::Decoded : DecodedImage {};

// Each turn the background runner gives decodes the most wanted bytes waiting: an image laid
// out in view before one that was not, then the one asked for first. Bytes come in the order
// of the tree, column by column, while a window shows the top of every column.
//
// A decode that ends while others of its kind (in view, or not) wait or run keeps its result
// for them, and they are handed to the UI thread together: one frame shows the pictures that
// came together, where a frame for each would hold up the last of them. While bytes keep
// coming faster than they are decoded (a fast scroll), a few at a time still go.
struct ImageCache::DecodeQueue {
  static constexpr std::size_t held_at_most = 8;  // a window's first screen of cards

  struct Job {
    ImageSource source;
    std::uint64_t load = 0;
    bool in_view = false;
    std::function<Task()> run;  // decodes; what it gives back runs on the UI thread
  };

  explicit DecodeQueue(Executor& ui) : ui(ui) {}

  void push(Job job) {
    const std::lock_guard lock(mutex);
    jobs.push_back(std::move(job));
  }

  void mark_in_view(const ImageSource& source) {
    const std::lock_guard lock(mutex);
    for (Job& job : jobs) {
      if (job.source == source) job.in_view = true;
    }
  }

  // The waiting bytes are dropped; the decodes under way end first, since they hand their
  // results to the UI executor, which may go right after the cache.
  void close() {
    std::unique_lock lock(mutex);
    jobs.clear();
    idle.wait(lock, [this] { return running[0] + running[1] == 0; });
  }

  void run_next() {
    std::function<Task()> run;
    bool in_view = false;
    {
      const std::lock_guard lock(mutex);
      const auto next = std::min_element(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return std::pair(!a.in_view, a.load) < std::pair(!b.in_view, b.load);
      });
      if (next == jobs.end()) return;
      run = std::move(next->run);
      in_view = next->in_view;
      jobs.erase(next);
      ++running[in_view];
    }
    Task result = run();
    run = nullptr;  // its captures go before the cache may
    const std::lock_guard lock(mutex);
    --running[in_view];
    std::vector<Task>& waiting = kept[in_view];
    waiting.push_back(std::move(result));
    const bool others =
        running[in_view] > 0 || std::any_of(jobs.begin(), jobs.end(),
                                            [&](const Job& job) { return job.in_view == in_view; });
    if (!others || waiting.size() >= held_at_most) {
      ui.post([results = std::exchange(waiting, {})] {
        for (const Task& each : results) each();
      });
    }
    if (running[0] + running[1] == 0) idle.notify_all();
  }

  Executor& ui;
  std::mutex mutex;
  std::condition_variable idle;
  std::vector<Job> jobs;
  int running[2] = {0, 0};         // out of view, in view
  std::vector<Task> kept[2] = {};  // results waiting for the rest of their kind
};

namespace {

constexpr Duration quiet_before_trim = std::chrono::seconds(1);
constexpr double regrow_factor = 1.1;  // how far a box must outgrow a decode to decode again

QSize union_size(QSize a, QSize b) { return a.isEmpty() ? b : b.isEmpty() ? a : a.expandedTo(b); }

std::size_t mix(std::size_t h, std::size_t value) { return h * 31 + value; }

}  // namespace

std::size_t ImageCache::SourceHash::operator()(const ImageSource& source) const {
  return std::hash<std::string>()(source.location) ^ static_cast<std::size_t>(source.kind);
}

std::size_t ImageCache::TextureHash::operator()(const TextureKey& key) const {
  const TextureShape& shape = key.shape;
  std::size_t h = std::hash<std::uint64_t>()(key.image);
  h = mix(h, static_cast<std::size_t>(shape.box.width()));
  h = mix(h, static_cast<std::size_t>(shape.box.height()));
  h = mix(h, static_cast<std::size_t>(shape.fit));
  for (const float r : {shape.radii.top_left, shape.radii.top_right, shape.radii.bottom_right,
                        shape.radii.bottom_left}) {
    h = mix(h, std::bit_cast<std::uint32_t>(r));
  }
  return h;
}

ImageCache::ImageCache(HttpClient* http, const AssetSource* assets, Executor& ui,
                       BackgroundRunner background, DecodeLimits limits)
    : http_(http),
      assets_(assets),
      ui_(ui),
      background_(std::move(background)),
      limits_(limits),
      shared_(std::make_shared<Shared>(Shared{this})),
      decodes_(std::make_shared<DecodeQueue>(ui)) {}

ImageCache::~ImageCache() {
  shared_->cache = nullptr;
  decodes_->close();
  if (trim_armed_) ui_.cancel(trim_timer_);
  for (auto& [source, slot] : slots_) {
    if (slot.fetch) slot.fetch->cancel();
  }
}

const ImageEntry* ImageCache::find(const ImageSource& source) const {
  auto it = slots_.find(source);
  return it == slots_.end() ? nullptr : &it->second.entry;
}

const ImageEntry& ImageCache::request(const ImageSource& source, Urgency urgency) {
  auto [it, added] = slots_.try_emplace(source);
  if (added || it->second.ask_again) {
    Slot& slot = it->second;
    slot.ask_again = false;
    slot.urgent = urgency == Urgency::Urgent;
    slot.entry = ImageEntry{LoadState::Loading, nullptr};
    slot.load = next_load_++;
    start(source, slot.load);
  }
  // start() may have failed the entry at once; the iterator stays valid (no insertion since).
  return it->second.entry;
}

void ImageCache::remove(const ImageSource& source) {
  auto it = slots_.find(source);
  if (it == slots_.end()) return;
  if (it->second.fetch) it->second.fetch->cancel();
  if (it->second.entry.image) {
    drop_textures(*it->second.entry.image);
    freed();
  }
  slots_.erase(it);
}

void ImageCache::note_box(const ImageSource& source, QSize device_box, ObjectFit fit) {
  auto it = slots_.find(source);
  if (it == slots_.end() || device_box.isEmpty()) return;
  Slot& slot = it->second;
  QSize& side = fit == ObjectFit::Contain ? slot.contain : slot.cover;
  const QSize grown = union_size(side, device_box);
  if (grown == side) return;
  side = grown;
  const ImageEntry& entry = slot.entry;
  if (entry.state != LoadState::Loaded || !entry.image || slot.regrowing) return;
  // Loaded: decode again only when the boxes now ask clearly more than the last decode was for.
  const QSize wanted = decoded_size(entry.image->full_size(), limits_for(slot));
  if (wanted.width() <= slot.asked.width() * regrow_factor &&
      wanted.height() <= slot.asked.height() * regrow_factor) {
    return;
  }
  slot.regrowing = true;
  slot.load = next_load_++;
  start(source, slot.load);
}

void ImageCache::note_in_view(const ImageSource& source) {
  auto it = slots_.find(source);
  if (it == slots_.end() || it->second.in_view) return;
  it->second.in_view = true;
  decodes_->mark_in_view(source);
}

bool ImageCache::has_box(const ImageSource& source) const {
  auto it = slots_.find(source);
  return it != slots_.end() && (!it->second.cover.isEmpty() || !it->second.contain.isEmpty());
}

DecodeLimits ImageCache::limits_for(const Slot& slot) const {
  DecodeLimits limits = limits_;
  limits.cover = slot.cover;
  limits.contain = slot.contain;
  return limits;
}

void ImageCache::drop_textures(const Image& image) {
  bool dropped = false;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->first.image == image.id()) {
      texture_index_.erase(it->first);
      it = textures_.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (dropped) freed();
}

const Texture& ImageCache::texture(const Image& image, const TextureShape& shape) {
  const TextureKey key{image.id(), shape};
  if (auto found = texture_index_.find(key); found != texture_index_.end()) {
    textures_.splice(textures_.begin(), textures_, found->second);
    return found->second->second;
  }
  textures_.emplace_front(key, make_texture(image.bitmap(), shape));
  texture_index_[key] = textures_.begin();
  if (textures_.size() > max_textures) {
    texture_index_.erase(textures_.back().first);
    textures_.pop_back();
    freed();
  }
  return textures_.front().second;
}

std::shared_ptr<void> ImageCache::observe(std::function<void()> fn) {
  auto token = std::make_shared<std::function<void()>>(std::move(fn));
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(token);
  return token;
}

void ImageCache::start(const ImageSource& source, std::uint64_t load) {
  auto fail_now = [&] { slots_[source].entry = ImageEntry{LoadState::Failed, nullptr}; };
  // Completions find the cache through `shared` and are dropped when it is gone; the
  // executor outlives the cache.
  auto complete = [shared = std::weak_ptr<Shared>(shared_), ui = &ui_, source, load](
                      Result<Decoded> decoded, bool stalled = false) {
    ui->post([shared, source, load, decoded = std::move(decoded), stalled]() mutable {
      const std::shared_ptr<Shared> alive = shared.lock();
      if (alive && alive->cache) alive->cache->finish(source, load, std::move(decoded), stalled);
    });
  };
  // The bytes wait for the UI thread, where the boxes of the frame that asked are known.
  auto decode_later = [shared = std::weak_ptr<Shared>(shared_), ui = &ui_, source,
                       load](std::string bytes) {
    ui->post([shared, source, load, bytes = std::move(bytes)]() mutable {
      const std::shared_ptr<Shared> alive = shared.lock();
      if (alive && alive->cache) alive->cache->decode(source, load, std::move(bytes));
    });
  };

  if (source.kind == ImageSource::Kind::Asset) {
    const auto bytes = assets_ ? assets_->load(source.location) : std::nullopt;
    if (!bytes) return fail_now();
    decode_later(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return;
  }
  // Only http and https are fetched.
  if (!http_ || !is_fetchable(source.location)) return fail_now();
  const Cancellation cancellation;
  Slot& slot = slots_[source];
  slot.fetch = cancellation;
  auto done = [complete, decode_later](HttpResult response) mutable {
    if (!response) return complete(fail(Error{"image request failed"}), response.error().stalled);
    if (response->status < 200 || response->status > 299) {
      return complete(fail(Error{"image request answered " + std::to_string(response->status)}));
    }
    decode_later(std::move(response->body));
  };
  http_->send(HttpRequest{.method = "GET",
                          .url = source.location,
                          .headers = {},
                          .body = {},
                          .cancellation = cancellation,
                          .urgent = slot.urgent},
              std::move(done));
}

void ImageCache::decode(const ImageSource& source, std::uint64_t load, std::string bytes) {
  auto it = slots_.find(source);
  // Gone from the cache before its bytes came: nothing is decoded for it.
  if (it == slots_.end() || it->second.load != load) return;
  it->second.fetch.reset();
  const DecodeLimits limits = limits_for(it->second);
  auto complete = [shared = std::weak_ptr<Shared>(shared_), source,
                   load](Result<Decoded> decoded) -> Task {
    return [shared, source, load, decoded = std::make_shared<Result<Decoded>>(std::move(decoded))] {
      const std::shared_ptr<Shared> alive = shared.lock();
      if (alive && alive->cache) alive->cache->finish(source, load, std::move(*decoded));
    };
  };
  auto run = [bytes = std::move(bytes), limits, complete]() -> Task {
    Result<DecodedImage> decoded =
        decode_bytes(std::as_bytes(std::span(bytes.data(), bytes.size())), limits);
    if (!decoded) return complete(fail(decoded.error()));
    return complete(Decoded{std::move(*decoded)});
  };
  decodes_->push(DecodeQueue::Job{
      .source = source, .load = load, .in_view = it->second.in_view, .run = std::move(run)});
  background_([queue = decodes_] { queue->run_next(); });
}

void ImageCache::finish(const ImageSource& source, std::uint64_t load, Result<Decoded> decoded,
                        bool stalled) {
  auto it = slots_.find(source);
  // Removed meanwhile (or removed and asked for again): this result belongs to no entry.
  if (it == slots_.end() || it->second.load != load) return;
  Slot& slot = it->second;
  slot.fetch.reset();
  const bool regrowing = std::exchange(slot.regrowing, false);
  if (decoded) {
    if (slot.entry.image) {
      drop_textures(*slot.entry.image);
      freed();
    }
    slot.asked = decoded->bitmap.size();
    slot.entry = ImageEntry{
        LoadState::Loaded,
        std::make_shared<const Image>(next_image_++, std::move(decoded->bitmap), decoded->full)};
  } else if (regrowing) {
    // The smaller image stays; `asked` keeps the size tried, so only a larger box tries again.
    slot.asked = decoded_size(slot.entry.image->full_size(), limits_for(slot));
    return;
  } else {
    slot.entry = ImageEntry{LoadState::Failed, nullptr};
    slot.ask_again = stalled;
  }
  std::vector<std::shared_ptr<std::function<void()>>> calls;
  for (const auto& weak : observers_) {
    if (auto fn = weak.lock()) calls.push_back(std::move(fn));
  }
  for (const auto& fn : calls) (*fn)();
}

void ImageCache::freed() {
  last_freed_ = ui_.now();
  if (trim_armed_) return;
  trim_when_quiet(quiet_before_trim);
}

void ImageCache::trim_when_quiet(Duration delay) {
  trim_armed_ = true;
  trim_timer_ = ui_.after(delay, [shared = std::weak_ptr<Shared>(shared_)] {
    const std::shared_ptr<Shared> alive = shared.lock();
    if (!alive || !alive->cache) return;
    ImageCache& cache = *alive->cache;
    cache.trim_armed_ = false;
    const Duration quiet = cache.ui_.now() - cache.last_freed_;
    if (quiet < quiet_before_trim) return cache.trim_when_quiet(quiet_before_trim - quiet);
    release_free_heap();
    ++cache.heap_trims_;
  });
}

}  // namespace uikit
