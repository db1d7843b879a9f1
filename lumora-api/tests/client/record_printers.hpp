/*
 * Turns record types into text for test failure messages. Items, authors and sources are printed
 * through their JSON writers, while the other records are put together by hand with quoted texts.
 * Records that hold lists pass them to print_list, which calls PrintTo for each element, so nested
 * records print in the same form as single ones.
 */
#pragma once

// Readable failure output for the record types: gtest finds these by argument lookup.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lumora/api/client/local_records.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/api/json/writer.hpp"

namespace lumora {

// Members show up by name and absent ones as null. A ratio that is not a number also prints as
// null, just as an absent one does.
inline void PrintTo(const Item& item, std::ostream* out) {
  json::Writer writer;
  write_json_item(item, writer);
  *out << writer.text();
}

inline void PrintTo(const Author& author, std::ostream* out) {
  json::Writer writer;
  write_json_author(author, writer);
  *out << writer.text();
}

inline void PrintTo(const Source& source, std::ostream* out) {
  json::Writer writer;
  write_json_source(source, writer);
  *out << writer.text();
}

inline void PrintTo(const Collection& collection, std::ostream* out) {
  *out << "Collection{" << collection.id << ", " << json::quote(collection.title) << ", "
       << json::quote(collection.items_flat) << ", " << collection.items_count << "}";
}

// An absent count prints as the word none, which keeps it apart from a count of 0.
inline void PrintTo(const Meta& meta, std::ostream* out) {
  *out << "Meta{" << meta.count << ", " << json::quote(meta.refresh_url) << ", "
       << (meta.search_results_count ? std::to_string(*meta.search_results_count) : "none") << "}";
}

// The PrintTo call depends on T and is looked up by argument type when the template is
// instantiated, so overloads declared further down are found too. The separator follows each
// element: two elements print as "[a; b; ]" and an empty list as "[]".
template <typename T>
void print_list(const std::vector<T>& list, std::ostream* out) {
  *out << "[";
  for (const T& element : list) {
    PrintTo(element, out);
    *out << "; ";
  }
  *out << "]";
}

inline void PrintTo(const ItemsPage& page, std::ostream* out) {
  *out << "ItemsPage{";
  print_list(page.items, out);
  *out << ", ";
  PrintTo(page.meta, out);
  *out << "}";
}

inline void PrintTo(const Bootstrap& bootstrap, std::ostream* out) {
  *out << "Bootstrap{";
  print_list(bootstrap.sources, out);
  *out << ", ";
  print_list(bootstrap.items, out);
  *out << ", ";
  PrintTo(bootstrap.meta, out);
  *out << "}";
}

inline void PrintTo(const UserData& user, std::ostream* out) {
  *out << "UserData{";
  print_list(user.collections, out);
  *out << ", " << json::quote(user.favorites) << ", " << user.favorites_count << "}";
}

inline void PrintTo(const CollectionsList& list, std::ostream* out) {
  print_list(list.collections, out);
}

inline void PrintTo(const SignInResponse& reply, std::ostream* out) {
  *out << "SignInResponse{" << json::quote(reply.integration_token) << "}";
}

inline void PrintTo(const Release& release, std::ostream* out) {
  // Present texts are quoted and absent ones print as a bare none, so a text that really reads
  // "none" can still be told apart.
  const auto opt = [](const std::optional<std::string>& text) {
    return text ? json::quote(*text) : std::string("none");
  };
  *out << "Release{" << json::quote(release.url) << ", " << opt(release.windows_url) << ", "
       << opt(release.linux_url) << ", " << opt(release.name) << ", " << opt(release.notes) << ", "
       << json::quote(release.version) << "}";
}

}  // namespace lumora
