#pragma once

// The strip above the item view's details bar: "MORE LIKE THIS" and up to twelve tag chips,
// each a search, on the left; the palette's swatches, each copying its colour code, on the
// right.

#include <cstddef>
#include <string>
#include <vector>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

inline constexpr std::size_t max_tag_chips = 12;

// "tag-strip", or null when there is neither a tag nor a colour.
uikit::Div* build_item_tag_strip(uikit::Cx& cx, const std::vector<std::string>& tags,
                                 const app::OpenedItemPalette& colors, const ThemePalette& palette,
                                 const app::Send& send);

}  // namespace lumora::ui
