/*
 * Puts a photo library behind a local HTTP server: requests are parsed, answered by the library
 * and turned into server replies. Starting builds the library first, then the server, then
 * registers the library's routes. The set of routed collection ids is shared between start-up and
 * the request handlers under a mutex, so a collection created while running gets its routes once.
 * The remaining calls pass through to the server, and a helper builds sample accounts from a
 * catalogue.
 */
#include "fake_service/photo_service.hpp"

#include <utility>

namespace fake_service {

std::unique_ptr<PhotoService> PhotoService::start(PhotoServiceConfig config,
                                                  PhotoServiceOptions options) {
  std::unique_ptr<PhotoService> service(new PhotoService());
  service->library_ = std::make_shared<PhotoLibrary>(std::move(config));
  service->options_ = std::move(options);
  // The port is read from the stored options because the parameter has already been moved from.
  service->server_ = FakeService::start(Options{.port = service->options_.port});
  if (!service->server_) return nullptr;
  {
    // Marks the collections that exist now as routed, so the first create request registers only
    // the new one.
    std::lock_guard lock(service->routed_mutex_);
    for (const std::uint64_t id : service->library_->collection_ids()) {
      service->routed_collections_.insert(id);
    }
  }
  service->add_routes(service->library_->routes());
  return service;
}

PhotoService::~PhotoService() = default;

void PhotoService::add_routes(const std::vector<Route>& routes) {
  for (const Route& route : routes) {
    // The server stops (and joins its threads) before `this` goes away, so the handlers
    // may hold it.
    server_->route(route.method, route.path, [this](const RecordedRequest& recorded) {
      if (options_.on_request) options_.on_request(recorded);
      const ServiceRequest request = parse_request(recorded.method, recorded.target);
      const ServiceReply reply = library_->handle(request, base_url());
      // Runs before the reply is returned, so a client that learns a new id from it can use that
      // collection's paths at once. If the library created nothing, no id is new and no route is
      // added.
      if (request.method == "POST" && request.path == "/api/v2/collections.json") {
        add_new_collection_routes();
      }
      return Reply{.status = reply.status,
                   .headers = {},
                   .content_type = reply.content_type,
                   .body = reply.body};
    });
  }
}

void PhotoService::add_new_collection_routes() {
  std::vector<Route> routes;
  {
    std::lock_guard lock(routed_mutex_);
    for (const std::uint64_t id : library_->collection_ids()) {
      // The insert doubles as the test: of two handlers running together, only the one that adds
      // the id builds its routes.
      if (!routed_collections_.insert(id).second) continue;
      for (Route& route : library_->collection_routes(id)) routes.push_back(std::move(route));
    }
  }
  add_routes(routes);
}

std::uint16_t PhotoService::port() const { return server_->port(); }

std::string PhotoService::base_url() const { return server_->base_url(); }

std::vector<RecordedRequest> PhotoService::requests() const { return server_->requests(); }

bool PhotoService::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  return server_->wait_for_requests(count, timeout);
}

void PhotoService::clear_requests() { server_->clear_requests(); }

std::vector<Account> demo_accounts(const Catalogue& catalogue) {
  std::vector<std::uint64_t> favorites;
  std::vector<std::uint64_t> travel;
  for (std::size_t i = 0; i < catalogue.photos.size(); ++i) {
    // Picks indexes 4, 13, 22 and so on up to 67; the travel rule below picks 2, 9, 16 up to 79.
    // With 75 photos that gives 8 favourites and 11 travel items, and photo 58 is in both.
    if (i % 9 == 4 && favorites.size() < 8) favorites.push_back(catalogue.photos[i].id);
    if (i % 7 == 2 && travel.size() < 12) travel.push_back(catalogue.photos[i].id);
  }
  return {
      Account{.email = "demo@lumora.test",
              .password = "demo-password",
              .token = {},
              .favorites = std::move(favorites),
              .collections = {SeedCollection{.title = "Travel", .items = std::move(travel)},
                              SeedCollection{.title = "Wallpapers", .items = {}}}},
      Account{.email = "empty@lumora.test",
              .password = "empty-password",
              .token = {},
              .favorites = {},
              .collections = {}},
  };
}

}  // namespace fake_service
