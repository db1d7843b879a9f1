#pragma once

// Shaping of text runs through Qt, cached across frames. A text element finds its run (the
// text in its font) once a frame; the run keeps its shapes by wrap width.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "uikit/style.hpp"

namespace uikit {

inline constexpr float no_wrap = std::numeric_limits<float>::infinity();

struct ShapedText {
  QTextLayout layout;  // lines positioned from (0, 0), one line box of line_height each
  float width = 0;     // the widest line
  float height = 0;
  float line_height = 0;
  int line_count = 0;
};

QFont make_font(const ResolvedText& text);

class TextShaper {
 public:
  struct Run;  // one text in one font, with its shapes by wrap width

  // Marks it used this frame. Spans give stretches their own weight or colour.
  Run& find(std::string_view text, const ResolvedText& style, std::span<const TextSpan> spans = {});
  // wrap_width no_wrap keeps one line; 0 breaks at every opportunity (the min-content width).
  const ShapedText& shape(Run& run, float wrap_width);
  const ShapedText& shape(std::string_view text, const ResolvedText& style, float wrap_width,
                          std::span<const TextSpan> spans = {}) {
    return shape(find(text, style, spans), wrap_width);
  }
  void end_frame();  // forgets runs unused for two frames
  std::size_t cached() const;

  struct Run {
    std::string text;
    std::string family;
    float size = 0;
    int weight = 0;
    float line_height = 0;
    TextOverflow overflow = TextOverflow::Wrap;
    ResolvedText style;
    std::vector<TextSpan> spans;
    std::uint64_t used = 0;
    std::vector<std::pair<float, std::unique_ptr<ShapedText>>> shapes;  // by wrap width
    const ShapedText* single = nullptr;  // the unwrapped shape, once made
  };

 private:
  const ShapedText& shape_exactly(Run& run, float wrap_width);
  QString elided(Run& run, float width);  // the text cut to fit `width` with its "…"
  std::unordered_map<std::uint64_t, std::vector<std::unique_ptr<Run>>> runs_;  // by hash
  Run* last_ = nullptr;  // the last run found: a grid's texts repeat one after another
  std::uint64_t frame_ = 1;
};

}  // namespace uikit
