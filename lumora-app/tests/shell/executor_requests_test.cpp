// The runtime executor and the service: a core record's toasts, token and requests, the
// requests and the token at start-up, an answer that finds the view gone, a failed save.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "shell/runtime_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::RuntimeView;
using testing::server_wait;
namespace fs = std::filesystem;

// Runs core effects through the real executor against a local photo service and checks the state,
// the toasts, the token store and the requests that arrived. Effects come from a core operation or
// are written by hand, run_on_view starts them, and settle waits until their answers have been
// applied. Where the order of events matters, a gate holds a reply back until the test has signed
// out or destroyed the view. The settings tests follow the same path with a file write in place of
// a request.
constexpr const char* email = "ann@lumora.test";
constexpr const char* password = "correct horse";

// Writes down what the executor asks of it, with the toasts on screen at that moment.
class RecordingTokenStore final : public TokenStore {
 public:
  RecordingTokenStore(std::shared_ptr<std::vector<std::string>> log, bool failing)
      : log_(std::move(log)), failing_(failing) {}
  // Returns zero until the test replaces it: the store has to exist before the view whose toasts
  // it counts.
  std::function<std::size_t()> toasts = [] { return std::size_t{0}; };
  std::optional<std::string> load() override { return token_; }
  Result<void> save(std::string_view token) override {
    log_->push_back("save " + std::string(token) + " after " + std::to_string(toasts()));
    // Raised after the log entry is written. The count is atomic, so a test that sees it on
    // another thread can then read the entry.
    ++calls_;
    // A failing store still logs and counts the call but leaves its token alone, so the test can
    // tell an attempt from a success.
    if (failing_) return fail(Error{"keyring locked"});
    token_ = std::string(token);
    return {};
  }
  Result<void> clear() override {
    log_->push_back("clear after " + std::to_string(toasts()));
    ++calls_;
    if (failing_) return fail(Error{"keyring locked"});
    token_.reset();
    return {};
  }
  // Saves and clears so far; the log holds them once this says so.
  std::size_t calls() const { return calls_.load(); }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
  std::atomic<std::size_t> calls_ = 0;
  bool failing_;
  // Starting with a token lets the rows tell "left alone" from "cleared".
  std::optional<std::string> token_ = "earlier";
};

// Each row gives a record and the calls expected from it. With both token fields set, the save
// comes before the clear, so "t1" is written and then removed and no token is left. The number
// after "after" is the count of toasts at that moment: two messages give "save t2 after 2", so
// messages come first.
TEST(CoreRecords, ToastsThenTheTokenSavedThenCleared) {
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
    auto log = std::make_shared<std::vector<std::string>>();
    auto store = std::make_unique<RecordingTokenStore>(log, row.failing_store);
    // Taken before the store is moved into the context. Moving the unique_ptr leaves the object
    // where it is, so the reference stays good as long as the view owns the store.
    RecordingTokenStore& recording = *store;
    AppContext context;
    context.token_store = std::move(store);
    testing::TestView t(std::move(context), {.jobs = testing::Jobs::OnRuntime});
    recording.toasts = [&t] { return t.view().core.toasts.size(); };
    run_on_view(t.view(), effects_of(row.effects));
    // The keyring's calls run on their own queue, off the UI thread.
    EXPECT_TRUE(t.pump_until([&] { return recording.calls() >= row.log.size(); }));
    // For the row "nothing" the wait above is over at once, as 0 calls are expected, and the log
    // must still be empty.
    EXPECT_EQ(*log, row.log);
    EXPECT_EQ(recording.load(), row.token_left);
    EXPECT_EQ(t.view().core.toasts.size(), row.effects.messages.size())
        << "a store failure shows nothing";
  }
}

std::unique_ptr<fake_service::PhotoService> start_service() {
  fake_service::PhotoServiceConfig config;
  config.accounts = {fake_service::Account{.email = email, .password = password}};
  return fake_service::PhotoService::start(config);
}

// Keeps the order of arrival and any duplicates, so comparing the whole list also catches a
// request that was sent twice.
std::vector<std::string> paths_of(const std::vector<fake_service::RecordedRequest>& requests) {
  std::vector<std::string> paths;
  for (const auto& request : requests) paths.push_back(request.path);
  return paths;
}

TEST(ServiceRequests, SignInStoresTheTokenAndTheFollowUpRequestsCarryIt) {
  auto service = start_service();
  ASSERT_NE(service, nullptr);
  // Asked of the service directly, to have a value to compare with the one that arrives through
  // the sign-in.
  const std::string token = service->library().token_of(email);
  lumora::testing::TempDir dir;
  testing::TestView t(testing::runtime_context(dir.path(), service->base_url()),
                      {.jobs = testing::Jobs::OnRuntime});
  Lumora& view = t.view();
  view.controls.email_input.set_text(email);
  view.controls.password_input.set_text(password);
  t.send(msg::SubmitSignIn{});
  // Signing in is over only when the flag is up, the busy flag is down and the feed has items. The
  // settle after it lets the remaining requests finish before they are counted.
  ASSERT_TRUE(t.pump_until([&] {
    const AppState& state = view.core.state;
    return state.signed_in && !state.signing_in && !state.items.empty();
  }));
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(t.services().token_store->load(), token);
  EXPECT_TRUE(view.core.toasts.empty());
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/api/v1/users/sign_in");
  // Only the sign-in has a known place, the first. The follow-up requests may arrive in either
  // order, so this one is looked up by its path.
  const auto library = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.path == "/api/v2/endpoint/user.json";
  });
  ASSERT_NE(library, requests.end());
  // The token travels in the query, which is part of the target and not of the path.
  EXPECT_NE(library->target.find("integration_token=" + token), std::string::npos);
}

TEST(ServiceRequests, AtStartWithAStoredTokenFeedLibraryAndTheReleaseCheck) {
  auto service = start_service();
  ASSERT_NE(service, nullptr);
  lumora::testing::TempDir dir;
  AppContext context = testing::runtime_context(dir.path(), service->base_url());
  auto store = std::make_unique<MemoryTokenStore>();
  // The token is stored before the view is built and started, because the start decides from it
  // whether to load the feed and the library.
  ASSERT_TRUE(store->save(service->library().token_of(email)).has_value());
  context.token_store = std::move(store);
  testing::TestView t(std::move(context), {.jobs = testing::Jobs::OnRuntime});
  t.start();
  ASSERT_TRUE(t.settle());
  // Started in this order, they run at the same time: the service sees them in any order,
  // and nothing else once all three are answered.
  std::vector<std::string> seen = paths_of(service->requests());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/api/v2/endpoint.json", "/api/v2/endpoint/user.json",
                                            "/api/v2/releases/platforms"}));
  const AppState& state = t.view().core.state;
  EXPECT_TRUE(state.signed_in);
  EXPECT_FALSE(state.signing_in);
  EXPECT_FALSE(state.items.empty());
  EXPECT_TRUE(t.view().core.toasts.empty());
}

TEST(ServiceRequests, AtStartWithoutATokenOnlyTheReleaseCheckAndTheOldDragOutFilesGo) {
  auto service = start_service();
  ASSERT_NE(service, nullptr);
  lumora::testing::TempDir dir;
  AppContext context = testing::runtime_context(dir.path(), service->base_url());
  // Copied out now, as the context is moved into the view below.
  const fs::path drag_out = *context.drag_out_dir;
  lumora::testing::write_bytes(drag_out / "nested" / "17.jpg", "left from the last run");
  testing::TestView t(std::move(context), {.jobs = testing::Jobs::OnRuntime});
  t.start();
  ASSERT_TRUE(t.settle());
  // Without a token neither the feed nor the library is asked for.
  EXPECT_EQ(paths_of(service->requests()), std::vector<std::string>{"/api/v2/releases/platforms"});
  EXPECT_FALSE(t.view().core.state.signed_in);
  // The removal of the folder is polled for on its own; settling is not taken as proof that it is
  // done.
  EXPECT_TRUE(testing::wait_until([&] { return !fs::exists(drag_out); }));
  EXPECT_TRUE(t.view().core.toasts.empty()) << "a missing or removed folder is no concern";
}

// The release check is no part of the first screen: it goes once the window has painted.
TEST(ServiceRequests, TheReleaseCheckWaitsForTheWindowsFirstPaint) {
  auto service = start_service();
  ASSERT_NE(service, nullptr);
  lumora::testing::TempDir dir;
  testing::FakeShellWindow shell;
  // Set before the view starts, so that the first paint cannot slip through.
  shell.hold_first_paint = true;
  testing::TestView t(testing::runtime_context(dir.path(), service->base_url()),
                      {.jobs = testing::Jobs::OnRuntime, .shell_window = &shell});
  t.start();
  ASSERT_TRUE(t.settle());
  // Everything the start set going has settled, and still no request has arrived: the check is
  // waiting for the paint, not merely slow.
  EXPECT_TRUE(service->requests().empty());
  shell.paint();
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(paths_of(service->requests()), std::vector<std::string>{"/api/v2/releases/platforms"});
}

// Each row is run twice from a fresh state. The first time its effects are never sent but answered
// by hand with a failure; the second time they go to an address where nothing answers. Both ways
// must end in the same state.
TEST(ServiceRequests, AFailedRequestEndsLikeTheFailedOutcomeOfAJobThatThrew) {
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
  const std::string dead = testing::dead_base_url();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A job that ends abnormally is handed back as this failure of its effect.
    CommandView thrown;
    const Effects started = row.start(thrown.state());
    // Makes sure that the operation raised the flag, or its being down afterwards would prove
    // nothing.
    ASSERT_TRUE(row.busy(thrown.state()));
    for (const Effect& effect : started.effects) {
      thrown.t.send(msg::RequestAnswered{
          failed_result(effect, api_error::Offline{.error = "exception: worker died"})});
    }
    ASSERT_FALSE(row.busy(thrown.state()));

    lumora::testing::TempDir dir;
    testing::TestView failed(testing::runtime_context(dir.path(), dead),
                             {.jobs = testing::Jobs::OnRuntime});
    Effects again = row.start(failed.view().core.state);
    run_on_view(failed.view(), effects_of(std::move(again)));
    ASSERT_TRUE(failed.settle());
    // The whole states are compared, not just the busy flags, so a lost connection may leave
    // nothing behind that the failure made by hand does not.
    EXPECT_EQ(thrown.state(), failed.view().core.state);
  }
}

TEST(ServiceRequests, AnAnswerAfterTheViewIsGoneIsDropped) {
  RuntimeView r;
  auto gate = std::make_shared<fake_service::Gate>();
  r.server->route(
      "GET", "/api/v2/endpoint/user.json",
      fake_service::Reply{.body = R"({"collections":[],"favorites":""})", .hold = gate});
  (void)sign_in_with_token(r.state(), "tok");
  run_on_view(r.view(), effects_of(Effects{.effects = {LoadUserData{}}}));
  // The request must have reached the service before the view goes. Otherwise the view could be
  // gone before there was any answer to drop.
  ASSERT_TRUE(r.server->wait_for_requests(1, server_wait));
  r.t.root.reset();
  // Opened only after the view is destroyed, so the reply is certain to come too late.
  gate->open();
  ASSERT_TRUE(r.t.settle()) << "the job ended and its outcome went nowhere";
  EXPECT_EQ(r.t.executor->pending(), 0u);
}

// An unfavourite sent before Log Out and failing after it is not undone into the signed-out
// state, and no toast tells of it on the sign-in screen.
TEST(ServiceRequests, AnAnswerOfAnEarlierSessionChangesNothing) {
  RuntimeView r;
  auto gate = std::make_shared<fake_service::Gate>();
  r.server->route("DELETE", "/api/v2/favorites/7.json",
                  fake_service::Reply{.status = 500, .body = "{}", .hold = gate});
  (void)sign_in_with_token(r.state(), "tok");
  // Lowered by hand, since no library answer arrives here to end the sign-in.
  r.state().signing_in = false;
  r.state().favorite_ids = {"7"};
  r.state().favorites_count = 1;
  // The removal changes the state at once and returns the request to send. Its reply is held, so
  // the sign-out below comes between the request and its failure.
  run_on_view(r.view(), effects_of(remove_favorite(r.state(), 7)));
  ASSERT_TRUE(r.server->wait_for_requests(1, server_wait));
  run_on_view(r.view(), effects_of(sign_out_state(r.state())));
  // The copy is taken before the gate opens and serves as the state that the late failure must not
  // touch.
  const AppState signed_out = r.state();
  gate->open();
  ASSERT_TRUE(r.t.settle());
  EXPECT_EQ(r.state(), signed_out);
  // Undoing the removal would bring the count back to 1.
  EXPECT_EQ(r.state().favorites_count, 0u);
  EXPECT_TRUE(r.toasts().empty());
}

TEST(SettingsSave, AFailedWriteIsPrintedAndTheSearchStillCountsAsSaved) {
  RuntimeView r;
  lumora::testing::write_bytes(r.dir.path() / "plain-file", "x");
  r.t.services().settings_path = r.dir.path() / "plain-file" / "settings.json";  // a file's folder
  r.view().controls.search_input.set_text("sea");
  ::testing::internal::CaptureStderr();
  r.t.send(msg::SaveCurrentSearch{});
  // An EXPECT lets the test go on after a failure, so the capture below is still ended.
  EXPECT_TRUE(r.t.settle());  // the write's failure is printed by its job
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(printed.starts_with("failed to save settings: ")) << printed;
  EXPECT_EQ(r.toasts(), std::vector<std::string>{"Search saved"});
  // The search is kept in memory although the file could not be written, which is why the toast
  // reports success.
  EXPECT_EQ(r.view().core.settings.saved_searches.size(), 1u);
}

TEST(SettingsSave, TheFileHoldsTheSettingsAsTheyWereAsked) {
  RuntimeView r;
  r.t.send(msg::ToggleTheme{});
  // The second change follows before the first write has been waited for. If an older copy of the
  // settings were written last, the file would have the new theme but not the new folder.
  r.t.send(msg::DownloadFolderPicked{r.dir.path() / "elsewhere"});
  ASSERT_TRUE(r.t.settle()) << "written off the UI thread, the second after the first";
  const Settings saved = load_settings(*r.t.services().settings_path);
  EXPECT_EQ(saved, r.view().core.settings);
  EXPECT_EQ(saved.download_folder, r.dir.path() / "elsewhere");
}

}  // namespace
}  // namespace lumora::app
