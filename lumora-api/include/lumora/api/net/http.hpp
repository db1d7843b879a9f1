#pragma once

// HTTP transfers on the one curl multi handle of the process, driven by one runtime thread.
// Only http and https are fetched, also across redirects; proxy settings come from the
// environment and certificates from the system store, with verification on. Error texts
// never hold a URL, a query or a token.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/net/runtime.hpp"
#include "lumora/base/cancellation.hpp"
#include "lumora/base/result.hpp"

namespace lumora::net {

// Head: the reply has no body. Other: the request's `other_method` names the method.
enum class Method { Get, Post, Put, Delete, Head, Other };

// An HTTP token (a method or a header name): one or more letters, digits or !#$%&'*+-.^_`|~.
bool is_token(std::string_view text);

struct Header {
  std::string name{};
  std::string value{};
  bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

struct Request {
  Method method = Method::Get;
  std::string other_method{};  // with Method::Other: a token such as "OPTIONS" or "PATCH"
  std::string url{};
  Headers headers{};  // sent as given, after the client's User-Agent
  // None: no body; a POST or PUT then goes out with an empty one and without a Content-Type.
  std::optional<std::string> body{};
  // In the Images and Downloads lanes: the one picture a view shows on its own, which the user
  // waits for. It takes the lane's urgent turns, never waiting behind the others.
  bool urgent = false;
};

// The final response's head: after redirects only the last response's headers remain.
struct ResponseHead {
  std::uint16_t status = 0;
  Headers headers{};  // in arrival order, repeated names kept

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Response {
  ResponseHead head{};
  std::string body{};
};

enum class TransferErrorKind {
  InvalidUrl,         // the URL text does not parse
  UnsupportedScheme,  // not http or https, also when a redirect leads there
  Transport,          // connect, TLS, send or receive failed, or the body was cut short
  BodyTooLarge,       // a whole-body read passed max_whole_body
  Stopped,            // the sink refused the head or a piece of the body
  Cancelled,          // its Cancellation was given before it ended
};

struct TransferError {
  TransferErrorKind kind = TransferErrorKind::Transport;
  std::string message{};  // safe to show: no URL, query or token
  // A Transport error: nothing came for the client's stall bound. Asked again, the same
  // request may well be answered.
  bool stalled = false;
  bool operator==(const TransferError&) const = default;
};

inline constexpr std::size_t max_whole_body = std::size_t{256} << 20;

// Receives a streamed response on the engine thread: the head first, then the body in pieces.
// Keep the work short and never wait there: that thread drives every transfer. A sink that
// cannot take more yet holds its own transfer back instead. A failure stops the transfer with
// TransferErrorKind::Stopped.
class BodySink {
 public:
  // Lets a held-back transfer go on. Callable from any thread, any number of times, also
  // after the transfer has ended.
  using Resume = std::function<void()>;

  virtual ~BodySink() = default;
  virtual Result<void> on_head(const ResponseHead& head) = 0;
  virtual Result<void> on_data(std::string_view bytes) = 0;
  // Asked before each piece of body. True holds this transfer back, and no other, until
  // `resume` is called; the piece comes again then.
  virtual bool hold_back(const Resume& resume) {
    (void)resume;
    return false;
  }
};

// Checks that the text parses as an absolute URL; the error is the parser's text.
Result<void> check_absolute_url(std::string_view url);

// Starts the transfer engine, whose own thread loads the transfer library, so that the first
// request finds it loaded; the first request starts it otherwise. Returns at once.
void start_loading_transfer_library();

// Which queue a client's transfers go through. A service call starts at once, whatever else
// is in flight. Images and downloads each have a queue of their own, so that neither waits
// behind the other, capped per host and in all, so that a burst opens a bounded number of
// sockets.
enum class Lane { Service, Images, Downloads };

// In each of the Images and Downloads lanes: the transfers in flight at once to one host
// (scheme, name and port) and over all hosts. Each holds a connection at most; the others wait
// their turn in the order they came. A held-back transfer keeps its turn (and its connection);
// a cancelled one gives it up at once, and one that hears nothing for its stall bound fails,
// so one that hangs holds up others only until then.
inline constexpr std::size_t max_transfers_per_host = 8;
inline constexpr std::size_t max_transfers_per_lane = 16;
// Urgent requests have turns of their own in each of those lanes, over all hosts, in the order
// they came: no ordinary transfer holds them up, and they add this many connections at most.
inline constexpr std::size_t max_urgent_transfers_per_lane = 2;

// A running image transfer that receives nothing (no header line, no piece of body) for this
// long fails with a stalled Transport error and closes its connection, however slowly it had
// been receiving before, so a hung preview gives its turn back. Time it spends held back by its
// sink does not count. The service's calls and the downloads have no such bound.
inline constexpr std::chrono::milliseconds image_stall_bound = std::chrono::seconds(20);

// Connections the engine keeps open for reuse once their transfers have ended, over all hosts;
// a burst leaves no more than these behind.
inline constexpr long max_idle_connections = 8;

// One shared client: cheap to copy, copies share the configuration and the connection cache.
class HttpClient {
 public:
  HttpClient() = default;  // not built: every transfer fails with a Transport error

  // Its transfers go through `lane` and, given a stall bound, fail once they hear nothing for
  // that long. Fails when the user agent holds a line break or NUL (it would end the header),
  // and when the bound is not above zero.
  static Result<HttpClient> build(
      std::string user_agent, Lane lane = Lane::Service,
      std::optional<std::chrono::milliseconds> stall_bound = std::nullopt);

  const std::string& user_agent() const;

  // The whole body, at most max_whole_body bytes.
  Task<Result<Response, TransferError>> fetch(Request request) const;
  Task<Result<Response, TransferError>> fetch(Request request, Cancellation cancellation) const;
  // The body goes to the sink; the head comes back when the transfer has ended.
  Task<Result<ResponseHead, TransferError>> fetch_to(Request request,
                                                     std::shared_ptr<BodySink> sink) const;
  // Given the cancellation, a transfer still waiting for its turn never starts and a running
  // one stops and closes its connection; either ends with TransferErrorKind::Cancelled.
  Task<Result<ResponseHead, TransferError>> fetch_to(Request request,
                                                     std::shared_ptr<BodySink> sink,
                                                     Cancellation cancellation) const;

 private:
  struct Config;
  std::shared_ptr<const Config> config_;
};

}  // namespace lumora::net
