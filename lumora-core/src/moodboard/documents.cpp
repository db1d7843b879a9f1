#include "lumora/core/moodboard/documents.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "lumora/api/client/query.hpp"

namespace lumora {

namespace {

// Only http and https become live links on the page; anything else ("javascript:", "data:",
// a relative path) would run or load something the user never asked for.
bool is_web_link(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

// A value from the service as one line of plain text: C0 controls (CR LF as one), DEL, C1
// controls and the Unicode line and paragraph separators each become one space, so a name
// can neither start a fake credit line nor send escape sequences to a terminal; embeddings,
// overrides and isolates are dropped, so a name reads in the order it is written ("gpj.exe"
// stays so). Direction marks stay: they open nothing, and a right-to-left name may need them.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    const auto byte = static_cast<unsigned char>(text[i]);
    if (rest.starts_with("\r\n")) {
      out += ' ';
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else if (const std::size_t mark = direction_mark_length(rest)) {
      out += rest.substr(0, mark);
      i += mark - 1;
    } else if (const std::size_t bidi = bidi_control_length(rest)) {
      i += bidi - 1;
    } else if (const std::size_t control =
                   std::max(control_sequence_length(rest), line_separator_length(rest))) {
      out += ' ';
      i += control - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> one_line_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return one_line(*text);
}

ItemCredit one_line_credit(const ItemCredit& credit) {
  return ItemCredit{.url = one_line(credit.url),
                    .author = one_line_or_none(credit.author),
                    .source = one_line_or_none(credit.source),
                    .license = one_line_or_none(credit.license)};
}

std::string caption(const ItemCredit& credit) {
  if (credit.author && credit.source) return *credit.author + " on " + *credit.source;
  if (credit.author) return *credit.author;
  if (credit.source) return *credit.source;
  return "Photo";
}

}  // namespace

std::string replace_char_with_text(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

std::string escape_html(std::string_view text) {
  std::string out = replace_char_with_text(text, '&', "&amp;");
  out = replace_char_with_text(out, '<', "&lt;");
  out = replace_char_with_text(out, '>', "&gt;");
  return replace_char_with_text(out, '"', "&quot;");
}

std::string build_board_html(std::string_view title, std::span<const BoardPhoto> photos) {
  std::string tiles;
  for (const BoardPhoto& photo : photos) {
    const ItemCredit credit = one_line_credit(photo.credit);
    const std::string href = is_web_link(credit.url) ? credit.url : "#";
    // Percent-encoded: a '#', '?' or '%' in a file name would end or change the path loaded.
    tiles += "<figure><img src=\"" + encode_uri_component(one_line(photo.file_name)) + "\" alt=\"" +
             escape_html(caption(credit)) + "\"><figcaption><a href=\"" + escape_html(href) +
             "\">" + escape_html(format_credit_line(credit)) + "</a></figcaption></figure>\n";
  }
  const std::string escaped_title = escape_html(one_line(title));
  std::string page;
  page += "<!doctype html>\n";
  page += "<html lang=\"en\">\n";
  page += "<head>\n";
  page += "<meta charset=\"utf-8\">\n";
  page += "<title>" + escaped_title + "</title>\n";
  page += "<style>\n";
  page +=
      "body{margin:0;padding:32px;background:#f4f4f4;color:#323335;font:14px/1.5 "
      "-apple-system,Helvetica,Arial,sans-serif}\n";
  page += "h1{font-size:24px;margin:0 0 24px}\n";
  page += ".board{columns:3 320px;column-gap:16px}\n";
  page +=
      "figure{break-inside:avoid;margin:0 0 16px;background:#fff;border-radius:4px;overflow:"
      "hidden;box-shadow:0 1px 3px rgba(0,0,0,.12)}\n";
  page += "img{display:block;width:100%;height:auto}\n";
  page += "figcaption{padding:8px 10px;font-size:11px;color:#73767b}\n";
  page +=
      "figcaption a{color:inherit;text-decoration:none} figcaption "
      "a:hover{text-decoration:underline}\n";
  page += "footer{margin-top:24px;font-size:11px;color:#97989e}\n";
  page += "</style>\n";
  page += "</head>\n";
  page += "<body>\n";
  page += "<h1>" + escaped_title + "</h1>\n";
  page += "<div class=\"board\">\n";
  page += tiles + "</div>\n";
  page += "<footer>" + std::to_string(photos.size()) +
          " photos \u00b7 credits in credits.txt \u00b7 made with Lumora</footer>\n";
  page += "</body>\n";
  page += "</html>\n";
  return page;
}

std::string build_board_credits(std::string_view title, std::span<const BoardPhoto> photos) {
  std::string text = one_line(title);
  text += "\n\n";
  for (const BoardPhoto& photo : photos)
    text += format_credit_line(one_line_credit(photo.credit)) + "\n";
  return text;
}

}  // namespace lumora
