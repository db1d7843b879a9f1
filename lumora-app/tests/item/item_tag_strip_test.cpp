// The tag strip: MORE LIKE THIS and at most twelve chips from the description, one chip per
// tag whatever its letter case, searches from the chips, and swatches that copy their colour.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;

// An opened photo with a given description and palette, drawn and ready to check. The two
// references point into f, so f has to be declared before them: members are initialised in the
// order of declaration.
struct Strip {
  ItemViewFixture f;
  Lumora& view = f.view();
  uikit::TestWindow& window = *f.window;

  // The palette answer carries the id of the photo just opened, because an answer for another
  // photo is dropped. The steps gathered while opening are thrown away at the end, so a test sees
  // just what its own clicks cause.
  Strip(std::optional<std::string> description, std::vector<PaletteColor> colors = {}) {
    Item item = f.listed(0);
    item.description = std::move(description);
    f.open(std::move(item));
    f.send(msg::PaletteFetched{.photo_id = f.listed(0).id, .colors = std::move(colors)});
    f.frame();
    (void)f.kept_steps();
  }
  // Reads the chips by counting up from tag 0 until an index has no element, so the ids must run
  // without a gap: a missing tag 3 would hide tag 4 and later ones. The cast relies on a chip's
  // first child being its text.
  std::vector<std::string> chips() const {
    std::vector<std::string> texts;
    for (std::uint64_t i = 0;; ++i) {
      const uikit::Element* chip = window.element({uikit::id("tag", i)});
      if (!chip) return texts;
      texts.emplace_back(static_cast<const uikit::Text*>(chip->first_child())->content());
    }
  }
};

// Tags joined by a comma and a space, with none after the last: 3 gives "tag1, tag2, tag3", and 0
// gives an empty string.
std::string numbered_tags(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "tag" + std::to_string(i) + (i < count ? ", " : "");
  return text;
}

TEST(ItemTagStrip, TwentyTagsGiveMoreLikeThisAndTwelveChips) {
  Strip s(numbered_tags(20));
  ASSERT_NE(s.window.bounds({"more-like-this"}), std::nullopt);
  const std::vector<std::string> chips = s.chips();
  ASSERT_EQ(chips.size(), 12u);
  EXPECT_EQ(chips.front(), "tag1");
  EXPECT_EQ(chips.back(), "tag12");
  EXPECT_EQ(s.window.bounds({uikit::id("swatch", 0)}), std::nullopt);

  // Opened by hand, so that the flags found false after the click show that the search closed
  // these menus.
  s.view.popups.color_menu_open = s.view.popups.bulk_collections_menu_open =
      s.view.popups.collections_menu_open = true;
  s.f.frame();
  // Read before the click, which closes the photo and leaves opened_item empty.
  const std::uint64_t source = *s.view.core.state.opened_item->source_id;
  s.window.click({"more-like-this"});
  // The query is built from the first three tags, joined by spaces, not from all twelve chips.
  EXPECT_EQ(s.view.controls.search_input.text(), "tag1 tag2 tag3");
  EXPECT_FALSE(s.view.core.state.opened_item.has_value());
  EXPECT_FALSE(s.view.popups.color_menu_open);
  EXPECT_FALSE(s.view.popups.bulk_collections_menu_open);
  // One listing and no more: the search is asked for once, and it stays tied to the source id of
  // the photo it started from.
  const std::vector<LoadItems> asked = testing::listings(s.f.kept_steps());
  ASSERT_EQ(asked.size(), 1u);
  const ItemsSource search = source::Search{.query = "tag1 tag2 tag3", .source_id = source};
  EXPECT_EQ(asked[0].source, search);
}

TEST(ItemTagStrip, TagsDifferingInCaseGiveOneChip) {
  // Tags are split at spaces as well as commas, and the first spelling met is the one the chip
  // shows.
  Strip s("Sunset sunset, SUNSET");
  EXPECT_EQ(s.chips(), (std::vector<std::string>{"Sunset"}));
}

TEST(ItemTagStrip, ATagChipSearchesForItsTag) {
  Strip s("beach, Sunset");
  // A copy, so the list can be compared after the click has changed the view.
  const std::vector<std::string> recent = s.view.core.settings.recent_searches;
  s.window.click({uikit::id("tag", 1)});
  EXPECT_EQ(s.view.controls.search_input.text(), "Sunset");
  EXPECT_FALSE(s.view.core.state.opened_item.has_value());
  EXPECT_EQ(s.view.core.settings.recent_searches, recent) << "a tag is no recent search";
}

TEST(ItemTagStrip, ColoursWithoutTagsAndTheSwatchCopy) {
  Strip s(std::nullopt, {{10, 11, 12}, {200, 0, 0}, {0, 0, 255}});
  ASSERT_NE(s.window.bounds({"tag-strip"}), std::nullopt);
  EXPECT_EQ(s.window.bounds({"more-like-this"}), std::nullopt);
  EXPECT_TRUE(s.chips().empty());
  const uikit::Bounds last = *s.window.bounds({uikit::id("swatch", 2)});
  EXPECT_EQ(last.size, (uikit::Size{16, 16}));
  // The strip starts at x 210 and is 990 wide, so it ends at 1200; the last swatch stops 15 before
  // that, at 1185.
  EXPECT_EQ(last.right(), 1200 - 15) << "at the strip's right end";
  EXPECT_EQ(s.window.element({uikit::id("swatch", 0)})->style().background,
            (uikit::Rgba{10 / 255.f, 11 / 255.f, 12 / 255.f, 1.f}));

  s.window.click({uikit::id("swatch", 0)});
  // Two upper-case hex digits per channel, padded with a zero: 10, 11, 12 become 0A, 0B, 0C.
  EXPECT_EQ(testing::steps_of<step::WriteClipboardText>(s.f.kept_steps()),
            (std::vector<step::WriteClipboardText>{{"#0A0B0C"}}));
  ASSERT_FALSE(s.view.core.toasts.empty());
  EXPECT_EQ(s.view.core.toasts.back().message, "#0A0B0C copied to clipboard");
}

TEST(ItemTagStrip, LongTagsAreCutOffAndTheSwatchesStayWhole) {
  std::string description;
  // Twelve tags is the limit itself, so none is dropped by count and tag 11 exists; at 27 or 28
  // characters apiece they overflow the row by width.
  for (int i = 0; i < 12; ++i)
    description += "averyveryverylongtagnumber" + std::to_string(i) + " ";
  Strip s(description, {{1, 2, 3}, {4, 5, 6}});
  const uikit::Bounds swatch = *s.window.bounds({uikit::id("swatch", 0)});
  // A chip wholly outside the row may come back without visible bounds or with a width of zero,
  // and both count as cut off.
  const auto last_chip = s.window.visible_bounds({uikit::id("tag", 11)});
  EXPECT_TRUE(!last_chip || last_chip->size.width == 0) << "cut off by the row";
  const uikit::Bounds first_chip = *s.window.bounds({uikit::id("tag", 0)});
  EXPECT_GT(first_chip.size.width, 100) << "chips keep their width";
  // The same right edge as with no tags at all: overflowing chips do not push the swatches out.
  EXPECT_EQ(s.window.bounds({uikit::id("swatch", 1)})->right(), 1200 - 15);
  EXPECT_EQ(swatch.size, (uikit::Size{16, 16}));
}

// In both themes a chip reads as a chip: its background is not the strip's. The strips are
// written next to this program as item-tags-{white,dark}.png.
TEST(ItemTagStrip, ChipsStandOutFromTheStripInBothThemes) {
  struct Row {
    Theme theme;
    const char* name;
    uikit::Rgba chip;
    uikit::Rgba strip;
  };
  const Row rows[] = {{Theme::White, "white", uikit::hex(0xffffff), uikit::hex(0xf4f4f4)},
                      {Theme::Dark, "dark", uikit::hex(0x2a2d31), uikit::hex(0x111213)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Strip s("beach, Sunset, forest", {{200, 40, 30}, {20, 90, 200}});
    // Set after the constructor has already drawn a frame, so another frame is needed before the
    // new theme's colours can be read.
    s.view.core.settings.theme = row.theme;
    s.f.frame();
    // The styles tell which colours were chosen; the pixels read further down tell that they were
    // really painted.
    EXPECT_EQ(s.window.style({"tag-strip"})->style.background, row.strip);
    EXPECT_EQ(s.window.style({uikit::id("tag", 0)})->style.background, row.chip);

    const QImage frame = s.window.render();
    const uikit::Bounds strip = *s.window.bounds({"tag-strip"});
    const QImage picture =
        frame.copy(static_cast<int>(strip.left()), static_cast<int>(strip.top()),
                   static_cast<int>(strip.size.width), static_cast<int>(strip.size.height));
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("item-tags-%1.png").arg(row.name));
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    // Inside the first chip, beside its text; and the strip between two chips.
    const uikit::Bounds chip = *s.window.bounds({uikit::id("tag", 0)});
    const uikit::Bounds next = *s.window.bounds({uikit::id("tag", 1)});
    // Takes window coordinates as pixel positions, which holds while the frame is rendered at one
    // pixel per unit. Fractions are cut off.
    const auto at = [&](float x, float y) {
      return frame.pixelColor(static_cast<int>(x), static_cast<int>(y));
    };
    const float middle = chip.top() + chip.size.height / 2;
    // Four units in from the chip's left edge, at half its height, is still left of the text, so
    // the pixel is plain background.
    EXPECT_EQ(at(chip.left() + 4, middle), QColor::fromRgbF(row.chip.r, row.chip.g, row.chip.b));
    EXPECT_EQ(at((chip.right() + next.left()) / 2, middle),
              QColor::fromRgbF(row.strip.r, row.strip.g, row.strip.b));
  }
}

}  // namespace
}  // namespace lumora::app
