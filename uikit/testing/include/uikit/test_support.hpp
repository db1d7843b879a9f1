#pragma once

// What tests hand the kit in place of the network and of image files: a PNG made in memory,
// and an HTTP client that answers when the test says so, or at once with a set reply.

#include <QColor>
#include <QImage>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uikit/http.hpp"

namespace uikit {

std::string png_bytes(const QImage& image);
std::string png(int width, int height, QColor color = Qt::red);  // one colour all over

class FakeHttp : public HttpClient {
 public:
  FakeHttp() = default;
  explicit FakeHttp(HttpResponse reply) : reply_(std::move(reply)) {}  // answers every request

  std::string user_agent() const override { return "test"; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  void send(HttpRequest request, HttpCallback done) override;

  // The oldest waiting request for the url gets the answer; none waiting ends the test program.
  void answer(const std::string& url, int status, std::string body);
  void fail_request(const std::string& url);   // as a refused connection
  void stall_request(const std::string& url);  // as one that heard nothing for too long
  bool has_waiting(const std::string& url) const { return waiting_.contains(url); }

  std::vector<HttpRequest> sent;

 private:
  HttpCallback take(const std::string& url);
  std::optional<HttpResponse> reply_;
  std::multimap<std::string, HttpCallback> waiting_;
};

}  // namespace uikit
