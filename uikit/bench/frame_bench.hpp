#pragma once

// What the frame benchmarks share: the scrolling frame loop and the figures reported beside the
// times (element sizes, heap allocations per frame, a full-window blit timed after the frames).
// Include it in one file per benchmark program: it brings the counting allocator.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <thread>

#include "heap_count.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_blit.hpp"

namespace frame_bench {

// Element sizes and heap allocations per frame, beside the times; and the blit of the whole
// window, timed after the frames of the repetition (the same machine state), which the frame is
// judged against.
inline void report(benchmark::State& state, std::uint64_t allocations) {
  state.counters["blit_median_ms"] = uikit::window_blit_ms({1600, 1000});
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["sizeof_div"] = sizeof(uikit::Div);
  state.counters["sizeof_text"] = sizeof(uikit::Text);
  state.counters["sizeof_img"] = sizeof(uikit::Img);
  state.counters["sizeof_style"] = sizeof(uikit::Style);
}

// Cards in seven masonry columns in a scroll area filling the window, as the photo grid lays
// them out; card(i) builds the i-th card.
template <typename CardFn>
uikit::Element& masonry(uikit::Cx& cx, const uikit::ScrollHandle& scroll, std::size_t count,
                        CardFn&& card) {
  using namespace uikit;
  constexpr std::size_t columns = 7;
  Div* column[columns];
  Div& row = cx.div().flex_row().w_full().pt(40);
  for (Div*& c : column) {
    c = &cx.div().flex_col().w_pct(14);
    row.child(*c);
  }
  for (std::size_t i = 0; i < count; ++i) column[i % columns]->child(card(i));
  Div& main = cx.div()
                  .id("main")
                  .absolute()
                  .inset(0)
                  .p(10)
                  .overflow_y_scroll()
                  .track_scroll(scroll)
                  .bg(hex(0xf4f4f4))
                  .child(cx.scrollbar(scroll))
                  .child(row);
  return cx.div()
      .id("root")
      .size_full()
      .relative()
      .overflow_hidden()
      .font_family("Lato")
      .text_size(13)
      .line_height(1.5f)
      .child(main);
}

// A whole frame as the window shows it while scrolling: render, layout and paint, at a new
// place every frame as a wheel turn gives.
inline void scroll_frames(benchmark::State& state, uikit::TestWindow& window,
                          uikit::ScrollHandle& scroll) {
  QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  float y = -20000;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    y -= 37;
    const std::uint64_t before = heap_count::allocations.load();
    scroll.set_offset({0, y});
    window.frame();
    QPainter painter(&target);
    window.paint(painter);
    painter.end();
    allocations += heap_count::allocations.load() - before;
  }
  report(state, allocations);
}

}  // namespace frame_bench
