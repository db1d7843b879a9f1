#pragma once

// The state of the fake photo service and its answers, without HTTP: accounts with their
// favourites and collections, the catalogue's listings, searches and pictures. Thread-safe;
// PhotoService puts it behind a loopback HTTP server.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_service/catalogue.hpp"

namespace fake_service {

inline constexpr std::size_t page_size = 30;

struct SeedCollection {
  std::string title{};
  std::vector<std::uint64_t> items{};
};

struct Account {
  std::string email{};
  std::string password{};
  std::string token{};                     // empty: made from the seed and the e-mail address
  std::vector<std::uint64_t> favorites{};  // oldest first
  std::vector<SeedCollection> collections{};
};

struct ReleaseInfo {
  std::string url{};
  std::optional<std::string> windows_url{};
  std::optional<std::string> linux_url{};
  std::optional<std::string> name{};
  std::optional<std::string> notes{};
  std::string version{};
};

struct PhotoServiceConfig {
  std::uint64_t seed = 20261215;
  std::size_t photo_count = 150;
  std::vector<Account> accounts{};
  std::optional<ReleaseInfo> release{};  // none: the release endpoints answer 204
};

struct Param {
  std::string key{};
  std::string value{};
};

// One request as the service reads it: the query decoded ("+" is a blank).
struct ServiceRequest {
  std::string method{};
  std::string path{};
  std::vector<Param> params{};

  std::optional<std::string> param(std::string_view key) const;  // the last one of that key
};

// Splits a request target ("/path?query") into path and decoded parameters.
ServiceRequest parse_request(std::string method, std::string_view target);

struct ServiceReply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body{};
};

struct Route {
  std::string method{};
  std::string path{};
  bool operator==(const Route&) const = default;
};

class PhotoLibrary {
 public:
  explicit PhotoLibrary(PhotoServiceConfig config);
  ~PhotoLibrary();

  // `base_url` ("http://127.0.0.1:<port>") prefixes every address the replies hold.
  ServiceReply handle(const ServiceRequest& request, std::string_view base_url);

  // Every method and exact path the service answers right now (collections add theirs).
  std::vector<Route> routes() const;
  std::vector<Route> collection_routes(std::uint64_t collection_id) const;

  const Catalogue& catalogue() const { return catalogue_; }
  std::string token_of(std::string_view email) const;  // empty for an unknown account
  std::vector<std::uint64_t> collection_ids() const;   // of every account, ascending

 private:
  struct User;
  struct CollectionState;

  ServiceReply sign_in(const ServiceRequest& request);
  ServiceReply bootstrap(std::string_view base_url);
  ServiceReply user_data(const ServiceRequest& request);
  ServiceReply list(const ServiceRequest& request, std::string_view base_url);
  ServiceReply favorites(const ServiceRequest& request, std::string_view base_url);
  ServiceReply collection(const ServiceRequest& request, std::string_view base_url);
  ServiceReply create_collection(const ServiceRequest& request);
  ServiceReply release() const;
  ServiceReply picture(std::string_view kind, std::uint64_t id);

  User* user_for(const ServiceRequest& request);
  std::string collections_json(const User& user) const;

  PhotoServiceConfig config_;
  Catalogue catalogue_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<User>> users_;
  std::uint64_t next_collection_id_ = 1;
  std::mutex pictures_mutex_;
  std::map<std::pair<std::string, std::uint64_t>, std::string> pictures_;
};

}  // namespace fake_service
