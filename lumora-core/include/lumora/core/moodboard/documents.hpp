#pragma once

// The two text files of a mood board: "board.html" and "credits.txt". UTF-8, line feeds only.

#include <span>
#include <string>
#include <string_view>

#include "lumora/core/records/item_helpers.hpp"

namespace lumora {

// A photo that made it onto the board.
struct BoardPhoto {
  std::string file_name{};  // download_file_name, in the board folder
  ItemCredit credit{};
  bool operator==(const BoardPhoto&) const = default;
};

// Control characters and line breaks inside the title and the credits become blanks, and
// bidirectional controls are dropped.
std::string build_board_html(std::string_view title, std::span<const BoardPhoto> photos);
std::string build_board_credits(std::string_view title, std::span<const BoardPhoto> photos);

// &, <, > and " as entities, "&" first; everything else unchanged.
std::string escape_html(std::string_view text);
std::string replace_char_with_text(std::string_view text, char from, std::string_view to);

}  // namespace lumora
