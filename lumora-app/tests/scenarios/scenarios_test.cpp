// The program from start to quit as a user meets it (scenario_fixture.hpp): a first start
// and sign-in, a second start that finds everything where it was left, and the service going
// away in the middle of a run.

#include "scenario_fixture.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "lumora/app/commands/window_state.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/app/shell/toast.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/token_store.hpp"

namespace lumora::app::testing {
namespace {

constexpr std::string_view offline_text = "Offline - could not connect to server";

bool asked_for(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// A toast with that text among those shown since the toast id `since`.
const Toast* toast_saying(const Lumora& view, std::string_view text, std::uint64_t since = 0) {
  const auto found =
      std::find_if(view.core.toasts.begin(), view.core.toasts.end(),
                   [&](const Toast& toast) { return toast.id >= since && toast.message == text; });
  return found == view.core.toasts.end() ? nullptr : &*found;
}

// The toast as the last picture drew it: in its place and fully opaque, its entry over.
void expect_toast_drawn_in_place(Scenario& s, const Toast& toast) {
  const uikit::IdPath outer{uikit::id("toast", toast.id)};
  const uikit::IdPath box{uikit::id("toast", toast.id), uikit::id("toast-in", toast.id)};
  const auto outer_bounds = s.window().bounds(outer);
  const auto box_bounds = s.window().bounds(box);
  const auto box_style = s.window().style(box);
  ASSERT_TRUE(outer_bounds && box_bounds && box_style) << toast.message << " is not drawn";
  EXPECT_EQ(box_style->style.opacity, 1.f) << toast.message;
  EXPECT_EQ(box_bounds->origin.y, outer_bounds->origin.y) << toast.message << " is still sliding";
}

// A click into the top bar's search box, the text it held selected and typed over, Enter.
void search(Scenario& s, std::string_view text) {
  const uikit::TextInput& input = s.view().controls.search_input;
  s.click({"search"});
  s.window().key_into(input, Qt::Key_A, Qt::ControlModifier);
  s.window().type(input, text);
  ASSERT_EQ(input.text(), text);
  s.press_enter_in(input);
}

TEST(Scenario, FirstStartSignsInAndKeepsTheTokenInTheKeyringOnly) {
  run_scenario("first-start", [](Scenario& s) {
    // The sign-in reply waits for this gate, so that the spinner can be seen turning.
    const auto signed_in = std::make_shared<fake_service::Gate>();
    fake_service::PhotoServiceOptions options;
    options.on_request = [signed_in](const fake_service::RecordedRequest& request) {
      if (request.path == "/api/v1/users/sign_in") (void)signed_in->wait_for(wait_limit);
    };
    s.start_service(scenario_service_config(), std::move(options));
    const struct OpenOnExit {
      std::shared_ptr<fake_service::Gate> gate;
      ~OpenOnExit() { gate->open(); }
    } open_on_exit{signed_in};

    s.run_program([&] {
      ASSERT_FALSE(s.view().core.state.signed_in);
      // Shown once the keyring has answered that it holds no token.
      ASSERT_TRUE(s.wait_until([&] { return s.shown({"sign-in"}); }));
      // The release check runs at every start, signed in or not.
      ASSERT_TRUE(s.wait_until([&] { return !s.platform().prompts.empty(); }));
      EXPECT_EQ(s.platform().prompts.front().message, update_prompt_message);
      s.platform().prompt_answers.front()(std::size_t{1});  // not now
      s.shot("sign-in");

      s.sign_in_with_demo_account();
      EXPECT_TRUE(s.view().core.state.signing_in);
      s.pass_time(std::chrono::milliseconds(700));  // the dots part from the spot they start on
      s.shot("signing-in");
      signed_in->open();
      ASSERT_TRUE(s.grid_arrived());
      // The library: the demo account's eight favourites and two collections.
      ASSERT_TRUE(s.wait_until([&] {
        return s.view().core.state.favorites_count == 8 &&
               s.view().core.state.collections.size() == 2;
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
  });
}

TEST(Scenario, SecondStartFindsWindowThemeSearchesAndCachedPreviews) {
  run_scenario("second-start", [](Scenario& s) {
    const uikit::Bounds placed{{120, 60}, {1280, 800}};
    s.run_program([&] {
      // Without saved bounds the window opens at its default size, centred.
      EXPECT_EQ(s.program().window_options().bounds,
                (uikit::Bounds{{240, 125}, main_window_min_size}));
      s.sign_in_with_demo_account();
      s.resize_window(placed);
      ASSERT_TRUE(s.grid_arrived());
      s.pass_time(window_save_delay + std::chrono::milliseconds(100));

      ASSERT_EQ(s.view().core.settings.theme, Theme::Dark);
      s.click({"theme-switch"});
      EXPECT_EQ(s.view().core.settings.theme, Theme::White);
      search(s, "lake");
      ASSERT_TRUE(s.grid_arrived());
      EXPECT_EQ(s.view().core.state.search_query, "lake");
      s.click({"save-search"});
      ASSERT_NE(toast_saying(s.view(), "Search saved"), nullptr);
      ASSERT_TRUE(s.shown({uikit::id("saved-search", 0)}));
      search(s, "forest");
      ASSERT_TRUE(s.grid_arrived());
      EXPECT_EQ(s.view().core.state.search_query, "forest");
      s.shot("before-quit");
      s.close_window();
    });

    s.service().clear_requests();
    s.run_program([&] {
      EXPECT_EQ(s.program().window_options().bounds, placed);
      EXPECT_EQ(s.window().viewport(), placed.size);
      // Signed in with the kept token, straight to the feed.
      ASSERT_TRUE(s.grid_arrived());
      EXPECT_FALSE(s.shown({"sign-in"}));
      const Lumora& view = s.view();
      EXPECT_EQ(view.core.settings.theme, Theme::White);
      EXPECT_EQ(view.core.settings.recent_searches, (std::vector<std::string>{"forest", "lake"}));
      ASSERT_EQ(view.core.settings.saved_searches.size(), 1u);
      EXPECT_EQ(view.core.settings.saved_searches.front().query, "lake");
      EXPECT_TRUE(s.shown({uikit::id("saved-search", 0)}));
      s.shot("after-start");

      const std::vector<std::string> paths = s.request_paths();
      EXPECT_FALSE(asked_for(paths, "/api/v1/users/sign_in"));
      EXPECT_FALSE(view.frame.band_image_urls.empty());
      for (const std::string& url : view.frame.band_image_urls) {
        const uikit::ImageEntry* entry = s.program().images().find(uikit::image_source(url));
        ASSERT_NE(entry, nullptr) << url;
        EXPECT_EQ(entry->state, uikit::LoadState::Loaded) << url;
      }
      for (const std::string& path : paths) {
        EXPECT_FALSE(path.starts_with("/images/")) << "asked the service for " << path;
      }
    });
  });
}

TEST(Scenario, ServiceStopsMidRunAndTheToastsSayOffline) {
  run_scenario("offline", [](Scenario& s) {
    s.run_program([&] {
      s.sign_in_with_demo_account();
      ASSERT_TRUE(s.grid_arrived());
      const std::vector<std::uint64_t> listed = listed_ids(s.view());
      ASSERT_TRUE(s.view().core.state.has_more);
      const Settings settings = s.view().core.settings;
      // Scrolling to the end of the list asks for the next page.
      const auto scroll_to_the_end = [&s] {
        for (int turn = 0; turn < 40 && !s.view().core.state.loading_more; ++turn) {
          s.wheel({"main"}, -600);
        }
        return s.view().core.state.loading_more;
      };

      s.stop_service();
      std::uint64_t since = s.view().core.next_toast_id;
      ASSERT_TRUE(scroll_to_the_end());
      ASSERT_TRUE(s.wait_until([&] {
        return !s.view().core.state.loading_more && toast_saying(s.view(), offline_text, since);
      }));
      EXPECT_EQ(listed_ids(s.view()), listed);
      EXPECT_TRUE(s.view().core.state.has_more);
      s.shot("offline-paging");
      expect_toast_drawn_in_place(s, *toast_saying(s.view(), offline_text, since));

      since = s.view().core.next_toast_id;
      search(s, "forest");
      ASSERT_TRUE(s.wait_until([&] {
        return !s.view().core.state.loading && toast_saying(s.view(), offline_text, since);
      }));
      ASSERT_TRUE(s.settle());  // no job is left waiting
      // The list, its paging and the view are as they were; nothing was signed out or dropped.
      EXPECT_EQ(listed_ids(s.view()), listed);
      EXPECT_TRUE(s.view().core.state.has_more);
      EXPECT_TRUE(std::holds_alternative<view::All>(s.view().core.state.view_mode));
      EXPECT_TRUE(s.view().core.state.signed_in);
      EXPECT_EQ(s.view().core.settings.saved_searches, settings.saved_searches);
      s.shot("offline-search");
      expect_toast_drawn_in_place(s, *toast_saying(s.view(), offline_text, since));

      // The notices go in their time.
      s.pass_time(toast_shown_for + toast_fades_for);
      EXPECT_EQ(toast_saying(s.view(), offline_text), nullptr);

      // Back on its port: the page that failed comes on the next scroll, then the search that
      // failed goes through from the text still in the box.
      s.start_service();
      s.wheel({"main"}, 300);
      ASSERT_TRUE(scroll_to_the_end());
      ASSERT_TRUE(s.wait_until([&] { return !s.view().core.state.loading_more; }));
      const std::vector<std::uint64_t> paged = listed_ids(s.view());
      ASSERT_GT(paged.size(), listed.size());
      EXPECT_TRUE(std::equal(listed.begin(), listed.end(), paged.begin()));
      EXPECT_EQ(std::set<std::uint64_t>(paged.begin(), paged.end()).size(), paged.size())
          << "a page came twice";

      ASSERT_EQ(s.view().controls.search_input.text(), "forest");
      s.click({"search"});
      s.press_enter_in(s.view().controls.search_input);
      ASSERT_TRUE(s.grid_arrived());
      EXPECT_EQ(s.view().core.state.search_query, "forest");
      EXPECT_TRUE(std::holds_alternative<view::SearchResults>(s.view().core.state.view_mode));
      s.shot("back-online");
    });
  });
}

}  // namespace
}  // namespace lumora::app::testing
