// The item view's details bar: the licence table and its page, the author with or without
// photo and page, the source link once the sources are known, the primary colour and the
// credit copied to the clipboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::text_of;

// Each test opens one hand-made photo in a Details, reads the drawn elements, clicks on them and
// compares the steps the view then asks for. No browser or clipboard is needed: a click leaves
// OpenUrl or WriteClipboardText steps with the fixture, and opened() and copied() take them from
// there. State written straight into the core shows only after another f.frame().
constexpr const char* service_url = "https://service.test";

// Members are initialised in the order they are declared, so f has to stay first: view and window
// refer into it.
struct Details {
  ItemViewFixture f;
  Lumora& view = f.view();
  uikit::TestWindow& window = *f.window;

  explicit Details(Item item) {
    // Set before the first draw, because the licence links are expected to start with this
    // address.
    f.services().api_client.base_url = service_url;
    const std::string base = "https://img.test/images/";
    // A test may leave the picture addresses out; only empty ones are filled in, so one it sets
    // itself is kept.
    if (item.full_url.empty()) item.full_url = base + "full/1000.jpg";
    if (item.preview_url.empty()) item.preview_url = base + "preview/1000.jpg";
    // Opening draws a frame, which may leave steps of its own. They are thrown away next, so that
    // later looks see only what the test's clicks caused.
    f.open(std::move(item));
    (void)f.kept_steps();
  }
  // The links the clicks asked to open since the last look.
  std::vector<std::string> opened() {
    // kept_steps() empties the whole list, whatever the kind of step. A copied() right after this
    // would therefore miss a copy made before it.
    std::vector<std::string> urls;
    for (const step::OpenUrl& open : testing::steps_of<step::OpenUrl>(f.kept_steps())) {
      urls.push_back(open.url);
    }
    return urls;
  }
  std::vector<std::string> copied() {
    std::vector<std::string> texts;
    for (const auto& copy : testing::steps_of<step::WriteClipboardText>(f.kept_steps())) {
      texts.push_back(copy.text);
    }
    return texts;
  }
};

TEST(ItemDetails, LicenceLabelsAndPages) {
  struct Row {
    std::int64_t license_id;
    const char* label;  // null: no licence element
  };
  // Ids from 3 upwards share one label, while zero and negative ids draw no licence at all.
  const Row rows[] = {{1, "CREATIVE COMMONS ZERO"},
                      {2, "PUBLIC DOMAIN"},
                      {3, "CUSTOM LICENSE"},
                      {7, "CUSTOM LICENSE"},
                      {100, "CUSTOM LICENSE"},
                      {0, nullptr},
                      {-1, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.license_id);
    Details d(Item{.id = 1000, .license_id = row.license_id});
    if (!row.label) {
      EXPECT_EQ(d.window.bounds({"license"}), std::nullopt);
      continue;
    }
    EXPECT_EQ(text_of(d.window, {"license"}), row.label);
    d.window.click({"license"});
    // The page follows the id and not the label: 7 and 100 both read CUSTOM LICENSE but open
    // /licenses/7 and /licenses/100.
    EXPECT_EQ(d.opened(), (std::vector<std::string>{std::string(service_url) + "/licenses/" +
                                                    std::to_string(row.license_id)}));
  }
}

TEST(ItemDetails, AuthorWithoutPhotoOrPageIsAGreyCircleAndTheName) {
  Details d(Item{.id = 1000, .author = Author{.name = "Ada Lovelace"}});
  const ui::ThemePalette& palette = ui::palette_for_theme(Theme::Dark);
  const uikit::Element* author = d.window.element({"author"});
  ASSERT_NE(author, nullptr);
  const uikit::Element* avatar = author->first_child();
  ASSERT_EQ(avatar->kind(), uikit::ElementKind::Div);
  EXPECT_EQ(avatar->style().background, palette.image_placeholder_background);
  // The expected size is read from the element itself, so this pins only the origin, at 225 and
  // 765.5.
  EXPECT_EQ(*d.window.bounds({"author"}),
            (uikit::Bounds{{225, 755 + 10.5f}, d.window.bounds({"author"})->size}));
  // text_of joins only texts directly inside the element. The name sits deeper, so it is looked
  // for in the whole tree's dump instead.
  EXPECT_EQ(text_of(d.window, {"author"}), "");
  EXPECT_NE(d.window.dump_tree().find("Ada Lovelace"), std::string::npos);
  d.window.click({"author"});
  EXPECT_TRUE(d.opened().empty());
}

TEST(ItemDetails, AuthorPageAndPhoto) {
  const std::string page = "https://people.test/ada";
  Details d(Item{.id = 1000,
                 .author = Author{
                     .name = "Ada", .photo_url = "https://people.test/ada.jpg", .page_url = page}});
  d.window.click({"author"});
  EXPECT_EQ(d.opened(), (std::vector<std::string>{page}));
  const uikit::Element* avatar = d.window.element({"author"})->first_child();
  EXPECT_EQ(avatar->kind(), uikit::ElementKind::Img);
  EXPECT_EQ(d.window.bounds({"author"})->size.height, 24);
}

TEST(ItemDetails, SourceLinkOnceTheSourcesAreKnown) {
  Details d(Item{.id = 1000, .source_id = 4});
  // The photo names source 4, but the state lists no sources yet, so there is no title or address
  // to show.
  EXPECT_EQ(d.window.bounds({"source-link"}), std::nullopt);
  // The matching source comes second, so a link that took the first entry instead of comparing ids
  // would fail here.
  d.view.core.state.sources = {
      Source{.id = 3, .title = "Other", .url = "https://other.test"},
      Source{.id = 4, .title = "Meadow Stock", .url = "https://meadow.test"}};
  d.f.frame();
  ASSERT_NE(d.window.bounds({"source-link"}), std::nullopt);
  EXPECT_EQ(d.window.bounds({"source-link"})->left(), 210 + 15) << "no author before it";
  EXPECT_NE(d.window.dump_tree().find("Meadow Stock"), std::string::npos);
  d.window.click({"source-link"});
  EXPECT_EQ(d.opened(), (std::vector<std::string>{"https://meadow.test"}));
}

TEST(ItemDetails, PrimaryColour) {
  struct Row {
    const char* name;
    std::optional<std::string> color;
    const char* text;  // null: no element
    uikit::Rgba fill;
    uikit::Rgba border;
  };
  const Row rows[] = {
      {"known name", "Red", "RED", uikit::hex(0xf14425), uikit::hex(0xff6f55)},
      {"Black is an unknown name", "Black", "BLACK", uikit::hex(0x000000), uikit::hex(0x414245)},
      {"empty", "", nullptr, {}, {}},
      {"absent", std::nullopt, nullptr, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The licence is there to be measured against: its place depends on whether the colour is
    // drawn.
    Details d(Item{.id = 1000, .license_id = 1, .primary_color = row.color});
    if (!row.text) {
      EXPECT_EQ(d.window.bounds({"primary-color"}), std::nullopt);
      // With no colour the licence follows the copy button after a gap of 22.
      EXPECT_EQ(d.window.bounds({"license"})->left(),
                d.window.bounds({"copy-credit"})->right() + 22);
      continue;
    }
    EXPECT_EQ(text_of(d.window, {"primary-color"}), row.text);
    const uikit::Element* dot = d.window.element({"primary-color"})->first_child();
    EXPECT_EQ(dot->style().background, row.fill);
    EXPECT_EQ(dot->style().border_color, row.border);
    // With a colour the licence moves to the far end, its right edge at 1200 - 22 = 1178.
    EXPECT_EQ(d.window.bounds({"license"})->right(), 1200 - 22);
  }
}

TEST(ItemDetails, CopyCreditPutsTheCreditLineOnTheClipboard) {
  Item item{.id = 1000,
            .license_id = 2,
            .source_id = 4,
            .link = "https://site.test/p/1000",
            .author = Author{.name = "Ada"}};
  Details d(item);
  // The source title is part of the credit, so the sources must be in the state before the click.
  d.view.core.state.sources = {Source{.id = 4, .title = "Meadow Stock"}};
  d.f.frame();
  EXPECT_EQ(text_of(d.window, {"copy-credit"}), "COPY CREDIT");
  d.window.click({"copy-credit"});
  const std::vector<std::string> copied = d.copied();
  ASSERT_EQ(copied.size(), 1u);
  // The first comparison ties the button to the core's helpers; the literal below pins the
  // wording, so a change inside those helpers shows up too.
  EXPECT_EQ(copied[0],
            format_credit_line(item_credit(d.view.core.state, *d.view.core.state.opened_item)));
  EXPECT_EQ(copied[0],
            "Photo by Ada on Meadow Stock (Public Domain) \u2014 https://site.test/p/1000");
  ASSERT_EQ(d.view.core.toasts.size(), 1u);
  EXPECT_EQ(d.view.core.toasts[0].message, "Credit copied to clipboard");
}

}  // namespace
}  // namespace lumora::app
