// The item view's action bar and its collections menu: labels, colours, the flags each handler
// clears, membership by whole pieces of the item-id text, and what closes the menu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/item/item_action_bar.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::text_of;

// Text colour expected on menu rows whose collection holds the photo; other rows are checked
// against the theme's control text colour.
constexpr uikit::Rgba white = uikit::hex(0xffffff);

// Signed in with the first listed photo open, and the user's collections.
struct OpenedPhoto {
  // Must stay the first member: members are initialised in declaration order, and both references
  // below are bound through it. Since they refer to what this fixture provides, the struct is
  // meant to be used in place, not copied.
  ItemViewFixture f;
  Lumora& view = f.view();
  uikit::TestWindow& window = *f.window;

  // Puts the collections in the state before the photo is opened. The result of the last call is
  // thrown away, so it matters for its effect alone: steps recorded while opening the photo should
  // not turn up in what a test later gets from steps().
  explicit OpenedPhoto(std::vector<Collection> collections = {}) {
    view.core.state.collections = std::move(collections);
    f.open(f.listed(0));
    (void)f.kept_steps();
  }
  // Reads the state on each call, so it follows the view when another photo is stepped to. It
  // dereferences an optional, so a photo must be open; after "back" or the second Dismiss it must
  // not be called.
  std::uint64_t photo_id() const { return view.core.state.opened_item->id; }
  std::vector<Step> steps() { return f.kept_steps(); }
};

TEST(ItemActionBar, LabelsColoursAndTheWhiteBorder) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme == Theme::White ? "white" : "dark");
    OpenedPhoto p;
    // The theme is written straight into the settings, so styles and bounds are read only after a
    // new frame has been drawn.
    p.view.core.settings.theme = theme;
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    p.f.frame();
    EXPECT_EQ(text_of(p.window, {"collectionize"}), "Add to Collections");
    EXPECT_EQ(text_of(p.window, {"download"}), "Download");
    EXPECT_EQ(text_of(p.window, {"favorite"}), "Favorite");
    EXPECT_EQ(text_of(p.window, {"copy"}), "Copy Photo");
    EXPECT_EQ(text_of(p.window, {"open-original"}), "Open Original");
    const uikit::Style nav = p.window.style({"item-nav"})->style;
    EXPECT_EQ(nav.background, palette.bar_background);
    // The white theme alone has a bottom border, one unit thick, which is why its colour is
    // checked for that theme only.
    EXPECT_EQ(nav.border.bottom, theme == Theme::White ? 1.f : 0.f);
    if (theme == Theme::White) {
      EXPECT_EQ(nav.border_color, uikit::hex(0xe5e5e5));
    }
    // back 15 from the left, collectionize 10 after it; the right group 15 from the right.
    const uikit::Bounds back = *p.window.bounds({"back"});
    const uikit::Bounds collectionize = *p.window.bounds({"collectionize"});
    const uikit::Bounds open_original = *p.window.bounds({"open-original"});
    // Centred in the bar above its border.
    EXPECT_EQ(back.origin, (uikit::Point{225, theme == Theme::White ? 11.f : 11.5f}));
    // With this height of 22, both tops above fit a bar 45 high that starts at 0: (45 - 1 - 22) /
    // 2 = 11 with the white border, and (45 - 22) / 2 = 11.5 without it.
    EXPECT_EQ(back.size, (uikit::Size{28, 22}));
    EXPECT_EQ(collectionize.left(), back.right() + 10);
    EXPECT_EQ(collectionize.size.width, 170);
    EXPECT_EQ(open_original.right(), 1200 - 15);
    EXPECT_EQ(p.window.style({"collectionize"})->style.background, palette.control_background);

    // Sets the two flags directly instead of clicking, to show that the pressed background and the
    // "Unfavorite" label are derived from state at the next frame.
    p.view.popups.collections_menu_open = true;
    p.view.core.state.opened_is_favorite = true;
    p.f.frame();
    EXPECT_EQ(p.window.style({"collectionize"})->style.background,
              palette.control_pressed_background);
    EXPECT_EQ(text_of(p.window, {"favorite"}), "Unfavorite");
  }
}

TEST(ItemActionBar, EachButtonClearsItsOwnFlags) {
  // The defaulted comparison lets one expectation check the three dropdown flags together.
  struct Flags {
    bool color;
    bool collections;
    bool bulk;
    bool operator==(const Flags&) const = default;
  };
  // Holds the flags expected after a click on the button, and whether the photo is still open
  // then; "back" is the one row that closes it.
  struct Row {
    const char* button;
    Flags after;
    bool still_open;
  };
  // Pressed with every dropdown flag set. Every press on the bar lies outside the open menu,
  // which closes it; on "collectionize" the click then opens it again.
  const Row rows[] = {
      {"back", {false, false, false}, false},  {"collectionize", {true, true, true}, true},
      {"download", {true, false, true}, true}, {"favorite", {false, false, false}, true},
      {"copy", {true, false, true}, true},     {"open-original", {true, false, true}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    OpenedPhoto p;
    p.view.popups.color_menu_open = p.view.popups.collections_menu_open =
        p.view.popups.bulk_collections_menu_open = true;
    // The menu has to be drawn before the click, so that the press really lands outside an open
    // menu. For "download" that press clears the collections flag and leaves the other two set,
    // giving {true, false, true}; "back" and "favorite" clear all three.
    p.f.frame();
    p.window.click({row.button});
    EXPECT_EQ((Flags{p.view.popups.color_menu_open, p.view.popups.collections_menu_open,
                     p.view.popups.bulk_collections_menu_open}),
              row.after);
    EXPECT_EQ(p.view.core.state.opened_item.has_value(), row.still_open);
  }
  // The favourite message itself leaves the collections menu as it is.
  OpenedPhoto p;
  p.view.popups.collections_menu_open = true;
  // The favorite field carries the present state, not the wanted one: sending false for a photo
  // that is not a favourite makes it one.
  p.f.send(msg::ToggleFavorite{.photo_id = p.photo_id(), .favorite = false});
  EXPECT_TRUE(p.view.popups.collections_menu_open);
  EXPECT_TRUE(is_favorite(p.view.core.state, p.photo_id()));
}

TEST(ItemActionBar, ButtonsActOnTheShownPhoto) {
  OpenedPhoto p;
  // A copy, so the steps checked further down are compared with the item as it was before any
  // button was pressed.
  const Item shown = *p.view.core.state.opened_item;
  const std::uint64_t id = shown.id;

  p.window.click({"favorite"});
  EXPECT_TRUE(is_favorite(p.view.core.state, id));
  // The state has already changed at the click, but the label changes only when the bar is drawn
  // again. The next click then takes the favourite away, and the two edits are expected in that
  // order.
  p.f.frame();
  EXPECT_EQ(text_of(p.window, {"favorite"}), "Unfavorite");
  p.window.click({"favorite"});
  EXPECT_FALSE(is_favorite(p.view.core.state, id));
  EXPECT_EQ(
      testing::library_edits(p.steps()),
      (std::vector<LibraryEdit>{library_edit::AddFavorite{id}, library_edit::RemoveFavorite{id}}));

  p.window.click({"open-original"});
  EXPECT_EQ(testing::steps_of<step::OpenUrl>(p.steps()),
            (std::vector<step::OpenUrl>{{item_preferred_url(shown)}}));

  // The name is the photo's id plus the extension, so id 42 would give "42.jpg".
  const std::string file_name = std::to_string(id) + ".jpg";
  p.window.click({"download"});
  ASSERT_FALSE(p.view.core.toasts.empty());
  EXPECT_EQ(p.view.core.toasts.back().message, "Download started " + file_name);
  EXPECT_EQ(testing::steps_of<step::DownloadPhoto>(p.steps()),
            (std::vector<step::DownloadPhoto>{
                {.item = shown, .file_name = file_name, .folder = p.f.download_folder()}}));
  // The click only announces the download and asks for it through a step. The test plays the part
  // of the finished work by sending the message itself, which brings the second toast; by then the
  // ledger holds one entry.
  p.f.send(msg::PhotoDownloaded{
      .item = shown, .file_name = file_name, .path = p.f.download_folder() / file_name});
  EXPECT_EQ(p.view.core.toasts.back().message, "Download complete " + file_name);
  EXPECT_EQ(p.view.core.state.ledger_entries.size(), 1u);

  // Copying takes two round trips: a step to load the image, answered by a message with its
  // pixels, then a step to write the clipboard, answered by a message with the outcome. The toast
  // is checked after the last answer.
  p.window.click({"copy"});
  EXPECT_EQ(testing::steps_of<step::LoadPhotoImage>(p.steps()),
            (std::vector<step::LoadPhotoImage>{{.item = shown, .folder = p.f.download_folder()}}));
  // Four bytes a pixel, so 2 x 1 pixels need 2 * 1 * 4 = 8 bytes.
  const uikit::ClipboardImage image{
      .width = 2, .height = 1, .rgba = std::vector<std::uint8_t>(8, 255)};
  p.f.send(msg::PhotoImageLoaded{
      .item = shown, .path = p.f.download_folder() / file_name, .image = image});
  EXPECT_EQ(testing::steps_of<step::WriteClipboardImage>(p.steps()),
            (std::vector<step::WriteClipboardImage>{{image}}));
  p.f.send(msg::ClipboardImageWritten{.written = true});
  EXPECT_EQ(p.view.core.toasts.back().message, "Image copied to clipboard");
}

TEST(ItemActionBar, OpenOriginalOpensOnlyWebLinks) {
  // An empty opened list means the click must produce no OpenUrl step at all.
  struct Row {
    const char* name;
    std::optional<std::string> link;
    std::string full_url;
    std::vector<std::string> opened;
  };
  // Two checks are at work. A link holding lower-case "http" is chosen over the full image; then
  // the chosen text must itself be a web address. In the fourth row the link wins the first check
  // and fails the second, and there is no falling back to the full image.
  const Row rows[] = {
      {"a web link",
       "https://site.test/photo/1",
       "https://img.test/1.jpg",
       {"https://site.test/photo/1"}},
      {"no link: the full image",
       std::nullopt,
       "https://img.test/1.jpg",
       {"https://img.test/1.jpg"}},
      {"HTTP in capitals does not count",
       "HTTPS://SITE.TEST/1",
       "https://img.test/1.jpg",
       {"https://img.test/1.jpg"}},
      // The link qualifies (it holds "http") but is no web address, so nothing opens.
      {"http after other text", "see http://site.test/1", "https://img.test/1.jpg", {}},
      {"a full image that is no web address", std::nullopt, "file:///etc/passwd", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenedPhoto p;
    // The item is copied, edited and put back whole, then a frame is drawn so that the bar is
    // built from the edited item before the click.
    Item item = *p.view.core.state.opened_item;
    item.link = row.link;
    item.full_url = row.full_url;
    p.view.core.state.opened_item = item;
    p.f.frame();
    p.window.click({"open-original"});
    std::vector<std::string> opened;
    for (const step::OpenUrl& open : testing::steps_of<step::OpenUrl>(p.steps())) {
      opened.push_back(open.url);
    }
    EXPECT_EQ(opened, row.opened);
  }
}

TEST(ItemCollectionsMenu, HighlightsCollectionsHoldingThePhotoAsAWholePiece) {
  OpenedPhoto p;
  const std::uint64_t id = p.photo_id();
  const std::string text = std::to_string(id);
  // If the id were 42, the texts would be "5,42,7", "1420" and "9,42". A plain substring search
  // would wrongly accept the second; comparing the pieces between commas accepts the first and
  // third only.
  p.view.core.state.collections = {
      Collection{.id = 1, .title = "Whole piece", .items_flat = "5," + text + ",7"},
      Collection{.id = 2, .title = "Inside a number", .items_flat = "1" + text + "0"},
      Collection{.id = 3, .title = "Last piece", .items_flat = "9," + text},
      Collection{.id = 4, .title = "Empty", .items_flat = ""},
      Collection{.id = 5, .title = "Exactly sixteen!", .items_flat = ""},
      Collection{.id = 6, .title = "Seventeen letters", .items_flat = ""}};
  p.view.popups.collections_menu_open = true;
  p.f.frame();
  const ui::ThemePalette& palette = ui::palette_for_theme(p.view.core.settings.theme);
  for (const auto& [collection, member] :
       std::vector<std::pair<std::uint64_t, bool>>{{1, true}, {2, false}, {3, true}, {4, false}}) {
    SCOPED_TRACE(collection);
    const uikit::ResolvedStyle row = *p.window.style({uikit::id("collect", collection)});
    EXPECT_EQ(row.style.background, member ? palette.accent : palette.control_background);
    EXPECT_EQ(row.text.color, member ? white : palette.control_text);
  }
  // Sixteen characters fit unchanged. The title of seventeen keeps its first sixteen and gets an
  // ellipsis in place of the last letter.
  EXPECT_EQ(text_of(p.window, {uikit::id("collect", 5)}), "Exactly sixteen!");
  EXPECT_EQ(text_of(p.window, {uikit::id("collect", 6)}), "Seventeen letter…");

  // Hangs under the button, 10 to its left; the rows are 170 wide and 28 high.
  const uikit::Bounds button = *p.window.bounds({"collectionize"});
  const uikit::Bounds menu = *p.window.bounds({"collections-menu"});
  EXPECT_EQ(menu.origin, (uikit::Point{button.left() - 10, button.top() + 22}));
  EXPECT_EQ(menu.size, (uikit::Size{170, 6 * 28}));
}

TEST(ItemCollectionsMenu, TogglingKeepsItOpenAndAPressOutsideClosesIt) {
  // The collection starts without items, so the first click on its row adds the photo and the
  // second removes it.
  OpenedPhoto p({Collection{.id = 31, .title = "Trips"}});
  const std::uint64_t collection = 31;
  const uikit::IdPath row{uikit::id("collect", collection)};
  p.window.click({"collectionize"});
  ASSERT_TRUE(p.view.popups.collections_menu_open);

  p.window.click(row);
  EXPECT_TRUE(collection_contains_item(p.view.core.state, collection, p.photo_id()));
  // Membership is in the state right after the click, while the row's accent background needs a
  // new frame. The expected colour relies on the fixture running in the dark theme.
  p.f.frame();
  EXPECT_EQ(p.window.style(row)->style.background, ui::palette_for_theme(Theme::Dark).accent);
  p.window.click(row);
  EXPECT_FALSE(collection_contains_item(p.view.core.state, collection, p.photo_id()));
  EXPECT_TRUE(p.view.popups.collections_menu_open);
  // Adding and removing are silent: neither click may leave a toast.
  EXPECT_TRUE(p.view.core.toasts.empty());
  EXPECT_EQ(
      testing::library_edits(p.steps()),
      (std::vector<LibraryEdit>{library_edit::AddToCollection{collection, p.photo_id()},
                                library_edit::RemoveFromCollection{collection, p.photo_id()}}));

  // A press on the image beneath the menu closes it and does nothing else.
  p.window.press({"preview"});
  p.window.release({"preview"});
  EXPECT_FALSE(p.view.popups.collections_menu_open);
  p.f.frame();
  // Once redrawn, a closed menu is absent from the window, so asking for its bounds yields
  // nothing.
  EXPECT_EQ(p.window.bounds({"collections-menu"}), std::nullopt);
  EXPECT_TRUE(p.view.core.state.opened_item.has_value());
}

TEST(ItemCollectionsMenu, WithoutCollectionsAPressInsideKeepsItOpen) {
  OpenedPhoto p;
  p.view.popups.collections_menu_open = true;
  p.f.frame();
  const uikit::Bounds menu = *p.window.bounds({"collections-menu"});
  // With no rows the menu still has an area of its own, 104 high, so there is an inside to press.
  EXPECT_EQ(menu.size, (uikit::Size{170, 104}));
  p.window.click(uikit::Point{menu.left() + 20, menu.top() + 20});
  EXPECT_TRUE(p.view.popups.collections_menu_open);
  // Five units past the bottom right corner is outside the menu, so this press closes it.
  p.window.click(uikit::Point{menu.right() + 5, menu.bottom() + 5});
  EXPECT_FALSE(p.view.popups.collections_menu_open);
}

TEST(ItemCollectionsMenu, EscapeClosesTheMenuBeforeTheView) {
  OpenedPhoto p;
  p.window.click({"collectionize"});
  // Must hold before going on: with the menu closed, the first Dismiss would close the photo
  // instead. Each Dismiss closes one layer, the menu first and then the view.
  ASSERT_TRUE(p.view.popups.collections_menu_open);
  p.window.dispatch_action(Dismiss{});
  EXPECT_FALSE(p.view.popups.collections_menu_open);
  EXPECT_TRUE(p.view.core.state.opened_item.has_value());
  p.window.dispatch_action(Dismiss{});
  EXPECT_FALSE(p.view.core.state.opened_item.has_value());
}

TEST(ItemCollectionsMenu, StaysOpenWhileSteppingAndFollowsThePhoto) {
  OpenedPhoto p;
  const std::uint64_t first = p.photo_id();
  // The photo listed after the one opened at the start, which is where the "right" key is expected
  // to lead.
  const std::uint64_t second = p.f.listed(1).id;
  p.view.core.state.collections = {
      Collection{.id = 1, .title = "Second only", .items_flat = std::to_string(second)}};
  p.window.click({"collectionize"});
  p.f.frame();
  const uikit::IdPath row{uikit::id("collect", 1)};
  const ui::ThemePalette& palette = ui::palette_for_theme(Theme::Dark);
  EXPECT_EQ(p.window.style(row)->style.background, palette.control_background);
  EXPECT_TRUE(p.window.press_keys("right"));
  // Guards the colour check below, which would mean nothing if the key had not moved to another
  // photo.
  ASSERT_NE(p.photo_id(), first);
  EXPECT_TRUE(p.view.popups.collections_menu_open);
  p.f.frame();
  // The same row turns from plain to accent without any edit to the collection, because membership
  // is worked out for the photo now open.
  EXPECT_EQ(p.window.style(row)->style.background, palette.accent);
}

}  // namespace
}  // namespace lumora::app
