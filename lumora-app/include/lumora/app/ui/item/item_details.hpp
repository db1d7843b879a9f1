#pragma once

// The item view's details bar along its bottom edge: the author (avatar and name, a link to
// the author's page) and the source site on the left; "COPY CREDIT", the primary colour and
// the licence (a link to its page) on the right.

#include <memory>

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/app_state.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

// The source link shows only once the state's sources list the photo's source.
uikit::Div& build_item_details_bar(uikit::Cx& cx, const std::shared_ptr<const Item>& item,
                                   const AppState& state, const ThemePalette& palette,
                                   const app::Send& send);

}  // namespace lumora::ui
