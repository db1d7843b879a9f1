/*
 * Makes PNG bytes in memory and plays the HTTP client for tests. A request is recorded, then
 * either answered inside send with the fixed reply or parked under its url until the test answers
 * or fails it.
 */
#include "uikit/test_support.hpp"

#include <QBuffer>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace uikit {

std::string png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string png(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(color);
  return png_bytes(image);
}

void FakeHttp::send(HttpRequest request, HttpCallback done) {
  // Recorded before any callback runs, so a callback already finds its own request in the list.
  sent.push_back(request);
  if (reply_) {
    done(*reply_);
    return;
  }
  waiting_.emplace(request.url, std::move(done));
}

void FakeHttp::answer(const std::string& url, int status, std::string body) {
  take(url)(HttpResponse{.status = status, .body = std::move(body)});
}

void FakeHttp::fail_request(const std::string& url) {
  take(url)(fail(HttpFailure{.message = "connection refused"}));
}

void FakeHttp::stall_request(const std::string& url) {
  take(url)(fail(HttpFailure{.message = "nothing was received for too long", .stalled = true}));
}

// The entry is erased before the caller runs the callback, so a callback may send to the same url
// again.
HttpCallback FakeHttp::take(const std::string& url) {
  // A multimap keeps equal keys in insertion order, so this is the first one sent. With none
  // waiting it lands on a later key or the end, hence the test below.
  const auto it = waiting_.lower_bound(url);  // the oldest request for it
  if (it == waiting_.end() || it->first != url) {
    std::fprintf(stderr, "FakeHttp: no request waiting for %s\n", url.c_str());
    std::abort();
  }
  HttpCallback done = std::move(it->second);
  waiting_.erase(it);
  return done;
}

}  // namespace uikit
