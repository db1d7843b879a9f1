/*
 * Shapes text with Qt and keeps the results across frames. A lookup goes from text, style and
 * spans to a run, by hash and then by full comparison; the run then hands out one shaped layout
 * per wrap width. The unwrapped line is made first, since it answers widths it already fits and is
 * what an ellipsis cut is measured on. end_frame() drops runs left unused, so references to runs
 * and shapes must not be kept across frames.
 */
#include "core/text.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QList>
#include <QTextCharFormat>
#include <QTextOption>
#include <algorithm>
#include <bit>
#include <cmath>

#include "uikit/fonts.hpp"

namespace uikit {

namespace {

// FNV-1a over the bytes, then the font's numbers mixed in.
std::uint64_t hash_bytes(std::uint64_t seed, std::string_view bytes) {
  for (const char c : bytes) {
    // Unsigned first: a negative char would be sign-extended and flip the upper bits of the seed.
    seed ^= static_cast<unsigned char>(c);
    seed *= 0x100000001b3ULL;
  }
  return seed;
}

std::uint64_t mix_in(std::uint64_t seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

}  // namespace

// Qt takes whole pixel sizes above zero, so 13.5 becomes 14 and 0.2 becomes 1. Weights are held to
// 100 to 900.
QFont make_font(const ResolvedText& text) {
  QFont font;
  // The fallback family is listed so that symbols resolve the same way on every machine.
  font.setFamilies(
      {QString::fromUtf8(text.family.data(), static_cast<qsizetype>(text.family.size())),
       QString::fromLatin1(fallback_family)});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(text.size))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(text.weight, 100, 900)));
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

// The hash only picks a bucket; same() decides, so colliding texts keep separate runs. Runs sit
// behind unique_ptr, so a returned reference survives rehashing and bucket growth until
// end_frame() drops the run.
TextShaper::Run& TextShaper::find(std::string_view text, const ResolvedText& style,
                                  std::span<const TextSpan> spans) {
  // Compared as resolved pixels, so two ways of writing the same line height share a run.
  const float line_height = style.line_height.resolve(style.size);
  const auto same = [&](const Run& run) {
    return run.text == text && run.size == style.size && run.weight == style.weight &&
           run.line_height == line_height && run.overflow == style.overflow &&
           run.family == style.family &&
           std::equal(run.spans.begin(), run.spans.end(), spans.begin(), spans.end());
  };
  if (last_ && same(*last_)) {
    last_->used = frame_;
    return *last_;
  }
  std::uint64_t hash = hash_bytes(0xcbf29ce484222325ULL, text);
  hash = mix_in(hash_bytes(hash, style.family), std::bit_cast<std::uint32_t>(style.size));
  hash = mix_in(hash, static_cast<std::uint64_t>(style.weight));
  hash = mix_in(hash, std::bit_cast<std::uint32_t>(line_height));
  hash = mix_in(hash, static_cast<std::uint64_t>(style.overflow));
  for (const TextSpan& span : spans) {
    // Start in the upper half, length in the lower: start 2 and length 3 give 0x200000003. Colour
    // is not hashed.
    hash = mix_in(hash, (std::uint64_t{span.from} << 32) | span.length);
    hash = mix_in(hash, static_cast<std::uint64_t>(span.weight));
  }
  std::vector<std::unique_ptr<Run>>& bucket = runs_[hash];
  for (const std::unique_ptr<Run>& run : bucket) {
    if (same(*run)) {
      run->used = frame_;
      last_ = run.get();
      return *run;
    }
  }
  auto run = std::make_unique<Run>();
  run->text = std::string(text);
  run->family = std::string(style.family);
  run->size = style.size;
  run->weight = style.weight;
  run->line_height = line_height;
  run->overflow = style.overflow;
  run->style = style;
  // The kept style refers to the run's own copy of the family, not to the caller's.
  run->style.family = run->family;
  run->spans.assign(spans.begin(), spans.end());
  run->used = frame_;
  bucket.push_back(std::move(run));
  last_ = bucket.back().get();
  return *last_;
}

const ShapedText& TextShaper::shape(Run& run, float wrap_width) {
  // Later widths may grow run.shapes, but each shape is its own allocation, so this pointer stays
  // good.
  if (!run.single) run.single = &shape_exactly(run, no_wrap);
  const ShapedText& single = *run.single;
  // A text that fits on one line wraps to that same line.
  if (wrap_width == no_wrap || (single.line_count <= 1 && single.width <= wrap_width)) {
    return single;
  }
  return shape_exactly(run, wrap_width);
}

namespace {

// The spans as the layout's formats, their byte offsets counted again in UTF-16.
QList<QTextLayout::FormatRange> span_formats(const TextShaper::Run& run) {
  QList<QTextLayout::FormatRange> formats;
  // Converts the prefix and takes its length: after "é", two bytes in UTF-8, byte 2 is UTF-16
  // position 1. Offsets past the end are held to the end.
  const auto utf16_at = [&](std::size_t byte) {
    return static_cast<int>(
        QString::fromUtf8(run.text.data(), static_cast<qsizetype>(std::min(byte, run.text.size())))
            .size());
  };
  for (const TextSpan& span : run.spans) {
    QTextLayout::FormatRange range;
    range.start = utf16_at(span.from);
    range.length = utf16_at(std::size_t{span.from} + span.length) - range.start;
    // Weight 0 leaves the run's own weight in force.
    if (span.weight != 0) range.format.setFontWeight(std::clamp(span.weight, 100, 900));
    if (span.color) {
      range.format.setForeground(
          QColor::fromRgbF(span.color->r, span.color->g, span.color->b, span.color->a));
    }
    formats.push_back(std::move(range));
  }
  return formats;
}

}  // namespace

const ShapedText& TextShaper::shape_exactly(Run& run, float wrap_width) {
  for (const auto& [width, shaped] : run.shapes) {
    if (width == wrap_width) return *shaped;
  }
  auto made = std::make_unique<ShapedText>();
  ShapedText& shaped = *made;
  run.shapes.emplace_back(wrap_width, std::move(made));
  shaped.line_height = run.line_height;

  QTextLayout& layout = shaped.layout;
  // Never true for the unwrapped shape, which elided() itself reads through run.single.
  const bool elide = run.overflow == TextOverflow::Ellipsis && wrap_width != no_wrap;
  layout.setText(elide
                     ? elided(run, wrap_width)
                     : QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())));
  layout.setFont(make_font(run.style));
  if (!run.spans.empty()) layout.setFormats(span_formats(run));
  QTextOption option;
  option.setWrapMode(wrap_width == no_wrap || elide ? QTextOption::NoWrap : QTextOption::WordWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  // A little slack so that text laid out at exactly its own width stays on one line.
  const float line_width = wrap_width == no_wrap ? 1e7f : wrap_width + 0.01f;
  layout.beginLayout();
  float y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(line_width);
    // The line box is line_height tall with the glyphs centred in it (half-leading).
    const float glyphs = static_cast<float>(line.ascent() + line.descent());
    // With line_height 20 and glyphs 16 tall, the first line sits at 2 and the second at 22.
    line.setPosition(QPointF(0, y + (run.line_height - glyphs) / 2));
    y += run.line_height;
    shaped.width = std::max(shaped.width, static_cast<float>(line.naturalTextWidth()));
    ++shaped.line_count;
  }
  layout.endLayout();
  shaped.height = y;
  return shaped;
}

// Needs run.single, which shape() sets before it asks for a narrower width. At width 100 with an
// ellipsis 10 wide, the text may take 90; with no room left, the ellipsis stands alone.
QString TextShaper::elided(Run& run, float width) {
  // Measured on the unwrapped line itself, so the cut agrees with what is painted.
  const QTextLine line = run.single->layout.lineAt(0);
  const QString text = run.single->layout.text();
  const QString ellipsis(QChar(0x2026));
  const float room =
      width - static_cast<float>(QFontMetricsF(make_font(run.style)).horizontalAdvance(ellipsis));
  int end = room > 0 ? line.xToCursor(room, QTextLine::CursorBetweenCharacters) : 0;
  // The nearest boundary may lie just past the room: step back until the glyphs fit.
  while (end > 0 && line.cursorToX(end) > room)
    end = run.single->layout.previousCursorPosition(end);
  while (end > 0 && text[end - 1].isSpace()) --end;
  // Trailing spaces were dropped above, so a cut after "Hello " gives "Hello…".
  return text.left(end) + ellipsis;
}

void TextShaper::end_frame() {
  // May point at a run about to be erased.
  last_ = nullptr;
  for (auto it = runs_.begin(); it != runs_.end();) {
    // A run last used in frame 5 outlives the ends of frames 5 and 6 and goes at the end of 7.
    std::erase_if(it->second,
                  [&](const std::unique_ptr<Run>& run) { return run->used + 2 <= frame_; });
    if (it->second.empty()) {
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

// Counts shapes, not runs: a text held unwrapped and at width 200 counts twice.
std::size_t TextShaper::cached() const {
  std::size_t count = 0;
  for (const auto& [hash, bucket] : runs_) {
    for (const auto& run : bucket) count += run->shapes.size();
  }
  return count;
}

}  // namespace uikit
