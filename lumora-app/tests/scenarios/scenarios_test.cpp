// The program from start to quit as a user meets it (scenario_fixture.hpp): a first start
// and sign-in, a second start that finds everything where it was left, and the service going
// away in the middle of a run.

#include "scenario_fixture.hpp"

#include <algorithm>
#include <set>

#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/updater.hpp"
#include "lumora/core/settings/settings.hpp"

namespace lumora::app::testing {
namespace {

constexpr std::string_view offline_text = "Offline - could not connect to server";

bool asked_for(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool toast_says(const Lumora& view, std::string_view text) {
  return std::any_of(view.toasts.begin(), view.toasts.end(),
                     [&](const Toast& toast) { return toast.message == text; });
}

std::vector<std::uint64_t> listed_ids(const Lumora& view) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : view.state.items) ids.push_back(item.id);
  return ids;
}

// Submits a search as the Search box's Enter does.
// TODO(top bar): type into "search" and press Enter once the top bar draws the box.
void search(Scenario& s, std::string text) { search_for_text(s.view(), std::move(text)); }

TEST(Scenario, FirstStartSignsInAndKeepsTheTokenInTheKeyringOnly) {
  run_scenario("first-start", [](Scenario& s) {
    s.launch();
    ASSERT_FALSE(s.view().state.signed_in);
    ASSERT_TRUE(s.shown({"sign-in"}));
    // The release check runs at every start, signed in or not.
    ASSERT_TRUE(s.wait_until([&] { return !s.platform().prompts.empty(); }));
    EXPECT_EQ(s.platform().prompts.front().message, update_prompt_message);
    s.platform().prompt_answers.front()(std::size_t{1});  // not now
    s.shot("sign-in");

    s.sign_in_with_demo_account();
    EXPECT_TRUE(s.view().state.signing_in);
    s.shot("signing-in");
    ASSERT_TRUE(s.grid_arrived());
    // The library: the demo account's eight favourites and two collections.
    ASSERT_TRUE(s.wait_until([&] {
      return s.view().state.favorites_count == 8 && s.view().state.collections.size() == 2;
    }));
    EXPECT_FALSE(s.shown({"sign-in"}));
    EXPECT_TRUE(s.shown({"main"}));
    s.shot("feed");

    const std::vector<std::string> paths = s.request_paths();
    for (const char* path : {"/api/v2/releases/platforms", "/api/v1/users/sign_in",
                             "/api/v2/endpoint.json", "/api/v2/endpoint/user.json"}) {
      EXPECT_TRUE(asked_for(paths, path)) << path;
    }
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/v1/users/sign_in"), 1);

    const std::string token = s.service().library().token_of(demo_email);
    ASSERT_FALSE(token.empty());
    Result<std::string> kept =
        secret_service_credential_store()->read_secret(token_service, token_user);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, token);
    EXPECT_EQ(files_holding(s.home(), token), std::vector<std::filesystem::path>{});
    EXPECT_EQ(files_holding(s.home(), demo_password), std::vector<std::filesystem::path>{});
  });
}

TEST(Scenario, SecondStartFindsWindowThemeSearchesAndCachedPreviews) {
  run_scenario("second-start", [](Scenario& s) {
    const uikit::Bounds placed{{120, 60}, {1280, 800}};
    s.launch();
    // Without saved bounds the window opens at its default size, centred.
    EXPECT_EQ(s.program().window_options().bounds,
              (uikit::Bounds{{240, 125}, main_window_min_size}));
    s.sign_in_with_demo_account();
    s.resize_window(placed);
    ASSERT_TRUE(s.grid_arrived());
    s.pass_time(window_save_delay + std::chrono::milliseconds(100));

    // TODO(sidebar): click the theme switch once the sidebar draws it.
    s.view().settings.theme = Theme::White;
    persist_settings(s.view());
    notify(s.view());
    search(s, "lake");
    ASSERT_TRUE(s.grid_arrived());
    EXPECT_EQ(s.view().state.search_query, "lake");
    save_current_search(s.view());
    search(s, "forest");
    ASSERT_TRUE(s.grid_arrived());
    s.shot("before-quit");
    s.close_window();

    s.service().clear_requests();
    s.launch();
    EXPECT_EQ(s.program().window_options().bounds, placed);
    EXPECT_EQ(s.window().viewport(), placed.size);
    // Signed in with the kept token, straight to the feed.
    ASSERT_TRUE(s.grid_arrived());
    EXPECT_FALSE(s.shown({"sign-in"}));
    const Lumora& view = s.view();
    EXPECT_EQ(view.settings.theme, Theme::White);
    EXPECT_EQ(view.settings.recent_searches, (std::vector<std::string>{"forest", "lake"}));
    ASSERT_EQ(view.settings.saved_searches.size(), 1u);
    EXPECT_EQ(view.settings.saved_searches.front().query, "lake");
    s.shot("after-start");

    const std::vector<std::string> paths = s.request_paths();
    EXPECT_FALSE(asked_for(paths, "/api/v1/users/sign_in"));
    EXPECT_FALSE(view.band_image_urls.empty());
    for (const std::string& path : paths) {
      EXPECT_FALSE(path.starts_with("/images/")) << "asked the service for " << path;
    }
  });
}

TEST(Scenario, ServiceStopsMidRunAndTheToastsSayOffline) {
  run_scenario("offline", [](Scenario& s) {
    s.launch();
    s.sign_in_with_demo_account();
    ASSERT_TRUE(s.grid_arrived());
    const std::vector<std::uint64_t> listed = listed_ids(s.view());
    ASSERT_TRUE(s.view().state.has_more);
    const Settings settings = s.view().settings;

    s.stop_service();
    // Scrolling to the end asks for the next page, which cannot be had.
    for (int turn = 0; turn < 40 && !s.view().state.loading_more; ++turn) s.wheel({"main"}, -600);
    ASSERT_TRUE(s.wait_until(
        [&] { return !s.view().state.loading_more && toast_says(s.view(), offline_text); }));
    EXPECT_EQ(listed_ids(s.view()), listed);
    s.shot("offline-paging");

    s.view().toasts.clear();
    search(s, "forest");
    ASSERT_TRUE(s.wait_until(
        [&] { return !s.view().state.loading && toast_says(s.view(), offline_text); }));
    ASSERT_TRUE(s.settle());  // no job is left waiting
    EXPECT_TRUE(s.view().state.signed_in);
    EXPECT_EQ(s.view().settings.saved_searches, settings.saved_searches);
    s.shot("offline-search");

    // Back on its port: the same search goes through.
    s.start_service();
    search(s, "forest");
    ASSERT_TRUE(s.grid_arrived());
    EXPECT_EQ(s.view().state.search_query, "forest");
    s.shot("back-online");
  });
}

}  // namespace
}  // namespace lumora::app::testing
