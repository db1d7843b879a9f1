#include "core/text.hpp"

#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <functional>

#include "uikit/fonts.hpp"

namespace uikit {

namespace {

void mix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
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

std::size_t TextShaper::KeyHash::operator()(const Key& key) const {
  std::size_t seed = std::hash<std::string>{}(key.text);
  mix(seed, std::hash<std::string_view>{}(key.family));
  mix(seed, std::hash<float>{}(key.size));
  mix(seed, std::hash<int>{}(key.weight));
  mix(seed, std::hash<float>{}(key.line_height));
  mix(seed, std::hash<float>{}(key.wrap_width));
  return seed;
}

const ShapedText& TextShaper::shape(const std::string& text, const ResolvedText& style,
                                    float wrap_width) {
  const float line_height = style.line_height.resolve(style.size);
  Key key{text, style.family, style.size, style.weight, line_height, wrap_width};
  auto [it, inserted] = entries_.try_emplace(std::move(key));
  if (!inserted) {
    it->second->used = frame_;
    return it->second->shaped;
  }
  it->second = std::make_unique<Entry>();
  Entry& entry = *it->second;
  entry.used = frame_;
  ShapedText& shaped = entry.shaped;
  shaped.line_height = line_height;

  QTextLayout& layout = shaped.layout;
  layout.setText(QString::fromStdString(text));
  layout.setFont(make_font(style));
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
    line.setPosition(QPointF(0, y + (line_height - glyphs) / 2));
    y += line_height;
    shaped.width = std::max(shaped.width, static_cast<float>(line.naturalTextWidth()));
    ++shaped.line_count;
  }
  layout.endLayout();
  shaped.height = y;
  return shaped;
}

void TextShaper::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second->used + 2 <= frame_) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

}  // namespace uikit
