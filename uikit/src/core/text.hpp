#pragma once

// Shaping of text runs through Qt, cached across frames by (text, font, line height, width).

#include <QFont>
#include <QTextLayout>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // wrap_width no_wrap keeps one line; 0 breaks at every opportunity (the min-content width).
  const ShapedText& shape(const std::string& text, const ResolvedText& style, float wrap_width);
  void end_frame();  // forgets shapes unused for two frames
  std::size_t cached() const { return entries_.size(); }

 private:
  struct Key {
    std::string text;
    std::string_view family;  // interned
    float size;
    int weight;
    float line_height;
    float wrap_width;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    ShapedText shaped;
    std::uint64_t used = 0;
  };
  std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> entries_;
  std::uint64_t frame_ = 1;
};

}  // namespace uikit
