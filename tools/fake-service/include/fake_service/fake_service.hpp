#pragma once

// A real HTTP server on 127.0.0.1 for tests: routes answer with canned replies (whole,
// chunked, delayed, cut off half-way, held until a gate opens, before the head or half-way
// through the body) and every request is logged.
// Handlers make replies from the request, so a fuller service can be grown on the same class.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake_service {

struct Header {
  std::string name{};
  std::string value{};
  bool operator==(const Header&) const = default;
};

struct RecordedRequest {
  std::string method{};  // "GET", "POST", ...
  std::string target{};  // as sent: path and query
  std::string path{};    // the target without its query
  std::vector<Header> headers{};
  std::string body{};

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
  bool operator==(const RecordedRequest&) const = default;
};

// Holds the replies waiting on it until open() is called or the server stops.
class Gate {
 public:
  void open();
  // False when the gate stayed shut for the whole time-out.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

enum class Delivery {
  Whole,          // with Content-Length
  Chunked,        // chunked transfer encoding, chunk_size bytes a chunk
  CutOff,         // Content-Length of the whole body, then the connection closes half-way
  ChunkedCutOff,  // chunked, closed half-way without the final chunk
};

struct Reply {
  int status = 200;
  std::vector<Header> headers{};                  // sent in this order; names may repeat
  std::string content_type = "application/json";  // empty: no Content-Type header
  std::string body{};
  Delivery delivery = Delivery::Whole;
  std::size_t chunk_size = 16;
  std::chrono::milliseconds chunk_interval{0};  // with Delivery::Chunked: before each later chunk
  std::chrono::milliseconds delay{0};           // before the head is sent
  std::shared_ptr<Gate> hold{};                 // before the head is sent
  // With Delivery::Whole: after the first half of the body, before the rest.
  std::shared_ptr<Gate> hold_body{};
};

using Handler = std::function<Reply(const RecordedRequest&)>;

struct Options {
  std::uint16_t port = 0;               // on 127.0.0.1; 0: any free port
  std::size_t threads = 8;              // connections served at once
  std::chrono::seconds hold_limit{30};  // a held reply gives up after this
  // 1 closes every connection after its reply, so that stopping never waits on an idle one.
  std::size_t requests_per_connection = 1;
  std::chrono::seconds keep_alive_timeout{2};
};

class FakeService {
 public:
  // Binds 127.0.0.1 on the port of the options (else a free one) and starts serving; none
  // when the port could not be bound.
  static std::unique_ptr<FakeService> start(Options options = {});
  ~FakeService();  // opens every gate, stops and joins

  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  // Exact method and path (the query is not matched). A later route for the same pair wins.
  // Unrouted requests get 404 with the body "not found".
  void route(std::string method, std::string path, Reply reply);
  void route(std::string method, std::string path, Handler handler);

  std::vector<RecordedRequest> requests() const;  // in arrival order
  // True once `count` requests have arrived; false after the time-out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
  // The most requests in progress together, each from its arrival until its reply is sent
  // (delays and held replies count); clear_requests starts the count anew.
  std::size_t most_in_progress() const;
  // How many connections (told apart by the client's port) the requests came on.
  std::size_t connections_used() const;
  void clear_requests();

  // Seen from the clients' end, as the kernel lists this process's TCP connections to the
  // port: those established now, and the bytes the clients have read off them (what arrived,
  // less what still waits in the socket).
  std::size_t client_connections_open() const;
  std::uint64_t bytes_read_by_clients() const;
  // The process's socket descriptors but this server's own (its listening socket and the
  // connections it accepted): those the rest of the process, its clients among them, has open.
  std::size_t other_sockets_open() const;

  struct State;

 private:
  explicit FakeService(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace fake_service
