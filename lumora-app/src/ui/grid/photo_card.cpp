#include "lumora/app/ui/grid/photo_card.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/global_actions.hpp"
#include "lumora/app/ui/drag_preview.hpp"
#include "lumora/app/ui/widgets.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {
namespace {

constexpr uikit::Rgba white = uikit::hex(0xffffff);
constexpr uikit::Rgba unselected_tick = uikit::hexa(0x00000066);

// "card-42", without a heap block: the grid names one group per card on every render.
struct GroupName {
  char text[32];
  std::size_t size;
  explicit GroupName(std::uint64_t id) {
    constexpr std::string_view prefix = "card-";
    std::copy(prefix.begin(), prefix.end(), text);
    size = static_cast<std::size_t>(
        std::to_chars(text + prefix.size(), text + sizeof text, id).ptr - text);
  }
  std::string_view view() const { return {text, size}; }
};

const Item* listed_item(const AppState& state, std::uint64_t id) {
  const auto found = std::find_if(state.items.begin(), state.items.end(),
                                  [id](const Item& item) { return item.id == id; });
  return found == state.items.end() ? nullptr : &*found;
}

void close_grid_dropdowns(app::Lumora& view) {
  view.color_menu_open = false;
  view.bulk_collections_menu_open = false;
}

uikit::Div& build_select_tick(uikit::Cx& cx, std::uint64_t item_id, bool selected,
                              std::string_view group, const ThemePalette& palette,
                              const app::RootHandle& root) {
  uikit::Div& tick = cx.div()
                         .id(uikit::id("select", item_id))
                         .absolute()
                         .top(6)
                         .left(6)
                         .size(20, 20)
                         .flex()
                         .items_center()
                         .justify_center()
                         .rounded(9999)
                         .border(2)
                         .border_color(white)
                         .bg(selected ? palette.accent : unselected_tick)
                         .opacity(selected ? 1.f : 0.f)
                         .text_size(12)
                         .line_height_px(12)
                         .font_weight(700)
                         .text_color(white);
  show_on_group_hover(tick, std::string(group));
  // A press here is neither the start of a card click nor of a drag.
  tick.on_mouse_down(uikit::MouseButton::Left,
                     [](const uikit::MouseDownEvent&, uikit::EventCx& e) { e.stop_propagation(); })
      .on_click([root, item_id](const uikit::ClickEvent&, uikit::EventCx& e) {
        e.stop_propagation();
        root.update([&](app::Lumora& view) { on_select_tick_click(view, item_id); });
      })
      // An unselected tick shows no text: none is built, as the grid builds ticks every frame.
      .child(selected ? &cx.text("✓") : nullptr);
  return tick;
}

// The card's payload, kept by the root view for as long as the list stays: a render shares it
// instead of copying the photo's address into a new one for every card.
std::shared_ptr<DragPayload> card_drag_payload(app::Lumora& view, const Item& item) {
  if (view.drag_payloads_generation != view.state.list_generation) {
    view.drag_payloads.clear();
    view.drag_payloads_generation = view.state.list_generation;
  }
  std::shared_ptr<DragPayload>& payload = view.drag_payloads[item.id];
  if (!payload || payload->preview_url != item.preview_url) {
    payload = std::make_shared<DragPayload>(
        DragPayload{.item_ids = {item.id}, .preview_url = item.preview_url});
  }
  return payload;
}

void attach_drag_source(uikit::Div& card, const Item& item, const app::RootHandle& root) {
  std::shared_ptr<DragPayload> payload;
  root.update([&](app::Lumora& view) { payload = card_drag_payload(view, item); });
  if (!payload) return;
  const std::uint64_t item_id = item.id;
  card.on_drag<DragPayload>(
          std::shared_ptr<const DragPayload>(payload),
          [root, payload, item_id](uikit::Cx& cx, uikit::Point offset) -> uikit::Element& {
            // The ids as the last render would give them: a drag starts on the tree of the
            // latest state.
            root.update(
                [&](app::Lumora& view) { payload->item_ids = drag_item_ids(view.state, item_id); });
            return create_drag_preview(root, payload)(cx, offset);
          })
      .drag_out_files([root, payload] { return provide_drag_out_files(root, *payload); });
}

}  // namespace

uikit::Div& build_photo_card(uikit::Cx& cx, const Item& item, bool selected, InBand in_band,
                             const ThemePalette& palette, const app::RootHandle& root,
                             app::Application& app) {
  const GroupName group(item.id);
  const std::uint64_t item_id = item.id;
  app::Application* const shell = &app;
  uikit::Div& card = cx.div()
                         .id(uikit::id("card", item_id))
                         .group(group.view())
                         .relative()
                         .border(3)
                         .border_color(selected ? palette.accent : palette.window_background)
                         .bg(palette.image_placeholder_background)
                         .overflow_hidden();
  apply_hover_accent_border(card, palette);
  // Outside the band a card is far off screen: it can be neither seen nor pointed at, so it
  // gets neither the preview nor the tick.
  if (in_band == InBand::Yes) {
    card.child(cx.img(item.preview_url).size_full().fit(uikit::ObjectFit::Cover))
        .child(build_select_tick(cx, item_id, selected, group.view(), palette, root));
  }
  card.on_click([root, item_id](const uikit::ClickEvent& event, uikit::EventCx& e) {
        root.update([&](app::Lumora& view) { on_card_click(view, event, item_id, e.window()); });
      })
      .on_mouse_down(uikit::MouseButton::Right,
                     [root, item_id, shell](const uikit::MouseDownEvent& event, uikit::EventCx&) {
                       root.update([&](app::Lumora& view) {
                         on_card_right_press(view, item_id, event.position, *shell);
                       });
                     });
  // Only a card in the band can be pressed: the others are far off screen.
  if (in_band == InBand::Yes) attach_drag_source(card, item, root);
  return card;
}

void on_select_tick_click(app::Lumora& view, std::uint64_t item_id) {
  close_grid_dropdowns(view);
  app::run_effects(view, select_item(view.state, item_id));
}

void on_card_click(app::Lumora& view, const uikit::ClickEvent& event, std::uint64_t item_id,
                   uikit::Window& window) {
  const Item* item = listed_item(view.state, item_id);
  if (!item) return;
  if (!event.from_keyboard) {
    // Ctrl first, so Ctrl+Shift toggles; Alt and Super are not looked at.
    if (event.modifiers.control) {
      close_grid_dropdowns(view);
      app::run_effects(view, select_item(view.state, item_id));
      return;
    }
    if (event.modifiers.shift) {
      close_grid_dropdowns(view);
      app::run_effects(view, select_range(view.state, item_id));
      return;
    }
  }
  Item opened = *item;
  // The search input gives up the keyboard, so the root's keys work on the item view.
  window.focus(view.focus_handle);
  close_grid_dropdowns(view);
  app::run_effects(view, open_item(view.state, std::move(opened)));
}

void on_card_right_press(app::Lumora& view, std::uint64_t item_id, uikit::Point position,
                         app::Application& app) {
  const Item* item = listed_item(view.state, item_id);
  if (!item) return;
  app::show_item_context_menu(view, *item, position.x, position.y, app,
                              menu_style(palette_for_theme(view.settings.theme)));
}

}  // namespace lumora::ui
