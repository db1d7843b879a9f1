/*
 * Filters the ledger by colour, aspect class and query words, and returns copies of the matching
 * items in ledger order. The query is split and lower-cased once, then each entry that passes the
 * other filters is searched as one lower-cased text.
 */
#include "lumora/core/records/ledger_search.hpp"

#include <fmt/format.h>

#include "lumora/api/text/text.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora {

namespace {

// Both limits count as square: 1000 by 1050 gives about 0.952 and is Square, while 1000 by 1100
// gives about 0.909 and is Portrait.
Aspect aspect_class(double ratio) {
  if (ratio < 0.95) return Aspect::Portrait;
  if (ratio > 1.05) return Aspect::Landscape;
  return Aspect::Square;
}

bool passes_color(const Item& item, const std::optional<std::string>& color) {
  if (!color) return true;
  return item.primary_color && text::equals_ascii_case_insensitive(*item.primary_color, *color);
}

bool passes_aspect(const Item& item, Aspect aspect) {
  if (aspect == Aspect::All) return true;
  const auto ratio = item_aspect_ratio(item);
  // An item with no known ratio passes only when the filter is All.
  return ratio && aspect_class(*ratio) == aspect;
}

// Lower-cased as one text, so that a final sigma is judged where it stands.
std::string search_text(const Entry& entry) {
  const Item& item = entry.item;
  std::string joined = fmt::format("{} {}", item.id, download_file_name(item));
  const auto add = [&joined](std::string_view piece) {
    joined += ' ';
    joined += piece;
  };
  if (item.author && item.author->name) add(*item.author->name);
  if (entry.source) add(entry.source->title);
  for (const std::string& tag : item_tags(item)) add(tag);
  if (item.primary_color) add(*item.primary_color);
  if (const auto label = license_label(item.license_id)) add(*label);
  return text::to_lower(joined);
}

}  // namespace

std::vector<std::string> split_query_words(std::string_view query) {
  std::vector<std::string> words;
  for (const std::string_view word : text::split_white_space(query)) {
    words.push_back(text::to_lower(word));
  }
  return words;
}

// All words must occur, in any order and also inside longer words. They must already be
// lower-case, as split_query_words makes them; having no white space, its words cannot match
// across two joined pieces.
bool ledger_entry_matches(const std::vector<std::string>& words, const Entry& entry) {
  if (words.empty()) return true;
  const std::string haystack = search_text(entry);
  for (const std::string& word : words) {
    if (haystack.find(word) == std::string::npos) return false;
  }
  return true;
}

std::vector<Item> filter_ledger_entries(const LedgerEntries& entries, std::string_view query,
                                        const std::optional<std::string>& color, Aspect aspect) {
  const std::vector<std::string> words = split_query_words(query);
  std::vector<Item> items;
  for (const Entry& entry : entries) {
    // The search text is costly to build, so the simpler tests come first.
    if (passes_color(entry.item, color) && passes_aspect(entry.item, aspect) &&
        ledger_entry_matches(words, entry)) {
      items.push_back(entry.item);
    }
  }
  return items;
}

}  // namespace lumora
