#pragma once

// The HTTP client the UI kit loads remote images through: each request runs as a task on the
// network runtime, and GETs without a body are answered from the image cache when it holds
// the URL; a fresh 200 with a body is written there before the reply is handed back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/api/net/http.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "uikit/http.hpp"

namespace lumora::app::http {

// An image has no reason to be larger; the bound keeps a misbehaving server (or a foreign
// file in the cache folder) from making us hold hundreds of MiB per request.
inline constexpr std::size_t max_image_body = std::size_t{64} << 20;

using FetchHeaders = std::vector<std::pair<std::string, std::string>>;  // name, raw value

struct FetchJob {
  std::string url{};
  FetchHeaders headers{};  // in the request's order
  std::string body{};
  net::Method method = net::Method::Get;
  std::string other_method{};  // with net::Method::Other, its name
  net::HttpClient http{};
  CacheFolder cache_folder{};   // null: the cache is neither read nor written
  bool cacheable = false;       // a GET without a body
  Cancellation cancellation{};  // given: no transfer starts, and one under way ends
  bool urgent = false;          // the transfer takes its lane's urgent turns
};

struct FetchReply {
  std::uint16_t status = 0;
  FetchHeaders headers{};  // in the reply's order, repeated names kept; empty for a cache hit
  std::string body{};
  bool operator==(const FetchReply&) const = default;
};

// A task for the network runtime. Errors: the transfer's (a stalled one among them),
// BodyTooLarge past max_image_body, Transport for a header that cannot be sent, Cancelled once
// the job's cancellation is given before its transfer ended. Cache failures are silent.
net::Task<Result<FetchReply, net::TransferError>> fetch_with_cache(FetchJob job);

class CachingHttpClient final : public uikit::HttpClient {
 public:
  CachingHttpClient(CacheFolder cache_folder, net::HttpClient http, std::string user_agent);

  std::string user_agent() const override { return user_agent_; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  // Any method that is an HTTP token is sent by its name (GET, POST, PUT, DELETE and HEAD as
  // the client's own); one that is not, or a header that cannot be sent, fails without being
  // sent. The request's cancellation ends it: it fails without a transfer, or its transfer
  // stops and gives up its connection. An urgent request takes the urgent turns; a stalled
  // transfer fails as stalled. `done` is called once, on a runtime thread, or on the calling
  // thread when the task has ended already by the time it is registered.
  void send(uikit::HttpRequest request, uikit::HttpCallback done) override;

  const CacheFolder& cache_folder() const { return cache_folder_; }

 private:
  CacheFolder cache_folder_;
  net::HttpClient http_;
  std::string user_agent_;
};

// Builds the client; with a folder, creates it (errors ignored), publishes it as
// image_cache_folder() unless one is set already, and starts the one trim of the run,
// detached. Ends the program with "http client" when the client cannot be built and with
// "ascii user agent" when the user agent holds a control character other than tab.
CachingHttpClient new_http_client(std::string user_agent,
                                  std::optional<std::filesystem::path> image_cache_folder);

}  // namespace lumora::app::http
