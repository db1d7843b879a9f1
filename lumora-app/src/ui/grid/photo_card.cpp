#include "lumora/app/ui/grid/photo_card.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/ui/widgets/drag_preview.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {
namespace {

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

uikit::Div& build_select_tick(uikit::Cx& cx, std::uint64_t item_id, bool selected,
                              std::string_view group, const ThemePalette& palette,
                              const app::Send& send) {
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
      .on_click([send, item_id](const uikit::ClickEvent&, uikit::EventCx& e) {
        e.stop_propagation();
        send(app::msg::ClickSelectTick{item_id});
      })
      // An unselected tick shows no text: none is built, as the grid builds ticks every frame.
      .child(selected ? &cx.text("✓") : nullptr);
  return tick;
}

// The card's payload, kept by the frame's bookkeeping for as long as the list stays; a card
// drawn without it (no bookkeeping ran) gets one of its own.
std::shared_ptr<DragPayload> card_drag_payload(const app::Lumora& view, const Item& item) {
  const auto kept = view.frame.drag_payloads.find(item.id);
  if (kept != view.frame.drag_payloads.end() && kept->second->preview_url == item.preview_url) {
    return kept->second;
  }
  return std::make_shared<DragPayload>(
      DragPayload{.item_ids = {item.id}, .preview_url = item.preview_url});
}

void attach_drag_source(uikit::Div& card, const Item& item, const app::Lumora& view) {
  std::shared_ptr<DragPayload> payload = card_drag_payload(view, item);
  const std::uint64_t item_id = item.id;
  const app::Send& send = view.controls.send;
  card.on_drag<DragPayload>(std::shared_ptr<const DragPayload>(payload),
                            create_drag_preview(payload))
      .on_drag_start([send, payload, item_id] {
        // The ids as the latest state gives them, and their files fetched from now on.
        payload->item_ids = send.read(
            [&](const app::Lumora& now) { return drag_item_ids(now.core.state, item_id); },
            payload->item_ids);
        send(app::msg::StartCardDrag{payload->item_ids});
      })
      .drag_out_files([files = view.controls.drag_out_files,
                       payload]() -> std::optional<std::vector<std::filesystem::path>> {
        if (!files) return std::nullopt;
        return files(payload->item_ids);
      });
}

}  // namespace

uikit::Div& build_photo_card(uikit::Cx& cx, const Item& item, bool selected, InBand in_band,
                             const ThemePalette& palette, const app::Lumora& view) {
  const GroupName group(item.id);
  const std::uint64_t item_id = item.id;
  const app::Send& send = view.controls.send;
  uikit::Div& card = cx.div()
                         .id(uikit::id("card", item_id))
                         .group(group.view())
                         .relative()
                         .border(card_border_width)
                         .border_color(selected ? palette.accent : palette.window_background)
                         .bg(palette.image_placeholder_background)
                         .overflow_hidden();
  apply_hover_accent_border(card, palette);
  // Outside the band a card is far off screen: it can be neither seen nor pointed at, so it
  // gets neither the preview nor the tick.
  if (in_band == InBand::Yes) {
    card.child(cx.img(item.preview_url).size_full().fit(uikit::ObjectFit::Cover))
        .child(build_select_tick(cx, item_id, selected, group.view(), palette, send));
  }
  card.on_click([send, item_id](const uikit::ClickEvent& event, uikit::EventCx&) {
        send(app::msg::ClickCard{.item_id = item_id,
                                 .control = event.modifiers.control,
                                 .shift = event.modifiers.shift,
                                 .from_keyboard = event.from_keyboard});
      })
      .on_mouse_down(
          uikit::MouseButton::Right,
          [send, item_id, colors = &palette](const uikit::MouseDownEvent& event, uikit::EventCx&) {
            // The palettes live for the whole run.
            send(app::msg::ShowCardMenu{
                .item_id = item_id, .at = event.position, .style = menu_style(*colors)});
          });
  // Only a card in the band can be pressed: the others are far off screen.
  if (in_band == InBand::Yes) attach_drag_source(card, item, view);
  return card;
}

}  // namespace lumora::ui
