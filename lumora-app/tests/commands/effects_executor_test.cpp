// run_effects and the request loop: toasts, the token, one job per effect, the grid's scroll
// position, the re-render, and what comes back from the jobs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "fake_service/photo_service.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "support/root_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::BareRoot;
using testing::pump_until;
using testing::wait_until;

// Runs effect records against a bare view and checks what happens around them: the order of toasts
// and token changes, the grid's scroll position, and the path of an answer back into the state.
// Requests run on the network runtime, and their answers reach the view only when the test pumps
// its executor. That is why the tests wait on a condition of the state before comparing anything.
// Failing requests come from an address where nobody listens or from a job that throws, successful
// ones from the fake service.
constexpr const char* email = "ann@lumora.test";
constexpr const char* password = "correct horse";

ApiClient client_for(const std::string& base_url) {
  auto client = new_api_client_with_base(base_url, app_user_agent());
  EXPECT_TRUE(client.has_value());
  return *client;
}

// A loopback address where nothing listens any more: every request fails as Offline.
std::string dead_base_url() {
  // The server is a local of this function and stops when it returns. The address is copied out
  // first and stays well-formed, with nothing behind it.
  auto server = fake_service::FakeService::start();
  EXPECT_NE(server, nullptr);
  return server->base_url();
}

// Writes down what run_effects asks of it, with the toasts on screen at that moment.
class RecordingTokenStore final : public TokenStore {
 public:
  // The toast count comes in as a function, so each log line shows the number at the moment of the
  // call and not at construction.
  RecordingTokenStore(std::vector<std::string>& log, std::function<std::size_t()> toasts,
                      bool failing)
      : log_(log), toasts_(std::move(toasts)), failing_(failing) {}
  std::optional<std::string> load() override { return token_; }
  Result<void> save(std::string_view token) override {
    // Logged before the failure check, so an attempt that fails is written down too.
    log_.push_back("save " + std::string(token) + " after " + std::to_string(toasts_()));
    // Returns before the token is changed: after a failed save the old one is still there.
    if (failing_) return fail(Error{"keyring locked"});
    token_ = std::string(token);
    return {};
  }
  Result<void> clear() override {
    log_.push_back("clear after " + std::to_string(toasts_()));
    // As with save, a failed clear leaves the stored token in place.
    if (failing_) return fail(Error{"keyring locked"});
    token_.reset();
    return {};
  }

 private:
  // Belongs to the test, which reads it after run_effects, and has to be alive whenever save or
  // clear runs.
  std::vector<std::string>& log_;
  std::function<std::size_t()> toasts_;
  bool failing_;
  // Starts out filled, so a row can tell an untouched store ("earlier") from a cleared one
  // (nullopt).
  std::optional<std::string> token_ = "earlier";
};

TEST(RunEffects, ToastsThenTokenSavedThenCleared) {
  struct Row {
    const char* name;
    Effects effects;
    bool failing_store;
    std::vector<std::string> log;
    std::optional<std::string> token_left;
  };
  const Row rows[] = {
      {"nothing", Effects{}, false, {}, "earlier"},
      {"save", Effects{.token_to_store = "t1"}, false, {"save t1 after 0"}, "t1"},
      {"clear", Effects{.clear_token = true}, false, {"clear after 0"}, std::nullopt},
      {"save before clear",
       Effects{.token_to_store = "t1", .clear_token = true},
       false,
       {"save t1 after 0", "clear after 0"},
       std::nullopt},
      {"messages first",
       Effects{.messages = {"a", "b"}, .token_to_store = "t2", .clear_token = true},
       false,
       {"save t2 after 2", "clear after 2"},
       std::nullopt},
      {"store failing",
       Effects{.messages = {"a"}, .token_to_store = "t3"},
       true,
       {"save t3 after 1"},
       "earlier"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BareRoot fixture;
    Lumora& view = fixture.view();
    std::vector<std::string> log;
    view.token_store = std::make_unique<RecordingTokenStore>(
        log, [&view] { return view.toasts.size(); }, row.failing_store);
    // The log tells the order: "save t2 after 2" means that both messages were already on screen
    // when the token was saved.
    run_effects(view, row.effects);
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(view.token_store->load(), row.token_left);
    EXPECT_EQ(view.toasts.size(), row.effects.messages.size()) << "a store failure shows nothing";
    // This holds for the empty record as well, which changes nothing else.
    EXPECT_TRUE(fixture.window->dirty()) << "every record re-renders";
  }
}

TEST(RunEffects, NewListGenerationScrollsTheGridToTheTop) {
  struct Row {
    const char* name;
    std::uint64_t seen;
    std::uint64_t generation;
    uikit::Point offset_after;
  };
  // The third row goes from 5 down to 0, so the grid must react to any difference and not just to
  // a larger number.
  const Row rows[] = {{"same list", 3, 3, {0, -300}},
                      {"new list", 3, 4, {0, 0}},
                      {"signed out: back to 0", 5, 0, {0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BareRoot fixture;
    Lumora& view = fixture.view();
    view.seen_list_generation = row.seen;
    view.state.list_generation = row.generation;
    // Scrolls away from the top first; otherwise the rows that reset the position could not be
    // told from the one that keeps it.
    view.grid_scroll_handle.set_offset({0, -300});
    run_effects(view, Effects{});
    EXPECT_EQ(view.grid_scroll_handle.offset(), row.offset_after);
    // The number is taken over in each case, so the next record with the same generation leaves
    // the scroll position alone.
    EXPECT_EQ(view.seen_list_generation, row.generation);
    EXPECT_TRUE(fixture.window->dirty());
  }
}

TEST(RunEffects, RecordToastsComeBeforeTheirRequestsAnswer) {
  BareRoot fixture;
  Lumora& view = fixture.view();
  view.api_client = client_for(dead_base_url());
  (void)sign_in_with_token(view.state, "stale");
  run_effects(view, Effects{.effects = {LoadUserData{}}, .messages = {"first", "second"}});
  // The failed request lowers the signing-in flag, which makes it the sign that the answer has
  // arrived and its toast can be compared.
  ASSERT_TRUE(pump_until(*fixture.executor, [&] { return !view.state.signing_in; }));
  std::vector<std::string> shown;
  for (const Toast& toast : view.toasts) shown.push_back(toast.message);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"first", "second", "Offline - could not connect to server"}));
}

TEST(RunEffects, SignInStoresTheTokenAndTheFollowUpRequestsCarryIt) {
  fake_service::PhotoServiceConfig config;
  config.accounts = {fake_service::Account{.email = email, .password = password}};
  auto service = fake_service::PhotoService::start(config);
  ASSERT_NE(service, nullptr);
  // Asked from the service beforehand, so the stored token is compared with a known value and not
  // with itself.
  const std::string token = service->library().token_of(email);

  BareRoot fixture;
  Lumora& view = fixture.view();
  view.api_client = client_for(service->base_url());
  run_effects(view, begin_sign_in(view.state, email, password));
  // All three conditions are needed: the sign-in alone would end the wait before the follow-up
  // requests had filled the list.
  ASSERT_TRUE(pump_until(*fixture.executor, [&] {
    return view.state.signed_in && !view.state.signing_in && !view.state.items.empty();
  }));
  EXPECT_EQ(view.token_store->load(), token);
  EXPECT_TRUE(view.toasts.empty());
  const auto requests = service->requests();
  // One sign-in and two follow-ups. An extra or repeated request fails the test here.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/api/v1/users/sign_in");
  // Looked up by path, so the test does not depend on which follow-up request arrives first.
  const auto library = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.path == "/api/v2/endpoint/user.json";
  });
  // Guards the use of the iterator below, since end() must not be dereferenced.
  ASSERT_NE(library, requests.end());
  EXPECT_NE(library->target.find("integration_token=" + token), std::string::npos);
}

// A job that throws stands in for any abnormal end of a request task.
net::Task<EffectResult> throwing_request() {
  // The return type is written out because a lambda that only throws would otherwise be deduced as
  // void.
  auto job = []() -> EffectResult { throw std::runtime_error("worker died"); };
  // The exception comes out of this co_await, so the task ends by throwing and never gives a
  // result.
  EffectResult result = co_await net::run_blocking(std::move(job));
  co_return result;
}

TEST(AwaitEffectResult, AJobThatThrowsEndsLikeAFailedRequest) {
  struct Row {
    const char* name;
    std::function<Effects(AppState&)> start;  // the operation that raised the busy flag
    std::function<bool(const AppState&)> busy;
  };
  const Row rows[] = {
      {"sign-in", [](AppState& s) { return begin_sign_in(s, email, password); },
       [](const AppState& s) { return s.signing_in; }},
      {"library at start-up", [](AppState& s) { return sign_in_with_token(s, "tok"); },
       [](const AppState& s) { return s.signing_in; }},
      {"search", [](AppState& s) { return start_search(s, "forest", std::nullopt); },
       [](const AppState& s) { return s.loading; }},
  };
  // Used for the second half of each row, where the request fails in the ordinary way.
  const ApiClient dead = client_for(dead_base_url());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last effect of the operation is the one whose answer lowers the flag.
    BareRoot thrown;
    const Effect effect = row.start(thrown.view().state).effects.back();
    // Without this the wait below could succeed at once, with the flag never having been raised.
    ASSERT_TRUE(row.busy(thrown.view().state));
    // The task throws and brings no result, so the effect passed along is what tells which
    // operation failed.
    await_effect_result(net::network_runtime().spawn(throwing_request()), thrown.view().hand_back,
                        effect);
    ASSERT_TRUE(pump_until(*thrown.executor, [&] { return !row.busy(thrown.view().state); }));

    // A second view goes through the same operation, but its request runs and fails because nobody
    // listens at the address.
    BareRoot failed;
    failed.view().api_client = dead;
    (void)row.start(failed.view().state);
    await_effect_result(
        net::network_runtime().spawn(run_api_request_task(dead, failed.view().state.token, effect)),
        failed.view().hand_back, effect);
    ASSERT_TRUE(pump_until(*failed.executor, [&] { return !row.busy(failed.view().state); }));

    // Compares the whole state and not just the flag, so a thrown job may leave nothing different
    // from an ordinary failure.
    EXPECT_EQ(thrown.view().state, failed.view().state);
  }
}

TEST(AwaitEffectResult, AnswerAfterTheViewIsGoneDoesNothing) {
  auto server = fake_service::FakeService::start();
  ASSERT_NE(server, nullptr);
  auto gate = std::make_shared<fake_service::Gate>();
  server->route("GET", "/api/v2/endpoint/user.json",
                fake_service::Reply{.body = R"({"collections":[],"favorites":""})", .hold = gate});

  BareRoot fixture;
  fixture.view().api_client = client_for(server->base_url());
  (void)sign_in_with_token(fixture.view().state, "tok");
  run_effects(fixture.view(), Effects{.effects = {LoadUserData{}}});
  // Makes sure the request has reached the server and is held there before the view goes away.
  ASSERT_TRUE(server->wait_for_requests(1, 10s));
  // Drops the view and then the window. The executor stays alive in the fixture, so the answer
  // still has a queue to arrive in.
  fixture.root.reset();
  fixture.window.reset();
  gate->open();
  // Waits until the answer is queued. Running the queue earlier would find it empty and prove
  // nothing.
  ASSERT_TRUE(wait_until([&] { return fixture.executor->pending() > 0; }));
  fixture.executor->run_pending();  // finds no view: the answer is dropped
  // Moves the clock on, so that work waiting on a timer would also come due with the view gone.
  fixture.executor->advance(5s);
}

}  // namespace
}  // namespace lumora::app
