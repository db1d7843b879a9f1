/*
 * Builds the search box with its magnifier, text input and save star, and the menu of recent
 * searches below it. The typed text drives most of it: it decides the layout, whether the star
 * appears and which recent searches are listed. The menu needs both an open flag in the view's
 * popups and at least one match. Presses and clicks are sent as messages, and picking an entry
 * sends its text rather than its position.
 */
#include "lumora/app/ui/top_bar/search_box.hpp"

#include <utility>

#include "lumora/api/text/text.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/app/ui/widgets/dropdown.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::ClickEvent;
using uikit::Cx;
using uikit::Div;
using uikit::EventCx;
using uikit::MouseDownEvent;

namespace {

// The menu uses the same width, so its edges line up with the box.
constexpr float box_width = 207;
constexpr uikit::Rgba header_text = uikit::hex(0x97989e);

Div& build_recent_menu(Cx& cx, const Lumora& view, const std::vector<std::size_t>& matches,
                       const ThemePalette& palette, Send root) {
  Div& header = cx.div()
                    .h(24)
                    .px(11)
                    .flex_row()
                    .items_center()
                    .text_size(10)
                    .font_weight(700)
                    .text_color(header_text)
                    .child(cx.text("RECENT SEARCHES"));
  Div& menu = build_dropdown_frame(cx, "recent-menu", box_width)
                  .bg(palette.menu_background)
                  .on_mouse_down_out([root](const MouseDownEvent&, EventCx&) {
                    root(app::msg::CloseRecentMenu{});
                  })
                  .child(header);
  const std::vector<std::string>& recent = view.core.settings.recent_searches;
  // `matches` holds positions in the full recent list, so each one must index `recent`. The entry
  // id is built from the same number and thus stays with its search while typing narrows the menu.
  for (const std::size_t index : matches) {
    menu.child(build_recent_search_entry(cx, index, recent[index], palette, root));
  }
  return menu;
}

// Sends no text along: SaveCurrentSearch is empty, so its handler has to find the query itself.
Div& build_save_search_star(Cx& cx, const ThemePalette& palette, Send root) {
  Div& star = cx.div()
                  .id("save-search")
                  .absolute()
                  .right(4)
                  .top(0)
                  .size(20, 22)
                  .flex_row()
                  .items_center()
                  .justify_center()
                  .text_size(14)
                  .text_color(palette.control_text);
  return apply_hover_accent_text(star, palette)
      .on_mouse_down(uikit::MouseButton::Left, stop_press)
      .on_click(send_on_click(root, app::msg::SaveCurrentSearch{}))
      .child(cx.text("\u2606"));
}

}  // namespace

// Returns the positions of the entries that contain the typed text, in stored order, ignoring case
// and outer blanks. With {"Red Car", "sea", "Scar"} and " CAR " the query becomes "car" and the
// result is {0, 2}. Empty or blank text matches every entry, so the menu then offers the full
// list.
std::vector<std::size_t> matching_recent_searches(const std::vector<std::string>& recent,
                                                  std::string_view typed) {
  const std::string query = text::to_lower(text::trim(typed));
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < recent.size(); ++i) {
    if (query.empty() || text::to_lower(recent[i]).find(query) != std::string::npos) {
      matches.push_back(i);
    }
  }
  return matches;
}

Div& build_recent_search_entry(Cx& cx, std::size_t index, std::string_view query,
                               const ThemePalette& palette, Send root) {
  Div& row = cx.div()
                 .id(uikit::id("recent", index))
                 .h(26)
                 .px(11)
                 .flex_row()
                 .items_center()
                 .bg(palette.menu_background)
                 .text_size(13)
                 .text_color(palette.control_text);
  return apply_hover_highlight_bg(row, palette)
      .on_mouse_down(uikit::MouseButton::Left, stop_press)
      .on_click([root, text = std::string(query)](const ClickEvent&, EventCx& event) {
        event.stop_propagation();
        root(app::msg::SearchRecent{text});
      })
      .child(cx.text(query));
}

Div& build_search_box(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send root = view.controls.send;
  const std::string& text = view.controls.search_input.text();
  // Text keeps the box in its active look even after it loses the focus.
  const bool active = !text.empty() || view.popups.search_focused;
  // Paddings and icon offsets go together. Idle, the icon at 65 is 12 wide and ends at 77, with
  // the input from 81; active, it moves to 10, ends at 22, and the input starts at 30. The right
  // padding of 24 is the star's width of 20 plus its offset of 4, so text does not run under it.
  Div& box = cx.div()
                 .id("search")
                 .relative()
                 .size(box_width, 22)
                 .mr(14)
                 .rounded(4)
                 .bg(active ? palette.control_hover_background : palette.control_background)
                 .text_size(13)
                 .text_color(palette.control_text)
                 .flex_row()
                 .items_center()
                 .pl(active ? 30 : 81)
                 .pr(text.empty() ? 0 : 24);
  // The press is taken on mouse down, and stopping it keeps elements around the box from reacting
  // to it too.
  apply_hover_soft_bg(box, palette)
      .on_mouse_down(uikit::MouseButton::Left,
                     [root](const MouseDownEvent&, EventCx& event) {
                       event.stop_propagation();
                       root(app::msg::PressSearchBox{});
                     })
      .child(build_icon(cx, themed_icon_path(palette, "search"), 12, 12)
                 .absolute()
                 .top(5)
                 .left(active ? 10 : 65))
      .child(cx.input_view(view.controls.search_input).h(22));
  // A text of blanks shows the star too; saving it does nothing.
  if (!text.empty()) box.child(build_save_search_star(cx, palette, root));
  if (!view.popups.recent_menu_open) return box;
  const std::vector<std::size_t> matches =
      matching_recent_searches(view.core.settings.recent_searches, text);
  // Without a match the box is returned alone, since the menu would be a bare header.
  if (matches.empty()) return box;
  return box.child(
      build_dropdown_overlay(cx, build_recent_menu(cx, view, matches, palette, root), {0, 24}));
}

}  // namespace lumora::ui
