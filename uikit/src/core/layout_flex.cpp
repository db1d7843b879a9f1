/*
 * Lays out the in-flow children of a flex container and returns the height of its content. Items
 * are measured along the main axis, broken into lines, then grown or shrunk to the space there is;
 * only then are they laid out at their final main size, since the cross size follows from it.
 * Stretching comes after a whole line has been measured, and positions last of all. Items and
 * lines live in the frame's arena and hold what one step leaves for the next.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "core/layout.hpp"

namespace uikit {

using namespace layout_util;

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// One in-flow child while its container is laid out. `base` stays as first measured; `main` begins
// as the clamped base and ends as the final size, margins excluded. `min_known` tells whether
// `min_main` is settled or still waits for the content to be measured.
struct FlexItem {
  Element* element = nullptr;
  float margin_main = 0;  // both sides
  float margin_cross = 0;
  float margin_main_start = 0;
  float margin_cross_start = 0;
  float base = 0;  // flex base size
  float min_main = 0;
  float max_main = infinity;
  float main = 0;  // target main size
  float cross = 0;
  bool frozen = false;
  bool min_known = false;

  float outer_main() const { return main + margin_main; }
  float outer_cross() const { return cross + margin_cross; }
};

// The items from `begin` up to, not including, `end`. `offset` is the line's distance from the
// cross start of the content box.
struct FlexLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  float cross = 0;
  float offset = 0;
};

Align item_align(const Style& parent, const Style& item) {
  return item.align_self == Align::Auto ? parent.align_items : item.align_self;
}

// The sizes of one line once the free space is shared out (grow) or taken back (shrink),
// freezing the items that hit their min or max as the usual algorithm does.
template <typename MinFn>
void resolve_flexible_lengths(std::span<FlexItem> items, const FlexLine& line, float main_avail,
                              float gaps, float* violations, MinFn&& ensure_min) {
  // The direction is chosen once, from the clamped sizes, and holds for the whole line even if
  // freezing later changes the free space.
  float hypothetical = gaps;
  for (std::size_t i = line.begin; i < line.end; ++i) {
    hypothetical +=
        std::clamp(items[i].base, items[i].min_main, items[i].max_main) + items[i].margin_main;
  }
  const bool growing = hypothetical < main_avail;
  auto factor = [&](const FlexItem& item) {
    const Style& s = style_of(*item.element);
    // Shrinking is weighted by base size, so large items give more: bases 200 and 100 with shrink
    // 1 in 240 px lose 40 and 20, ending at 160 and 80.
    return growing ? s.grow : s.shrink * item.base;
  };
  for (std::size_t i = line.begin; i < line.end; ++i) {
    FlexItem& item = items[i];
    // Measuring content is costly, so it is done just for items that may really shrink, and before
    // the clamp that uses the result.
    if (!growing && factor(item) > 0) ensure_min(item);
    const float clamped = std::clamp(item.base, item.min_main, item.max_main);
    // Frozen from the start: items with no factor, and those whose limit already pushed them
    // against the direction of the change, such as a base above its maximum while growing.
    item.frozen =
        factor(item) <= 0 || (growing && item.base > clamped) || (!growing && item.base < clamped);
    item.main = clamped;
  }
  for (;;) {
    float used = gaps;
    float factors = 0;
    bool all_frozen = true;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const FlexItem& item = items[i];
      // Frozen items count at their final size, the others at their base, so each pass shares the
      // space out afresh.
      used += (item.frozen ? item.main : item.base) + item.margin_main;
      if (!item.frozen) {
        factors += factor(item);
        all_frozen = false;
      }
    }
    if (all_frozen) break;
    const float free = main_avail - used;
    float total = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      FlexItem& item = items[i];
      if (item.frozen) continue;
      // Bases 50 and 100 with grow 1 in 300 px have 150 free and get 125 and 175. With a maximum
      // of 80 on the first, it is frozen at 80, and the next pass gives the second the remaining
      // 220. The divisor is above zero, as an item without a factor is frozen.
      const float unclamped = item.base + free * factor(item) / factors;
      item.main = std::clamp(unclamped, item.min_main, item.max_main);
      violations[i - line.begin] = item.main - unclamped;
      total += violations[i - line.begin];
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      FlexItem& item = items[i];
      if (item.frozen) continue;
      const float v = violations[i - line.begin];
      // Freezes the items on the side that outweighs: those raised to their minimum if the total
      // is positive, those cut to their maximum if it is negative, all if it evens out. At least
      // one item is frozen per pass, which ends the loop.
      if (std::abs(total) < 1e-4f || (total > 0 && v > 0) || (total < 0 && v < 0)) {
        item.frozen = true;
      }
    }
  }
}

}  // namespace

float Layout::layout_flex(Element& e, float content_width, std::optional<float> content_h,
                          bool& out_of_flow) {
  const Style& s = style_of(e);
  const bool row = s.direction == FlexDirection::Row;
  const float x0 = s.border.left + s.padding.left;
  const float y0 = s.border.top + s.padding.top;
  // A column without a definite height has no main space to share: nothing grows, shrinks or
  // wraps, and items keep their clamped base.
  const std::optional<float> main_avail = row ? std::optional(content_width) : content_h;
  const std::optional<float> cross_avail = row ? content_h : std::optional(content_width);

  // Scratch in the frame's arena: flex containers are laid out many times a frame. One walk
  // down the children, sized by the last child's place; what the items need is fetched ahead.
  const Element* last = ElementAccess::last_child(e);
  if (!last) return 0;
  // Relies on the last child's ordinal being no less than the number of children. Children out of
  // the flow leave slots unused.
  FlexItem* all = arena_.make_array<FlexItem>(box(*last).ordinal);
  std::size_t count = 0;
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (is_out_of_flow(*c)) {
      out_of_flow = true;
      continue;
    }
    prefetch_for_layout(*c);
    all[count++].element = c;
  }
  if (count == 0) return 0;
  const std::span<FlexItem> items(all, count);

  // The width of a column's item: its own, the stretched content width, or its fit-content.
  auto column_item_width = [&](FlexItem& item) {
    // Reads margin_cross, so the item's margins must be filled in first.
    const Style& cs = style_of(*item.element);
    if (auto w = resolve_length(cs.width, content_width)) return clamp_width(cs, *w);
    const float avail = content_width - item.margin_cross;
    if (item_align(s, cs) == Align::Stretch) return clamp_width(cs, avail);
    const float fit =
        std::min(max_content(*item.element), std::max(min_content(*item.element), avail));
    return clamp_width(cs, fit);
  };

  for (FlexItem& item : items) {
    const Style& cs = style_of(*item.element);
    const Edges<float>& m = cs.margin;
    item.margin_main = row ? horizontal(m) : vertical(m);
    item.margin_cross = row ? vertical(m) : horizontal(m);
    item.margin_main_start = row ? m.left : m.top;
    item.margin_cross_start = row ? m.top : m.left;
    const std::optional<float>& min = row ? cs.min_width : cs.min_height;
    const std::optional<float>& max = row ? cs.max_width : cs.max_height;
    if (max) item.max_main = *max;
    const Overflow overflow = row ? cs.overflow_x : cs.overflow_y;
    if (min) {
      item.min_main = *min;
      item.min_known = true;
    } else if (overflow != Overflow::Visible) {
      // An item that clips its content may shrink to nothing; the others learn their minimum in
      // ensure_min() when it is needed.
      item.min_main = 0;
      item.min_known = true;
    }
    if (row) {
      if (auto w = resolve_length(cs.width, content_width)) {
        item.base = *w;
      } else if (cs.aspect_ratio && cs.height.unit == Length::Unit::Px) {
        item.base = cs.height.value * *cs.aspect_ratio;
      } else {
        item.base = max_content(*item.element);
      }
    } else {
      // A column's item needs its width first, because its height follows from it.
      item.cross = column_item_width(item);
      if (auto h = resolve_length(cs.height, content_h)) {
        item.base = *h;
      } else if (auto asked = height_for_width(*item.element, item.cross)) {
        item.base = *asked;
      } else if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
        item.base = item.cross / *cs.aspect_ratio;
      } else {
        item.base = layout(*item.element, item.cross, std::nullopt);
      }
    }
    // The size used for breaking lines, and the final one where there is no main space to share.
    item.main = std::clamp(item.base, item.min_main, item.max_main);
  }

  // The automatic minimum: an item shrinks no further than its content allows.
  auto ensure_min = [&](FlexItem& item) {
    if (item.min_known) return;
    item.min_known = true;
    const Style& cs = style_of(*item.element);
    const float content =
        row ? content_min_width(*item.element) : layout(*item.element, item.cross, std::nullopt);
    const Length main_length = row ? cs.width : cs.height;
    // With a size of its own, an item's minimum is the smaller of content and base: width 200 over
    // content 120 gives 120, over content 300 gives 200.
    item.min_main = main_length.is_auto() ? content : std::min(content, item.base);
    // Keeps the minimum from passing the maximum, as std::clamp needs ordered limits.
    item.min_main = std::min(item.min_main, item.max_main);
  };

  // Lines: one unless the container wraps and the items do not fit.
  std::span<FlexLine> lines;
  {
    // At worst each item takes a line of its own.
    FlexLine* all = arena_.make_array<FlexLine>(s.wrap && main_avail ? count : 1);
    std::size_t line_count = 0;
    FlexLine line;
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].outer_main();
      // A line keeps at least one item, however wide. With 100 px, gap 10 and items of 45, two
      // fill the line exactly (45 + 10 + 45) and the third starts another; the small tolerance
      // keeps rounding from breaking such a line.
      if (s.wrap && main_avail && i > line.begin && used + s.gap + outer > *main_avail + 0.01f) {
        line.end = i;
        all[line_count++] = line;
        line = FlexLine{.begin = i};
        used = 0;
      }
      used += (i > line.begin ? s.gap : 0) + outer;
    }
    line.end = items.size();
    all[line_count++] = line;
    lines = std::span<FlexLine>(all, line_count);
  }
  float* violations = main_avail ? arena_.make_array<float>(count) : nullptr;

  for (FlexLine& line : lines) {
    const float gaps = s.gap * static_cast<float>(line.end - line.begin - 1);
    if (main_avail) {
      resolve_flexible_lengths(items, line, *main_avail, gaps, violations, ensure_min);
    }

    // Cross sizes at the final main sizes.
    for (std::size_t i = line.begin; i < line.end; ++i) {
      FlexItem& item = items[i];
      if (row) {
        item.cross =
            layout(*item.element, item.main, definite_height(*item.element, item.main, content_h));
      } else {
        layout(*item.element, item.cross, item.main);
      }
      line.cross = std::max(line.cross, item.outer_cross());
    }
    // A single line takes the container's whole cross size, so alignment works against the
    // container rather than the largest item.
    if (lines.size() == 1 && cross_avail) line.cross = *cross_avail;

    // Stretched rows get the line's height; columns were stretched by their width above.
    if (row) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        const Style& cs = style_of(*item.element);
        // An item whose height comes from elsewhere keeps it: its own height, its ratio or its
        // height for the width.
        if (item_align(s, cs) != Align::Stretch || !cs.height.is_auto() || cs.aspect_ratio ||
            (extras(*item.element) && extras(*item.element)->height_for_width)) {
          continue;
        }
        // Needs the line's final cross size, hence a second loop and a second layout of the item.
        const float stretched = clamp_height(cs, line.cross - item.margin_cross);
        if (stretched != item.cross) {
          item.cross = layout(*item.element, item.main, stretched);
        } else if (memo(*item.element).height != stretched) {
          // Same height, but now definite: percentages below it resolve.
          item.cross = layout(*item.element, item.main, stretched);
        }
      }
    }
  }

  float cross_offset = 0;
  for (FlexLine& line : lines) {
    line.offset = cross_offset;
    cross_offset += line.cross;

    const std::size_t count = line.end - line.begin;
    float used = s.gap * static_cast<float>(count - 1);
    for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].outer_main();
    // Negative when the items overflow: centred ones then stick out on both sides, end-aligned
    // ones past the start, and SpaceBetween leaves the gap as it is.
    const float free = main_avail ? *main_avail - used : 0;
    float position = 0;
    float between = s.gap;
    switch (s.justify) {
      case Justify::Start:
        break;
      case Justify::Center:
        position = free / 2;
        break;
      case Justify::End:
        position = free;
        break;
      case Justify::SpaceBetween:
        // Three items of 60 with gap 10 in 300 px use 200; the 100 left adds 50 to each gap,
        // making 60.
        if (count > 1 && free > 0) between += free / static_cast<float>(count - 1);
        break;
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      FlexItem& item = items[i];
      float cross = 0;
      switch (item_align(s, style_of(*item.element))) {
        case Align::Center:
          cross = (line.cross - item.outer_cross()) / 2;
          break;
        case Align::End:
          cross = line.cross - item.outer_cross();
          break;
        case Align::Auto:
        case Align::Stretch:
        // A stretched item already fills the line; one that could not stretch stays at the start.
        case Align::Start:
          break;
      }
      const float main_at = position + item.margin_main_start;
      const float cross_at = line.offset + cross + item.margin_cross_start;
      box(*item.element).position =
          row ? Point{x0 + main_at, y0 + cross_at} : Point{x0 + cross_at, y0 + main_at};
      position += item.outer_main() + between;
    }
  }

  if (row) return cross_offset;
  float used = s.gap * static_cast<float>(items.size() - 1);
  for (const FlexItem& item : items) used += item.outer_main();
  return used;
}

}  // namespace uikit
