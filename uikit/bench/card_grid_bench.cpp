// The photo grid's cards as the grid view builds them on every render: the selection tick with
// its group hover and two listeners, the card with its hover border, click and right-press
// listeners, a typed drag source with a preview builder and a drag-out file provider, and an
// image only on the cards of the band around the viewport. Render, layout and paint of 3,000
// cards at 1600 x 1000 while scrolling, with element sizes and heap allocations per frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_bench.hpp"

namespace {

using namespace uikit;

constexpr int card_count = 3000;
constexpr int columns = 7;
constexpr int band_size = 400;

struct Photo {
  std::uint64_t id = 0;
  float ratio = 1;
  std::string preview_url;
  std::string author;
};

// What a drag of cards carries: the dragged ids and the preview of the card under the pointer.
struct DragPayload {
  std::vector<std::uint64_t> ids;
  std::string preview_url;
};

// The view's record of a listed photo: shared, immutable, made when the page arrives.
struct Listed {
  std::shared_ptr<const Photo> photo;
  std::shared_ptr<const DragPayload> alone;  // the payload when the card is not selected
};

struct GridState {
  std::vector<std::uint64_t> selected;
  std::uint64_t clicked = 0;
};

std::vector<Listed> listed() {
  std::vector<Listed> list;
  for (int i = 0; i < card_count; ++i) {
    auto photo = std::make_shared<const Photo>(
        Photo{static_cast<std::uint64_t>(i + 1), 0.6f + static_cast<float>(i % 9) * 0.15f,
              "https://images.example/preview/" + std::to_string(i) + ".jpg",
              "Author number " + std::to_string(i)});
    auto alone = std::make_shared<const DragPayload>(DragPayload{{photo->id}, photo->preview_url});
    list.push_back(Listed{std::move(photo), std::move(alone)});
  }
  return list;
}

Element& drag_preview(Cx& cx, const Photo& photo) {
  return cx.div().size(90, 90).rounded(4).opacity(0.8f).child(
      cx.img(photo.preview_url).fit(ObjectFit::Cover).size_full().rounded(4));
}

Element& card(Cx& cx, const Listed& listed, bool selected, bool in_band,
              const std::shared_ptr<const DragPayload>& selection,
              const std::weak_ptr<GridState>& state) {
  const Photo& photo = *listed.photo;
  const std::string group = "card-" + std::to_string(photo.id);
  Div& tick = cx.div()
                  .id(id("select", photo.id))
                  .absolute()
                  .top(6)
                  .left(6)
                  .size(20, 20)
                  .rounded(9999)
                  .border(2)
                  .border_color(hex(0xffffff))
                  .bg(selected ? hex(0x007aff) : hexa(0x00000066))
                  .flex()
                  .items_center()
                  .justify_center()
                  .text_color(hex(0xffffff))
                  .text_size(12)
                  .line_height_px(12)
                  .font_weight(700)
                  .opacity(selected ? 1 : 0)
                  .group_hover(group, {.opacity = 1.f})
                  .on_mouse_down(MouseButton::Left,
                                 [](const MouseDownEvent&, EventCx& e) { e.stop_propagation(); })
                  .on_click([state, id = photo.id](const ClickEvent&, EventCx& e) {
                    if (auto s = state.lock()) s->selected.push_back(id);
                    e.stop_propagation();
                  })
                  .child(cx.text(selected ? "✓" : ""));
  std::shared_ptr<const Photo> shared = listed.photo;
  Div& card = cx.div()
                  .id(id("card", photo.id))
                  .group(group)
                  .relative()
                  .w_full()
                  .aspect_ratio(photo.ratio)
                  .border(3)
                  .border_color(selected ? hex(0x007aff) : hex(0xf4f4f4))
                  .hover({.border_color = hex(0x007aff)})
                  .bg(hex(0xd5d5d5))
                  .overflow_hidden()
                  .on_click([state, shared](const ClickEvent&, EventCx&) {
                    if (auto s = state.lock()) s->clicked = shared->id;
                  })
                  .on_mouse_down(MouseButton::Right,
                                 [shared](const MouseDownEvent&, EventCx&) {
                                   benchmark::DoNotOptimize(shared->preview_url.size());
                                 })
                  .on_drag<DragPayload>(
                      selected ? selection : listed.alone,
                      [shared](Cx& cx, Point) -> Element& { return drag_preview(cx, *shared); })
                  .drag_out_files([shared]() -> std::optional<std::vector<std::filesystem::path>> {
                    return std::vector<std::filesystem::path>{"/tmp/" + std::to_string(shared->id) +
                                                              ".jpg"};
                  });
  if (in_band) card.child(cx.img(photo.preview_url).fit(ObjectFit::Cover).size_full());
  card.child(tick);
  return cx.div().p(7).child(card);
}

Element& grid(Cx& cx, const std::vector<Listed>& list, const ScrollHandle& scroll,
              const std::shared_ptr<GridState>& state) {
  // One payload for every selected card, built once a render.
  auto selection = std::make_shared<const DragPayload>(
      DragPayload{state->selected, list.front().photo->preview_url});
  const std::weak_ptr<GridState> weak = state;
  // The band: the cards around the rows in view, as the grid's paging gives them.
  const float row_height = 1600.f / columns;
  const int first_row = static_cast<int>(-scroll.offset().y / row_height);
  const int band_start = std::clamp(first_row * columns - 100, 0, card_count - band_size);
  return frame_bench::masonry(cx, scroll, list.size(), [&](std::size_t i) -> Element& {
    const auto index = static_cast<int>(i);
    const bool in_band = index >= band_start && index < band_start + band_size;
    return card(cx, list[i], i % 17 == 0, in_band, selection, weak);
  });
}

void BM_RealCardsRenderLayoutPaintScrolled(benchmark::State& state) {
  TestWindow window({1600, 1000});
  const std::vector<Listed> list = listed();
  auto grid_state = std::make_shared<GridState>();
  for (int i = 0; i < card_count; i += 17) {
    grid_state->selected.push_back(static_cast<std::uint64_t>(i + 1));
  }
  ScrollHandle scroll;
  window.set_render([&](Cx& cx) -> Element& { return grid(cx, list, scroll, grid_state); });
  window.layout();
  frame_bench::scroll_frames(state, window, scroll);
}
BENCHMARK(BM_RealCardsRenderLayoutPaintScrolled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
