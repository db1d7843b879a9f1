/*
 * Builds ready-filled records for tests, each returned by value, with the fields not named here
 * left at their defaults. An item follows from its id alone, and the larger builders rest on that:
 * pages and the browsing state take their lists from make_items, which numbers items in sequence,
 * and ids_of turns a list back into ids that are easy to compare. Nothing is shared between calls,
 * so a test may change what it gets.
 */
#pragma once

// Small states and records for the state tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/app_state.hpp"

namespace lumora::testing {

inline Item make_item(std::uint64_t id) {
  Item item;
  item.id = id;
  item.extension = "jpg";
  item.preview_url = "https://img.example/preview/" + std::to_string(id) + ".jpg";
  item.full_url = "https://img.example/full/" + std::to_string(id) + ".jpg";
  return item;
}

// Items with the ids first_id, first_id + 1, ...
inline std::vector<Item> make_items(std::size_t count, std::uint64_t first_id = 1) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < count; ++i) items.push_back(make_item(first_id + i));
  return items;
}

inline std::vector<std::uint64_t> ids_of(const std::vector<Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items) ids.push_back(item.id);
  return ids;
}

inline ItemsPage make_page(
    std::size_t count, std::uint64_t first_id = 1, std::uint32_t meta_count = 0,
    std::string refresh_url = "https://api.example/api/v2/items.json?page=1") {
  ItemsPage page;
  page.items = make_items(count, first_id);
  // Set apart from the list itself: make_page(3) holds three items but reports a count of 0 unless
  // the caller passes one.
  page.meta.count = meta_count;
  page.meta.refresh_url = std::move(refresh_url);
  return page;
}

inline Collection make_collection(std::uint64_t id, std::string title, std::string items_flat,
                                  std::uint32_t items_count) {
  Collection collection;
  collection.id = id;
  collection.title = std::move(title);
  collection.items_flat = std::move(items_flat);
  collection.items_count = items_count;
  return collection;
}

inline Source make_source(std::uint64_t id, std::string title) {
  Source source;
  source.id = id;
  source.title = std::move(title);
  return source;
}

inline Entry make_entry(Item item) {
  Entry entry;
  // Needs item.id, so it comes before the item is moved into the entry.
  entry.path = "/downloads/" + std::to_string(item.id) + ".jpg";
  entry.downloaded_at = "2026-01-02T03:04:05Z";
  entry.item = std::move(item);
  return entry;
}

inline constexpr const char* listing = "https://api.example/api/v2/items.json?color=red&page=2";

// Signed in, on the All feed, with `count` listed items and a listing address.
inline AppState browsing_state(std::size_t count = 3) {
  AppState state;
  state.signed_in = true;
  state.token = "token";
  state.items = make_items(count);
  state.listing_url = listing;
  // A list of at least one full page counts as having more behind it, so a test picks the value
  // through `count`.
  state.has_more = count >= page_size;
  state.request_counter = 5;
  state.list_generation = 7;
  return state;
}

}  // namespace lumora::testing
