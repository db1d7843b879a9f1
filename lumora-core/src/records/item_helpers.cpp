/*
 * Derives display and file name values from an item: its address, aspect ratio, tags, download
 * name and credit line. The length helpers look only at the start of the given UTF-8 text and
 * return the byte length of a matching character, or 0. They build on one another, from direction
 * marks to bidi controls to control sequences, and download_file_name uses the widest of them at
 * each position. Credits are made in two steps: build_item_credit settles the fallbacks, then
 * format_credit_line joins whatever parts are present.
 */
#include "lumora/core/records/item_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

#include "lumora/api/text/text.hpp"

namespace lumora {

namespace {

bool is_unsafe_in_file_name(char c) {
  // Where char is signed, bytes of multi-byte characters are negative and would pass the "< 0x20"
  // test without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Returns 0 past the end, so the helpers below can look ahead without length checks; 0 matches
// none of the bytes they test for.
unsigned byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
}

// The host part of an address: after the first "://", up to "/", "?", "#" or the end,
// without a leading "www.". A user name or port stays.
std::optional<std::string> host_of_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.starts_with("www.")) rest.remove_prefix(4);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

// Treats blank text as missing, which lets build_item_credit fall back to another value instead of
// printing an empty name.
std::optional<std::string> trimmed_non_empty(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::size_t bidi_control_length(std::string_view text) {
  if (const std::size_t mark = direction_mark_length(text)) return mark;
  const auto at = [&](std::size_t i) { return byte_at(text, i); };
  if (at(0) == 0xE2 && at(1) == 0x80 && at(2) >= 0xAA && at(2) <= 0xAE) return 3;  // U+202A-E
  if (at(0) == 0xE2 && at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) return 3;  // U+2066-9
  return 0;
}

std::size_t direction_mark_length(std::string_view text) {
  const auto at = [&](std::size_t i) { return byte_at(text, i); };
  if (at(0) == 0xD8 && at(1) == 0x9C) return 2;                                      // U+061C
  if (at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0x8E || at(2) == 0x8F)) return 3;  // U+200E-F
  return 0;
}

std::size_t line_separator_length(std::string_view text) {
  const bool separator = byte_at(text, 0) == 0xE2 && byte_at(text, 1) == 0x80 &&
                         (byte_at(text, 2) == 0xA8 || byte_at(text, 2) == 0xA9);
  return separator ? 3 : 0;
}

std::size_t control_sequence_length(std::string_view text) {
  if (byte_at(text, 0) == 0xC2 && byte_at(text, 1) >= 0x80 && byte_at(text, 1) <= 0x9F) {
    return 2;  // U+0080 to U+009F
  }
  return bidi_control_length(text);
}

std::string item_preferred_url(const Item& item) {
  // The link is used only if it contains "http" somewhere; otherwise the full address stands in.
  if (item.link && item.link->find("http") != std::string::npos) return *item.link;
  return item.full_url;
}

bool item_full_url_is_file_share(const Item& item) {
  return item.full_url.find(file_share_host) != std::string::npos;
}

std::optional<double> item_aspect_ratio(const Item& item) {
  // Written as "> 0" so that a NaN ratio falls through to the dimensions.
  if (item.preview_ratio && *item.preview_ratio > 0) return *item.preview_ratio;
  // Both dimensions must be present and nonzero, which also rules out a division by zero.
  if (item.preview_width && item.preview_height && *item.preview_width != 0 &&
      *item.preview_height != 0) {
    return static_cast<double>(*item.preview_width) / static_cast<double>(*item.preview_height);
  }
  return std::nullopt;
}

// Splits the description at white space and then at commas. Duplicates are found by their
// lower-case form, and the first spelling stays: "Sea,sky sea" gives "Sea" and "sky".
std::vector<std::string> item_tags(const Item& item) {
  std::vector<std::string> tags;
  if (!item.description) return tags;
  std::set<std::string> seen;
  for (std::string_view word : text::split_white_space(*item.description)) {
    while (!word.empty()) {
      const auto comma = word.find(',');
      const std::string_view piece = word.substr(0, comma);
      word = comma == std::string_view::npos ? std::string_view{} : word.substr(comma + 1);
      if (piece.empty()) continue;
      if (seen.insert(text::to_lower(piece)).second) tags.emplace_back(piece);
    }
  }
  return tags;
}

// Joins the id, a dot and the extension, replacing characters that do not belong in a file name
// with underscores. The id and dot are written first and remain untouched by the replacement.
std::string download_file_name(const Item& item) {
  std::string name = fmt::format("{}.", item.id);
  const std::size_t prefix = name.size();
  const std::string_view extension = item.extension;
  for (std::size_t i = 0; i < extension.size();) {
    const std::string_view rest = extension.substr(i);
    // A matched character of two or three bytes becomes a single underscore. Replacing only some
    // of its bytes would leave broken UTF-8 behind.
    if (const std::size_t control =
            std::max(control_sequence_length(rest), line_separator_length(rest))) {
      name += '_';
      i += control;
    } else {
      name += is_unsafe_in_file_name(extension[i]) ? '_' : extension[i];
      ++i;
    }
  }
  if (name.size() > max_download_name_bytes) {
    // Step back to the lead byte of a character cut in two; a run of stray continuation
    // bytes is not a character, so the cut stays at the bound and never reaches the dot.
    std::size_t cut = max_download_name_bytes;
    // Index cut is the first byte to be dropped. If it is a continuation byte, the lead byte is at
    // most three places back, as a UTF-8 character has up to four bytes. With a lead byte one
    // place before the bound, the name ends one byte short of the bound.
    std::size_t back = cut;
    while (back > prefix && cut - back < 3 && is_continuation(name[back])) --back;
    if (back >= prefix && static_cast<unsigned char>(name[back]) >= 0xC0) cut = back;
    name.resize(cut);
  }
  return name;
}

// Ids of zero or less carry no label, and all ids above 2 share the custom one. The labels are in
// capitals; build_item_credit changes their case for display.
std::optional<std::string> license_label(std::int64_t license_id) {
  if (license_id <= 0) return std::nullopt;
  if (license_id == 1) return "CREATIVE COMMONS ZERO";
  if (license_id == 2) return "PUBLIC DOMAIN";
  return "CUSTOM LICENSE";
}

std::vector<std::string> title_case_words(std::string_view text) {
  std::vector<std::string> words;
  for (const std::string_view word : text::split_white_space(text)) {
    // Takes the first character rather than the first byte, so a multi-byte initial is not split.
    // "PUBLIC" becomes "Public".
    const std::string first = text::first_scalars(word, 1);
    words.push_back(text::to_upper(first) + text::to_lower(word.substr(first.size())));
  }
  return words;
}

ItemCredit build_item_credit(const Item& item, const std::optional<Source>& source) {
  ItemCredit credit{.url = item_preferred_url(item)};
  if (item.author && item.author->name) credit.author = trimmed_non_empty(*item.author->name);
  if (source) credit.source = trimmed_non_empty(source->title);
  // The host is only a fallback for a missing or blank source title. It comes from the address
  // chosen above, so the url has to be set first.
  if (!credit.source) credit.source = host_of_url(credit.url);
  if (const auto label = license_label(item.license_id)) {
    credit.license = fmt::format("{}", fmt::join(title_case_words(*label), " "));
  }
  return credit;
}

// Absent parts leave no trace: author and source give "Photo by Ann on Site", while a source alone
// gives "Photo from Site". The address always ends the line.
std::string format_credit_line(const ItemCredit& credit) {
  std::string line = "Photo";
  if (credit.author) line += " by " + *credit.author;
  if (credit.source) line += (credit.author ? " on " : " from ") + *credit.source;
  if (credit.license) line += " (" + *credit.license + ")";
  line += " \u2014 ";
  line += credit.url;
  return line;
}

}  // namespace lumora
