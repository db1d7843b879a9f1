#pragma once

// The item view's action bar "item-nav": back and the Add to Collections dropdown on the
// left, Download, Favorite or Unfavorite, Copy Photo and Open Original on the right; and the
// dropdown "collections-menu", which marks the collections holding the photo and toggles the
// photo in one while staying open.

#include <cstdint>
#include <memory>

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

// The listeners keep the shown photo; a click after the view is gone does nothing.
uikit::Div& build_item_action_bar(uikit::Cx& cx, const app::Lumora& view,
                                  const std::shared_ptr<const Item>& item,
                                  const ThemePalette& palette);

// The overlay drawn above the window while `collections_menu_open` is set; the caller makes it
// the last child of "collectionize".
uikit::Element& build_item_collections_menu(uikit::Cx& cx, const app::Lumora& view,
                                            std::uint64_t photo_id, const ThemePalette& palette);

// ("collect", collection id): highlighted while the collection holds the photo.
uikit::Div& build_collect_row(uikit::Cx& cx, const Collection& collection, const app::Lumora& view,
                              std::uint64_t photo_id, const ThemePalette& palette);

}  // namespace lumora::ui
