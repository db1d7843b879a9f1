#include "lumora/api/net/http.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <unordered_map>

#include "lumora/api/net/bounded_body.hpp"
#include "lumora/api/text/text.hpp"
#include "net/curl_library.hpp"
#include "net/url.hpp"

namespace lumora::net {

struct HttpClient::Config {
  std::string user_agent;
  Lane lane = Lane::Service;
  std::optional<std::chrono::milliseconds> stall_bound;
};

namespace {

using Outcome = Result<ResponseHead, TransferError>;
using Completion = std::function<void(Outcome)>;
using Clock = std::chrono::steady_clock;

// Past the check at the start of a transfer, where a request that finds no library fails.
const CurlLibrary& curl() { return *curl_library(); }

constexpr long max_redirects = 10;
constexpr const char* allowed_schemes = "http,https";

std::string_view trim_http_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// `url` is where the transfer ended, after its redirects.
TransferError error_for(CURLcode code, std::string_view url) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // Also a reply with no status line: the scheme check's text only where a redirect led
      // to another scheme.
      const ParsedUrl parsed = parse_url(url);
      const auto scheme = parsed.url ? url_part(parsed.url.get(), CURLUPART_SCHEME) : std::nullopt;
      if (scheme != "http" && scheme != "https") {
        return {TransferErrorKind::UnsupportedScheme, "only http and https are allowed"};
      }
      return {TransferErrorKind::Transport, curl().easy_strerror(code)};
    }
    case CURLE_URL_MALFORMAT:
      return {TransferErrorKind::InvalidUrl, "malformed URL"};
    default:
      // The generic text of the code: the detailed buffer can name the URL.
      return {TransferErrorKind::Transport, curl().easy_strerror(code)};
  }
}

TransferError cancelled_error() {
  return {TransferErrorKind::Cancelled, "the transfer was cancelled"};
}

TransferError stalled_error() {
  return {.kind = TransferErrorKind::Transport,
          .message = "nothing was received for too long",
          .stalled = true};
}

struct Transfer : std::enable_shared_from_this<Transfer> {
  enum class Stage { Submitted, Running, Ended };  // engine thread only

  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  Request request;
  std::shared_ptr<BodySink> sink;
  Lane lane = Lane::Service;
  std::string user_agent;  // set up on the engine thread, with the rest of the handle
  std::string host;        // scheme, name and port: what the per-host cap counts
  std::uint64_t turn = 0;  // order of submission, for the turns across hosts
  bool urgent = false;     // takes the lane's urgent turns
  std::optional<std::chrono::milliseconds> stall_bound;
  Clock::time_point heard_at{};  // when it started, got a header line or a piece, or went on
  Cancellation cancellation;
  Stage stage = Stage::Submitted;
  Completion complete;  // through end() only
  std::atomic<bool> completed = false;
  ResponseHead head;
  bool head_delivered = false;
  std::optional<std::string> sink_failure;
  bool paused = false;      // held back by the sink; engine thread only
  BodySink::Resume resume;  // made on the first piece of body

  ~Transfer() {
    if (header_list) curl().slist_free_all(header_list);
    if (easy) curl().easy_cleanup(easy);
  }

  // The one report of the outcome: a cancellation racing the end of the transfer, or the
  // engine's shutdown, finds it ended already.
  void end(Outcome outcome) {
    stage = Stage::Ended;
    cancellation.on_cancel({});
    if (completed.exchange(true)) return;
    complete(std::move(outcome));
  }

  // The head goes to the sink once: before the first piece of body, or at the end.
  bool deliver_head() {
    if (head_delivered) return !sink_failure;
    head_delivered = true;
    long status = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    head.status = static_cast<std::uint16_t>(status);
    try {
      auto accepted = sink->on_head(head);
      if (!accepted) sink_failure = accepted.error().message;
    } catch (const std::exception& e) {
      sink_failure = e.what();
    } catch (...) {
      sink_failure = "the body sink failed";
    }
    return !sink_failure;
  }
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.heard_at = Clock::now();
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response begins (a redirect or an interim reply came before): keep only its own.
    transfer.head.headers.clear();
    return line.size();
  }
  const std::string_view content = trim_http_space(line);
  if (content.empty()) return line.size();
  if ((line.front() == ' ' || line.front() == '\t') && !transfer.head.headers.empty()) {
    auto& value = transfer.head.headers.back().value;  // a folded continuation line
    value += ' ';
    value += content;
    return line.size();
  }
  const auto colon = content.find(':');
  if (colon == std::string_view::npos) return line.size();
  transfer.head.headers.push_back(
      Header{.name = std::string(content.substr(0, colon)),
             .value = std::string(trim_http_space(content.substr(colon + 1)))});
  return line.size();
}

void resume_transfer(std::weak_ptr<Transfer> transfer);

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.heard_at = Clock::now();
  const std::size_t length = size * count;
  if (!transfer.deliver_head()) return 0;
  try {
    if (!transfer.resume) {
      transfer.resume = [weak = transfer.weak_from_this()] { resume_transfer(weak); };
    }
    if (transfer.sink->hold_back(transfer.resume)) {
      // curl keeps the piece and hands it over again once the transfer is unpaused.
      transfer.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    auto written = transfer.sink->on_data(std::string_view(data, length));
    if (!written) transfer.sink_failure = written.error().message;
  } catch (const std::exception& e) {
    transfer.sink_failure = e.what();
  } catch (...) {
    transfer.sink_failure = "the body sink failed";
  }
  return transfer.sink_failure ? 0 : length;
}

// The one parse of a request's URL before it is handed to curl: absolute, http or https. The
// value is its host as the per-host cap counts it: scheme, name and port.
Result<std::string, TransferError> check_request_url(std::string_view url) {
  const ParsedUrl parsed = parse_url(url);
  if (!parsed.url) {
    if (parsed.code == CURLUE_OUT_OF_MEMORY) {
      return fail(TransferError{TransferErrorKind::Transport, "out of memory"});
    }
    return fail(TransferError{TransferErrorKind::InvalidUrl, url_error_text(parsed.code)});
  }
  const auto scheme = url_part(parsed.url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    return fail(
        TransferError{TransferErrorKind::UnsupportedScheme, "only http and https are allowed"});
  }
  const auto host = url_part(parsed.url.get(), CURLUPART_HOST);
  const auto port = url_part(parsed.url.get(), CURLUPART_PORT);
  return *scheme + "://" + host.value_or("") + ":" + port.value_or("");
}

// Any other text would rewrite the request line.
Result<void, TransferError> check_request_method(const Request& request) {
  if (request.method == Method::Other && !is_token(request.other_method)) {
    return fail(TransferError{TransferErrorKind::Transport, "the method is not an HTTP token"});
  }
  return {};
}

bool has_header(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const Header& h) {
    return text::equals_ascii_case_insensitive(h.name, name);
  });
}

// Sets up the easy handle; false when curl refused an option.
bool configure(Transfer& transfer, const std::string& user_agent) {
  CURL* easy = transfer.easy;
  const Request& request = transfer.request;
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl().easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, allowed_schemes);
  set(CURLOPT_REDIR_PROTOCOLS_STR, allowed_schemes);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, max_redirects);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, user_agent.c_str());
  set(CURLOPT_HEADERFUNCTION, &on_header_line);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  set(CURLOPT_WRITEFUNCTION, &on_body_data);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));

  const bool sends_body =
      request.body.has_value() || request.method == Method::Post || request.method == Method::Put;
  if (sends_body) {
    static const std::string no_body;
    const std::string& body = request.body ? *request.body : no_body;
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_POSTFIELDS, body.c_str());
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  switch (request.method) {
    case Method::Get:
      if (sends_body) set(CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case Method::Post:
      break;
    case Method::Put:
      set(CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::Delete:
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case Method::Head:
      set(CURLOPT_NOBODY, 1L);
      if (sends_body) set(CURLOPT_CUSTOMREQUEST, "HEAD");
      break;
    case Method::Other:
      set(CURLOPT_CUSTOMREQUEST, request.other_method.c_str());
      break;
  }

  curl_slist* list = nullptr;
  auto append = [&](const std::string& line) {
    curl_slist* grown = curl().slist_append(list, line.c_str());
    if (!grown) {
      ok = false;
      return;
    }
    list = grown;
  };
  for (const Header& header : request.headers) append(header.name + ": " + header.value);
  // curl would add these on its own for a body; a request that does not ask sends neither.
  append("Expect:");
  if (!has_header(request.headers, "Content-Type")) append("Content-Type:");
  transfer.header_list = list;
  set(CURLOPT_HTTPHEADER, list);
  return ok;
}

// One multi handle, one thread. Transfers arrive through a queue and the poll is woken for
// them, as are the resumptions of held-back ones and the cancellations; every easy handle is
// touched on that thread only. A service call is handed to curl at once; images and downloads
// wait for a turn of their lane, urgent ones for an urgent turn. A running transfer that hears
// nothing for its stall bound is ended there. At the runtime's shutdown the loop ends and fails
// the transfers in flight or waiting, and later ones fail at once.
//
// libcurl is loaded by this thread when it starts, and by no other: nobody waits for the load.
// The UI thread and the runtime's two workers only queue their transfers, which are checked and
// set up here; those that come while it loads wait in the queue.
class Engine {
 public:
  Engine() {
    if (!network_runtime().spawn_blocking([this] { loop(); })) {
      stopped_ = true;  // built after shutdown: every transfer fails at once
      return;
    }
    network_runtime().on_shutdown([this] {
      stopping_.store(true);
      const std::lock_guard lock(mutex_);
      if (multi_) curl().multi_wakeup(multi_);
    });
  }

  void submit(std::shared_ptr<Transfer> transfer) {
    std::optional<TransferError> refused;
    {
      std::lock_guard lock(mutex_);
      if (!stopped_) {
        incoming_.push_back(std::move(transfer));
        if (multi_) curl().multi_wakeup(multi_);
        return;
      }
      refused = unloaded_ ? TransferError{TransferErrorKind::Transport, curl_not_loaded}
                          : shut_down_error();
    }
    transfer->end(fail(std::move(*refused)));
  }

  // From any thread: the transfer goes on, if it is still held back.
  void resume(std::weak_ptr<Transfer> transfer) { post(resumed_, std::move(transfer)); }

  // From any thread: the transfer ends as cancelled, if it has not ended yet.
  void cancel(std::weak_ptr<Transfer> transfer) { post(cancelled_, std::move(transfer)); }

 private:
  // The turns of one host within a lane.
  struct HostTurns {
    std::size_t running = 0;
    std::deque<std::shared_ptr<Transfer>> waiting;  // cancelled ones stay until they come up
  };
  struct LaneTurns {
    std::size_t running = 0;
    std::map<std::string, HostTurns> hosts;  // a host leaves once it has nothing
    std::size_t urgent_running = 0;          // not counted in `running` nor in any host's
    std::deque<std::shared_ptr<Transfer>> urgent_waiting;
  };

  static TransferError shut_down_error() {
    return {TransferErrorKind::Transport, "the network runtime has shut down"};
  }

  void post(std::vector<std::weak_ptr<Transfer>>& queue, std::weak_ptr<Transfer> transfer) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    queue.push_back(std::move(transfer));
    if (multi_) curl().multi_wakeup(multi_);
  }

  // Loads libcurl and builds the multi handle. When the library cannot be loaded (the loader
  // has said why on stderr), every transfer fails, queued or to come.
  bool load() {
    const bool loaded = curl_library() != nullptr;
    CURLM* multi = loaded ? curl().multi_init() : nullptr;
    if (loaded && !multi) {
      std::fprintf(stderr, "failed to build the HTTP transfer engine\n");
      std::abort();
    }
    if (multi) {
      // The lanes' turns bound the busy connections; this bounds the idle ones. curl counts the
      // busy connections in the cache too, so a burst keeps at most this many once it has
      // ended.
      curl().multi_setopt(multi, CURLMOPT_MAXCONNECTS, max_idle_connections);
    }
    std::vector<std::shared_ptr<Transfer>> refused;
    {
      std::lock_guard lock(mutex_);
      multi_ = multi;
      if (!multi) {
        stopped_ = true;
        unloaded_ = true;
        refused.swap(incoming_);
      }
    }
    for (auto& transfer : refused) {
      transfer->end(fail(TransferError{TransferErrorKind::Transport, curl_not_loaded}));
    }
    return multi != nullptr;
  }

  LaneTurns* turns_of(Lane lane) {
    switch (lane) {
      case Lane::Service:
        return nullptr;
      case Lane::Images:
        return &lanes_[0];
      case Lane::Downloads:
        return &lanes_[1];
    }
    return nullptr;
  }

  void loop() {
    if (!load()) return;
    while (!stopping_.load()) {
      take_incoming();
      take_cancelled();
      resume_held();
      start_turns();
      int running = 0;
      curl().multi_perform(multi_, &running);
      finish_done();
      end_stalled();
      // The turns freed go at once: a transfer just handed to curl cuts the poll short.
      start_turns();
      curl().multi_poll(multi_, nullptr, 0, poll_timeout_ms(), nullptr);
    }
    std::vector<std::shared_ptr<Transfer>> left;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      left.swap(incoming_);
      resumed_.clear();
      cancelled_.clear();
    }
    for (auto& [easy, transfer] : active_) {
      curl().multi_remove_handle(multi_, easy);
      left.push_back(std::move(transfer));
    }
    active_.clear();
    for (LaneTurns& lane : lanes_) {
      for (auto& [host, turns] : lane.hosts) {
        for (auto& transfer : turns.waiting) left.push_back(std::move(transfer));
      }
      lane.hosts.clear();
      for (auto& transfer : lane.urgent_waiting) left.push_back(std::move(transfer));
      lane.urgent_waiting.clear();
    }
    for (auto& transfer : left) transfer->end(fail(shut_down_error()));
  }

  void take_incoming() {
    std::vector<std::shared_ptr<Transfer>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(incoming_);
    }
    for (auto& transfer : batch) {
      if (transfer->stage == Transfer::Stage::Ended) continue;  // cancelled on its way in
      if (std::optional<TransferError> refused = set_up(*transfer)) {
        transfer->end(fail(std::move(*refused)));
        continue;
      }
      LaneTurns* lane = turns_of(transfer->lane);
      if (!lane) {
        start(std::move(transfer));
        continue;
      }
      if (transfer->urgent) {
        lane->urgent_waiting.push_back(std::move(transfer));
        continue;
      }
      transfer->turn = next_turn_++;
      lane->hosts[transfer->host].waiting.push_back(std::move(transfer));
    }
  }

  // The request's checks, in the order a caller sees their errors, then its easy handle; the
  // error when it cannot go.
  static std::optional<TransferError> set_up(Transfer& transfer) {
    Result<std::string, TransferError> host = check_request_url(transfer.request.url);
    if (!host) return std::move(host).error();
    if (auto checked = check_request_method(transfer.request); !checked) {
      return std::move(checked).error();
    }
    if (transfer.cancellation.cancelled()) return cancelled_error();
    transfer.host = std::move(*host);
    transfer.easy = curl().easy_init();
    if (!transfer.easy || !configure(transfer, transfer.user_agent)) {
      return TransferError{TransferErrorKind::Transport, "the transfer could not be set up"};
    }
    return std::nullopt;
  }

  // The transfers posted to the queue that are still alive; the queue is emptied.
  std::vector<std::shared_ptr<Transfer>> take_posted(std::vector<std::weak_ptr<Transfer>>& queue) {
    std::vector<std::weak_ptr<Transfer>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(queue);
    }
    std::vector<std::shared_ptr<Transfer>> alive;
    for (const auto& weak : batch) {
      if (std::shared_ptr<Transfer> transfer = weak.lock()) alive.push_back(std::move(transfer));
    }
    return alive;
  }

  void take_cancelled() {
    for (const std::shared_ptr<Transfer>& transfer : take_posted(cancelled_)) {
      if (transfer->stage == Transfer::Stage::Ended) continue;
      if (transfer->stage == Transfer::Stage::Running) {
        // A connection in the middle of a transfer is closed, not kept for reuse.
        curl().multi_remove_handle(multi_, transfer->easy);
        active_.erase(transfer->easy);
        give_up_turn(*transfer);
      }
      transfer->end(fail(cancelled_error()));
    }
  }

  // Hands waiting transfers to curl while their lane and their host have room, the one that
  // came first going first.
  void start_turns() {
    for (LaneTurns& lane : lanes_) {
      while (lane.urgent_running < max_urgent_transfers_per_lane && !lane.urgent_waiting.empty()) {
        std::shared_ptr<Transfer> transfer = std::move(lane.urgent_waiting.front());
        lane.urgent_waiting.pop_front();
        if (transfer->stage == Transfer::Stage::Ended) continue;  // cancelled while it waited
        if (start(std::move(transfer))) ++lane.urgent_running;
      }
      while (lane.running < max_transfers_per_lane) {
        HostTurns* next = nullptr;
        for (auto it = lane.hosts.begin(); it != lane.hosts.end();) {
          HostTurns& host = it->second;
          while (!host.waiting.empty() && host.waiting.front()->stage == Transfer::Stage::Ended) {
            host.waiting.pop_front();
          }
          if (host.waiting.empty() && host.running == 0) {
            it = lane.hosts.erase(it);
            continue;
          }
          const bool ready = !host.waiting.empty() && host.running < max_transfers_per_host;
          if (ready && (!next || host.waiting.front()->turn < next->waiting.front()->turn)) {
            next = &host;
          }
          ++it;
        }
        if (!next) break;
        std::shared_ptr<Transfer> transfer = std::move(next->waiting.front());
        next->waiting.pop_front();
        if (!start(std::move(transfer))) continue;
        ++next->running;
        ++lane.running;
      }
    }
  }

  bool start(std::shared_ptr<Transfer> transfer) {
    CURL* easy = transfer->easy;
    if (curl().multi_add_handle(multi_, easy) != CURLM_OK) {
      transfer->end(
          fail(TransferError{TransferErrorKind::Transport, "the transfer could not be started"}));
      return false;
    }
    transfer->stage = Transfer::Stage::Running;
    transfer->heard_at = Clock::now();
    active_.emplace(easy, std::move(transfer));
    return true;
  }

  void give_up_turn(const Transfer& transfer) {
    LaneTurns* lane = turns_of(transfer.lane);
    if (!lane) return;
    if (transfer.urgent) {
      --lane->urgent_running;
      return;
    }
    --lane->running;
    --lane->hosts[transfer.host].running;
  }

  // A held-back transfer waits for its sink, not for the server: its time does not count.
  static bool stall_counts(const Transfer& transfer) {
    return transfer.stall_bound && !transfer.paused;
  }

  // Ends the running transfers that heard nothing for their bound. Their connections are
  // closed, not kept for reuse: a late answer would come on them.
  void end_stalled() {
    const Clock::time_point now = Clock::now();
    std::vector<std::shared_ptr<Transfer>> stalled;
    for (const auto& [easy, transfer] : active_) {
      if (stall_counts(*transfer) && now - transfer->heard_at >= *transfer->stall_bound) {
        stalled.push_back(transfer);
      }
    }
    for (const std::shared_ptr<Transfer>& transfer : stalled) {
      curl().multi_remove_handle(multi_, transfer->easy);
      active_.erase(transfer->easy);
      give_up_turn(*transfer);
      transfer->end(fail(stalled_error()));
    }
  }

  // Until the next transfer could stall, at most a second; curl's own timers cut it shorter.
  int poll_timeout_ms() const {
    const Clock::time_point now = Clock::now();
    auto wait = std::chrono::milliseconds(1000);
    for (const auto& [easy, transfer] : active_) {
      if (!stall_counts(*transfer)) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(transfer->heard_at +
                                                                     *transfer->stall_bound - now);
      wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    return static_cast<int>(wait.count());
  }

  void resume_held() {
    for (const std::shared_ptr<Transfer>& transfer : take_posted(resumed_)) {
      if (!transfer->paused || !active_.contains(transfer->easy)) continue;
      transfer->paused = false;
      transfer->heard_at = Clock::now();
      // The kept piece goes to the sink from within this call, which may hold back again.
      const CURLcode code = curl().easy_pause(transfer->easy, CURLPAUSE_CONT);
      if (code != CURLE_OK) finish(transfer->easy, code);
    }
  }

  void finish_done() {
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      finish(message->easy_handle, message->data.result);
    }
  }

  void finish(CURL* easy, CURLcode code) {
    curl().multi_remove_handle(multi_, easy);
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    std::shared_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);
    give_up_turn(*transfer);
    transfer->end(outcome_of(*transfer, code));
  }

  static Outcome outcome_of(Transfer& transfer, CURLcode code) {
    if (code == CURLE_OK && transfer.deliver_head()) return std::move(transfer.head);
    if (transfer.sink_failure) {
      return fail(TransferError{TransferErrorKind::Stopped, *transfer.sink_failure});
    }
    const char* url = nullptr;
    curl().easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
    return fail(error_for(code, url ? url : ""));
  }

  CURLM* multi_ = nullptr;  // made by the engine thread once libcurl is in; under mutex_
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  bool stopped_ = false;   // the loop has ended: nothing is queued any more
  bool unloaded_ = false;  // libcurl could not be loaded
  std::vector<std::shared_ptr<Transfer>> incoming_;
  std::vector<std::weak_ptr<Transfer>> resumed_;
  std::vector<std::weak_ptr<Transfer>> cancelled_;
  // Engine thread only.
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
  std::array<LaneTurns, 2> lanes_;  // Images, Downloads
  std::uint64_t next_turn_ = 0;
};

Engine& engine() {
  // Never destroyed: its thread runs until the process ends or shutdown.
  static Engine* const instance = new Engine();
  return *instance;
}

void resume_transfer(std::weak_ptr<Transfer> transfer) { engine().resume(std::move(transfer)); }

// What a built client gives each of its transfers.
struct ClientSettings {
  const std::string& user_agent;
  Lane lane;
  std::optional<std::chrono::milliseconds> stall_bound;
};

void start_transfer(const std::optional<ClientSettings>& client, Request request,
                    std::shared_ptr<BodySink> sink, const Cancellation& cancellation,
                    Completion complete) {
  if (!client) {
    complete(fail(TransferError{TransferErrorKind::Transport, "the HTTP client was not built"}));
    return;
  }
  // Checked and set up on the engine thread: libcurl parses the URL, and only that thread
  // loads it.
  auto transfer = std::make_shared<Transfer>();
  transfer->request = std::move(request);
  transfer->sink = std::move(sink);
  transfer->lane = client->lane;
  transfer->user_agent = client->user_agent;
  transfer->urgent = transfer->request.urgent;
  transfer->stall_bound = client->stall_bound;
  transfer->cancellation = cancellation;
  transfer->complete = std::move(complete);
  // Given from now on (or given already), the cancellation reaches the engine thread.
  cancellation.on_cancel([weak = transfer->weak_from_this()] { engine().cancel(weak); });
  engine().submit(std::move(transfer));
}

}  // namespace

void start_loading_transfer_library() { (void)engine(); }

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= 'A' && byte <= 'Z');
    return alnum || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (text::equals_ascii_case_insensitive(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

Result<void> check_absolute_url(std::string_view url) {
  const ParsedUrl parsed = parse_url(url);
  if (!parsed.url) return fail(Error{url_error_text(parsed.code)});
  return {};
}

Result<HttpClient> HttpClient::build(std::string user_agent, Lane lane,
                                     std::optional<std::chrono::milliseconds> stall_bound) {
  if (user_agent.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return fail(Error{"the user agent holds a line break or NUL"});
  }
  if (stall_bound && *stall_bound <= std::chrono::milliseconds(0)) {
    return fail(Error{"the stall bound is not above zero"});
  }
  HttpClient client;
  client.config_ = std::make_shared<const Config>(
      Config{.user_agent = std::move(user_agent), .lane = lane, .stall_bound = stall_bound});
  return client;
}

const std::string& HttpClient::user_agent() const {
  static const std::string none;
  return config_ ? config_->user_agent : none;
}

Task<Result<ResponseHead, TransferError>> HttpClient::fetch_to(
    Request request, std::shared_ptr<BodySink> sink) const {
  const Cancellation never;
  return fetch_to(std::move(request), std::move(sink), never);
}

Task<Result<ResponseHead, TransferError>> HttpClient::fetch_to(Request request,
                                                               std::shared_ptr<BodySink> sink,
                                                               Cancellation cancellation) const {
  // Named locals only: GCC 12 mishandles temporaries inside `co_return co_await`.
  auto start = [config = config_, &request, &sink, &cancellation](Completion complete) {
    std::optional<ClientSettings> client;
    if (config) client.emplace(config->user_agent, config->lane, config->stall_bound);
    start_transfer(client, std::move(request), std::move(sink), cancellation, std::move(complete));
  };
  Outcome outcome = co_await detail::await_callback<Outcome>(std::move(start));
  co_return outcome;
}

Task<Result<Response, TransferError>> HttpClient::fetch(Request request) const {
  const Cancellation never;
  return fetch(std::move(request), never);
}

Task<Result<Response, TransferError>> HttpClient::fetch(Request request,
                                                        Cancellation cancellation) const {
  auto body = std::make_shared<BoundedBody>(max_whole_body);
  auto head = co_await fetch_to(std::move(request), body, cancellation);
  if (!head) {
    if (body->over_bound()) {
      co_return fail(
          TransferError{TransferErrorKind::BodyTooLarge, "the response body is too large"});
    }
    co_return fail(std::move(head).error());
  }
  co_return Response{.head = std::move(*head), .body = std::move(*body).body()};
}

}  // namespace lumora::net
