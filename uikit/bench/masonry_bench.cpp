// Building and laying out a grid of 3,000 photo cards in seven masonry columns, as the photo
// grid rebuilds it on every frame: wrapper, card, image, selection tick and its text.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "frame_bench.hpp"

namespace {

using namespace uikit;

constexpr int card_count = 3000;

struct Photo {
  std::uint64_t id;
  float ratio;
  std::string url;
};

// Ids start at 1 while the index starts at 0. The ratio runs through nine values from 0.6 to 1.8:
// index 10 gives 10 % 9 = 1 and so 0.75. Nine and the seven columns share no factor, so each
// column meets all nine ratios.
std::vector<Photo> photos() {
  std::vector<Photo> list;
  for (int i = 0; i < card_count; ++i) {
    list.push_back(Photo{static_cast<std::uint64_t>(i + 1),
                         0.6f + static_cast<float>(i % 9) * 0.15f,
                         "https://images.example/preview/" + std::to_string(i) + ".jpg"});
  }
  return list;
}

Element& card(Cx& cx, const std::shared_ptr<const Photo>& photo, bool selected) {
  // The group name given to group_hover must equal the one the card sets below, or hovering the
  // card would not show the tick. An unselected card still gets a text element, an empty one, so
  // the element count per card stays the same.
  Div& tick = cx.div()
                  .id(id("select", photo->id))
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
                  .group_hover("card-" + std::to_string(photo->id), {.opacity = 1.f})
                  .on_mouse_down(MouseButton::Left,
                                 [](const MouseDownEvent&, EventCx& e) { e.stop_propagation(); })
                  .child(cx.text(selected ? "✓" : ""));
  // Each listener captures its own shared_ptr, which keeps the photo alive without copying its
  // strings.
  Div& card =
      cx.div()
          .id(id("card", photo->id))
          .group("card-" + std::to_string(photo->id))
          .relative()
          .w_full()
          .aspect_ratio(photo->ratio)
          .border(3)
          .border_color(selected ? hex(0x007aff) : hex(0xf4f4f4))
          .hover({.border_color = hex(0x007aff)})
          .bg(hex(0xd5d5d5))
          .overflow_hidden()
          .on_click([photo](const ClickEvent&, EventCx&) { benchmark::DoNotOptimize(photo); })
          .on_mouse_down(MouseButton::Right, [photo](const MouseDownEvent&, EventCx&) {
            benchmark::DoNotOptimize(photo);
          });
  // Every card gets an image, wherever it lies in the scroll area.
  card.child(cx.img(photo->url).fit(ObjectFit::Cover).size_full()).child(tick);
  return cx.div().p(7).child(card);
}

Element& grid(Cx& cx, const std::vector<std::shared_ptr<const Photo>>& list,
              const ScrollHandle& scroll) {
  return frame_bench::masonry(cx, scroll, list.size(), [&](std::size_t i) -> Element& {
    // Indexes 0, 17, 34 up to 2992 are selected, 177 cards in all, spread over all seven columns.
    return card(cx, list[i], i % 17 == 0);
  });
}

void BM_BuildAndLayoutMasonry(benchmark::State& state) {
  TestWindow window({1600, 1000});
  std::vector<std::shared_ptr<const Photo>> list;
  // The photos are moved into shared objects once, before the timed loop, so frames copy pointers
  // and this setup stays out of the allocation count.
  for (Photo& p : photos()) list.push_back(std::make_shared<const Photo>(std::move(p)));
  ScrollHandle scroll;
  window.set_render([&](Cx& cx) -> Element& { return grid(cx, list, scroll); });
  // The first build and layout happen here, outside the timed loop.
  window.layout();
  scroll.set_offset({0, -20000});
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = heap_count::allocations.load();
    // The offset stays fixed during this loop, so the window is told of a change before each
    // frame. Nothing is painted into an image here, unlike in the scrolling benchmark below.
    window.notify();
    window.frame();
    allocations += heap_count::allocations.load() - before;
  }
  frame_bench::report(state, allocations);
  // Five per card are wrapper, card, image, tick and text, 15,000 in total; the columns and the
  // containers around them are not counted.
  state.counters["elements"] = 5 * card_count;
}
BENCHMARK(BM_BuildAndLayoutMasonry)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A whole frame as the window shows it while scrolling.
void BM_RenderLayoutPaintScrolled(benchmark::State& state) {
  TestWindow window({1600, 1000});
  std::vector<std::shared_ptr<const Photo>> list;
  for (Photo& p : photos()) list.push_back(std::make_shared<const Photo>(std::move(p)));
  ScrollHandle scroll;
  window.set_render([&](Cx& cx) -> Element& { return grid(cx, list, scroll); });
  window.layout();
  frame_bench::scroll_frames(state, window, scroll);
}
// With 100 iterations of 37 each, a repetition scrolls from -20037 to -23700. Every repetition
// starts again from the same place, so their times cover the same cards.
BENCHMARK(BM_RenderLayoutPaintScrolled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
