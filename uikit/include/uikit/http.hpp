#pragma once

// The HTTP client the application supplies; the kit fetches remote images through get().

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uikit/result.hpp"

namespace uikit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url{};
  HttpHeaders headers{};
  std::string body{};
  bool operator==(const HttpRequest&) const = default;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers{};
  std::string body{};
  bool operator==(const HttpResponse&) const = default;
};

// Called once, on any thread: a response of any status, or the failure to get one.
using HttpCallback = std::function<void(Result<HttpResponse>)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::string user_agent() const = 0;
  virtual std::optional<std::string> proxy() const = 0;  // none: the environment's or direct
  virtual void send(HttpRequest request, HttpCallback done) = 0;

  void get(std::string url, HttpCallback done);
  void post_json(std::string url, std::string json, HttpCallback done);
};

}  // namespace uikit
