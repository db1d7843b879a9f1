#pragma once

// A photo card of the grid: the preview (only inside the render band), the round selection
// tick in its top-left corner and a border that marks selection and hover; and what its
// clicks do. The listeners keep the item id and look the photo up when the event comes.

#include <cstdint>
#include <string_view>

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/events.hpp"

namespace lumora::ui {

enum class InBand { No, Yes };

// ("card", id) in the hover group "card-{id}"; the caller sizes it and wraps it. Out of the
// band the card is its placeholder colour only, without preview and tick.
uikit::Div& build_photo_card(uikit::Cx& cx, const Item& item, bool selected, InBand in_band,
                             const ThemePalette& palette, const app::RootHandle& root,
                             app::Application& app);

// Toggles the photo in the selection (it becomes the range anchor); the photo is not opened.
void on_select_tick_click(app::Lumora& view, std::uint64_t item_id);

// Ctrl toggles, else Shift adds the range from the anchor, else (a plain or keyboard click)
// the photo opens and the keyboard focus goes to the root view. Each closes the colour and the
// bulk-collections dropdowns. A photo no longer listed is ignored.
void on_card_click(app::Lumora& view, const uikit::ClickEvent& event, std::uint64_t item_id,
                   uikit::Window& window);

// The right button pressed on a card: the photo's context menu at the pointer.
void on_card_right_press(app::Lumora& view, std::uint64_t item_id, uikit::Point position,
                         app::Application& app);

}  // namespace lumora::ui
