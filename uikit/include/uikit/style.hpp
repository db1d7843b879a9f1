#pragma once

// The style of one element: plain data, set through the builders of element.hpp and resolved
// by the layout. Lengths are logical pixels unless a field says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/color.hpp"
#include "uikit/geometry.hpp"

namespace uikit {

// A size that is a number of pixels, a percentage of the parent's content box, or automatic
// (from the content, or stretched where the parent's layout says so).
struct Length {
  enum class Unit : std::uint8_t { Auto, Px, Percent };
  Unit unit = Unit::Auto;
  float value = 0;

  bool is_auto() const { return unit == Unit::Auto; }
  bool operator==(const Length&) const = default;
};
constexpr Length px(float value) { return {Length::Unit::Px, value}; }
constexpr Length percent(float value) { return {Length::Unit::Percent, value}; }
inline constexpr Length auto_length{};

enum class Display : std::uint8_t { Block, Flex };
enum class Position : std::uint8_t { InFlow, Absolute };  // "relative" is in flow
enum class FlexDirection : std::uint8_t { Row, Column };
enum class Align : std::uint8_t { Auto, Stretch, Start, Center, End };  // Auto only for align-self
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween };
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };
enum class ObjectFit : std::uint8_t { Fill, Cover, Contain };
enum class TextAlign : std::uint8_t { Left, Center };
// Wrap: lines break at the available width. Ellipsis: one line, cut at the available width
// with "…" when it does not fit.
enum class TextOverflow : std::uint8_t { Wrap, Ellipsis };

struct BoxShadow {
  Point offset{};
  float blur = 0;
  float spread = 0;
  Rgba color{};
  bool operator==(const BoxShadow&) const = default;
};

// A line height relative to the text size (inherited as the factor) or in pixels.
struct LineHeight {
  enum class Unit { Relative, Px };
  Unit unit = Unit::Relative;
  float value = 1.2f;
  float resolve(float text_size) const { return unit == Unit::Px ? value : value * text_size; }
  bool operator==(const LineHeight&) const = default;
};

// A font family name kept for the life of the process, so that styles copy it for free.
std::string_view intern_family(std::string_view family);

// Text properties are inherited down the tree; an unset field takes the parent's value.
struct TextStyle {
  std::optional<std::string_view> family{};  // interned
  std::optional<float> size{};
  std::optional<int> weight{};  // 100..900; 400 regular, 700 bold, 900 black
  std::optional<Rgba> color{};
  std::optional<LineHeight> line_height{};
  std::optional<TextAlign> align{};
  std::optional<TextOverflow> overflow{};
  bool operator==(const TextStyle&) const = default;
};

// TextStyle with every field resolved; the root's defaults are the fields' initialisers.
// A stretch of a text in its own weight or colour; the rest of the text keeps the element's.
// From and length count bytes of the text's UTF-8.
struct TextSpan {
  std::uint32_t from = 0;
  std::uint32_t length = 0;
  int weight = 0;  // 0: the element's
  std::optional<Rgba> color{};
  bool operator==(const TextSpan&) const = default;
};

// One run of a paragraph as a view builds it (Cx::text_runs).
struct TextRun {
  std::string_view text;
  int weight = 0;  // 0: the paragraph's
  std::optional<Rgba> color{};
};

struct ResolvedText {
  std::string_view family = "Lato";  // interned or a literal
  float size = 16;
  int weight = 400;
  Rgba color = hex(0x000000);
  LineHeight line_height{};
  TextAlign align = TextAlign::Left;
  TextOverflow overflow = TextOverflow::Wrap;
  bool operator==(const ResolvedText&) const = default;
};

// What layout and painting read on every element. Text properties, shadows and interaction
// refinements are rarely set and kept apart, only on the elements that set them.
struct Style {
  Display display = Display::Block;
  Position position = Position::InFlow;
  FlexDirection direction = FlexDirection::Row;
  bool wrap = false;
  float grow = 0;
  float shrink = 1;
  Align align_items = Align::Stretch;
  Align align_self = Align::Auto;
  Justify justify = Justify::Start;
  float gap = 0;  // between items on the main axis; wrapped lines sit without a gap

  Length width{};
  Length height{};
  std::optional<float> min_width{};  // unset: the automatic minimum of flex items
  std::optional<float> min_height{};
  std::optional<float> max_width{};
  std::optional<float> max_height{};
  std::optional<float> aspect_ratio{};  // width / height

  Edges<std::optional<float>> inset{};  // absolute elements; negative values allowed
  Edges<float> margin{};
  Edges<float> padding{};
  Edges<float> border{};
  Rgba border_color{};
  Corners<float> radius{};

  std::optional<Rgba> background{};
  float opacity = 1;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
  ObjectFit object_fit = ObjectFit::Fill;
  bool operator==(const Style&) const = default;
};

// What an interaction state (hover, active, group hover, drag-over) changes while it lasts.
struct Refinement {
  std::optional<Rgba> background{};
  std::optional<Rgba> text_color{};
  std::optional<Rgba> border_color{};
  std::optional<float> opacity{};
  bool operator==(const Refinement&) const = default;
};

}  // namespace uikit
