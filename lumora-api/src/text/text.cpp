#include "lumora/api/text/text.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utypes.h>

#include <algorithm>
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
  // Sized first: each invalid byte grows to three, and growing by doubling would hold up to
  // twice the text.
  std::size_t size = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Decoded d = decode_at(bytes, pos);
    size += d.scalar == invalid ? 3 : d.length;
    pos += d.length;
  }
  std::string out;
  out.reserve(size);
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

namespace {

// The full compatibility decomposition of one character, as UTF-32; the character itself when
// it has none or ICU lacks its data.
std::u32string decompose(const UNormalizer2* nfkd, char32_t c) {
  UChar units[64];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      nfkd ? unorm2_getDecomposition(nfkd, static_cast<UChar32>(c), units, 64, &status) : -1;
  if (length < 0 || U_FAILURE(status)) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < length;) {
    UChar32 unit = 0;
    U16_NEXT(units, i, length, unit);
    out.push_back(static_cast<char32_t>(unit));
  }
  return out;
}

// Full case folding of one character ("ß" gives "ss"), as UTF-32.
std::u32string fold(char32_t c) {
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
  UChar units[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(units, 8, source, source_length, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < length;) {
    UChar32 unit = 0;
    U16_NEXT(units, i, length, unit);
    out.push_back(static_cast<char32_t>(unit));
  }
  return out;
}

}  // namespace

std::uint8_t combining_class(char32_t c) { return u_getCombiningClass(static_cast<UChar32>(c)); }

bool is_combining_mark(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

FoldedText fold_for_matching(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
  if (U_FAILURE(status)) nfkd = nullptr;
  FoldedText folded;
  char32_t last_starter = 0;
  const auto push = [&](char32_t c, std::size_t begin, std::size_t end) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return;
    // The dotless i is the Turkish i of another case, and a dot above an i (of the dotted
    // capital I) adds nothing to it.
    if (c == 0x0131) c = 'i';
    if (c == 0x0307 && (last_starter == 'i' || last_starter == 'j')) return;
    if (combining_class(c) == 0) last_starter = c;
    folded.chars.push_back(c);
    folded.spans.emplace_back(begin, end);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded decoded = decode_at(text, pos);
    const std::size_t end = pos + decoded.length;
    const char32_t scalar = decoded.scalar == invalid ? char32_t{0xFFFD} : decoded.scalar;
    // Decomposed, folded and decomposed again: folding may give a composed character.
    for (const char32_t base : decompose(nfkd, scalar)) {
      for (const char32_t lower : fold(base)) {
        for (const char32_t c : decompose(nfkd, lower)) push(c, pos, end);
      }
    }
    pos = end;
  }
  // Canonical order: within each run of combining marks, by combining class, stable.
  for (std::size_t i = 0; i < folded.chars.size();) {
    const auto mark_class = [&](std::size_t at) { return combining_class(folded.chars[at]); };
    if (mark_class(i) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < folded.chars.size() && mark_class(end) != 0) ++end;
    std::vector<std::size_t> order(end - i);
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = i + k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return mark_class(a) < mark_class(b); });
    std::u32string chars;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const std::size_t k : order) {
      chars.push_back(folded.chars[k]);
      spans.push_back(folded.spans[k]);
    }
    std::copy(chars.begin(), chars.end(), folded.chars.begin() + static_cast<std::ptrdiff_t>(i));
    std::copy(spans.begin(), spans.end(), folded.spans.begin() + static_cast<std::ptrdiff_t>(i));
    i = end;
  }
  return folded;
}

}  // namespace lumora::text
