#include "lumora/api/client/secret_mask.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "lumora/api/text/text.hpp"

namespace lumora {
namespace {

using Span = std::pair<std::size_t, std::size_t>;  // [first, second) of the original text

// A decoded form of the text; each byte remembers the original bytes it came from.
struct Mapped {
  std::string bytes;
  std::vector<Span> spans;
};

// Deeper nesting than this is not undone: such a text is not shown at all.
constexpr int max_decode_passes = 8;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alphanumeric(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// HTML 4's references, which HTML still reads without the ";": U+00A0..U+00FF in order, then
// the markup ones.
constexpr std::array<std::string_view, 96> latin1_names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
constexpr std::pair<std::string_view, char32_t> markup_names[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'},   {"quot", '"'},  {"AMP", '&'},
    {"LT", '<'},  {"GT", '>'}, {"QUOT", '"'}, {"COPY", 0xA9}, {"REG", 0xAE},
};

std::optional<char32_t> legacy_reference(std::string_view name) {
  for (std::size_t i = 0; i < latin1_names.size(); ++i) {
    if (latin1_names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  for (const auto& [known, c] : markup_names) {
    if (known == name) return c;
  }
  return std::nullopt;
}

// What HTML reads a numeric reference's value as: the windows-1252 characters for
// 0x80..0x9F, U+FFFD for nothing, a surrogate or beyond Unicode.
char32_t numeric_reference_value(std::uint32_t value) {
  constexpr char32_t windows_1252[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value >= 0x80 && value <= 0x9F) return windows_1252[value - 0x80];
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return static_cast<char32_t>(value);
}

// A character reference at the start of `text` (which begins with "&"), as HTML reads it.
struct Reference {
  enum class Kind { None, Character, Unknown } kind = Kind::None;
  char32_t character = 0;
  std::size_t length = 0;
};

constexpr std::size_t max_reference_name = 32;  // HTML's longest name has 31 letters
constexpr std::size_t max_legacy_name = 6;      // "frac12", "middot"

Reference character_reference(std::string_view text) {
  using Kind = Reference::Kind;
  if (text.size() >= 3 && text[1] == '#') {
    // Any number of digits, leading zeros too; the ";" may be missing.
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t at = hex ? 3 : 2;
    const std::size_t digits_start = at;
    std::uint32_t value = 0;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      const int digit = hex ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) break;
      value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                      0x110000);
    }
    if (at == digits_start) return {};
    if (at < text.size() && text[at] == ';') ++at;
    return {.kind = Kind::Character, .character = numeric_reference_value(value), .length = at};
  }
  if (text.size() < 2 || !is_ascii_letter(text[1])) return {};
  std::size_t end = 1;
  while (end < text.size() && end <= max_reference_name && is_ascii_alphanumeric(text[end])) ++end;
  const std::string_view name = text.substr(1, end - 1);
  const bool closed = end < text.size() && text[end] == ';';
  if (closed) {
    if (const auto c = legacy_reference(name)) return {Kind::Character, *c, end + 1};
    if (name == "apos") return {Kind::Character, '\'', end + 1};
    // One of the two thousand other names HTML knows, or none: the text may spell anything.
    return {.kind = Kind::Unknown};
  }
  // Without ";" HTML reads the longest legacy name the letters begin with.
  for (std::size_t length = std::min(name.size(), max_legacy_name); length > 0; --length) {
    if (const auto c = legacy_reference(name.substr(0, length))) {
      return {Kind::Character, *c, length + 1};
    }
  }
  return {};
}

struct Decoded {
  bool changed = false;
  bool unknown_reference = false;  // a named reference that was left as it stands
};

// One pass of percent-decoding (either letter case) and HTML character references.
Decoded decode_once(const Mapped& in, Mapped& out) {
  out = {};
  Decoded result;
  const std::string_view bytes = in.bytes;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto take = [&](std::string_view decoded, std::size_t length) {
      const Span span{in.spans[i].first, in.spans[i + length - 1].second};
      for (const char c : decoded) {
        out.bytes.push_back(c);
        out.spans.push_back(span);
      }
      i += length;
      result.changed = true;
    };
    if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 &&
        hex_value(bytes[i + 2]) >= 0) {
      const char decoded =
          static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2]));
      take(std::string_view(&decoded, 1), 3);
      continue;
    }
    if (bytes[i] == '&') {
      const Reference reference = character_reference(bytes.substr(i));
      if (reference.kind == Reference::Kind::Character) {
        std::string decoded;
        append_utf8(decoded, reference.character);
        take(decoded, reference.length);
        continue;
      }
      result.unknown_reference =
          result.unknown_reference || reference.kind == Reference::Kind::Unknown;
    }
    out.bytes.push_back(bytes[i]);
    out.spans.push_back(in.spans[i]);
    ++i;
  }
  return result;
}

// A text folded for matching, with whether each character is a combining mark and the span
// of the original text it came from. "+" is a blank: query encodings differ on it.
struct View {
  std::u32string chars;
  std::vector<bool> marks;
  std::vector<Span> spans;
};

View view_of(std::string_view bytes) {
  text::FoldedText folded = text::fold_for_matching(bytes);
  View view{.chars = std::move(folded.chars), .marks = {}, .spans = std::move(folded.spans)};
  view.marks.reserve(view.chars.size());
  for (char32_t& c : view.chars) {
    if (c == '+') c = ' ';
    view.marks.push_back(text::is_combining_mark(c));
  }
  return view;
}

// The text as given, then each decoded form of it. Unsure when the text may still spell a
// secret in a way no view shows: a named reference unknown here, or nesting too deep.
struct Views {
  std::vector<View> views;
  bool unsure = false;
};

Views views_of(std::string_view text) {
  Mapped mapped{.bytes = std::string(text), .spans = {}};
  for (std::size_t i = 0; i < text.size(); ++i) mapped.spans.emplace_back(i, i + 1);
  Views result;
  for (int pass = 0;; ++pass) {
    View view = view_of(mapped.bytes);
    for (Span& span : view.spans) {
      span = {mapped.spans[span.first].first, mapped.spans[span.second - 1].second};
    }
    result.views.push_back(std::move(view));
    Mapped next;
    const Decoded decoded = decode_once(mapped, next);
    result.unsure = result.unsure || decoded.unknown_reference;
    if (!decoded.changed) break;
    if (pass == max_decode_passes) {
      result.unsure = true;
      break;
    }
    mapped = std::move(next);
  }
  return result;
}

std::size_t marks_end(const std::vector<bool>& marks, std::size_t at) {
  while (at < marks.size() && marks[at]) ++at;
  return at;
}

std::size_t count_in(std::u32string_view chars, char32_t c) {
  return static_cast<std::size_t>(std::count(chars.begin(), chars.end(), c));
}

// The end of a match of `pattern` in `view` from `at`, or npos. The marks on a letter of the
// pattern need only be among the marks on the letter in the text, in any order: one more mark
// would otherwise split the match, and marks of class 0 keep the order they were typed in.
std::size_t match_end(const View& view, std::size_t at, const View& pattern) {
  const std::u32string_view view_chars = view.chars, pattern_chars = pattern.chars;
  std::size_t i = 0, j = at;
  while (i < pattern_chars.size()) {
    if (!pattern.marks[i]) {
      if (j >= view_chars.size() || view.marks[j] || view_chars[j] != pattern_chars[i]) {
        return std::u32string::npos;
      }
      ++i;
      ++j;
    }
    const std::size_t pattern_end = marks_end(pattern.marks, i);
    const std::size_t view_end = marks_end(view.marks, j);
    const std::u32string_view wanted = pattern_chars.substr(i, pattern_end - i);
    const std::u32string_view there = view_chars.substr(j, view_end - j);
    for (const char32_t mark : wanted) {
      if (count_in(there, mark) < count_in(wanted, mark)) return std::u32string::npos;
    }
    i = pattern_end;
    j = view_end;
  }
  return j;
}

// The range of the original text that view characters [first, last) came from; marks moved
// by the canonical order keep their own spans.
Span original_span(const View& view, std::size_t first, std::size_t last) {
  Span span = view.spans[first];
  for (std::size_t k = first; k < last; ++k) {
    span.first = std::min(span.first, view.spans[k].first);
    span.second = std::max(span.second, view.spans[k].second);
  }
  return span;
}

View piece_of(const View& secret, std::size_t first, std::size_t length) {
  View piece;
  piece.chars = secret.chars.substr(first, length);
  piece.marks.assign(secret.marks.begin() + static_cast<std::ptrdiff_t>(first),
                     secret.marks.begin() + static_cast<std::ptrdiff_t>(first + length));
  return piece;
}

// Whether any run of secret_run_length characters of a secret is in a view.
bool holds_a_piece(const std::vector<View>& views, const std::vector<View>& secrets) {
  std::set<std::u32string> seen;
  std::vector<View> pieces;
  for (const View& secret : secrets) {
    const std::size_t run = std::min(secret.chars.size(), secret_run_length);
    for (std::size_t start = 0; start + run <= secret.chars.size(); ++start) {
      if (seen.insert(secret.chars.substr(start, run)).second) {
        pieces.push_back(piece_of(secret, start, run));
      }
    }
  }
  for (const View& view : views) {
    for (std::size_t at = 0; at < view.chars.size(); ++at) {
      for (const View& piece : pieces) {
        if (piece.chars[0] != view.chars[at] && !piece.marks[0]) continue;
        if (match_end(view, at, piece) != std::u32string::npos) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> mask_secrets(std::string_view text,
                                        std::span<const std::string> secrets) {
  std::vector<View> folded;
  for (const std::string& secret : secrets) {
    View view = view_of(secret);
    if (!view.chars.empty()) folded.push_back(std::move(view));
  }
  if (folded.empty() || text.empty()) return std::string(text);
  // Folding costs a good deal per character, and this runs on a network worker.
  if (text.size() > max_masked_text_bytes) return std::nullopt;

  const Views views = views_of(text);
  if (views.unsure) return std::nullopt;
  std::vector<Span> hidden;
  for (const View& view : views.views) {
    for (const View& secret : folded) {
      for (std::size_t at = 0; at < view.chars.size(); ++at) {
        if (view.chars[at] != secret.chars[0] && !secret.marks[0]) continue;
        const std::size_t end = match_end(view, at, secret);
        if (end != std::u32string::npos) hidden.push_back(original_span(view, at, end));
      }
    }
  }
  std::sort(hidden.begin(), hidden.end());
  std::string masked;
  std::size_t copied = 0;
  for (const auto& [first, second] : hidden) {
    if (second <= copied) continue;
    if (first >= copied) {
      masked.append(text.substr(copied, first - copied));
      masked += "***";
    }
    copied = second;
  }
  masked.append(text.substr(copied));

  // What is left may still hold a piece of a secret, e.g. one with a character changed.
  const Views left = views_of(masked);
  if (left.unsure || holds_a_piece(left.views, folded)) return std::nullopt;
  return masked;
}

}  // namespace lumora
