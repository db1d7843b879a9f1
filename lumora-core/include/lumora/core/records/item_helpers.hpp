#pragma once

// Texts and values derived from one photo record, shared by the state, the views, the
// downloads, the mood board and the metadata file so that they all say the same thing.
// Pure: no I/O, nothing fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"

namespace lumora {

// Full-size images on this host are previews of a shared file, not the photo itself.
inline constexpr std::string_view file_share_host = "drive.google.com";

// The credit of one photo, built by build_item_credit and formatted by format_credit_line.
struct ItemCredit {
  std::string url{};                     // item_preferred_url
  std::optional<std::string> author{};   // trimmed; none when blank
  std::optional<std::string> source{};   // trimmed source title, else the host of `url`
  std::optional<std::string> license{};  // the licence label in title case
  bool operator==(const ItemCredit&) const = default;
};

// The link when it contains "http" anywhere (case-sensitive), else the full_url.
std::string item_preferred_url(const Item& item);

// The full_url (never the link) mentions file_share_host.
bool item_full_url_is_file_share(const Item& item);

// preview_ratio when above 0, else preview_width / preview_height when both are non-zero.
std::optional<double> item_aspect_ratio(const Item& item);

// The description split at white space and ",", empty pieces dropped, a piece whose lower
// case was already seen dropped; as written, in first-seen order. None without description.
std::vector<std::string> item_tags(const Item& item);

// The byte length of a bidirectional control (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) at the start of the text, 0 for anything else: in a file name or a credit
// they could make "5.gpj" + U+202E + "exe" show as an .exe.
std::size_t bidi_control_length(std::string_view text);

// The byte length of a direction mark (U+061C, U+200E, U+200F) at the start of the text, 0
// for anything else: a mark is an invisible letter of one direction, which opens nothing that
// could turn the text after it round.
std::size_t direction_mark_length(std::string_view text);

// The byte length of a C1 control (U+0080..U+009F) or a bidirectional control at the start of
// the text, 0 for anything else.
std::size_t control_sequence_length(std::string_view text);

// The byte length of a line or paragraph separator (U+2028, U+2029) at the start of the text,
// 0 for anything else. Pages and text files take them for a break, so the mood board's
// documents write a blank instead, and a file name replaces them like a control.
std::size_t line_separator_length(std::string_view text);

// Its longest sibling, "<name>.part" or "<name>.json", still fits a file name (255 bytes).
inline constexpr std::size_t max_download_name_bytes = 250;

// "{id}.{extension}" as one safe path component: "/", "\", NUL, the other control
// characters of the extension (C0, DEL and C1), the bidirectional controls and the line and
// paragraph separators become "_", so that every page or text naming the file names it as it
// stands on disk. An empty extension gives "{id}.". At most max_download_name_bytes, cut at a
// character boundary; the cut never reaches into "{id}.".
std::string download_file_name(const Item& item);

// "CREATIVE COMMONS ZERO" (1), "PUBLIC DOMAIN" (2), "CUSTOM LICENSE" (3 and above), none
// for 0 and below.
std::optional<std::string> license_label(std::int64_t license_id);

// Each white-space separated word with its first character upper-cased and the rest
// lower-cased (full mappings: "ßig" gives "SSig").
std::vector<std::string> title_case_words(std::string_view text);

// `source` is the sources-list record whose id is the item's source_id, when there is one.
ItemCredit build_item_credit(const Item& item, const std::optional<Source>& source);

// "Photo[ by A][ on S| from S][ (L)] — U" (em dash U+2014), no trailing line feed.
std::string format_credit_line(const ItemCredit& credit);

}  // namespace lumora
