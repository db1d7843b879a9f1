#pragma once

// The integration layer: a test view whose jobs run for real on the network runtime, against a
// loopback server, with its files in a temporary folder and a scripted platform. Tests wait
// for what can be seen (a toast, a file, a request), never for time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/client/api_client.hpp"
#include "lumora/core/updates/version.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app::testing {

inline constexpr std::chrono::seconds server_wait{10};

// A loopback address where nothing listens any more: every request fails at once.
inline std::string dead_base_url() {
  auto server = fake_service::FakeService::start();
  return server ? server->base_url() : "http://127.0.0.1:1";
}

// The program's clients, aimed at `base_url`.
inline AppContext runtime_context(const fs::path& dir, const std::string& base_url) {
  AppContext context = command_context(dir, base_url);
  auto client = new_api_client_with_base(base_url, app_user_agent());
  if (client) {
    context.api_client = *client;
    context.download_client = client->http;
  }
  return context;
}

inline fake_service::Reply photo_bytes(std::string bytes) {
  return fake_service::Reply{.status = 200, .content_type = "image/jpeg", .body = std::move(bytes)};
}

struct RuntimeView {
  lumora::testing::TempDir dir;
  std::unique_ptr<fake_service::FakeService> server = fake_service::FakeService::start();
  ScriptedPlatform platform;
  TestView t;

  explicit RuntimeView(TestViewOptions options = {})
      : t(runtime_context(dir.path(), server->base_url()), on_runtime(options)) {
    t.services().platform = &platform;
  }
  Lumora& view() { return t.view(); }
  AppState& state() { return t.view().core.state; }
  fs::path folder() const { return dir.path() / "Pictures"; }
  std::string url() const { return server->base_url(); }
  Item item(std::uint64_t id, std::string extension = "jpg") const {
    return photo(id, url(), std::move(extension));
  }
  void serve(std::uint64_t id, fake_service::Reply reply) {
    server->route("GET", "/full/" + std::to_string(id), std::move(reply));
  }
  std::vector<std::string> toasts() { return toast_texts(t.view()); }
  // Runs the UI executor until `count` toasts are shown (the virtual clock stands still, so
  // none goes away meanwhile).
  bool wait_for_toasts(std::size_t count) {
    return t.pump_until([&] { return t.view().core.toasts.size() >= count; });
  }

 private:
  static TestViewOptions on_runtime(TestViewOptions options) {
    options.jobs = Jobs::OnRuntime;
    return options;
  }
};

// A photo with every field the service may send, so that a field lost on the way shows; its
// source is number 3.
inline Item whole_item(const RuntimeView& r, std::uint64_t id) {
  Item item = r.item(id);
  item.license_id = 1;
  item.preview_width = 400;
  item.preview_height = 300;
  item.preview_ratio = 4.0 / 3.0;
  item.source_id = 3;
  item.description = "A lake at dawn";
  item.link = "https://photos.lumora.test/" + std::to_string(id);
  item.primary_color = "#336699";
  item.author = Author{.id = 11,
                       .name = "Ana Lis",
                       .photo_url = "https://photos.lumora.test/ana.jpg",
                       .page_url = "https://photos.lumora.test/ana"};
  return item;
}

}  // namespace lumora::app::testing
