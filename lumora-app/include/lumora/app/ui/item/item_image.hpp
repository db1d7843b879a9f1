#pragma once

// The item view's image area "preview": the full image fitted inside it, the spinner while it
// loads, the preview with a caption when it fails, and a text when the preview fails too. A
// right press on it opens the photo's context menu.

#include <memory>
#include <string_view>

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

enum class TagStrip { Hidden, Shown };

// Between the two 45 high bars, 15 clear of the bar (or of the tag strip) below it.
uikit::Div& build_item_image_area(uikit::Cx& cx, const std::shared_ptr<const Item>& item,
                                  const ThemePalette& palette, TagStrip strip,
                                  const app::Send& send);

// "preview-fallback": the preview fitted, under the caption "PREVIEW · OPEN ORIGINAL FOR FULL
// SIZE".
uikit::Div& render_preview_fallback(uikit::Cx& cx, std::string_view preview_url,
                                    const ThemePalette& palette);
uikit::Div& render_photo_unavailable(uikit::Cx& cx, const ThemePalette& palette);

}  // namespace lumora::ui
