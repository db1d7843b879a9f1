#pragma once

// The whole root render, signed in, with the top bar over the grid. Its jobs are kept: the
// listings it asks for are answered from a small feed made here, and the settings it saves are
// read from the kept steps. Presses into the Search input go to its line edit as Qt mouse
// events, the road a real click takes.
//
// ServedTopBar runs the jobs for real against the fake photo service on loopback, keeping its
// settings file in a temporary folder, for the round trips where the service is the subject.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "test_support/files.hpp"
#include "ui/root_view_fixture.hpp"
#include "ui/view_steps.hpp"

namespace lumora::app::testing {

// Photos 1..count of the feed, each with a description that names it.
inline std::vector<Item> feed_photos(std::size_t count = 30) {
  std::vector<Item> items;
  for (std::size_t i = 1; i <= count; ++i) {
    Item item;
    item.id = i;
    item.preview_url = "https://img.test/preview/" + std::to_string(i) + ".jpg";
    item.full_url = "https://img.test/full/" + std::to_string(i) + ".jpg";
    item.preview_ratio = 1.5;
    item.description = "photo " + std::to_string(i);
    items.push_back(std::move(item));
  }
  return items;
}

// A left press and release inside the Search input, as the desktop delivers them.
inline void click_into_search(RenderedRoot& root) {
  QLineEdit* edit = root.window->input_widget(root.view().controls.search_input);
  ASSERT_NE(edit, nullptr);
  const QPointF at(edit->width() / 2.0, edit->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &release);
  root.window->layout();
}

struct TopBarRoot : RenderedRoot {
  std::vector<Step> kept;    // every step taken from the view so far
  std::size_t answered = 0;  // of the listings in `kept`

  explicit TopBarRoot(Theme theme = Theme::Dark, TestViewOptions options = {})
      : RenderedRoot({}, options) {
    Lumora& v = view();
    v.core.settings.theme = theme;
    v.core.state.signed_in = true;
    window->layout();
  }

  // Every step kept so far, oldest first.
  const std::vector<Step>& steps_so_far() {
    for (Step& step : steps()) kept.push_back(std::move(step));
    return kept;
  }

  // The listings asked for so far, oldest first; the first pages only, without the next pages
  // the grid's paging check asks for.
  std::vector<LoadItems> listings() { return testing::listings(steps_so_far()); }
  std::vector<LoadItems> first_pages() {
    std::vector<LoadItems> out = listings();
    std::erase_if(out, [](const LoadItems& listing) { return listing.append; });
    return out;
  }
  // The newest first-page listing. A next page asked for by the grid's paging check just
  // before a reload comes after it in no particular order.
  std::optional<LoadItems> last_listing() {
    const std::vector<LoadItems> all = listings();
    const auto newest = std::find_if(all.rbegin(), all.rend(),
                                     [](const LoadItems& listing) { return !listing.append; });
    if (newest == all.rend()) return std::nullopt;
    return *newest;
  }

  // Every listing not yet answered gets the feed's first page, as the service would give it; a
  // next page comes back empty, the end of the feed.
  bool answer_listings() {
    for (int round = 0; round < 10; ++round) {
      const std::vector<LoadItems> all = listings();
      if (answered == all.size()) return true;
      while (answered < all.size()) {
        const LoadItems& listing = all[answered++];
        send(page_answer(listing, listing.append ? std::vector<Item>{} : feed_photos()));
      }
    }
    return false;
  }
  // The All feed, answered.
  bool show_feed() {
    send(msg::ShowAll{});
    return answer_listings();
  }

  // The settings as the view last asked to save them.
  std::optional<Settings> saved_settings() {
    const std::vector<step::SaveSettings> saved = steps_of<step::SaveSettings>(steps_so_far());
    if (saved.empty()) return std::nullopt;
    return saved.back().settings;
  }

  void click_into_search() { testing::click_into_search(*this); }
};

// The root on the photo service: its jobs run on the network runtime, its settings are saved
// into a temporary folder.
struct ServedTopBar : RenderedRoot {
  std::unique_ptr<fake_service::PhotoService> service =
      fake_service::PhotoService::start(fake_service::PhotoServiceConfig{.photo_count = 60});
  lumora::testing::TempDir folder;

  explicit ServedTopBar(Theme theme = Theme::Dark)
      : RenderedRoot({}, TestViewOptions{.jobs = Jobs::OnRuntime}) {
    Lumora& v = view();
    services().api_client = *new_api_client_with_base(service->base_url(), app_user_agent());
    services().settings_path = folder.path() / "settings.json";
    v.core.settings.theme = theme;
    v.core.state.signed_in = true;
    window->layout();
  }

  // The All feed, answered.
  bool show_feed() {
    send(msg::ShowAll{});
    return lists_settled();
  }
  // Until no list is being asked for and every job has answered.
  bool lists_settled() {
    return pump_until(
               [this] { return !view().core.state.loading && !view().core.state.loading_more; }) &&
           settle();
  }

  // The listing requests the service saw, decoded, oldest first.
  std::vector<fake_service::ServiceRequest> listings() const {
    std::vector<fake_service::ServiceRequest> out;
    for (const auto& request : service->requests()) {
      if (request.path.starts_with("/api/v2/items")) {
        out.push_back(fake_service::parse_request(request.method, request.target));
      }
    }
    return out;
  }
  std::optional<fake_service::ServiceRequest> last_listing() const {
    auto all = listings();
    const auto newest = std::find_if(all.rbegin(), all.rend(), [](const auto& listing) {
      return listing.param("page").value_or("1") == "1";
    });
    if (newest == all.rend()) return std::nullopt;
    return *newest;
  }

  Settings saved_settings() const { return load_settings(folder.path() / "settings.json"); }

  void click_into_search() { testing::click_into_search(*this); }
};

}  // namespace lumora::app::testing
