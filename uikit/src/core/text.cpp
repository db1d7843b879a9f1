#include "core/text.hpp"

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
    seed ^= static_cast<unsigned char>(c);
    seed *= 0x100000001b3ULL;
  }
  return seed;
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

}  // namespace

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

TextShaper::Run& TextShaper::find(std::string_view text, const ResolvedText& style) {
  const float line_height = style.line_height.resolve(style.size);
  std::uint64_t hash = hash_bytes(0xcbf29ce484222325ULL, text);
  hash = mix(hash_bytes(hash, style.family), std::bit_cast<std::uint32_t>(style.size));
  hash = mix(hash, static_cast<std::uint64_t>(style.weight));
  hash = mix(hash, std::bit_cast<std::uint32_t>(line_height));
  std::vector<std::unique_ptr<Run>>& bucket = runs_[hash];
  for (const std::unique_ptr<Run>& run : bucket) {
    if (run->text == text && run->family == style.family && run->size == style.size &&
        run->weight == style.weight && run->line_height == line_height) {
      run->used = frame_;
      return *run;
    }
  }
  auto run = std::make_unique<Run>();
  run->text = std::string(text);
  run->family = std::string(style.family);
  run->size = style.size;
  run->weight = style.weight;
  run->line_height = line_height;
  run->style = style;
  run->style.family = run->family;
  run->used = frame_;
  bucket.push_back(std::move(run));
  return *bucket.back();
}

const ShapedText& TextShaper::shape(Run& run, float wrap_width) {
  const ShapedText& single = shape_exactly(run, no_wrap);
  // A text that fits on one line wraps to that same line.
  if (wrap_width == no_wrap || (single.line_count <= 1 && single.width <= wrap_width)) {
    return single;
  }
  return shape_exactly(run, wrap_width);
}

const ShapedText& TextShaper::shape_exactly(Run& run, float wrap_width) {
  for (const auto& [width, shaped] : run.shapes) {
    if (width == wrap_width) return *shaped;
  }
  auto made = std::make_unique<ShapedText>();
  ShapedText& shaped = *made;
  run.shapes.emplace_back(wrap_width, std::move(made));
  shaped.line_height = run.line_height;

  QTextLayout& layout = shaped.layout;
  layout.setText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())));
  layout.setFont(make_font(run.style));
  QTextOption option;
  option.setWrapMode(wrap_width == no_wrap ? QTextOption::NoWrap : QTextOption::WordWrap);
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
    line.setPosition(QPointF(0, y + (run.line_height - glyphs) / 2));
    y += run.line_height;
    shaped.width = std::max(shaped.width, static_cast<float>(line.naturalTextWidth()));
    ++shaped.line_count;
  }
  layout.endLayout();
  shaped.height = y;
  return shaped;
}

void TextShaper::end_frame() {
  for (auto it = runs_.begin(); it != runs_.end();) {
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

std::size_t TextShaper::cached() const {
  std::size_t count = 0;
  for (const auto& [hash, bucket] : runs_) {
    for (const auto& run : bucket) count += run->shapes.size();
  }
  return count;
}

}  // namespace uikit
