// The state machine driven end to end without a window: every Effect goes through run_effect
// to the fake photo service on loopback, every result back through apply_api_event, until
// no effect is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/core/effects/run_effect.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/reducer.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora {
namespace {

using fake_service::PhotoService;

constexpr const char* email = "ann@lumora.test";
constexpr const char* password = "correct horse";

// The tests lean on these values. The search test needs more than 30 descriptions with "golden",
// so another seed or a smaller count can break it. The account starts with one empty collection
// and no favourites, which the tests count from.
fake_service::PhotoServiceConfig service_config() {
  fake_service::PhotoServiceConfig config;
  config.seed = 4242;
  config.photo_count = 400;
  config.accounts = {fake_service::Account{
      .email = email,
      .password = password,
      .token = {},
      .favorites = {},
      .collections = {fake_service::SeedCollection{.title = "Trips", .items = {}}}}};
  return config;
}

// The shell's part: runs effects in order, one request each, and keeps what the user sees.
struct StateLoop {
  ApiClient client;
  AppState state{};
  // Grows over successive calls to run(); only run_and_collect() empties it first.
  std::vector<std::string> messages{};
  // The last token the effects asked to keep, held apart from state.token so that a test can start
  // again with it.
  std::optional<std::string> stored_token{};

  // Works through a first-in, first-out queue: one effect runs to its end, its result goes into
  // the state, and the effects that follow from it join the back.
  void run(Effects effects) {
    std::deque<Effect> pending;
    // Also applies messages and token changes when the starting effects bring no request at all.
    absorb(std::move(effects), pending);
    // Bounded: a loop that keeps asking is a fault, not something to wait out.
    for (int step = 0; step < 50 && !pending.empty(); ++step) {
      Effect effect = std::move(pending.front());
      pending.pop_front();
      // The token is read from the state at each step, so one set by a sign-in result is already
      // used by the effects that result queued.
      auto handle =
          net::network_runtime().spawn(run_effect(client, state.token, std::move(effect)));
      auto outcome = handle.wait_for(std::chrono::seconds(20));
      // A failed ASSERT_TRUE returns from this function only, which therefore has to be void; the
      // calling test carries on.
      ASSERT_TRUE(outcome.has_value() && outcome->has_value()) << "run_effect did not end in time";
      absorb(apply_api_event(state, std::move(**outcome)), pending);
    }
    EXPECT_TRUE(pending.empty()) << "effects were still coming";
  }

  // The messages of the last run only.
  std::vector<std::string> run_and_collect(Effects effects) {
    messages.clear();
    run(std::move(effects));
    return messages;
  }

 private:
  void absorb(Effects effects, std::deque<Effect>& pending) {
    for (Effect& effect : effects.effects) pending.push_back(std::move(effect));
    for (std::string& message : effects.messages) messages.push_back(std::move(message));
    if (effects.token_to_store) stored_token = effects.token_to_store;
    // Comes after the store, so effects that ask for both leave no token.
    if (effects.clear_token) stored_token.reset();
  }
};

ApiClient client_for(const std::string& base_url) {
  auto client = new_api_client_with_base(base_url, app_user_agent());
  EXPECT_TRUE(client.has_value());
  return *client;
}

std::vector<std::uint64_t> ids_of(const std::vector<Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items) ids.push_back(item.id);
  return ids;
}

class StateLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = PhotoService::start(service_config());
    ASSERT_NE(service_, nullptr);
    // Built here and not with the fixture, because the client needs an address that is known only
    // once the service runs.
    loop_.emplace(StateLoop{.client = client_for(service_->base_url())});
  }

  // Signs in through the sign-in form, as a user would.
  void sign_in() {
    // A start without a stored token comes first and must leave the user signed out, so that the
    // form below does the signing in.
    loop_->run(sign_in_with_token(loop_->state, std::nullopt));
    ASSERT_FALSE(loop_->state.signed_in);
    EXPECT_EQ(loop_->run_and_collect(begin_sign_in(loop_->state, email, password)),
              std::vector<std::string>{});
  }

  // Held by pointer so that a test can destroy the service midway and go on without it.
  std::unique_ptr<PhotoService> service_;
  std::optional<StateLoop> loop_;
};

TEST_F(StateLoopTest, SignInBringsTheFeedAndTheLibrary) {
  sign_in();
  const AppState& state = loop_->state;
  const fake_service::Catalogue& catalogue = service_->library().catalogue();
  EXPECT_TRUE(state.signed_in);
  EXPECT_FALSE(state.signing_in);
  EXPECT_EQ(state.token, service_->library().token_of(email));
  EXPECT_EQ(loop_->stored_token, state.token);

  ASSERT_EQ(state.sources.size(), catalogue.sources.size());
  EXPECT_EQ(state.sources[0].title, catalogue.sources[0].title);
  std::vector<std::uint64_t> first_page;
  // A page holds 30 photos in catalogue order, so indexes 0 to 29 are the first one. The other 370
  // are why has_more is expected to be true.
  for (std::size_t i = 0; i < 30; ++i) first_page.push_back(catalogue.photos[i].id);
  EXPECT_EQ(ids_of(state.items), first_page);
  EXPECT_TRUE(state.has_more);
  EXPECT_FALSE(state.loading);
  EXPECT_EQ(state.listing_url, service_->base_url() + "/api/v2/items.json");

  ASSERT_EQ(state.collections.size(), 1u);
  EXPECT_EQ(state.collections[0].title, "Trips");
  EXPECT_TRUE(state.favorite_ids.empty());

  // The previews the feed names are real pictures on the same service.
  const auto preview = service_->library().handle(
      fake_service::parse_request("GET",
                                  state.items[0].preview_url.substr(service_->base_url().size())),
      service_->base_url());
  EXPECT_EQ(preview.content_type, "image/jpeg");
  // The library was asked directly, without the network. FF D8 is how a JPEG begins, so this
  // checks the content and not just the declared type.
  EXPECT_EQ(preview.body.substr(0, 2), "\xFF\xD8");
}

TEST_F(StateLoopTest, SearchListsItsFirstPageAndTheNextPageAppends) {
  sign_in();
  // Counted from the catalogue itself, so the expected total follows the seed and is not a fixed
  // number.
  std::size_t matches = 0;
  for (const auto& photo : service_->library().catalogue().photos) {
    matches += photo.description.find("golden") != std::string::npos ? 1 : 0;
  }
  ASSERT_GT(matches, 30u) << "the seed should give a second page";

  EXPECT_EQ(loop_->run_and_collect(set_search_text(loop_->state, "golden")),
            std::vector<std::string>{"Found " + std::to_string(matches) + " photos"});
  // A reference, so the checks after the next run see the changed state; the ids of the first page
  // are copied out before that.
  AppState& state = loop_->state;
  EXPECT_EQ(state.view_mode, ViewMode{view::SearchResults{}});
  ASSERT_EQ(state.items.size(), 30u);
  EXPECT_EQ(state.search_total, matches);
  const std::vector<std::uint64_t> first = ids_of(state.items);

  EXPECT_EQ(loop_->run_and_collect(load_next_page(state, 2000.0)), std::vector<std::string>{});
  // The second page adds 30 at most: 45 matches would give 45 items, 75 would give 60.
  EXPECT_EQ(state.items.size(), std::min<std::size_t>(matches, 60));
  EXPECT_EQ(state.page, 2u);
  const std::vector<std::uint64_t> all = ids_of(state.items);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));  // appended, not replaced
  for (const Item& item : state.items) {
    SCOPED_TRACE(item.id);
    EXPECT_NE(item.description.value_or("").find("golden"), std::string::npos);
    // Catches pages that overlap, which the total alone would not show.
    EXPECT_EQ(std::count(all.begin(), all.end(), item.id), 1);
  }

  // The second page was asked for at the listing address the service gave, with "page".
  const auto requests = service_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/api/v2/items/search.json");
  EXPECT_NE(requests.back().target.find("page=2"), std::string::npos);
}

TEST_F(StateLoopTest, AFavouriteAddedIsInTheLibraryOnTheNextLoad) {
  sign_in();
  const std::uint64_t id = loop_->state.items.at(3).id;
  EXPECT_EQ(loop_->run_and_collect(add_favorite(loop_->state, id)), std::vector<std::string>{});

  // The next start with the stored token loads the library afresh from the service.
  const std::optional<std::string> token = loop_->stored_token;
  ASSERT_TRUE(token.has_value());
  loop_->run(sign_in_with_token(loop_->state, token));
  // Favourite ids are kept as text while item ids are numbers, hence the conversion.
  EXPECT_EQ(loop_->state.favorite_ids, std::vector<std::string>{std::to_string(id)});
  EXPECT_EQ(loop_->state.favorites_count, 1u);

  loop_->run(show_favorites(loop_->state));
  EXPECT_EQ(ids_of(loop_->state.items), std::vector<std::uint64_t>{id});
}

TEST_F(StateLoopTest, CollectionEditsReachTheService) {
  sign_in();
  const std::uint64_t item = loop_->state.items.at(0).id;
  // The spaces around the title are expected to be gone in the stored collection.
  loop_->run(create_collection(loop_->state, "  Red cars "));
  ASSERT_EQ(loop_->state.collections.size(), 2u);
  // The new collection follows "Trips", so it is at index 1. Its id is the handle for every later
  // edit in this test.
  const std::uint64_t id = loop_->state.collections[1].id;
  EXPECT_EQ(loop_->state.collections[1].title, "Red cars");

  loop_->run(rename_collection(loop_->state, id, "Old cars"));
  loop_->run(toggle_item_in_collection(loop_->state, id, item));
  // The list was last cleared during sign_in(), so this covers the create, the rename and the
  // toggle together.
  EXPECT_EQ(loop_->messages, std::vector<std::string>{});

  loop_->run(sign_in_with_token(loop_->state, loop_->stored_token));
  ASSERT_EQ(loop_->state.collections.size(), 2u);
  // Compares the whole collection after a fresh load, so the title, the item list and the count
  // must all have reached the service.
  EXPECT_EQ(
      loop_->state.collections[1],
      (Collection{
          .id = id, .title = "Old cars", .items_flat = std::to_string(item), .items_count = 1}));
  loop_->run(show_collection(loop_->state, id));
  EXPECT_EQ(ids_of(loop_->state.items), std::vector<std::uint64_t>{item});

  // The deleted collection is the one on view, so the view has to fall back to all photos and load
  // their first page again.
  loop_->run(delete_collection(loop_->state, id));
  EXPECT_EQ(loop_->state.collections.size(), 1u);
  EXPECT_EQ(loop_->state.view_mode, ViewMode{view::All{}});
  EXPECT_EQ(loop_->state.items.size(), 30u);
}

TEST_F(StateLoopTest, FailuresReachTheUserAsTheirMessages) {
  loop_->run(sign_in_with_token(loop_->state, std::nullopt));
  EXPECT_EQ(loop_->run_and_collect(begin_sign_in(loop_->state, email, "wrong")),
            std::vector<std::string>{"Invalid login or password"});
  EXPECT_FALSE(loop_->state.signed_in);
  EXPECT_FALSE(loop_->state.signing_in);
  // A refused sign-in must not leave a token behind for the next start.
  EXPECT_EQ(loop_->stored_token, std::nullopt);

  // Shows that the failed attempt did not block a new one on the same state.
  EXPECT_EQ(loop_->run_and_collect(begin_sign_in(loop_->state, email, password)),
            std::vector<std::string>{});
  ASSERT_TRUE(loop_->state.signed_in);

  service_.reset();  // the service goes away; its port refuses connections
  EXPECT_EQ(loop_->run_and_collect(show_all(loop_->state)),
            std::vector<std::string>{"Offline - could not connect to server"});
  // The page shown before is not kept when its reload fails.
  EXPECT_TRUE(loop_->state.items.empty());
  EXPECT_EQ(loop_->run_and_collect(begin_sign_in(loop_->state, email, password)),
            std::vector<std::string>{"Offline - could not connect to server"});
}

}  // namespace
}  // namespace lumora
