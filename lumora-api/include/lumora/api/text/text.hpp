#pragma once

// Text helpers over UTF-8: validation, lossy decoding, white space of Unicode, case mapping.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::text {

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart (the Unicode practice).
std::string decode_lossy(std::string_view bytes);

// The first `count` scalar values of valid UTF-8 text.
std::string first_scalars(std::string_view text, std::size_t count);
std::size_t count_scalars(std::string_view text);

// White space is Unicode's White_Space property (U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000); U+200B is not.
bool is_white_space(char32_t c);
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::vector<std::string_view> split_white_space(std::string_view text);  // no empty pieces

// Full Unicode case mappings of the root locale ("ß" upper-cases to "SS", a final sigma
// lower-cases to "ς"). Invalid UTF-8 is decoded lossily first.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// One word: its first character upper-cased (full mapping: "ßig" gives "SSig"), the rest
// lower-cased.
std::string to_title_word(std::string_view word);
// Each white-space separated word through to_title_word, joined by single blanks
// (" hELLO   wORLD " gives "Hello World").
std::string to_title_words(std::string_view text);

// Unicode's canonical combining class: 0 for a starter, above 0 for a combining mark.
std::uint8_t combining_class(char32_t c);

// A combining mark (general category Mn, Mc or Me) of any combining class: U+20DD, U+0902 and
// U+0E31 are marks of class 0.
bool is_combining_mark(char32_t c);

// A text in the form in which two spellings of one text compare equal: each character fully
// decomposed (compatibility mappings too), full case folding (the dotless i folded to "i", a
// dot above an "i" or "j" dropped), default-ignorable characters dropped, combining marks in
// canonical order. `spans[i]` is the byte range [first, second)
// of the input that `chars[i]` came from; an invalid byte stands for itself as U+FFFD.
struct FoldedText {
  std::u32string chars;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
};
FoldedText fold_for_matching(std::string_view text);

// ASCII letters only, for texts compared "without regard to ASCII case".
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);

}  // namespace lumora::text
