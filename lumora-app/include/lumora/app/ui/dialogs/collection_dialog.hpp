#pragma once

// The collection dialogs: NEW, EDIT and DELETE COLLECTION, a centred box over a transparent
// layer that takes every click outside it.

#include <string_view>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

std::string_view collection_dialog_title(app::CollectionDialogKind kind);

// "modal-fade" holding "modal" for the view's open dialog; call only while one is open.
uikit::Div& render_collection_dialog(uikit::Cx& cx, const app::Lumora& view,
                                     const ThemePalette& palette);

// 76 x 22, radius 4, the label at 13 px centred; the caller adds the click.
uikit::Div& build_modal_button(uikit::Cx& cx, uikit::ElementId id, std::string_view label,
                               uikit::Rgba background, uikit::Rgba hover_background,
                               uikit::Rgba label_color);

}  // namespace lumora::ui
