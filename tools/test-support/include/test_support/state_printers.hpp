/*
 * Turns effects, item sources and application state into one-line text for googletest, which calls
 * a PrintTo found through the argument's namespace when an assertion fails. That is why the
 * PrintTo overloads stand directly in lumora while their helpers sit in the nested printing
 * namespace. Effects go through effect_text, which hands a load's source on to source_text, and
 * that hands a URL's parameters on to params_text. The helpers build strings and keep no state, so
 * they can be called in any order.
 */
#pragma once

// Readable failure output for the state's effect values.

#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "lumora/base/overloaded.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora {

namespace printing {

inline std::string optional_text(const std::optional<std::string>& text) {
  // The quotes keep an empty string, printed as "", apart from an absent one, printed as a bare
  // none.
  return text ? '"' + *text + '"' : std::string("none");
}

inline std::string params_text(const QueryParams& params) {
  std::string out = "{";
  for (const auto& [key, value] : params) {
    // The opening brace already counts as one character, so a longer text means a pair was written
    // before: a=1 and b=2 give {a=1, b=2}, and no pairs give {}.
    if (out.size() > 1) out += ", ";
    out += key + "=" + value;
  }
  return out + "}";
}

inline std::string source_text(const ItemsSource& source) {
  // There is no catch-all lambda, so a new kind of source has to be given its text here before
  // this compiles. std::visit also needs one return type from all the lambdas, hence the explicit
  // std::string around a bare literal.
  return std::visit(Overloaded{
                        [](const source::All&) { return std::string("All"); },
                        [](const source::Filter& s) {
                          return "Filter{" + std::to_string(s.source_id) + ", shuffle " +
                                 std::to_string(s.shuffle) + "}";
                        },
                        [](const source::Search& s) {
                          // The source is optional here, unlike in Filter: the query cat with no
                          // source and shuffle 0 gives Search{"cat", source none, shuffle 0}.
                          return "Search{\"" + s.query + "\", source " +
                                 (s.source_id ? std::to_string(*s.source_id) : "none") +
                                 ", shuffle " + std::to_string(s.shuffle) + "}";
                        },
                        [](const source::Favorites& s) {
                          return "Favorites{shuffle " + std::to_string(s.shuffle) + "}";
                        },
                        [](const source::Collection& s) {
                          return "Collection{" + std::to_string(s.id) + ", shuffle " +
                                 std::to_string(s.shuffle) + "}";
                        },
                        [](const source::Url& s) {
                          return "Url{\"" + s.url + "\", " + params_text(s.params) + "}";
                        },
                    },
                    source);
}

inline std::string effect_text(const Effect& effect) {
  return std::visit(
      Overloaded{
          [](const SignIn& e) { return "SignIn{" + e.email + "}"; },
          [](const LoadBootstrap& e) { return "LoadBootstrap{" + std::to_string(e.request) + "}"; },
          [](const LoadUserData&) { return std::string("LoadUserData"); },
          [](const LoadItems& e) {
            // The append mark shows only when set: source All with request 3 gives LoadItems{All,
            // request 3, append} or LoadItems{All, request 3}.
            return "LoadItems{" + source_text(e.source) + ", request " + std::to_string(e.request) +
                   (e.append ? ", append}" : "}");
          },
          [](const LibraryEdit& edit) {
            // An edit is a variant inside the effect variant, so it takes a second visit. The text
            // names the inner edit alone, as in AddFavorite{7}.
            return std::visit(
                Overloaded{
                    [](const library_edit::AddFavorite& e) {
                      return "AddFavorite{" + std::to_string(e.item_id) + "}";
                    },
                    [](const library_edit::RemoveFavorite& e) {
                      return "RemoveFavorite{" + std::to_string(e.item_id) + "}";
                    },
                    [](const library_edit::AddToCollection& e) {
                      // The collection comes first, then the item: item 9 put into collection 4
                      // prints AddToCollection{4, 9}.
                      return "AddToCollection{" + std::to_string(e.collection_id) + ", " +
                             std::to_string(e.item_id) + "}";
                    },
                    [](const library_edit::RemoveFromCollection& e) {
                      return "RemoveFromCollection{" + std::to_string(e.collection_id) + ", " +
                             std::to_string(e.item_id) + "}";
                    },
                    [](const library_edit::RenameCollection& e) {
                      return "RenameCollection{\"" + e.title + "\", " + std::to_string(e.id) + "}";
                    },
                },
                edit);
          },
          [](const CollectionsEdit& edit) {
            return std::visit(
                Overloaded{
                    [](const collections_edit::Create& e) { return "Create{\"" + e.title + "\"}"; },
                    [](const collections_edit::Delete& e) {
                      return "Delete{" + std::to_string(e.id) + "}";
                    },
                },
                edit);
          },
      },
      effect);
}

}  // namespace printing

inline void PrintTo(const Effects& effects, std::ostream* out) {
  *out << "Effects{effects [";
  // The separator follows each entry, the last one too, so a single effect prints as
  // [LoadUserData; ] and an empty list as [].
  for (const Effect& effect : effects.effects) *out << printing::effect_text(effect) << "; ";
  *out << "], messages [";
  for (const std::string& message : effects.messages) *out << '"' << message << "\"; ";
  *out << "], token " << printing::optional_text(effects.token_to_store) << ", clear "
       << effects.clear_token << "}";
}

inline void PrintTo(const Effect& effect, std::ostream* out) {
  *out << printing::effect_text(effect);
}

// The fields a failing state test usually needs; the rest compare silently.
inline void PrintTo(const AppState& state, std::ostream* out) {
  *out << "AppState{view " << state.view_mode.index() << ", items [";
  // Just the ids are written, so two lists that differ in other item fields look the same in the
  // output.
  for (const Item& item : state.items) *out << item.id << ' ';
  *out << "], selection [";
  for (const std::uint64_t id : state.selection) *out << id << ' ';
  *out << "], request " << state.request_counter << ", generation " << state.list_generation
       << ", page " << state.page << ", listing " << printing::optional_text(state.listing_url)
       << ", signed_in " << state.signed_in << ", signing_in " << state.signing_in << ", loading "
       << state.loading << ", loading_more " << state.loading_more << ", has_more "
       << state.has_more << "}";
}

}  // namespace lumora
