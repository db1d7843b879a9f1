/*
 * Tests the photo library in process: request targets are parsed and handed straight to the
 * library, so no server or port is involved. Apart from the catalogue test, which compares
 * generated catalogues directly, each test builds its own library from one fixed configuration and
 * checks the status and the body of the replies. Expected values are mostly worked out again from
 * the catalogue rather than written down, so the tests depend on the seed only where a sample must
 * exist. Edits live in the library object, which makes the order of calls matter within a test but
 * not between tests.
 */
#include "fake_service/library.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fake_service/catalogue.hpp"

namespace fake_service {
namespace {

using Json = nlohmann::json;

// Nothing needs to listen here; the library only uses it as the prefix of the URLs it reports,
// such as the refresh URL.
constexpr std::string_view base = "http://127.0.0.1:4242";

// 75 photos make two full pages of 30 and a partial one of 15, which the paging test counts on.
// The single collection matters too: a collection created later is found at index 1.
PhotoServiceConfig config_with_account() {
  PhotoServiceConfig config;
  config.seed = 99;
  config.photo_count = 75;
  config.accounts = {Account{.email = "ann@lumora.test",
                             .password = "right",
                             .token = "ann-token",
                             .favorites = {},
                             .collections = {SeedCollection{.title = "Trips", .items = {}}}}};
  return config;
}

// Goes through the same parser as the running service, so percent signs, plus signs and missing
// parameters are covered as well.
ServiceReply call(PhotoLibrary& library, std::string method, std::string_view target) {
  return library.handle(parse_request(std::move(method), target), base);
}

// Throws on a body that is not JSON, which fails the test. An empty body, as in a 204 reply, must
// therefore be compared as text instead.
Json body_of(const ServiceReply& reply) { return Json::parse(reply.body); }

// Keeps the order of the page, so callers can check sorting as well as membership.
std::vector<std::uint64_t> ids_of(const Json& page) {
  std::vector<std::uint64_t> ids;
  for (const Json& item : page.at("items")) ids.push_back(item.at("id").get<std::uint64_t>());
  return ids;
}

// The same seed must give the same photos, since clients and tests may hold on to ids between
// runs; another seed must give different ids.
TEST(FakeCatalogue, RepeatsForASeedAndVariesShapesAndColours) {
  const Catalogue first = make_catalogue(7, 60);
  const Catalogue again = make_catalogue(7, 60);
  const Catalogue other = make_catalogue(8, 60);
  ASSERT_EQ(first.photos.size(), 60u);
  std::vector<std::uint64_t> first_ids, again_ids, other_ids;
  std::set<std::string> colours;
  bool square = false, portrait = false, landscape = false;
  for (std::size_t i = 0; i < first.photos.size(); ++i) {
    const Photo& photo = first.photos[i];
    first_ids.push_back(photo.id);
    again_ids.push_back(again.photos[i].id);
    other_ids.push_back(other.photos[i].id);
    EXPECT_EQ(photo.description, again.photos[i].description);
    EXPECT_EQ(photo.palette, again.photos[i].palette);
    EXPECT_NE(std::find(std::begin(colour_names), std::end(colour_names), photo.colour),
              std::end(colour_names));
    colours.insert(photo.colour);
    // The three ranges meet without overlap: 0.95 and 1.05 themselves count as square, so a photo
    // sets just one of the flags. The filter test uses the same limits.
    square |= photo.ratio() >= 0.95 && photo.ratio() <= 1.05;
    portrait |= photo.ratio() < 0.95;
    landscape |= photo.ratio() > 1.05;
    EXPECT_NE(first.find_source(photo.source_id), nullptr);
  }
  EXPECT_EQ(first_ids, again_ids);
  EXPECT_NE(first_ids, other_ids);
  // Ids rise with the catalogue index, so catalogue order is also id order.
  EXPECT_TRUE(std::is_sorted(first_ids.begin(), first_ids.end()));
  EXPECT_GE(colours.size(), 5u);
  EXPECT_TRUE(square && portrait && landscape);
}

// A wrong password, an unknown account and a missing password all get the same 401, so the status
// does not tell which part was wrong.
TEST(FakeSignIn, AnswersConfiguredAccountsOnly) {
  PhotoLibrary library(config_with_account());
  struct Row {
    const char* name;
    const char* target;
    int status;
  };
  const Row rows[] = {
      {"right password", "/api/v1/users/sign_in?email=ann%40lumora.test&password=right", 200},
      {"at sign unencoded", "/api/v1/users/sign_in?email=ann@lumora.test&password=right", 200},
      {"wrong password", "/api/v1/users/sign_in?email=ann@lumora.test&password=wrong", 401},
      {"unknown account", "/api/v1/users/sign_in?email=bob@lumora.test&password=right", 401},
      {"no password", "/api/v1/users/sign_in?email=ann@lumora.test", 401},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ServiceReply reply = call(library, "POST", row.target);
    EXPECT_EQ(reply.status, row.status);
    const Json body = body_of(reply);
    if (row.status == 200) {
      // The extra parentheses keep the commas inside the braces from being taken as separate macro
      // arguments.
      EXPECT_EQ(body, (Json{{"integration_token", "ann-token"}}));
    } else {
      // Neither "message" nor "error": the client's own wording is shown.
      EXPECT_FALSE(body.contains("message"));
      EXPECT_FALSE(body.contains("error"));
    }
  }
}

TEST(FakeListings, PagesOfThirtyWithCountAndRefreshUrl) {
  PhotoLibrary library(config_with_account());
  struct Row {
    const char* name;
    const char* target;
    std::size_t items;
    const char* refresh_url;
    bool search_count;
  };
  // The refresh URL is the request without its page number and with the other parameters kept:
  // page=3&shuffle=false comes back as shuffle=false. A page past the end is an empty list with
  // status 200, not an error.
  const Row rows[] = {
      {"first page", "/api/v2/items.json", 30, "http://127.0.0.1:4242/api/v2/items.json", false},
      {"last partial page", "/api/v2/items.json?page=3&shuffle=false", 15,
       "http://127.0.0.1:4242/api/v2/items.json?shuffle=false", false},
      {"past the end", "/api/v2/items.json?page=4", 0, "http://127.0.0.1:4242/api/v2/items.json",
       false},
      {"search keeps its query", "/api/v2/items/search.json?query=&shuffle=true", 30,
       "http://127.0.0.1:4242/api/v2/items/search.json?query=&shuffle=true", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ServiceReply reply = call(library, "GET", row.target);
    ASSERT_EQ(reply.status, 200);
    const Json page = body_of(reply);
    EXPECT_EQ(page.at("items").size(), row.items);
    // The count is that of the items on this page, not of the whole listing: page 3 reports 15,
    // not 75.
    EXPECT_EQ(page.at("meta").at("count"), row.items);
    EXPECT_EQ(page.at("meta").at("refresh_url"), row.refresh_url);
    EXPECT_EQ(page.at("meta").contains("search_results_count"), row.search_count);
  }

  // Pages do not overlap, shuffled or not, and a shuffled order repeats.
  for (const char* shuffle : {"false", "true"}) {
    SCOPED_TRACE(shuffle);
    // One set across all three pages: a repeated id fails the insert, and a final size of 75 shows
    // that no photo was skipped.
    std::set<std::uint64_t> seen;
    for (int page = 1; page <= 3; ++page) {
      const std::string target =
          "/api/v2/items.json?page=" + std::to_string(page) + "&shuffle=" + shuffle;
      for (const std::uint64_t id : ids_of(body_of(call(library, "GET", target)))) {
        EXPECT_TRUE(seen.insert(id).second) << id;
      }
    }
    EXPECT_EQ(seen.size(), 75u);
  }
  // Two calls to the same library must agree, so a shuffle may not depend on earlier requests.
  // Otherwise photos could repeat or go missing while a client pages through.
  EXPECT_EQ(ids_of(body_of(call(library, "GET", "/api/v2/items.json?shuffle=true"))),
            ids_of(body_of(call(library, "GET", "/api/v2/items.json?shuffle=true"))));
  EXPECT_NE(ids_of(body_of(call(library, "GET", "/api/v2/items.json?shuffle=true"))),
            ids_of(body_of(call(library, "GET", "/api/v2/items.json?shuffle=false"))));
}

TEST(FakeListings, FiltersBySourceColourAndAspect) {
  PhotoLibrary library(config_with_account());
  const Catalogue& catalogue = library.catalogue();
  // A reference into the library's own catalogue, which the row predicates capture in turn, so the
  // library has to outlive the rows.
  const Photo& sample = catalogue.photos.front();
  struct Row {
    const char* name;
    std::string target;
    // States the filter a second time, independently of the library, to select the expected
    // photos.
    std::function<bool(const Photo&)> keeps;
  };
  const Row rows[] = {
      {"source", "/api/v2/items/filter.json?source=" + std::to_string(sample.source_id),
       [&](const Photo& p) { return p.source_id == sample.source_id; }},
      {"colour", "/api/v2/items.json?color=" + sample.colour,
       [&](const Photo& p) { return p.colour == sample.colour; }},
      {"portrait", "/api/v2/items.json?aspect=Portrait",
       [](const Photo& p) { return p.ratio() < 0.95; }},
      {"square within a source",
       "/api/v2/items/filter.json?aspect=Square&source=" + std::to_string(sample.source_id),
       [&](const Photo& p) {
         return p.source_id == sample.source_id && p.ratio() >= 0.95 && p.ratio() <= 1.05;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint64_t> expected;
    for (const Photo& photo : catalogue.photos) {
      // Only the first page is requested, so the expected ids stop at the page size. They are in
      // catalogue order, which these targets must return without asking for shuffle=false.
      if (row.keeps(photo) && expected.size() < page_size) expected.push_back(photo.id);
    }
    // Two empty lists would compare equal and prove nothing. A new seed or photo count can trip
    // this, for instance if the sample's source has no square photo.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ids_of(body_of(call(library, "GET", row.target))), expected);
  }
  // An unknown source is refused with 422 rather than answered with an empty page.
  EXPECT_EQ(call(library, "GET", "/api/v2/items/filter.json?source=999").status, 422);
}

TEST(FakeSearch, MatchesWordsAndWholeWordsWhenStrict) {
  PhotoLibrary library(config_with_account());
  const Catalogue& catalogue = library.catalogue();
  // Reads the total number of matches rather than the length of the item list, which ends at 30 on
  // one page.
  auto count_of = [&](std::string_view target) {
    return body_of(call(library, "GET", target)).at("meta").at("search_results_count");
  };
  auto expected = [&](auto keeps) {
    std::size_t n = 0;
    for (const Photo& photo : catalogue.photos) n += keeps(photo) ? 1 : 0;
    return n;
  };
  // "oun" is inside "mountain" and "round"-like words but is no word of its own.
  const std::size_t partial =
      expected([](const Photo& p) { return p.description.find("oun") != std::string::npos; });
  ASSERT_GT(partial, 0u);
  EXPECT_EQ(count_of("/api/v2/items/search.json?query=oun&shuffle=false"), partial);
  EXPECT_EQ(count_of("/api/v2/items/search.json?query=oun&shuffle=false&strict=true"), 0u);
  // Descriptions are lists separated by commas, and this takes the first entry. Without a comma,
  // find returns npos and substr yields the whole text. The word then goes into the target
  // unencoded.
  const std::string word = catalogue.photos.front().description.substr(
      0, catalogue.photos.front().description.find(','));
  const std::size_t exact = expected([&](const Photo& p) {
    // Wrapping both sides in separators turns a substring search into a whole-entry match: "red"
    // is found in ", red, round," but not in ", redwood, round,".
    return (", " + p.description + ",").find(", " + word + ",") != std::string::npos;
  });
  EXPECT_EQ(count_of("/api/v2/items/search.json?query=" + word + "&strict=true&shuffle=false"),
            exact);
  const std::uint64_t source = catalogue.photos.front().source_id;
  // The empty query matches by words nothing in particular, leaving the source as the filter.
  // Search names that parameter source_id, while the filter path calls it source.
  const Json within = body_of(
      call(library, "GET",
           "/api/v2/items/search.json?query=&shuffle=false&source_id=" + std::to_string(source)));
  for (const Json& item : within.at("items")) EXPECT_EQ(item.at("source_id"), source);
}

// One long sequence in which each step builds on the one before, so moving or dropping a call
// changes what the later checks should see.
TEST(FakeLibrary, FavouritesAndCollectionsFollowEdits) {
  PhotoLibrary library(config_with_account());
  const std::string first = std::to_string(library.catalogue().photos[0].id);
  const std::string second = std::to_string(library.catalogue().photos[1].id);
  const std::string token = "integration_token=ann-token";
  // Fetches the account afresh on each use, so the checks see the stored state and not the reply
  // to the edit.
  auto user = [&] { return body_of(call(library, "GET", "/api/v2/endpoint/user.json?" + token)); };

  EXPECT_EQ(call(library, "POST", "/api/v2/favorites?item_id=" + first + "&" + token).status, 200);
  EXPECT_EQ(call(library, "POST", "/api/v2/favorites?item_id=" + second + "&" + token).status, 200);
  EXPECT_EQ(user().at("favorites"), first + "," + second);
  EXPECT_EQ(user().at("favorites_count"), 2);
  // The listing puts the newest favourite first, while the account's text field above keeps the
  // order of adding: "first,second" there, second then first here.
  EXPECT_EQ(ids_of(body_of(call(library, "GET", "/api/v2/favorites.json?shuffle=false&" + token))),
            (std::vector<std::uint64_t>{std::stoull(second), std::stoull(first)}));
  // The item id is sent both in the path and as a parameter.
  EXPECT_EQ(
      call(library, "DELETE", "/api/v2/favorites/" + first + ".json?item_id=" + first + "&" + token)
          .status,
      200);
  EXPECT_EQ(user().at("favorites"), second);

  // %5B and %5D are the encoded square brackets of collection[title], and the plus sign stands for
  // a space, hence "Red cars" below.
  const Json created = body_of(
      call(library, "POST", "/api/v2/collections.json?collection%5Btitle%5D=Red+cars&" + token));
  // The reply to a create carries the account's full list: the configured "Trips" and then the new
  // one.
  ASSERT_EQ(created.at("collections").size(), 2u);
  const std::uint64_t id = created.at("collections")[1].at("id");
  EXPECT_EQ(created.at("collections")[1].at("title"), "Red cars");
  const std::string path = "/api/v2/collections/" + std::to_string(id);
  EXPECT_EQ(call(library, "PUT", path + ".json?collection%5Btitle%5D=Old+cars&" + token).status,
            200);
  EXPECT_EQ(call(library, "POST", path + "/add_item.json?item_id=" + first + "&" + token).status,
            200);
  EXPECT_EQ(call(library, "POST", path + "/add_item.json?item_id=" + second + "&" + token).status,
            200);
  EXPECT_EQ(call(library, "POST", path + "/remove_item.json?item_id=" + first + "&" + token).status,
            200);
  // Sums up the four edits: the new title replaced the old, and of the two items added only the
  // second is left. The items are a text field, as the favourites are, so one item is just its id
  // as a string.
  EXPECT_EQ(user().at("collections")[1],
            (Json{{"id", id}, {"title", "Old cars"}, {"items_flat", second}, {"items_count", 1}}));
  EXPECT_EQ(ids_of(body_of(call(library, "GET", path + ".json?shuffle=false&" + token))),
            (std::vector<std::uint64_t>{std::stoull(second)}));
  const Json deleted = body_of(call(library, "DELETE", path + ".json?" + token));
  // Deleting answers with the collections that remain, here only "Trips"; the deleted path then
  // gives 404 even with a valid token.
  EXPECT_EQ(deleted.at("collections").size(), 1u);
  EXPECT_EQ(call(library, "GET", path + ".json?" + token).status, 404);
}

// These paths report a bad token with status 200 and an error text in the body, so a client has to
// look at the body. Sign-in differs: it uses 401 and has no error key.
TEST(FakeLibrary, TurnsAwayUnknownTokensWithAnErrorText) {
  PhotoLibrary library(config_with_account());
  const char* targets[][2] = {{"GET", "/api/v2/endpoint/user.json?integration_token="},
                              {"GET", "/api/v2/endpoint/user.json?integration_token=nope"},
                              {"GET", "/api/v2/favorites.json?integration_token=nope"},
                              {"POST", "/api/v2/favorites?integration_token=&item_id=1"},
                              {"POST", "/api/v2/collections.json?integration_token=nope"}};
  for (const auto& [method, target] : targets) {
    SCOPED_TRACE(target);
    const ServiceReply reply = call(library, method, target);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(body_of(reply).at("error").is_string());
  }
}

// Both paths give the same reply, whether or not a version is passed. Unset optional fields must
// appear as null instead of being left out, because the whole object is compared.
TEST(FakeRelease, AnswersTheConfiguredReleaseOrNoContent) {
  PhotoServiceConfig with_release = config_with_account();
  with_release.release = ReleaseInfo{.url = "https://get.example/any",
                                     .windows_url = std::nullopt,
                                     .linux_url = "https://get.example/linux",
                                     .name = "Spring",
                                     .notes = std::nullopt,
                                     .version = "4.2.0"};
  PhotoLibrary released(with_release);
  PhotoLibrary unreleased(config_with_account());
  for (const char* path : {"/api/v2/releases/platforms?version=4.1.0", "/api/v2/releases/mac"}) {
    SCOPED_TRACE(path);
    const ServiceReply reply = call(released, "GET", path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(body_of(reply), (Json{{"url", "https://get.example/any"},
                                    {"windows_url", nullptr},
                                    {"linux_url", "https://get.example/linux"},
                                    {"name", "Spring"},
                                    {"notes", nullptr},
                                    {"version", "4.2.0"}}));
    const ServiceReply none = call(unreleased, "GET", path);
    EXPECT_EQ(none.status, 204);
    // Compared as raw text, since parsing an empty body as JSON would throw.
    EXPECT_EQ(none.body, "");
  }
}

// Decodes the served bytes, so the sizes are those of the real image and must equal the ones in
// the catalogue.
TEST(FakePictures, AreJpegsOfTheListedSizes) {
  PhotoLibrary library(config_with_account());
  const Photo& photo = library.catalogue().photos[3];
  struct Row {
    const char* name;
    std::string target;
    int width;
    int height;
  };
  const Row rows[] = {
      {"preview", "/images/preview/" + std::to_string(photo.id) + ".jpg", int(photo.preview_width),
       int(photo.preview_height)},
      {"full", "/images/full/" + std::to_string(photo.id) + ".jpg", int(photo.width),
       int(photo.height)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ServiceReply reply = call(library, "GET", row.target);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "image/jpeg");
    QImage image;
    // Naming the format makes the load fail for data of another image type, even if the content
    // type says JPEG.
    ASSERT_TRUE(
        image.loadFromData(QByteArray(reply.body.data(), qsizetype(reply.body.size())), "JPEG"));
    EXPECT_EQ(image.width(), row.width);
    EXPECT_EQ(image.height(), row.height);
    // The main colour fills the top-left corner unless a disc covers it; both are palette colours.
    const QRgb corner = image.pixel(0, 0);
    // JPEG is lossy, so each channel may be off by up to 47: a palette value of 200 accepts 153 to
    // 247. All three channels must fit the same palette colour.
    const auto near = [corner](Rgb colour) {
      return std::abs(qRed(corner) - colour.red) < 48 &&
             std::abs(qGreen(corner) - colour.green) < 48 &&
             std::abs(qBlue(corner) - colour.blue) < 48;
    };
    EXPECT_TRUE(std::any_of(photo.palette.begin(), photo.palette.end(), near));
  }
  // An id that is not in the catalogue has no picture, so it gets 404 rather than a made-up image.
  EXPECT_EQ(call(library, "GET", "/images/preview/1.jpg").status, 404);
}

}  // namespace
}  // namespace fake_service
