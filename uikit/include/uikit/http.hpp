#pragma once

// The HTTP client the application supplies; the kit fetches remote images through get().

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/base/cancellation.hpp"
#include "uikit/result.hpp"

namespace uikit {

using lumora::Cancellation;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url{};
  HttpHeaders headers{};
  std::string body{};
  // Given once nobody waits for the answer: the client may end the request early (its
  // callback then gets a failure) or let it run to its end.
  Cancellation cancellation{};
  // The one image a view shows on its own: the client lets no ordinary request hold it up.
  bool urgent = false;

  // What is asked, and how; the signal is no part of it.
  bool operator==(const HttpRequest& other) const {
    return method == other.method && url == other.url && headers == other.headers &&
           body == other.body && urgent == other.urgent;
  }
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers{};
  std::string body{};
  bool operator==(const HttpResponse&) const = default;
};

// Why a request got no response.
struct HttpFailure {
  std::string message{};
  // Nothing came for the client's stall bound: unlike a refusal, the same request asked again
  // may well be answered.
  bool stalled = false;
  bool operator==(const HttpFailure&) const = default;
};

using HttpResult = Result<HttpResponse, HttpFailure>;

// Called once, on any thread: a response of any status, or the failure to get one.
using HttpCallback = std::function<void(HttpResult)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::string user_agent() const = 0;
  virtual std::optional<std::string> proxy() const = 0;  // none: the environment's or direct
  virtual void send(HttpRequest request, HttpCallback done) = 0;

  void get(std::string url, HttpCallback done, Cancellation cancellation = {});
  void post_json(std::string url, std::string json, HttpCallback done);
};

}  // namespace uikit
