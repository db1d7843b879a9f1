#include "lumora/api/text/text.hpp"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <memory>

namespace lumora::text {
namespace {

constexpr char32_t invalid = 0xFFFFFFFF;

struct Decoded {
  char32_t scalar = invalid;  // `invalid` for a maximal invalid subpart
  std::size_t length = 1;
};

// One scalar value, or the longest prefix of a well-formed sequence that cannot be
// completed (at least one byte), as the Unicode practice for U+FFFD substitution counts them.
Decoded decode_at(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t scalar = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    scalar = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    scalar = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    scalar = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {invalid, 1};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= bytes.size()) return {invalid, i};
    const unsigned char next = byte(i);
    if (next < low || next > high) return {invalid, i};
    low = 0x80;
    high = 0xBF;
    scalar = (scalar << 6) | (next & 0x3F);
  }
  return {scalar, need + 1};
}

// Root locale: no Turkish dotless i, no Lithuanian dot rules, whatever the process locale.
struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

const UCaseMap* root_case_map() {
  thread_local const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* opened = ucasemap_open("", 0, &status);
    return std::unique_ptr<UCaseMap, CaseMapCloser>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return map.get();
}

using Mapper = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view text, Mapper mapper) {
  if (text.empty()) return {};
  const std::string valid = is_valid_utf8(text) ? std::string(text) : decode_lossy(text);
  const UCaseMap* map = root_case_map();
  if (map == nullptr) return valid;  // ICU without its data: leave the text as it is
  // Full mappings grow a text by at most three times (e.g. U+0390 to three scalars).
  std::string out(valid.size() * 3 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = mapper(map, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                          static_cast<int32_t>(valid.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    length = mapper(map, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                    static_cast<int32_t>(valid.size()), &status);
  }
  if (U_FAILURE(status)) return valid;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Decoded d = decode_at(bytes, pos);
    if (d.scalar == invalid) return false;
    pos += d.length;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Decoded d = decode_at(bytes, pos);
    if (d.scalar == invalid) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(pos, d.length));
    }
    pos += d.length;
  }
  return out;
}

std::string first_scalars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
    pos += decode_at(text, pos).length;
  }
  return std::string(text.substr(0, pos));
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_at(text, pos).length;
  return count;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_at(text, pos);
    if (!is_white_space(d.scalar)) break;
    pos += d.length;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  // Forwards, since a continuation byte alone cannot say where its sequence starts.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    pos += d.length;
    if (!is_white_space(d.scalar)) end = pos;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    if (is_white_space(d.scalar)) {
      if (start != std::string_view::npos) pieces.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

std::string to_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }

std::string to_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

std::string to_title_word(std::string_view word) {
  const std::string valid = is_valid_utf8(word) ? std::string(word) : decode_lossy(word);
  if (valid.empty()) return {};
  const std::size_t first = decode_at(valid, 0).length;
  // Upper case, not title case, for the first character: "ßig" gives "SSig".
  return to_upper(std::string_view(valid).substr(0, first)) +
         to_lower(std::string_view(valid).substr(first));
}

std::string to_title_words(std::string_view text) {
  std::string out;
  for (const std::string_view word : split_white_space(text)) {
    if (!out.empty()) out += ' ';
    out += to_title_word(word);
  }
  return out;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace lumora::text
