#pragma once

// The stateful fake photo service on a loopback HTTP server: sign-in, the start-up feed,
// listings, search, favourites, collections, the release check and JPEG pictures, with every
// request logged. Runs in-process for tests and behind the demo binary.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "fake_service/library.hpp"

namespace fake_service {

struct PhotoServiceOptions {
  std::uint16_t port = 0;  // on 127.0.0.1; 0: any free port
  // Called on a server thread for every request the service answers, before it is answered.
  std::function<void(const RecordedRequest&)> on_request{};
};

class PhotoService {
 public:
  // None when the port could not be bound.
  static std::unique_ptr<PhotoService> start(PhotoServiceConfig config,
                                             PhotoServiceOptions options = {});
  ~PhotoService();  // stops serving; connections are refused from then on

  PhotoService(const PhotoService&) = delete;
  PhotoService& operator=(const PhotoService&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  PhotoLibrary& library() { return *library_; }
  std::vector<RecordedRequest> requests() const;  // the request log, in arrival order
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
  void clear_requests();

 private:
  PhotoService() = default;
  void add_routes(const std::vector<Route>& routes);
  void add_new_collection_routes();

  std::shared_ptr<PhotoLibrary> library_;
  PhotoServiceOptions options_;
  std::mutex routed_mutex_;
  std::set<std::uint64_t> routed_collections_;
  std::unique_ptr<FakeService> server_;  // last: stops before what its handlers use goes
};

// The accounts of the demo server, with a few favourites and collections from the catalogue;
// their passwords are printed when it starts.
std::vector<Account> demo_accounts(const Catalogue& catalogue);

}  // namespace fake_service
