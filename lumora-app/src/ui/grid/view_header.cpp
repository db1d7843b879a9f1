/*
 * Builds the heading row over the photo grid for the current view mode: a title, an optional count
 * and pill buttons. build_view_header visits the mode and passes it to the builder for that case,
 * which reads the state and appends its buttons to the common row from build_grid_section_header.
 * A null result means that the view has no heading. Nothing here changes the state: clicks send
 * messages through the Send taken from the view's controls.
 */
#include "lumora/app/ui/grid/view_header.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/base/overloaded.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::ui {

using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {

// The messages act on the list as it is when the click arrives.
Div& build_header_button(Cx& cx, const char* id, const char* label, const ThemePalette& palette,
                         const Send& send, app::Msg msg) {
  return build_pill_button(cx, id, label, palette.primary_button, palette.primary_button_hover,
                           palette.primary_button_pressed)
      .on_click(send_on_click(send, std::move(msg)));
}

// shrink0 makes a long title give way rather than the buttons: the title block has min_w(0), so it
// is the part that narrows.
Div& build_button_group(Cx& cx) { return cx.div().flex_row().gap(5).shrink0(); }

std::string photos_count(std::uint64_t count) { return fmt::format("{} photos", count); }

// While the search, colour or aspect filters leave out some downloads, both counts.
std::string downloads_subtitle(std::size_t shown, std::size_t total) {
  // With 12 of 40 downloads left by the filters this gives "12 of 40 photos"; with all 40 listed
  // it gives "40 photos".
  if (shown != total) return fmt::format("{} of {} photos", shown, total);
  return photos_count(total);
}

Div* build_favorites_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                            const Send& root) {
  // The stored count decides, and the same number goes into the subtitle, so a heading that is
  // drawn never says "0 photos".
  if (view.core.state.favorites_count == 0) return nullptr;
  Div& buttons = build_button_group(cx)
                     .child(build_header_button(cx, "download-favorites", "Download", palette, root,
                                                app::msg::DownloadFavorites{}))
                     .child(build_header_button(cx, "moodboard-favorites", "Mood Board", palette,
                                                root,
                                                app::msg::BuildMoodBoard{app::BoardOf::Favorites}));
  return &build_grid_section_header(cx, palette, "Favorites",
                                    photos_count(view.core.state.favorites_count))
              .child(buttons);
}

Div* build_downloads_header(Cx& cx, const Lumora& view, const ThemePalette& palette,
                            const Send& root) {
  // The test is on the whole ledger, not on the filtered items. Filters that leave out all of 12
  // downloads still give a heading, "0 of 12 photos"; only an empty ledger gives none.
  if (view.core.state.ledger_entries.empty()) return nullptr;
  Div& buttons = build_button_group(cx);
  // These two buttons work on the listed downloads, so they go away when the list is empty. Open
  // Folder does not depend on the list and stays.
  if (!view.core.state.items.empty()) {
    buttons
        .child(build_header_button(cx, "copy-credits", "Copy Credits", palette, root,
                                   app::msg::CopyCredits{app::CreditsOf::List}))
        .child(build_header_button(cx, "moodboard-downloads", "Mood Board", palette, root,
                                   app::msg::BuildMoodBoard{app::BoardOf::Downloads}));
  }
  buttons.child(build_header_button(cx, "open-downloads", "Open Folder", palette, root,
                                    app::msg::OpenDownloadFolder{}));
  return &build_grid_section_header(
              cx, palette, "Downloads",
              downloads_subtitle(view.core.state.items.size(), view.core.state.ledger_entries.size()))
              .child(buttons);
}

// Returns a reference, unlike its neighbours: a source has its title at hand in the view mode, so
// there is no case without a heading.
Div& build_source_header(Cx& cx, const view::Source& source, const ThemePalette& palette,
                         const Send& send) {
  Div& visit = build_pill_button(cx, "visit-source", "Go to the site", palette.primary_button,
                                 palette.primary_button_hover, palette.primary_button_pressed)
                   .shrink0();
  // The handler keeps its own copy of the url, because source refers into the view mode, which may
  // have changed by the time of the click. Without a url the button is still drawn and a click
  // sends nothing.
  visit.on_click([send, url = source.url](const uikit::ClickEvent&, uikit::EventCx&) {
    if (url) send(app::msg::OpenWebLink{*url});
  });
  return build_grid_section_header(cx, palette, source.title, std::nullopt).child(visit);
}

Div* build_collection_header(Cx& cx, const Lumora& view, std::uint64_t collection_id,
                             const ThemePalette& palette, const Send& root) {
  // The view mode holds only the collection's id, so title and count are looked up on each build.
  // An id that is no longer found gives no heading.
  const std::optional<Collection> shown = find_collection(view.core.state, collection_id);
  if (!shown) return nullptr;
  // An empty collection shows its title and Edit alone: Download, Mood Board and the count all
  // hang on this flag.
  const bool has_photos = shown->items_count != 0;
  Div& buttons = build_button_group(cx);
  if (has_photos) {
    buttons
        .child(build_header_button(cx, "download-collection", "Download", palette, root,
                                   app::msg::DownloadCollection{}))
        .child(build_header_button(cx, "moodboard-collection", "Mood Board", palette, root,
                                   app::msg::BuildMoodBoard{app::BoardOf::Collection}));
  }
  // Edit stays for an empty collection too. Its message names the collection by id, so the dialog
  // does not depend on which view is current later.
  buttons.child(build_header_button(
      cx, "edit-collection", "Edit", palette, root,
      app::msg::OpenCollectionDialog{.kind = app::CollectionDialogKind::EditCollection,
                                     .collection_id = collection_id}));
  std::optional<std::string> subtitle;
  if (has_photos) subtitle = photos_count(shown->items_count);
  return &build_grid_section_header(cx, palette, shown->title, std::move(subtitle)).child(buttons);
}

}  // namespace

uikit::Element* build_view_header(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send root = view.controls.send;
  // std::visit needs one return type from all the cases, so the lambdas that return a bare nullptr
  // spell out Div*. A new kind of view mode will not compile until it gets a case here.
  return std::visit(
      Overloaded{
          [](const view::All&) -> Div* { return nullptr; },
          [](const view::SearchResults&) -> Div* { return nullptr; },
          [&](const view::Favorites&) { return build_favorites_header(cx, view, palette, root); },
          [&](const view::Downloads&) {
            return build_downloads_header(cx, view, palette, root);
          },
          [&](const view::Source& source) -> Div* {
            return &build_source_header(cx, source, palette, root);
          },
          [&](const view::Collection& collection) {
            return build_collection_header(cx, view, collection.id, palette, root);
          },
      },
      view.core.state.view_mode);
}

// The title block is the row's first child. Callers append their buttons as the second, and
// justify_between then pushes them to the right end.
Div& build_grid_section_header(Cx& cx, const ThemePalette& palette, std::string title,
                               std::optional<std::string> subtitle) {
  // A title too long for the row keeps to one line, cut with an ellipsis: the row keeps its
  // height, so wrapped lines would grow out of it under the top bar. The buttons keep their
  // width.
  Div& title_block = cx.div().flex_row().gap(10).items_end().min_w(0).child(
      cx.text(std::move(title))
          .text_size(25)
          .font_weight(900)
          .text_color(palette.header_title_text)
          .text_ellipsis());
  // items_end lines up the bottoms of both texts; the 4 of padding lifts the size 13 count a
  // little beside the size 25 title.
  if (subtitle) {
    title_block.child(cx.div()
                          .pb(4)
                          .shrink0()
                          .text_size(13)
                          .text_color(palette.header_subtitle_text)
                          .child(cx.text(std::move(*subtitle))));
  }
  return cx.div().mt(56).mr(10).ml(10).h(30).flex_row().items_center().justify_between().child(
      title_block);
}

}  // namespace lumora::ui
