#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cctype>

#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"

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

Result<QImage> decode_image(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Qt's own limit (in megabytes) guards formats whose header does not tell the size.
  reader.setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, limits.max_bytes >> 20)));
  const QSize size = reader.size();
  if (size.isValid()) {
    const std::int64_t needed = std::int64_t{size.width()} * std::int64_t{size.height()} * 4;
    if (size.isEmpty() || needed > limits.max_bytes) return fail(Error{"image too large"});
    if (limits.max_size.isValid() &&
        (size.width() > limits.max_size.width() || size.height() > limits.max_size.height())) {
      reader.setScaledSize(size.scaled(limits.max_size, Qt::KeepAspectRatio));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return fail(Error{"undecodable image"});
  return image;
}

struct ImageCache::Shared {
  ImageCache* cache = nullptr;  // null once the cache is gone
};

std::size_t ImageCache::SourceHash::operator()(const ImageSource& source) const {
  return std::hash<std::string>()(source.location) ^ static_cast<std::size_t>(source.kind);
}

std::size_t ImageCache::TextureHash::operator()(const TextureKey& key) const {
  std::size_t h = std::hash<std::uint64_t>()(key.image);
  h = h * 31 + static_cast<std::size_t>(key.width);
  return h * 31 + static_cast<std::size_t>(key.height);
}

ImageCache::ImageCache(HttpClient* http, const AssetSource* assets, Executor& ui,
                       BackgroundRunner background, DecodeLimits limits)
    : http_(http),
      assets_(assets),
      ui_(ui),
      background_(std::move(background)),
      limits_(limits),
      shared_(std::make_shared<Shared>(Shared{this})) {}

ImageCache::~ImageCache() { shared_->cache = nullptr; }

const ImageEntry* ImageCache::find(const ImageSource& source) const {
  auto it = slots_.find(source);
  return it == slots_.end() ? nullptr : &it->second.entry;
}

const ImageEntry& ImageCache::request(const ImageSource& source) {
  auto [it, added] = slots_.try_emplace(source);
  if (added) {
    it->second.load = next_load_++;
    start(source, it->second.load);
  }
  // start() may have failed the entry at once; the iterator stays valid (no insertion since).
  return it->second.entry;
}

void ImageCache::remove(const ImageSource& source) {
  auto it = slots_.find(source);
  if (it == slots_.end()) return;
  if (it->second.entry.image) drop_textures(*it->second.entry.image);
  slots_.erase(it);
}

void ImageCache::drop_textures(const Image& image) {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->first.image == image.id()) {
      texture_index_.erase(it->first);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

const QPixmap& ImageCache::texture(const Image& image, QSize device_size) {
  const TextureKey key{image.id(), device_size.width(), device_size.height()};
  if (auto found = texture_index_.find(key); found != texture_index_.end()) {
    textures_.splice(textures_.begin(), textures_, found->second);
    return found->second->second;
  }
  QPixmap pixmap = QPixmap::fromImage(image.bitmap().scaled(
      device_size.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  textures_.emplace_front(key, std::move(pixmap));
  texture_index_[key] = textures_.begin();
  if (textures_.size() > max_textures) {
    texture_index_.erase(textures_.back().first);
    textures_.pop_back();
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
  auto complete = [shared = std::weak_ptr<Shared>(shared_), ui = &ui_, source,
                   load](Result<QImage> decoded) {
    ui->post([shared, source, load, decoded = std::move(decoded)]() mutable {
      const std::shared_ptr<Shared> alive = shared.lock();
      if (alive && alive->cache) alive->cache->finish(source, load, std::move(decoded));
    });
  };
  auto decode_later = [background = background_, limits = limits_,
                       complete](std::string bytes) mutable {
    background([bytes = std::move(bytes), limits, complete]() {
      complete(decode_image(std::as_bytes(std::span(bytes.data(), bytes.size())), limits));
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
  http_->get(source.location, [complete, decode_later](Result<HttpResponse> response) mutable {
    if (!response) return complete(fail(Error{"image request failed"}));
    if (response->status < 200 || response->status > 299) {
      return complete(fail(Error{"image request answered " + std::to_string(response->status)}));
    }
    decode_later(std::move(response->body));
  });
}

void ImageCache::finish(const ImageSource& source, std::uint64_t load, Result<QImage> decoded) {
  auto it = slots_.find(source);
  // Removed meanwhile (or removed and asked for again): this result belongs to no entry.
  if (it == slots_.end() || it->second.load != load) return;
  if (decoded) {
    it->second.entry = ImageEntry{
        LoadState::Loaded, std::make_shared<const Image>(next_image_++, std::move(*decoded))};
  } else {
    it->second.entry = ImageEntry{LoadState::Failed, nullptr};
  }
  std::vector<std::shared_ptr<std::function<void()>>> calls;
  for (const auto& weak : observers_) {
    if (auto fn = weak.lock()) calls.push_back(std::move(fn));
  }
  for (const auto& fn : calls) (*fn)();
}

}  // namespace uikit
