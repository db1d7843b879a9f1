#include "fake_service/fake_service.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace fake_service {
namespace {

// Folds ASCII letters only, independent of the locale. Giving std::equal both ends makes texts of
// different lengths unequal instead of reading past the shorter one.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded{.method = request.method,
                           .target = request.target,
                           .path = request.path,
                           .headers = {},
                           .body = request.body};
  for (const auto& [name, value] : request.headers) {
    // The server adds these for its own bookkeeping; the client never sent them.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    recorded.headers.push_back(Header{.name = name, .value = value});
  }
  return recorded;
}

// The server library listens with a backlog of 5, so a burst of connections would wait for
// SYN retries. Linux lets a second listen() on the same socket raise the backlog; the socket
// is found as the one listening on our port.
void raise_listen_backlog(int port) {
  // Numbers that are closed or no socket fail getsockopt and are passed over. A listening socket
  // numbered 4096 or higher is not found and keeps its backlog.
  for (int fd = 0; fd < 4096; ++fd) {
    int listening = 0;
    socklen_t length = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) {
      continue;
    }
    sockaddr_in address{};
    socklen_t address_length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &address_length) != 0) continue;
    if (address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
      listen(fd, 1024);
      return;
    }
  }
}

// The reply is shared with the route that holds it, so a large body goes out from where it is
// kept, never copied for each request.
void write_body(std::shared_ptr<const Reply> reply, httplib::Response& response,
                std::chrono::milliseconds hold_limit) {
  // Points at the body but shares ownership of the whole reply. The providers below capture it, as
  // they run after this function has returned and the route may have been replaced by then.
  const std::shared_ptr<const std::string> body(reply, &reply->body);
  const std::size_t half = body->size() / 2;
  // A chunk size of 0 would write nothing, and the offset would never reach the end.
  const std::size_t chunk = std::max<std::size_t>(reply->chunk_size, 1);
  switch (reply->delivery) {
    case Delivery::Whole:
      // A body of 0 or 1 bytes has no first half to send, so it takes the ordinary ways below and
      // is not held.
      if (reply->hold_body && half > 0) {
        response.set_content_provider(
            body->size(), reply->content_type,
            [body, half, gate = reply->hold_body, hold_limit](std::size_t offset, std::size_t,
                                                              httplib::DataSink& sink) {
              // The offset tells which half is due: of 10 bytes, the call at 0 sends bytes 0 to 4,
              // and the call at 5 waits for the gate and sends the rest. The wait's result is
              // dropped, so the rest also goes out once hold_limit has passed.
              if (offset < half) return sink.write(body->data() + offset, half - offset);
              (void)gate->wait_for(hold_limit);
              return sink.write(body->data() + offset, body->size() - offset);
            });
      } else if (reply->content_type.empty()) {
        response.body = *body;
      } else if (body->empty()) {
        response.set_content(*body, reply->content_type);
      } else {
        response.set_content_provider(
            body->size(), reply->content_type,
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
              return sink.write(body->data() + offset, length);
            });
      }
      return;
    case Delivery::Chunked:
    case Delivery::ChunkedCutOff: {
      const bool cut = reply->delivery == Delivery::ChunkedCutOff;
      response.set_chunked_content_provider(
          reply->content_type, [body, half, chunk, cut, interval = reply->chunk_interval](
                                   std::size_t offset, httplib::DataSink& sink) {
            // With 10 bytes and chunks of 4, a whole reply goes out as 4, 4 and 2 bytes before
            // done(). A cut one ends at 5, so it sends 4 and 1 and then fails.
            const std::size_t end = cut ? half : body->size();
            if (offset >= end) {
              if (cut) return false;  // the connection drops without the final chunk
              sink.done();
              return true;
            }
            if (offset > 0 && interval.count() > 0) std::this_thread::sleep_for(interval);
            const std::size_t length = std::min(chunk, end - offset);
            return sink.write(body->data() + offset, length);
          });
      return;
    }
    case Delivery::CutOff:
      // The full size is announced but only the first half sent, so the client can tell that the
      // body is short: 10 bytes promised, 5 delivered. A one-byte body has a half of 0 and breaks
      // off before any of it is sent.
      response.set_content_provider(
          body->size(), reply->content_type,
          [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= half || half == 0) return false;  // closes before the rest
            return sink.write(body->data() + offset, half - offset);
          });
      return;
  }
}

}  // namespace

// The first match wins when a header was sent more than once. A header sent with an empty value
// gives an empty string, not nullopt.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (equals_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

void Gate::open() {
  {
    // Set under the lock, so that a waiter cannot miss the change between its check of open_ and
    // its sleep.
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

// True at once when the gate is already open, false when the timeout passes first. One open()
// releases all waiters.
bool Gate::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return opened_.wait_for(lock, timeout, [&] { return open_; });
}

// options and port are set before the server thread starts and are read without the lock
// afterwards; the members from routes down are used under mutex.
struct FakeService::State {
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable request_arrived;
  // A route answers with a fixed reply or with a handler's.
  struct Route {
    std::shared_ptr<const Reply> fixed;
    Handler handler;
  };
  // Keyed by method and path, matched exactly. The path leaves out the query, which stays in the
  // recorded target.
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<RecordedRequest> requests;
  std::vector<std::shared_ptr<Gate>> gates;
  bool stopping = false;
  std::size_t in_progress = 0;
  std::size_t most_in_progress = 0;
  std::set<int> client_ports;  // one per connection the requests came on

  // Before the reply goes out: the client cannot see its end, and start another request,
  // before this count has dropped.
  void reply_released() {
    std::lock_guard lock(mutex);
    if (in_progress > 0) --in_progress;
  }

  void remember_gate(const std::shared_ptr<Gate>& gate) {
    if (!gate) return;
    std::lock_guard lock(mutex);
    // The destructor has already gone through the list by now, so a gate that comes later must be
    // opened here or its waiter would sit out the hold limit.
    if (stopping) {
      gate->open();
      return;
    }
    if (std::find(gates.begin(), gates.end(), gate) == gates.end()) gates.push_back(gate);
  }

  void serve(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded = record(request);
    std::shared_ptr<const Reply> fixed;
    Handler handler;
    {
      // Released before the handler runs and before any wait: a handler may then call the
      // service's own methods, and the destructor can get in to open the gates.
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
      // A connection keeps its client port, so requests on a reused one add nothing new to the
      // set.
      client_ports.insert(request.remote_port);
      most_in_progress = std::max(most_in_progress, ++in_progress);
      if (auto found = routes.find({recorded.method, recorded.path}); found != routes.end()) {
        fixed = found->second.fixed;
        handler = found->second.handler;
      }
    }
    // Announced before the reply is made, so a test can wait for a request whose reply is still
    // held.
    request_arrived.notify_all();

    std::shared_ptr<const Reply> reply = fixed;
    if (!reply && handler) reply = std::make_shared<const Reply>(handler(recorded));
    if (!reply) {
      reply = std::make_shared<const Reply>(
          Reply{.status = 404, .content_type = "text/plain", .body = "not found"});
    }
    if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
    const auto hold_limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(options.hold_limit);
    // route() has seen the gates of fixed replies only; those in a handler's reply become known
    // here, and the destructor needs them too.
    remember_gate(reply->hold_body);
    if (reply->hold) {
      remember_gate(reply->hold);
      reply->hold->wait_for(hold_limit);
    }
    response.status = reply->status;
    for (const Header& header : reply->headers) response.set_header(header.name, header.value);
    write_body(std::move(reply), response, hold_limit);
    // write_body has only set up the providers, which the library calls after serve returns. A
    // reply held halfway through its body is therefore no longer counted as in progress.
    reply_released();
  }
};

// Gives nullptr when the port cannot be bound; port 0 asks for any free one.
std::unique_ptr<FakeService> FakeService::start(Options options) {
  auto state = std::make_unique<State>();
  state->options = options;
  // Stays valid when the unique_ptr moves into the FakeService, since the State itself does not
  // move. The destructor joins the thread before the State goes.
  State* raw = state.get();
  const std::size_t threads = std::max<std::size_t>(options.threads, 1);
  // The server takes ownership of the pool. A connection occupies one of its threads while it is
  // kept alive, so the thread count also bounds the connections served at once.
  state->server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  state->server.set_keep_alive_max_count(std::max<std::size_t>(options.requests_per_connection, 1));
  state->server.set_keep_alive_timeout(options.keep_alive_timeout.count());
  // As a real service does: with Nagle on, a reply on a reused connection waits for the
  // client's delayed acknowledgement (some 40 ms) before its last segment goes out.
  state->server.set_tcp_nodelay(true);
  auto serve = [raw](const httplib::Request& request, httplib::Response& response) {
    raw->serve(request, response);
  };
  // One pattern takes every path, and serve does the lookup itself, so routes can be added or
  // replaced while the server runs.
  state->server.Get(".*", serve);
  state->server.Post(".*", serve);
  state->server.Put(".*", serve);
  state->server.Patch(".*", serve);
  state->server.Delete(".*", serve);
  state->server.Options(".*", serve);

  if (options.port == 0) {
    state->port = state->server.bind_to_any_port("127.0.0.1");
  } else {
    state->port = state->server.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
  }
  if (state->port <= 0) return nullptr;
  // Binding has already made the socket listen, which the search relies on.
  raise_listen_backlog(state->port);
  state->thread = std::thread([raw] { raw->server.listen_after_bind(); });
  // stop() only reaches a server that runs; wait for it, within bounds.
  for (int i = 0; i < 5000 && !raw->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::unique_ptr<FakeService>(new FakeService(std::move(state)));
}

FakeService::FakeService(std::unique_ptr<State> state) : state_(std::move(state)) {}

FakeService::~FakeService() {
  {
    // Marking the stop and opening the gates under one lock leaves no gap for a new gate. Without
    // this, join() could wait as long as the hold limit for a held reply.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    for (const auto& gate : state_->gates) gate->open();
  }
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

std::uint16_t FakeService::port() const { return static_cast<std::uint16_t>(state_->port); }

std::string FakeService::base_url() const {
  return "http://127.0.0.1:" + std::to_string(state_->port);
}

void FakeService::route(std::string method, std::string path, Reply reply) {
  // Before the lock below, as remember_gate takes the same non-recursive mutex, and before the
  // reply is moved from.
  state_->remember_gate(reply.hold);
  state_->remember_gate(reply.hold_body);
  std::lock_guard lock(state_->mutex);
  state_->routes[{std::move(method), std::move(path)}] =
      State::Route{.fixed = std::make_shared<const Reply>(std::move(reply)), .handler = {}};
}

void FakeService::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier route for the same method and path. The handler may run on several pool
  // threads at once.
  state_->routes[{std::move(method), std::move(path)}] =
      State::Route{.fixed = {}, .handler = std::move(handler)};
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Counts all requests since the start or the last clear_requests(), not just new ones, so a count
// already reached returns true at once.
bool FakeService::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->request_arrived.wait_for(lock, timeout,
                                          [&] { return state_->requests.size() >= count; });
}

std::size_t FakeService::most_in_progress() const {
  std::lock_guard lock(state_->mutex);
  return state_->most_in_progress;
}

void FakeService::clear_requests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
  state_->client_ports.clear();
  // Replies still in progress count towards the new peak: with two of them, it restarts at 2, not
  // 0.
  state_->most_in_progress = state_->in_progress;
}

std::size_t FakeService::connections_used() const {
  std::lock_guard lock(state_->mutex);
  return state_->client_ports.size();
}

}  // namespace fake_service
