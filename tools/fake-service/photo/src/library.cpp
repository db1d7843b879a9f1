/*
 * Answers the photo service's requests from state held in memory. Requests enter through handle(),
 * which sends image paths to picture() and, under mutex_, passes the rest to one private method
 * per endpoint group. Methods that work on an account find it by its token through user_for and
 * change its lists in place. Listings collect pointers to catalogue photos and hand them to
 * page_json, which filters, shuffles and cuts out one page. The catalogue does not change after
 * construction, so it is read without a lock, while accounts and the picture cache each have their
 * own mutex.
 */
#include "fake_service/library.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "fake_service/jpeg.hpp"

namespace fake_service {

using Json = nlohmann::ordered_json;

// The id is unique across all accounts. Items stand in the order they were added, and requests add
// a photo at most once.
struct PhotoLibrary::CollectionState {
  std::uint64_t id = 0;
  std::string title{};
  std::vector<std::uint64_t> items{};
};

// Users are created in the constructor and stay until the library goes, so a User pointer remains
// valid between requests; its contents still need mutex_.
struct PhotoLibrary::User {
  std::string email{};
  std::string password{};
  std::string token{};
  std::vector<std::uint64_t> favorites{};  // oldest first; listed newest first
  std::vector<CollectionState> collections{};
};

namespace {

// Returns -1 for anything but a hex digit, which decode_component uses to spot a broken escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "%2B" gives a plus sign that is not then read as a blank. Escapes that
// are cut short or not hex stay as they are: "100%" and "%zz" come out unchanged.
std::string decode_component(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// A blank becomes "%20", not "+"; decode_component reads both.
std::string encode_component(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // As a signed char, a byte of 0x80 or more would be negative and index outside the digits
    // table.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0f];
    }
  }
  return out;
}

// Accepts decimal digits that fill the whole text. Empty text, "12a", "-1", "+1" and numbers too
// large for 64 bits give none, while "007" gives 7.
std::optional<std::uint64_t> parse_id(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Changes ASCII capitals only; the bytes of other UTF-8 letters pass through untouched.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// Splits at whatever is not an ASCII letter, a digit or a byte of 0x80 and up; the last rule keeps
// UTF-8 words whole. "Misty, lake" gives "misty" and "lake".
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    if (letter) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(lower(word));
      word.clear();
    }
  }
  // A word that reaches the end of the text has no separator after it to store it.
  if (!word.empty()) words.push_back(lower(word));
  return words;
}

// FNV-1a, for shuffle orders that stay the same from page to page.
std::uint64_t text_hash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    // Without the cast, bytes of 0x80 and up would be sign-extended where char is signed, and the
    // hash would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Json is the ordered variant, so keys are sent in the order they are written in this code.
ServiceReply json_reply(int status, const Json& body) {
  return ServiceReply{.status = status, .content_type = "application/json", .body = body.dump()};
}

ServiceReply message_reply(int status, std::string_view message) {
  return json_reply(status, Json{{"message", message}});
}

// A success status with an "error" text: how the service turns a token away.
ServiceReply token_rejected() {
  return json_reply(200, Json{{"error", "Invalid integration token"}});
}

ServiceReply not_found() { return message_reply(404, "Not found"); }

// Joins ids in their given order, as "1003,1007"; an empty list gives an empty string.
std::string id_list(const std::vector<std::uint64_t>& ids) {
  std::string text;
  for (const std::uint64_t id : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  return text;
}

// The three bands meet without overlapping, so a photo fits exactly one: 400 by 533 has a ratio of
// 0.75 and is Portrait. An unknown aspect name filters nothing out.
bool in_aspect(const Photo& photo, std::string_view aspect) {
  const double ratio = photo.ratio();
  if (aspect == "Square") return ratio >= 0.95 && ratio <= 1.05;
  if (aspect == "Portrait") return ratio < 0.95;
  if (aspect == "Landscape") return ratio > 1.05;
  return true;
}

// "/prefix/{id}suffix" gives the id.
std::optional<std::uint64_t> id_between(std::string_view path, std::string_view prefix,
                                        std::string_view suffix) {
  // Demands at least one character for the id, and keeps the length subtraction below from
  // wrapping around.
  if (path.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  if (path.substr(path.size() - suffix.size()) != suffix) return std::nullopt;
  return parse_id(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

// The same seed and e-mail address give the same token, so a token outlives a restart with the
// same configuration. The text needs 21 bytes with its terminator: "tok-", 16 hex digits and the
// zero.
std::string made_token(std::uint64_t seed, std::string_view email) {
  char text[40];
  std::snprintf(text, sizeof text, "tok-%016llx",
                static_cast<unsigned long long>(text_hash(email) ^ (seed * 0x9e3779b97f4a7c15ull)));
  return text;
}

}  // namespace

// None means the key did not come at all; a key sent without a value gives an empty string.
// Several callers treat the two differently.
std::optional<std::string> ServiceRequest::param(std::string_view key) const {
  for (auto it = params.rbegin(); it != params.rend(); ++it) {
    if (it->key == key) return it->value;
  }
  return std::nullopt;
}

// Splits first and decodes afterwards, so an escaped "&" or "=" stays part of its value.
// "/a%20b?x=1&&y&z=p=q" gives the path "/a b" and the parameters x "1", y "" and z "p=q".
ServiceRequest parse_request(std::string method, std::string_view target) {
  ServiceRequest request{.method = std::move(method), .path = {}, .params = {}};
  const std::size_t question = target.find('?');
  request.path = decode_component(target.substr(0, question));
  if (question == std::string_view::npos) return request;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      request.params.push_back(Param{.key = decode_component(piece.substr(0, equals)),
                                     .value = equals == std::string_view::npos
                                                  ? std::string{}
                                                  : decode_component(piece.substr(equals + 1))});
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return request;
}

// The catalogue is made from config_, not from the moved-from argument. This needs config_
// declared before catalogue_ in the class, as members are initialised in that order.
PhotoLibrary::PhotoLibrary(PhotoServiceConfig config)
    : config_(std::move(config)), catalogue_(make_catalogue(config_.seed, config_.photo_count)) {
  for (const Account& account : config_.accounts) {
    auto user = std::make_unique<User>();
    user->email = account.email;
    user->password = account.password;
    user->token = account.token.empty() ? made_token(config_.seed, account.email) : account.token;
    user->favorites = account.favorites;
    for (const SeedCollection& seed : account.collections) {
      // One counter serves all accounts: if the first has two collections, the second account's
      // start at 3.
      user->collections.push_back(
          CollectionState{.id = next_collection_id_++, .title = seed.title, .items = seed.items});
    }
    users_.push_back(std::move(user));
  }
}

PhotoLibrary::~PhotoLibrary() = default;

std::string PhotoLibrary::token_of(std::string_view email) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_) {
    if (user->email == email) return user->token;
  }
  return {};
}

std::vector<std::uint64_t> PhotoLibrary::collection_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> ids;
  for (const auto& user : users_) {
    for (const CollectionState& collection : user->collections) ids.push_back(collection.id);
  }
  // Walking the accounts does not give ascending ids: a collection created later for the first
  // account has a higher id than those seeded for the second.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Builds the paths from the number alone, without asking whether the collection exists. They have
// to match the prefixes and suffixes that collection() takes apart.
std::vector<Route> PhotoLibrary::collection_routes(std::uint64_t collection_id) const {
  const std::string base = "/api/v2/collections/" + std::to_string(collection_id);
  return {{"GET", base + ".json"},
          {"PUT", base + ".json"},
          {"DELETE", base + ".json"},
          {"POST", base + "/add_item.json"},
          {"POST", base + "/remove_item.json"}};
}

std::vector<Route> PhotoLibrary::routes() const {
  std::vector<Route> routes = {
      {"POST", "/api/v1/users/sign_in"},     {"GET", "/api/v2/endpoint.json"},
      {"GET", "/api/v2/endpoint/user.json"}, {"GET", "/api/v2/items.json"},
      {"GET", "/api/v2/items/filter.json"},  {"GET", "/api/v2/items/search.json"},
      {"GET", "/api/v2/favorites.json"},     {"POST", "/api/v2/favorites"},
      {"GET", "/api/v2/releases/platforms"}, {"GET", "/api/v2/releases/mac"},
      {"POST", "/api/v2/collections.json"},
  };
  // Photos can share an author, and the set keeps the author's picture from being listed twice.
  std::set<std::uint64_t> authors;
  for (const Photo& photo : catalogue_.photos) {
    const std::string id = std::to_string(photo.id);
    routes.push_back({"DELETE", "/api/v2/favorites/" + id + ".json"});
    routes.push_back({"GET", "/images/preview/" + id + ".jpg"});
    routes.push_back({"GET", "/images/full/" + id + ".jpg"});
    if (photo.author) authors.insert(photo.author->id);
  }
  for (const std::uint64_t author : authors) {
    routes.push_back({"GET", "/images/authors/" + std::to_string(author) + ".jpg"});
  }
  // collection_ids locks mutex_ itself, so routes() must not hold it here: the mutex is not
  // recursive.
  for (const std::uint64_t id : collection_ids()) {
    for (Route& route : collection_routes(id)) routes.push_back(std::move(route));
  }
  return routes;
}

namespace {

Json author_json(const PhotoAuthor& author, std::string_view base_url) {
  const std::string id = std::to_string(author.id);
  return Json{{"id", author.id},
              {"name", author.name},
              {"photo_url", std::string(base_url) + "/images/authors/" + id + ".jpg"},
              {"page_url", std::string(base_url) + "/authors/" + id}};
}

Json item_json(const Photo& photo, std::string_view base_url) {
  const std::string id = std::to_string(photo.id);
  // A braced list whose elements are all pairs starting with a string becomes a JSON object; one
  // element of another form would turn it into an array.
  Json item{{"id", photo.id},
            {"extension", "jpg"},
            {"license_id", photo.license_id},
            {"preview_url", std::string(base_url) + "/images/preview/" + id + ".jpg"},
            {"preview_width", photo.preview_width},
            {"preview_height", photo.preview_height},
            {"preview_ratio", photo.ratio()},
            {"full_url", std::string(base_url) + "/images/full/" + id + ".jpg"},
            {"source_id", photo.source_id},
            {"description", photo.description},
            {"link", std::string(base_url) + "/photos/" + id},
            {"primary_color", photo.colour}};
  // The key is sent even without an author, with null as its value.
  item["author"] = photo.author ? author_json(*photo.author, base_url) : Json(nullptr);
  return item;
}

Json sources_json(const Catalogue& catalogue) {
  Json sources = Json::array();
  for (const PhotoSource& source : catalogue.sources) {
    sources.push_back(Json{{"id", source.id}, {"title", source.title}, {"url", source.url}});
  }
  return sources;
}

// One page of `photos` after the request's colour, aspect, shuffle and page parameters.
Json page_json(std::vector<const Photo*> photos, const ServiceRequest& request,
               std::string_view base_url, std::uint64_t seed, bool with_search_count) {
  // A missing or empty colour keeps all photos, and so does a missing or empty aspect below. Both
  // filters run before the shuffle and the paging, so pages are cut from what is left.
  if (const auto colour = request.param("color"); colour && !colour->empty()) {
    std::erase_if(photos,
                  [&](const Photo* photo) { return lower(photo->colour) != lower(*colour); });
  }
  if (const auto aspect = request.param("aspect"); aspect && !aspect->empty()) {
    std::erase_if(photos, [&](const Photo* photo) { return !in_aspect(*photo, *aspect); });
  }

  // Everything but the page names the listing; the shuffle order follows from it.
  std::vector<Param> kept;
  for (const Param& param : request.params) {
    if (param.key != "page") kept.push_back(param);
  }
  // Sorting by key makes the order in the request irrelevant: "shuffle=true&color=Red" and
  // "color=Red&shuffle=true" name the same listing and shuffle alike.
  std::sort(kept.begin(), kept.end(), [](const Param& a, const Param& b) { return a.key < b.key; });
  std::string query;
  for (const Param& param : kept) {
    if (!query.empty()) query += '&';
    query += encode_component(param.key) + "=" + encode_component(param.value);
  }
  if (request.param("shuffle") == "true") {
    // Each page request rebuilds the same order, because the generator starts from the service's
    // seed and the listing's name without its page. Pages therefore fit together with no photo
    // repeated or lost between them.
    Random random(seed ^ text_hash(request.path + "?" + query));
    // Swaps the last open place with a random one at or before it, then shrinks the range; at one
    // photo nothing is left to choose.
    for (std::size_t i = photos.size(); i > 1; --i) {
      std::swap(photos[i - 1], photos[random.below(i)]);
    }
  }

  // Pages count from 1. A missing, malformed or zero page is read as 1; zero would otherwise make
  // page - 1 wrap around.
  std::uint64_t page = parse_id(request.param("page").value_or("1")).value_or(1);
  if (page == 0) page = 1;
  Json items = Json::array();
  // Page 2 starts at index 30 and ends before 60. With 150 photos page 5 is the last with content,
  // and page 6 gives an empty list, not an error.
  const std::uint64_t first = (page - 1) * page_size;
  for (std::uint64_t i = first; i < photos.size() && i < first + page_size; ++i) {
    items.push_back(item_json(*photos[i], base_url));
  }

  // Here count is the number of items on this page, while search_results_count is the total over
  // all pages. The refresh address leaves out the page and so leads to the first one. This has to
  // run before items is moved into the result.
  Json meta{
      {"count", items.size()},
      {"refresh_url", std::string(base_url) + request.path + (query.empty() ? "" : "?") + query}};
  if (with_search_count) meta["search_results_count"] = photos.size();
  return Json{{"items", std::move(items)}, {"meta", std::move(meta)}};
}

}  // namespace

// Needs mutex_ held by the caller, also for as long as the User is used. A missing, empty or
// unknown token gives null, which callers turn into token_rejected().
PhotoLibrary::User* PhotoLibrary::user_for(const ServiceRequest& request) {
  const auto token = request.param("integration_token");
  if (!token || token->empty()) return nullptr;
  for (const auto& user : users_) {
    if (user->token == *token) return user.get();
  }
  return nullptr;
}

// Returns text, which callers parse again to nest it in their replies. Collections come in order
// of creation.
std::string PhotoLibrary::collections_json(const User& user) const {
  Json collections = Json::array();
  for (const CollectionState& collection : user.collections) {
    collections.push_back(Json{{"id", collection.id},
                               {"title", collection.title},
                               {"items_flat", id_list(collection.items)},
                               {"items_count", collection.items.size()}});
  }
  return collections.dump();
}

ServiceReply PhotoLibrary::handle(const ServiceRequest& request, std::string_view base_url) {
  const std::string& path = request.path;
  const std::string& method = request.method;

  // Pictures are served before mutex_ is taken, so that a slow drawing does not hold up sign-ins,
  // listings and changes.
  if (method == "GET" && path.starts_with("/images/")) {
    for (const std::string_view kind : {"preview", "full", "authors"}) {
      const std::string prefix = "/images/" + std::string(kind) + "/";
      // "/images/full/1001.jpg" fails for "preview" and matches "full" with id 1001. A path that
      // fits none of the kinds ends in the 404 below.
      if (const auto id = id_between(path, prefix, ".jpg")) return picture(kind, *id);
    }
    return not_found();
  }

  // Held until the reply is made, because the methods called below do not lock. None of them may
  // call token_of, collection_ids or routes, which would lock the same mutex again.
  std::lock_guard lock(mutex_);
  if (method == "POST" && path == "/api/v1/users/sign_in") return sign_in(request);
  if (method == "GET" && path == "/api/v2/endpoint.json") return bootstrap(base_url);
  if (method == "GET" && path == "/api/v2/endpoint/user.json") return user_data(request);
  if (method == "GET" && (path == "/api/v2/items.json" || path == "/api/v2/items/filter.json" ||
                          path == "/api/v2/items/search.json")) {
    return list(request, base_url);
  }
  if (method == "GET" && (path == "/api/v2/releases/platforms" || path == "/api/v2/releases/mac")) {
    return release();
  }
  // The HTTP method is left for favorites() to check, after the token: a wrong method with a bad
  // token is answered as a bad token. The collection paths below work the same way.
  if (path == "/api/v2/favorites.json" || path == "/api/v2/favorites" ||
      path.starts_with("/api/v2/favorites/")) {
    return favorites(request, base_url);
  }
  if (method == "POST" && path == "/api/v2/collections.json") return create_collection(request);
  if (path.starts_with("/api/v2/collections/")) return collection(request, base_url);
  return not_found();
}

// Compares e-mail and password exactly, case included. Signing in changes no state: it hands out
// the account's fixed token, so earlier sign-ins stay valid.
ServiceReply PhotoLibrary::sign_in(const ServiceRequest& request) {
  const auto email = request.param("email");
  const auto password = request.param("password");
  for (const auto& user : users_) {
    if (email && password && user->email == *email && user->password == *password) {
      return json_reply(200, Json{{"integration_token", user->token}});
    }
  }
  // No "message" or "error" text: the client words this refusal itself.
  return json_reply(401, Json{{"success", false}});
}

ServiceReply PhotoLibrary::bootstrap(std::string_view base_url) {
  std::vector<const Photo*> photos;
  for (const Photo& photo : catalogue_.photos) photos.push_back(&photo);
  // Poses as a plain request for the general feed, so that the refresh address in the reply points
  // to the listing and not to this start-up endpoint.
  const ServiceRequest feed{.method = "GET", .path = "/api/v2/items.json", .params = {}};
  Json reply = page_json(std::move(photos), feed, base_url, config_.seed, false);
  Json body{{"sources", sources_json(catalogue_)},
            {"items", std::move(reply["items"])},
            {"meta", std::move(reply["meta"])}};
  return json_reply(200, body);
}

ServiceReply PhotoLibrary::user_data(const ServiceRequest& request) {
  const User* user = user_for(request);
  if (user == nullptr) return token_rejected();
  // Favourites go out here as one string, oldest first, whereas the favourites listing shows the
  // newest first.
  Json body{{"collections", Json::parse(collections_json(*user))},
            {"favorites", id_list(user->favorites)},
            {"favorites_count", user->favorites.size()}};
  return json_reply(200, body);
}

// handle() sends just three paths here, so whatever is neither the general feed nor the filter is
// a search.
ServiceReply PhotoLibrary::list(const ServiceRequest& request, std::string_view base_url) {
  std::vector<const Photo*> photos;
  if (request.path == "/api/v2/items.json") {
    for (const Photo& photo : catalogue_.photos) photos.push_back(&photo);
    return json_reply(200, page_json(std::move(photos), request, base_url, config_.seed, false));
  }
  if (request.path == "/api/v2/items/filter.json") {
    // A missing source becomes empty text, which parse_id refuses, so it gets the same 422 as an
    // unknown one.
    const auto source = parse_id(request.param("source").value_or(""));
    if (!source || catalogue_.find_source(*source) == nullptr) {
      return message_reply(422, "Unknown source");
    }
    for (const Photo& photo : catalogue_.photos) {
      if (photo.source_id == *source) photos.push_back(&photo);
    }
    return json_reply(200, page_json(std::move(photos), request, base_url, config_.seed, false));
  }

  // A search: every word must occur in the photo's text; strict asks for whole words.
  const std::vector<std::string> wanted = words_of(request.param("query").value_or(""));
  const bool strict = request.param("strict") == "true";
  // Without source_id the search covers all sources, and a malformed or empty one gets 422. A
  // well-formed id that no source has is no error here, unlike in the filter: it finds nothing.
  const auto source = request.param("source_id");
  const std::optional<std::uint64_t> source_id =
      source ? parse_id(*source) : std::optional<std::uint64_t>{};
  if (source && !source_id) return message_reply(422, "Unknown source");
  for (const Photo& photo : catalogue_.photos) {
    if (source_id && photo.source_id != *source_id) continue;
    const PhotoSource* photo_source = catalogue_.find_source(photo.source_id);
    // The blanks keep neighbouring parts from running together into one word. Lower-casing the
    // text matches it to the words from words_of, which are lower-case already.
    const std::string text =
        lower(photo.description + " " + (photo.author ? photo.author->name : std::string{}) + " " +
              (photo_source ? photo_source->title : std::string{}));
    const std::vector<std::string> text_words = words_of(text);
    // Without strict, part of a word is enough: "lan" finds "Paper Lantern", where strict needs
    // "lantern". A query without words asks for nothing, so all photos pass.
    const bool matches = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
      if (strict) return std::find(text_words.begin(), text_words.end(), word) != text_words.end();
      return text.find(word) != std::string::npos;
    });
    if (matches) photos.push_back(&photo);
  }
  return json_reply(200, page_json(std::move(photos), request, base_url, config_.seed, true));
}

ServiceReply PhotoLibrary::favorites(const ServiceRequest& request, std::string_view base_url) {
  User* user = user_for(request);
  if (user == nullptr) return token_rejected();
  if (request.method == "GET" && request.path == "/api/v2/favorites.json") {
    std::vector<const Photo*> photos;
    // Walks backwards to show the newest favourite first. Seeded ids that the catalogue lacks are
    // left out here, though user_data still lists and counts them.
    for (auto it = user->favorites.rbegin(); it != user->favorites.rend(); ++it) {
      if (const Photo* photo = catalogue_.find_photo(*it)) photos.push_back(photo);
    }
    return json_reply(200, page_json(std::move(photos), request, base_url, config_.seed, false));
  }
  // Both changes below need item_id as a parameter, and it is checked before the method: an
  // unsupported method without a known item gets "Item not found".
  const auto item = parse_id(request.param("item_id").value_or(""));
  if (!item || catalogue_.find_photo(*item) == nullptr) return message_reply(404, "Item not found");
  if (request.method == "POST" && request.path == "/api/v2/favorites") {
    // Adding a favourite again succeeds but leaves it at its old place in the order.
    if (std::find(user->favorites.begin(), user->favorites.end(), *item) == user->favorites.end()) {
      user->favorites.push_back(*item);
    }
    return json_reply(200, Json{{"success", true}});
  }
  // The photo is named twice, in the path and in item_id, and the two must agree; otherwise the
  // request falls through to the 404. Deleting a photo that is no favourite still succeeds.
  if (request.method == "DELETE" &&
      id_between(request.path, "/api/v2/favorites/", ".json") == item) {
    std::erase(user->favorites, *item);
    return json_reply(200, Json{{"success", true}});
  }
  return not_found();
}

ServiceReply PhotoLibrary::create_collection(const ServiceRequest& request) {
  User* user = user_for(request);
  if (user == nullptr) return token_rejected();
  const std::string title = request.param("collection[title]").value_or("");
  // A title that is missing, empty or made of blanks, tabs and line ends is refused. Others are
  // stored as sent, with blanks around them kept.
  if (title.find_first_not_of(" \t\r\n") == std::string::npos) {
    return message_reply(422, "Title can't be blank");
  }
  // The counter only goes up, so the id of a deleted collection is not given out again.
  user->collections.push_back(
      CollectionState{.id = next_collection_id_++, .title = title, .items = {}});
  // Replies with all the user's collections; the new one is last, which is where the client finds
  // its id.
  return json_reply(200, Json{{"collections", Json::parse(collections_json(*user))}});
}

ServiceReply PhotoLibrary::collection(const ServiceRequest& request, std::string_view base_url) {
  User* user = user_for(request);
  if (user == nullptr) return token_rejected();
  const std::string& path = request.path;
  // At most one of the three patterns fits. For "/api/v2/collections/5/add_item.json" the ".json"
  // pattern leaves "5/add_item", which is no number, so the id 5 comes from add.
  std::optional<std::uint64_t> id = id_between(path, "/api/v2/collections/", ".json");
  const auto add = id_between(path, "/api/v2/collections/", "/add_item.json");
  const auto remove = id_between(path, "/api/v2/collections/", "/remove_item.json");
  if (add) id = add;
  if (remove) id = remove;
  if (!id) return not_found();
  // Looks among this user's collections only, so another account's collection gets the same 404 as
  // one that does not exist.
  auto found = std::find_if(user->collections.begin(), user->collections.end(),
                            [&](const CollectionState& c) { return c.id == *id; });
  if (found == user->collections.end()) return message_reply(404, "Collection not found");

  if (add || remove) {
    if (request.method != "POST") return not_found();
    const auto item = parse_id(request.param("item_id").value_or(""));
    if (!item || catalogue_.find_photo(*item) == nullptr) {
      return message_reply(404, "Item not found");
    }
    // Adding a photo that is already in, or removing one that is not, changes nothing and still
    // reports success.
    const bool member =
        std::find(found->items.begin(), found->items.end(), *item) != found->items.end();
    if (add && !member) found->items.push_back(*item);
    if (remove) std::erase(found->items, *item);
    return json_reply(200, Json{{"success", true}});
  }
  if (request.method == "GET") {
    std::vector<const Photo*> photos;
    // Shows photos in the order they were added, oldest first, the reverse of the favourites
    // listing.
    for (const std::uint64_t item : found->items) {
      if (const Photo* photo = catalogue_.find_photo(item)) photos.push_back(photo);
    }
    return json_reply(200, page_json(std::move(photos), request, base_url, config_.seed, false));
  }
  if (request.method == "PUT") {
    const std::string title = request.param("collection[title]").value_or("");
    if (title.find_first_not_of(" \t\r\n") == std::string::npos) {
      return message_reply(422, "Title can't be blank");
    }
    found->title = title;
    return json_reply(200, Json{{"success", true}});
  }
  if (request.method == "DELETE") {
    // The erase makes found invalid, so the reply is built from the user's remaining collections.
    user->collections.erase(found);
    return json_reply(200, Json{{"collections", Json::parse(collections_json(*user))}});
  }
  return not_found();
}

ServiceReply PhotoLibrary::release() const {
  // The content type is emptied because a 204 has no body to describe.
  if (!config_.release) return ServiceReply{.status = 204, .content_type = "", .body = {}};
  const ReleaseInfo& info = *config_.release;
  // Fields that are not set are sent as null, so the client finds the same keys in each release
  // reply.
  auto optional = [](const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
  };
  return json_reply(200, Json{{"url", info.url},
                              {"windows_url", optional(info.windows_url)},
                              {"linux_url", optional(info.linux_url)},
                              {"name", optional(info.name)},
                              {"notes", optional(info.notes)},
                              {"version", info.version}});
}

// Looks in the cache, draws on a miss and stores the result unless it is a full picture. The kind
// belongs in the key because the same number can be both a photo id and an author id.
ServiceReply PhotoLibrary::picture(std::string_view kind, std::uint64_t id) {
  const std::pair<std::string, std::uint64_t> key{std::string(kind), id};
  {
    // The block ends the lock before the drawing starts, so other pictures can be served
    // meanwhile.
    std::lock_guard lock(pictures_mutex_);
    if (auto found = pictures_.find(key); found != pictures_.end()) {
      return ServiceReply{.status = 200, .content_type = "image/jpeg", .body = found->second};
    }
  }

  PictureSpec wanted;
  if (kind == "authors") {
    const Photo* by = nullptr;
    // The loop does not stop at a match, so the last photo by that author sets the colours; as the
    // catalogue is fixed, they stay the same.
    for (const Photo& photo : catalogue_.photos) {
      if (photo.author && photo.author->id == id) by = &photo;
    }
    if (by == nullptr) return not_found();
    // Swaps the first two colours: the photo's accent becomes the background and its main colour
    // the disc.
    wanted = PictureSpec{
        .width = 96, .height = 96, .palette = {by->palette[1], by->palette[0]}, .seed = id};
  } else {
    const Photo* photo = catalogue_.find_photo(id);
    if (photo == nullptr) return not_found();
    const bool full = kind == "full";
    wanted = PictureSpec{.width = full ? photo->width : photo->preview_width,
                         .height = full ? photo->height : photo->preview_height,
                         .palette = photo->palette,
                         .seed = photo->id};
  }
  std::string bytes = render_jpeg(wanted);
  // Returning before the cache is filled means a failed drawing is tried again on the next
  // request.
  if (bytes.empty()) return message_reply(500, "Could not draw the picture");
  // Drawn outside the lock; two requests may draw the same picture, and both are the same.
  // Full pictures are drawn afresh each time, so that a long demo keeps its memory small.
  if (kind != "full") {
    std::lock_guard lock(pictures_mutex_);
    // If another request stored the picture first, emplace keeps that entry. The cache gets a
    // copy, so bytes can still be moved into the reply.
    pictures_.emplace(key, bytes);
  }
  return ServiceReply{.status = 200, .content_type = "image/jpeg", .body = std::move(bytes)};
}

}  // namespace fake_service
