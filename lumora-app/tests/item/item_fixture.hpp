#pragma once

// The whole root render, signed in, with a photo open. By default its jobs are kept and its
// pictures arrive at once from a small picture; the listed photos are made here.
//
// With Pictures::FromService the fake photo service runs on loopback: the pictures come from it
// through the program's caching client, and the view's jobs run for real against it (sign-in,
// palette, library edits), for the tests where the service's pictures are the subject.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "grid/grid_fixture.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "test_support/files.hpp"
#include "ui/root_view_fixture.hpp"
#include "ui/view_steps.hpp"
#include "uikit/image.hpp"

namespace lumora::app::testing {

inline constexpr const char* item_account_email = "ivy@lumora.test";

enum class Pictures { Instant, FromService };

// The texts directly inside the drawn element at `path`, joined; empty when it is not drawn.
inline std::string text_of(const uikit::Window& window, const uikit::IdPath& path) {
  std::string text;
  const uikit::Element* element = window.element(path);
  for (const uikit::Element* child = element ? element->first_child() : nullptr; child;
       child = child->next_sibling()) {
    if (child->kind() == uikit::ElementKind::Text) {
      text += static_cast<const uikit::Text*>(child)->content();
    }
  }
  return text;
}

inline constexpr std::size_t item_photo_count = 60;

// The id of the service's photo at `index` of its feed, known before the service starts.
inline std::uint64_t catalogue_photo_id(std::size_t index) {
  static const fake_service::Catalogue catalogue =
      fake_service::make_catalogue(fake_service::PhotoServiceConfig{}.seed, item_photo_count);
  return catalogue.photos.at(index).id;
}

// The photos listed in the grid behind the item view: 101..106 from source 4, each with tags.
inline std::vector<Item> item_photos() {
  std::vector<Item> items;
  for (std::uint64_t id = 101; id <= 106; ++id) {
    Item item;
    item.id = id;
    item.preview_url = "https://img.test/preview/" + std::to_string(id) + ".jpg";
    item.full_url = "https://img.test/full/" + std::to_string(id) + ".jpg";
    item.preview_ratio = 1.5;
    item.source_id = 4;
    item.description = "tag" + std::to_string(id);
    item.extension = "jpg";
    items.push_back(std::move(item));
  }
  return items;
}

// Passes requests on and counts those not yet answered, so that the fixture can wait for
// them: an answer posts to the image cache's executor, which must still be there.
class CountedPictures final : public uikit::HttpClient {
 public:
  explicit CountedPictures(uikit::HttpClient& inner) : inner_(inner) {}
  std::string user_agent() const override { return inner_.user_agent(); }
  std::optional<std::string> proxy() const override { return inner_.proxy(); }
  void send(uikit::HttpRequest request, uikit::HttpCallback done) override {
    in_flight_->fetch_add(1);
    inner_.send(std::move(request), [done = std::move(done), count = in_flight_](auto response) {
      done(std::move(response));
      count->fetch_sub(1);
    });
  }
  bool idle() const { return in_flight_->load() == 0; }

 private:
  uikit::HttpClient& inner_;
  std::shared_ptr<std::atomic<int>> in_flight_ = std::make_shared<std::atomic<int>>(0);
};

struct ItemViewFixture : RenderedRoot {
  lumora::testing::TempDir folder;  // the image cache's files and the download folder
  std::unique_ptr<fake_service::PhotoService> service;  // with Pictures::FromService
  std::optional<net::HttpClient> http;
  std::unique_ptr<http::CachingHttpClient> service_pictures;
  std::unique_ptr<CountedPictures> counted_pictures;
  InstantPictures instant_pictures;
  uikit::ManualExecutor image_ui;
  std::unique_ptr<uikit::ImageCache> image_cache;
  std::vector<Step> kept;  // taken from the view, not yet looked at

  explicit ItemViewFixture(Pictures pictures = Pictures::Instant,
                           fake_service::PhotoServiceOptions options = {},
                           std::vector<fake_service::SeedCollection> collections = {})
      : RenderedRoot({},
                     TestViewOptions{.jobs = pictures == Pictures::FromService ? Jobs::OnRuntime
                                                                               : Jobs::Recorded}) {
    Lumora& v = view();
    v.core.settings.download_folder = download_folder();
    std::filesystem::create_directories(download_folder());
    uikit::HttpClient* source = &instant_pictures;
    if (pictures == Pictures::FromService) {
      service = start_service(std::move(options), std::move(collections));
      http.emplace(*net::HttpClient::build("item-test/1.0"));
      services().api_client = *new_api_client_with_base(service->base_url(), app_user_agent());
      services().download_client = *http;
      service_pictures = std::make_unique<http::CachingHttpClient>(
          std::make_shared<const std::filesystem::path>(folder.path() / "images"), *http,
          "item-test/1.0");
      counted_pictures = std::make_unique<CountedPictures>(*service_pictures);
      source = counted_pictures.get();
    } else {
      v.core.state.signed_in = true;
      v.core.state.items = item_photos();
    }
    image_cache =
        std::make_unique<uikit::ImageCache>(source, nullptr, image_ui, uikit::inline_runner());
    uikit::set_image_cache(*window, image_cache.get());
  }

  ~ItemViewFixture() {
    settle();
    if (counted_pictures) pump_images_until(image_ui, [this] { return counted_pictures->idle(); });
    uikit::set_image_cache(*window, nullptr);
  }

  static std::unique_ptr<fake_service::PhotoService> start_service(
      fake_service::PhotoServiceOptions options,
      std::vector<fake_service::SeedCollection> collections) {
    fake_service::PhotoServiceConfig config{.photo_count = item_photo_count};
    config.accounts = {fake_service::Account{
        .email = item_account_email, .password = "pw", .collections = std::move(collections)}};
    return fake_service::PhotoService::start(config, std::move(options));
  }

  std::filesystem::path download_folder() const { return folder.path() / "downloads"; }

  // On the service: signed in with the account's token; the start-up feed, the sources and the
  // library are in.
  bool sign_in() {
    Lumora& v = view();
    AppState& state = v.core.state;
    run_on_view(v, ShellEffects{}.add(
                       sign_in_with_token(state, service->library().token_of(item_account_email))));
    return pump_until([&] {
      return state.signed_in && !state.loading && !state.items.empty() && !state.sources.empty() &&
             running->load() == 0;
    });
  }

  // One of the photos as the grid lists it.
  const Item& listed(std::size_t index) { return view().core.state.items.at(index); }

  // Opens the photo as the state machine does, and draws.
  void open(Item item) {
    (void)open_item(view().core.state, std::move(item));
    frame();
  }

  // A frame, then the decodes it started are finished and the images it let go dropped.
  void frame() {
    window->notify();
    window->frame();
    image_ui.run_pending();
    take_steps();
  }

  // The kept steps are taken; the images they let go are dropped from the cache, as the
  // program's executor does.
  void take_steps() {
    for (Step& step : steps()) {
      if (const auto* release = std::get_if<step::ReleaseImages>(&step)) {
        for (const std::string& url : release->urls) image_cache->remove(uikit::image_source(url));
      }
      kept.push_back(std::move(step));
    }
  }
  // Every step kept since the last call, the frames' included, oldest first.
  std::vector<Step> kept_steps() {
    take_steps();
    return std::exchange(kept, {});
  }

  // Frames, with both executors' work run, until `done` holds; false after the time-out.
  bool frame_until(const std::function<bool()>& done) {
    return pump_images_until(image_ui, [&] {
      executor->run_pending();
      window->notify();
      window->frame();
      return done();
    });
  }

  // Until each of the pictures has loaded or failed.
  bool frame_until_settled(const std::vector<std::string>& urls) {
    return frame_until([&] {
      for (const std::string& url : urls) {
        const uikit::ImageEntry* entry = image_cache->find(uikit::image_source(url));
        if (!entry || entry->state == uikit::LoadState::Loading) return false;
      }
      return true;
    });
  }

  bool cached(const std::string& url) const {
    return image_cache->find(uikit::image_source(url)) != nullptr;
  }
  bool decoded(const std::string& url) const {
    const uikit::ImageEntry* entry = image_cache->find(uikit::image_source(url));
    return entry && entry->state == uikit::LoadState::Loaded;
  }

  // The direct children of the drawn element whose outline line holds `marker`, one a line,
  // without indentation.
  std::string child_lines(const std::string& marker) {
    window->layout();
    std::istringstream lines(window->dump_tree());
    std::string out;
    std::size_t parent = std::string::npos;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t indent = line.find_first_not_of(' ');
      if (parent == std::string::npos) {
        if (line.find(marker) != std::string::npos) parent = indent;
        continue;
      }
      if (indent <= parent) break;
      if (indent == parent + 2) out += line.substr(indent) + "\n";
    }
    return out;
  }

  std::size_t requests_for(const std::string& path, const std::string& method = "GET") const {
    std::size_t count = 0;
    for (const auto& request : service->requests()) {
      count += request.path == path && request.method == method;
    }
    return count;
  }
};

}  // namespace lumora::app::testing
