#include "lumora/api/client/secret_mask.hpp"

#include <algorithm>
#include <cstdint>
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

constexpr int max_decode_passes = 3;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

// The character an HTML character reference at the start of `text` ("&amp;", "&#39;",
// "&#x27;") stands for, and the reference's length; none for anything else.
std::optional<std::pair<char32_t, std::size_t>> character_reference(std::string_view text) {
  const std::size_t end = text.substr(0, 12).find(';');
  if (text.size() < 3 || text[0] != '&' || end == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(1, end - 1);
  const std::pair<std::string_view, char32_t> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [name, c] : named) {
    if (text::equals_ascii_case_insensitive(body, name)) return std::pair{c, end + 1};
  }
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = hex ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return std::pair{static_cast<char32_t>(value), end + 1};
}

// One pass of percent-decoding (either letter case), "+" as a blank and HTML character
// references; false when there was nothing to decode.
bool decode_once(const Mapped& in, Mapped& out) {
  out = {};
  bool changed = false;
  const std::string_view bytes = in.bytes;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto take = [&](std::string_view decoded, std::size_t length) {
      const Span span{in.spans[i].first, in.spans[i + length - 1].second};
      for (const char c : decoded) {
        out.bytes.push_back(c);
        out.spans.push_back(span);
      }
      i += length;
      changed = true;
    };
    if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 &&
        hex_value(bytes[i + 2]) >= 0) {
      const char decoded =
          static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2]));
      take(std::string_view(&decoded, 1), 3);
    } else if (bytes[i] == '+') {
      take(" ", 1);
    } else if (const auto reference = character_reference(bytes.substr(i))) {
      std::string decoded;
      append_utf8(decoded, reference->first);
      take(decoded, reference->second);
    } else {
      out.bytes.push_back(bytes[i]);
      out.spans.push_back(in.spans[i]);
      ++i;
    }
  }
  return changed;
}

// The text as given, then each decoded form of it, every one folded for matching, with the
// spans of its characters in the original text.
struct View {
  std::u32string chars;
  std::vector<Span> spans;
};

std::vector<View> views_of(std::string_view text) {
  Mapped mapped{.bytes = std::string(text), .spans = {}};
  for (std::size_t i = 0; i < text.size(); ++i) mapped.spans.emplace_back(i, i + 1);
  std::vector<View> views;
  for (int pass = 0;; ++pass) {
    const text::FoldedText folded = text::fold_for_matching(mapped.bytes);
    View view{.chars = folded.chars, .spans = {}};
    view.spans.reserve(folded.spans.size());
    for (const auto& [first, second] : folded.spans) {
      view.spans.emplace_back(mapped.spans[first].first, mapped.spans[second - 1].second);
    }
    views.push_back(std::move(view));
    Mapped next;
    if (pass == max_decode_passes || !decode_once(mapped, next)) break;
    mapped = std::move(next);
  }
  return views;
}

std::vector<std::u32string> folded_secrets(std::span<const std::string> secrets) {
  std::vector<std::u32string> folded;
  for (const std::string& secret : secrets) {
    std::u32string chars = text::fold_for_matching(secret).chars;
    if (!chars.empty()) folded.push_back(std::move(chars));
  }
  return folded;
}

}  // namespace

std::optional<std::string> mask_secrets(std::string_view text,
                                        std::span<const std::string> secrets) {
  const std::vector<std::u32string> folded = folded_secrets(secrets);
  if (folded.empty() || text.empty()) return std::string(text);

  std::vector<Span> hidden;
  for (const View& view : views_of(text)) {
    for (const std::u32string& secret : folded) {
      for (std::size_t at = view.chars.find(secret); at != std::u32string::npos;
           at = view.chars.find(secret, at + 1)) {
        hidden.emplace_back(view.spans[at].first, view.spans[at + secret.size() - 1].second);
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
  for (const View& view : views_of(masked)) {
    for (const std::u32string& secret : folded) {
      const std::size_t run = std::min(secret.size(), secret_run_length);
      for (std::size_t start = 0; start + run <= secret.size(); ++start) {
        if (view.chars.find(secret.substr(start, run)) != std::u32string::npos) {
          return std::nullopt;
        }
      }
    }
  }
  return masked;
}

}  // namespace lumora
