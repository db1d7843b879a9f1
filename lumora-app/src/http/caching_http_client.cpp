#include "lumora/app/http/caching_http_client.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "lumora/api/net/bounded_body.hpp"

namespace lumora::app::http {
namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

// A header value may hold tab and bytes above 127, but no other control character.
bool is_header_value(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

// The HTTP client's method of the same name; any other name goes out as it is, and the client
// refuses one that is not a token.
net::Method method_by_name(std::string_view name) {
  if (name == "GET") return net::Method::Get;
  if (name == "POST") return net::Method::Post;
  if (name == "PUT") return net::Method::Put;
  if (name == "DELETE") return net::Method::Delete;
  if (name == "HEAD") return net::Method::Head;
  return net::Method::Other;
}

std::string nanosecond_stamp() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
  return std::to_string(nanoseconds.count() < 0 ? 0 : nanoseconds.count());
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Writes the body to "{name}.{stamp}.part" and renames it over the final name, so readers
// see either the old file or the whole new one. Every failure is silent.
void write_cache_file(const std::filesystem::path& folder, const std::string& url,
                      const std::string& body) {
  const std::filesystem::path final_path = cache_file_path(folder, url);
  const std::string name = final_path.filename().string();
  // Each writer owns its temporary file: a name taken already (a concurrent writer within
  // the same clock tick) gets a fresh stamp.
  std::filesystem::path part_path;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    part_path = folder / fmt::format("{}.{}.part", name, nanosecond_stamp());
    fd = ::open(part_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return;
  }
  if (fd < 0) return;
  const bool written = write_all(fd, body);
  const bool closed = ::close(fd) == 0;
  // A failed write leaves its temporary file for the next trim.
  if (!written || !closed) return;
  if (::rename(part_path.c_str(), final_path.c_str()) != 0) ::unlink(part_path.c_str());
}

}  // namespace

net::Task<Result<FetchReply, net::TransferError>> fetch_with_cache(FetchJob job) {
  // Let go while it waited for a worker: not even the disk is read for it.
  if (job.cancellation.cancelled()) {
    co_return fail(
        net::TransferError{net::TransferErrorKind::Cancelled, "the transfer was cancelled"});
  }
  if (job.cacheable && job.cache_folder) {
    std::filesystem::path folder = *job.cache_folder;
    std::string url = job.url;
    std::optional<std::string> cached =
        co_await read_cached_bytes(std::move(folder), std::move(url));
    if (cached) co_return FetchReply{.status = 200, .headers = {}, .body = std::move(*cached)};
  }

  net::Request request{.method = job.method,
                       .other_method = job.other_method,
                       .url = job.url,
                       .headers = {},
                       .body = {},
                       .urgent = job.urgent};
  request.headers.reserve(job.headers.size());
  for (auto& [name, value] : job.headers) {
    // A line break in a header would let the caller write further headers of its own.
    if (!net::is_token(name) || !is_header_value(value)) {
      co_return fail(
          net::TransferError{net::TransferErrorKind::Transport, "a request header is not valid"});
    }
    request.headers.push_back(net::Header{.name = std::move(name), .value = std::move(value)});
  }
  if (!job.body.empty()) request.body = std::move(job.body);

  auto sink = std::make_shared<net::BoundedBody>(max_image_body);
  Result<net::ResponseHead, net::TransferError> head =
      co_await job.http.fetch_to(std::move(request), sink, job.cancellation);
  if (!head) {
    if (sink->over_bound()) {
      co_return fail(net::TransferError{net::TransferErrorKind::BodyTooLarge,
                                        "the response body is too large"});
    }
    co_return fail(std::move(head).error());
  }

  FetchReply reply{.status = head->status, .headers = {}, .body = std::move(*sink).body()};
  reply.headers.reserve(head->headers.size());
  for (net::Header& header : head->headers) {
    reply.headers.emplace_back(std::move(header.name), std::move(header.value));
  }
  if (job.cacheable && reply.status == 200 && !reply.body.empty() && job.cache_folder) {
    const std::filesystem::path& folder = *job.cache_folder;
    const std::string& url = job.url;
    const std::string& body = reply.body;
    auto write = [&folder, &url, &body] { write_cache_file(folder, url, body); };
    co_await net::run_blocking(std::move(write));
  }
  co_return reply;
}

CachingHttpClient::CachingHttpClient(CacheFolder cache_folder, net::HttpClient http,
                                     std::string user_agent)
    : cache_folder_(std::move(cache_folder)),
      http_(std::move(http)),
      user_agent_(std::move(user_agent)) {}

void CachingHttpClient::send(uikit::HttpRequest request, uikit::HttpCallback done) {
  const net::Method method = method_by_name(request.method);
  const bool cacheable = method == net::Method::Get && request.body.empty();
  const bool urgent = request.urgent;
  FetchJob job{.url = std::move(request.url),
               .headers = std::move(request.headers),
               .body = std::move(request.body),
               .method = method,
               .other_method = method == net::Method::Other ? std::move(request.method) : "",
               .http = http_,
               .cache_folder = cache_folder_,
               .cacheable = cacheable,
               .cancellation = request.cancellation,
               .urgent = urgent};
  auto handle = net::spawn_task(fetch_with_cache, std::move(job));
  handle.on_complete(
      [done = std::move(done)](Result<Result<FetchReply, net::TransferError>> outcome) mutable {
        // A task that ended abnormally is a failed request like any other.
        if (!outcome) return done(fail(uikit::HttpFailure{.message = outcome.error().message}));
        if (!*outcome) {
          const net::TransferError& error = outcome->error();
          return done(fail(uikit::HttpFailure{.message = error.message, .stalled = error.stalled}));
        }
        FetchReply reply = std::move(**outcome);
        done(uikit::HttpResponse{.status = reply.status,
                                 .headers = std::move(reply.headers),
                                 .body = std::move(reply.body)});
      });
}

CachingHttpClient new_http_client(std::string user_agent,
                                  std::optional<std::filesystem::path> image_cache_folder) {
  Result<net::HttpClient> http =
      net::HttpClient::build(user_agent, net::Lane::Images, net::image_stall_bound);
  if (!http) fatal("http client: " + http.error().message);

  CacheFolder cache_folder;
  if (image_cache_folder) {
    std::error_code ignored;
    std::filesystem::create_directories(*image_cache_folder, ignored);
    cache_folder = std::make_shared<const std::filesystem::path>(std::move(*image_cache_folder));
    set_image_cache_folder(cache_folder);
    // Detached: the trim runs once, beside the first image requests, whose partial files are
    // all younger than this.
    const auto started = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    (void)net::spawn_task(start_cache_pruning, cache_folder, started.count());
  }

  if (!is_header_value(user_agent)) fatal("ascii user agent");
  return CachingHttpClient(std::move(cache_folder), std::move(*http), std::move(user_agent));
}

}  // namespace lumora::app::http
