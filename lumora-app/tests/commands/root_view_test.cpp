// Building the root view: what it asks the service for at start, with and without a stored
// token, and what it does with the files it finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "support/recording_application.hpp"
#include "support/root_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;
using testing::wait_until;

// Used for the fake service's account and again to look up that account's token, so the two must
// stay the same.
constexpr const char* email = "ann@lumora.test";

// Lives in the unnamed namespace, so it cannot clash with a helper of the same name in another
// test file. The folder prefix differs too, which shows at a glance which tests left a folder
// behind.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("lumora-root-view-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Runs the root view against a fake service over its base URL. Member order matters: executor_ and
// test_window_ are references into app_ and window_, so those must be built first. A root created
// inside a test is destroyed before these members are.
class RootViewStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_service::PhotoServiceConfig config;
    config.accounts = {fake_service::Account{.email = email, .password = "pw"}};
    service_ = fake_service::PhotoService::start(config);
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use service_
    // without checking it.
    ASSERT_NE(service_, nullptr);
  }

  // Builds the start-up input with no settings, ledger or drag-out paths, so a test touches no
  // files unless it fills them in. Passing nullopt leaves the token store empty, which is the
  // signed-out start.
  AppContext context(std::optional<std::string> stored_token) {
    auto client = new_api_client_with_base(service_->base_url(), app_user_agent());
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    // EXPECT records the failure instead.
    EXPECT_TRUE(client.has_value());
    auto store = std::make_unique<MemoryTokenStore>();
    if (stored_token) {
      EXPECT_TRUE(store->save(*stored_token).has_value());
    }
    return AppContext{.api_client = *client,
                      .settings = {},
                      .settings_path = std::nullopt,
                      .ledger_path = std::nullopt,
                      .drag_out_dir = std::nullopt,
                      .download_client = client->http,
                      .token_store = std::move(store)};
  }

  // Returns the paths in the order the service recorded them, which need not be the order in which
  // the view started the requests.
  std::vector<std::string> paths() const {
    std::vector<std::string> paths;
    for (const auto& request : service_->requests()) paths.push_back(request.path);
    return paths;
  }

  std::unique_ptr<fake_service::PhotoService> service_;
  testing::RecordingApplication app_;
  uikit::ManualExecutor& executor_ = app_.manual_executor();
  testing::RecordingWindow window_{uikit::Bounds{{0, 0}, {1200, 800}}};
  uikit::TestWindow& test_window_ = window_.test_window();
};

TEST_F(RootViewStart, WithAStoredTokenLoadsFeedLibraryThenChecksForRelease) {
  RootView root = new_root_view(context(service_->library().token_of(email)), window_, app_);
  const Lumora& view = root.get();
  // The main layout shows at once, before anything has been answered.
  EXPECT_TRUE(view.state.signed_in);
  // Signed in and signing in at once: the stored token is enough to show the main layout, while
  // the second flag stays set until the service has answered.
  EXPECT_TRUE(view.state.signing_in);

  // Started in this order (feed, library, release check), they run at the same time, so the
  // service sees them in any order.
  ASSERT_TRUE(service_->wait_for_requests(3, 10s));
  // Waiting for a fourth request and expecting the wait to fail shows that the start sends three
  // and no more. This costs the full 300 ms on each passing run.
  EXPECT_FALSE(service_->wait_for_requests(4, 300ms));
  std::vector<std::string> seen = paths();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/api/v2/endpoint.json", "/api/v2/endpoint/user.json",
                                            "/api/v2/releases/platforms"}));
  // Answers take effect through the executor, which moves only when it is run. Waiting for the
  // requests alone would leave the state as it was at the start.
  ASSERT_TRUE(
      pump_until(executor_, [&] { return !view.state.signing_in && !view.state.items.empty(); }));
  EXPECT_TRUE(view.state.signed_in);
  EXPECT_TRUE(view.toasts.empty());
}

TEST_F(RootViewStart, WithoutATokenOnlyChecksForReleaseAndStillLoadsTheLedger) {
  TempDir dir;
  const auto ledger_path = dir.path / "downloads.json";
  const auto drag_out = dir.path / "drag-out";
  // The nested folder with a file in it means that removing an empty directory would not be
  // enough; the clean-up has to be recursive.
  std::filesystem::create_directories(drag_out / "nested");
  std::ofstream(drag_out / "nested" / "17.jpg") << "left from the last run";
  // A fixed time, the clock's epoch, survives being written and read back unchanged. The entry can
  // then be compared for equality.
  Entry entry = new_ledger_entry(Item{.id = 17, .extension = "jpg"}, std::nullopt,
                                 dir.path / "17.jpg", std::chrono::system_clock::time_point{});
  ASSERT_TRUE(save_ledger(Ledger{.entries = {entry}}, ledger_path).has_value());

  AppContext start = context(std::nullopt);
  start.ledger_path = ledger_path;
  start.drag_out_dir = drag_out;
  RootView root = new_root_view(std::move(start), window_, app_);
  const Lumora& view = root.get();
  EXPECT_FALSE(view.state.signed_in);
  // Checked before anything is pumped, so the ledger has to be in the state by the time
  // new_root_view returns.
  EXPECT_EQ(view.state.ledger_entries, std::vector<Entry>{entry});

  ASSERT_TRUE(service_->wait_for_requests(1, 10s));
  EXPECT_FALSE(service_->wait_for_requests(2, 300ms));
  EXPECT_EQ(paths(), std::vector<std::string>{"/api/v2/releases/platforms"});
  // Polled because the folder may still be there when the constructor returns; its removal does
  // not hold up the start.
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(drag_out); }));
}

TEST_F(RootViewStart, AMissingDragOutFolderIsNoError) {
  TempDir dir;
  AppContext start = context(std::nullopt);
  // The parent folder exists but this one is never created, as on a first run.
  start.drag_out_dir = dir.path / "drag-out";
  RootView root = new_root_view(std::move(start), window_, app_);
  ASSERT_TRUE(service_->wait_for_requests(1, 10s));
  // Runs work posted to the executor before looking at the toasts, so an error reported that way
  // would be seen.
  executor_.run_pending();
  EXPECT_TRUE(root.get().toasts.empty());
}

TEST_F(RootViewStart, SearchFocusOpensAndBlurClosesTheRecentSearches) {
  RootView root = new_root_view(context(std::nullopt), window_, app_);
  const Lumora& view = root.get();
  // A minimal tree with the two places focus can be, the root's handle and the search input. Focus
  // can then move between them without the real layout.
  test_window_.set_render([&](uikit::Cx& cx) -> uikit::Element& {
    return cx.div()
        .size_full()
        .track_focus(view.focus_handle)
        .child(cx.input_view(view.search_input));
  });
  test_window_.frame();
  view.search_input.focus(test_window_);
  // The focus change is reported to the view when a frame is drawn, so each move needs a frame
  // before its flags are checked.
  test_window_.frame();
  EXPECT_TRUE(view.search_focused);
  EXPECT_TRUE(view.recent_menu_open);
  test_window_.focus(view.focus_handle);
  test_window_.frame();
  EXPECT_FALSE(view.search_focused);
  EXPECT_FALSE(view.recent_menu_open);
}

}  // namespace
}  // namespace lumora::app
