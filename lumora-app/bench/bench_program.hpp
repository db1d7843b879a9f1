#pragma once

// What the program's benchmarks share: the process's memory figures, and the listed photos and
// their pictures of the frame benchmarks.

#include <QBuffer>
#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "uikit/http.hpp"

namespace lumora::bench {

// A field of /proc/self/status in MiB ("VmRSS": resident now, "VmHWM": its peak); 0 without it.
inline double status_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

// `count` photos as a page of the service lists them, of varied heights.
inline std::vector<Item> listed_photos(std::size_t count) {
  std::vector<Item> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Item item;
    item.id = 100000 + i;
    item.preview_url = "https://images.lumora.test/preview/" + std::to_string(item.id) + ".jpg";
    item.full_url = "https://images.lumora.test/full/" + std::to_string(item.id) + ".jpg";
    item.preview_width = 400;
    item.preview_height = 200 + static_cast<std::uint32_t>((i * 37) % 400);
    item.description = "forest, lake, morning mist";
    items.push_back(std::move(item));
  }
  return items;
}

// Keeps the picture requests of a frame and answers them when the benchmark says, outside the
// timing, each with the same small JPEG.
class DeferredPictures final : public uikit::HttpClient {
 public:
  std::string user_agent() const override { return "frame-bench"; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  void send(uikit::HttpRequest, uikit::HttpCallback done) override {
    waiting_.push_back(std::move(done));
  }
  void answer_all() {
    std::vector<uikit::HttpCallback> waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting) done(uikit::HttpResponse{.status = 200, .body = picture_});
  }

 private:
  static std::string picture_bytes() {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
  }

  std::string picture_ = picture_bytes();
  std::vector<uikit::HttpCallback> waiting_;
};

}  // namespace lumora::bench
