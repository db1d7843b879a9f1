/*
 * Builds what the grid shows besides its photos: a pill while the next page loads, a text when the
 * grid has a status to report, and an overlay while the list itself loads. Each builder reads the
 * state and gives nullptr when its case does not hold, which render_photo_grid passes on as the
 * child.
 */
#include "lumora/app/ui/grid/grid_states.hpp"

#include <optional>
#include <string>

#include "lumora/app/ui/widgets/spinner.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::ui {

namespace {
// The loading overlay starts this far down, so the top 45 of its parent stay uncovered.
constexpr float top_bar_height = 45;
}  // namespace

uikit::Element* build_next_page_row(uikit::Cx& cx, const app::Lumora& view,
                                    const ThemePalette& palette) {
  // This row follows the photos inside the scrolled content, so they stay in view; the overlay
  // below depends on the separate loading flag.
  if (!view.core.state.loading_more) return nullptr;
  // The same pair of colours as bar_text in the bulk bar.
  const uikit::Rgba text =
      view.core.settings.theme == Theme::White ? uikit::hex(0x73767b) : uikit::hex(0xbebfc3);
  return &cx.div().flex_row().justify_center().pt(25).pb(25).child(
      cx.div()
          .size(110, 28)
          .rounded(55)
          .bg(palette.control_background)
          .flex_row()
          .items_center()
          .justify_center()
          .text_size(11)
          .font_weight(700)
          .text_color(text)
          .child(cx.text("LOADING")));
}

uikit::Element* build_grid_empty_state(uikit::Cx& cx, const app::Lumora& view,
                                       const ThemePalette& palette) {
  const std::optional<GridStatus> status = grid_status(view.core.state);
  if (!status) return nullptr;
  return &build_empty_state(cx, palette, std::string(grid_status_text(*status)));
}

uikit::Element* build_loading_overlay(uikit::Cx& cx, const app::Lumora& view,
                                      const ThemePalette& palette) {
  if (!view.core.state.loading) return nullptr;
  return &cx.div()
              .absolute()
              .top(top_bar_height)
              .right(0)
              .bottom(0)
              .left(0)
              .bg(palette.loading_background)
              // Covers the old photos: a click on it must not open one of them; the wheel
              // still scrolls the grid and a press still takes the focus as on the grid.
              .occlude(uikit::Occlusion::Presses)
              .flex_row()
              .items_center()
              .justify_center()
              .child(build_spinner(cx));
}

}  // namespace lumora::ui
