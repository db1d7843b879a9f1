#pragma once

// A photo card of the grid: the preview (only inside the render band), the round selection
// tick in its top-left corner and a border that marks selection and hover. Its listeners keep
// the item id; the root view looks the photo up when the message comes. A click toggles the
// photo in the selection with Ctrl, adds the range from the anchor with Shift, else opens it;
// the tick toggles; the right button opens the photo's context menu; a drag carries the photo
// (or the selection it is in).

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

enum class InBand { No, Yes };

// The card's border, which marks selection and hover.
inline constexpr float card_border_width = 3;

// ("card", id) in the hover group "card-{id}"; the caller sizes it and wraps it. Out of the
// band the card is its placeholder colour only, without preview, tick and drag.
uikit::Div& build_photo_card(uikit::Cx& cx, const Item& item, bool selected, InBand in_band,
                             const ThemePalette& palette, const app::Lumora& view);

}  // namespace lumora::ui
