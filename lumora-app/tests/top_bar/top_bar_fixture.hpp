#pragma once

// The whole root render, signed in, with the top bar over the grid, talking to the fake photo
// service on loopback and keeping its settings file in a temporary folder. Presses into the
// Search input go to its line edit as Qt mouse events, the road a real click takes.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "http/http_test_support.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/root_inputs.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "ui/root_view_fixture.hpp"

namespace lumora::app::testing {

struct TopBarRoot : RenderedRoot {
  std::unique_ptr<fake_service::PhotoService> service =
      fake_service::PhotoService::start(fake_service::PhotoServiceConfig{.photo_count = 60});
  TempFolder folder;

  explicit TopBarRoot(Theme theme = Theme::Dark) {
    Lumora& v = view();
    v.api_client = *new_api_client_with_base(service->base_url(), app_user_agent());
    v.settings.theme = theme;
    v.settings_path = folder / "settings.json";
    v.state.signed_in = true;
    // The bare root makes no subscriptions; the Search input's events reach the view as the
    // program routes them.
    v.subscriptions.push_back(
        v.search_input.subscribe([handle = handle()](const uikit::InputEvent& event) {
          handle.update([&](Lumora& view) { handle_search_input_event(view, event); });
        }));
    window->layout();
  }

  // The All feed, answered.
  bool show_feed() {
    run_effects(view(), show_all(view().state));
    return settle();
  }
  // Until no list is being asked for.
  bool settle() {
    return pump_until(*executor,
                      [this] { return !view().state.loading && !view().state.loading_more; });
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
  // The newest first-page listing. A next page asked for by the grid's paging check just
  // before a reload can reach the service after the reload's own request.
  std::optional<fake_service::ServiceRequest> last_listing() const {
    auto all = listings();
    const auto newest = std::find_if(all.rbegin(), all.rend(), [](const auto& listing) {
      return listing.param("page").value_or("1") == "1";
    });
    if (newest == all.rend()) return std::nullopt;
    return *newest;
  }

  Settings saved_settings() const { return load_settings(folder / "settings.json"); }

  // A left press and release inside the Search input, as the desktop delivers them.
  void click_into_search() {
    QLineEdit* edit = window->input_widget(view().search_input);
    ASSERT_NE(edit, nullptr);
    const QPointF at(edit->width() / 2.0, edit->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &release);
    window->layout();
  }
};

}  // namespace lumora::app::testing
