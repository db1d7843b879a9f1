// The frame's bookkeeping before each render: the paging check, the images the band holds and
// releases, the opened photo's images and palette, the cards' drag payloads. The grid's own
// pictures are the views' tests; here the scroll area is laid out bare.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lumora/app/commands/update.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::photo;
using testing::photos;
using testing::steps_of;

// The size given to prepare_frame. It is separate from the scroll area, whose height each paging
// test chooses when it lays the grid out.
constexpr uikit::Size viewport{1000, 800};  // three columns

// The grid's scroll area as the grid lays it out: `height` high, `content` to scroll through.
void lay_out_grid(CommandView& c, float height, float content) {
  // The render function is kept by the window after this helper has returned, so it holds its own
  // handle. That handle and the view's share one scroll state: what the layout measures is read
  // back through the view.
  const uikit::ScrollHandle handle = c.view().controls.grid_scroll_handle;
  c.t.window->set_render([handle, height, content](uikit::Cx& cx) -> uikit::Element& {
    return cx.div().size_full().child(
        cx.div().w(990).h(height).overflow_y_scroll().track_scroll(handle).child(
            cx.div().w(970).h(content)));
  });
  // The measurements exist once a frame has been drawn. Setting the render function alone would
  // leave the scroll area without a height.
  c.t.window->frame();
}

// Scrolling down is a negative offset. With 800 visible of 3000, the end is at 800 - 3000 = -2200.
void scroll_to(CommandView& c, float y) { c.view().controls.grid_scroll_handle.set_offset({0, y}); }

// The first page of the feed listed: a full page with more to come.
void list_first_page(CommandView& c) {
  // Thirty photos are a full page; the row with 29 further down shows that one fewer holds paging
  // back. The page number starts at 1, so the next request moves it to 2.
  AppState& state = c.state();
  state.signed_in = true;
  state.items = photos(1, 30);
  state.has_more = true;
  state.page = 1;
  state.listing_url = "https://lumora.test/api/v2/items.json?page=1";
}

// The requests of the core records among the steps.
std::vector<LoadItems> pages_asked(const ShellEffects& effects) {
  // Looks only at page requests, so a check for no pages still passes when the frame returns other
  // steps, such as another render.
  std::vector<LoadItems> pages;
  for (const Effects& record : steps_of<Effects>(effects.steps)) {
    for (const Effect& effect : record.effects) {
      if (const auto* load = std::get_if<LoadItems>(&effect)) pages.push_back(*load);
    }
  }
  return pages;
}

msg::RequestAnswered page_answer(const LoadItems& load, std::vector<Item> items) {
  // Counted before the items are moved into the answer. The initialisers below run in order, so a
  // count taken there would read the vector after the move.
  const auto count = static_cast<std::uint32_t>(items.size());
  return msg::RequestAnswered{
      ItemsLoaded{.result = ItemsPage{.items = std::move(items), .meta = Meta{.count = count}},
                  .request = load.request,
                  .append = load.append,
                  .source = load.source}};
}

// Returns the steps of one frame without an answer to them. A test that wants a page to arrive
// must pass the answer to update itself.
ShellEffects prepare(CommandView& c) { return prepare_frame(c.view(), viewport); }

// Follows paging over two pages. A frame that sees a new item count records it and asks for
// another render; a request is made in a later frame, when the layout fits the list.
TEST(PagingCheck, ScrollingToTheEndAsksForTheNextPageOnce) {
  CommandView c;
  list_first_page(c);
  lay_out_grid(c, 800, 3000);
  EXPECT_EQ(prepare(c), effects_of(step::RenderAgain{})) << "a new length is only recorded";
  EXPECT_EQ(c.view().frame.last_seen_item_count, 30u);
  EXPECT_TRUE(pages_asked(prepare(c)).empty()) << "the top of the list asks for nothing";

  // The content of 3000 leaves 2200 to scroll in an area of 800, so this is the very end.
  scroll_to(c, -2200);
  const std::vector<LoadItems> asked = pages_asked(prepare(c));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].append);
  // The page number moves when the request is made, not when its answer arrives.
  EXPECT_EQ(c.state().page, 2u);
  EXPECT_TRUE(c.state().loading_more);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_TRUE(prepare(c).empty()) << "while it loads, nothing more";
  }

  (void)c.t.update(page_answer(asked[0], photos(31, 60)));
  ASSERT_EQ(c.state().items.size(), 60u);
  // The layout is still the old one of 3000 and the offset is at its end. Asking now would request
  // page 3 by mistake, so the frame with the new count of 60 waits for a new layout.
  EXPECT_EQ(prepare(c), effects_of(step::RenderAgain{})) << "measured once laid out";
  // The list can now scroll by 6000 - 800 = 5200, which leaves 3000 below the unchanged offset of
  // -2200.
  lay_out_grid(c, 800, 6000);
  scroll_to(c, -2200);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_TRUE(pages_asked(prepare(c)).empty()) << "the same offset is far from the new end";
  }

  scroll_to(c, -5200);
  ASSERT_EQ(pages_asked(prepare(c)).size(), 1u);
  EXPECT_EQ(c.state().page, 3u);
}

TEST(PagingCheck, AFailedPageWaitsForAnotherScroll) {
  CommandView c;
  list_first_page(c);
  lay_out_grid(c, 800, 3000);
  (void)prepare(c);
  scroll_to(c, -2200);
  const std::vector<LoadItems> asked = pages_asked(prepare(c));
  ASSERT_EQ(asked.size(), 1u);
  (void)c.t.update(msg::RequestAnswered{
      failed_result(Effect{asked[0]}, api_error::Offline{.error = "refused"})});
  // The failure clears the loading flag and adds no photos, so neither the flags nor the count
  // would stop a repeat. What holds the request back in the frames below is that the offset has
  // not changed.
  ASSERT_FALSE(c.state().loading_more);
  ASSERT_EQ(c.state().items.size(), 30u);
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_TRUE(pages_asked(prepare(c)).empty()) << "not again from the same place";
  }

  scroll_to(c, -2195);  // the user scrolls a little
  // Moving by 5, still close to the end, is enough to try again.
  EXPECT_EQ(pages_asked(prepare(c)).size(), 1u);
}

TEST(PagingCheck, BusyFlagsAnOpenPhotoOrAShortListHoldPagingBack) {
  struct Row {
    const char* name;
    void (*set_up)(AppState&);
    // A count of 0 means the frame stopped before recording anything. The short list is the
    // exception: its 29 photos are recorded and it still asks for nothing.
    std::size_t recorded;  // by the first frame
    bool asks;
  };
  const Row rows[] = {
      {"nothing in the way", [](AppState&) {}, 30, true},
      {"a new list is loading", [](AppState& s) { s.loading = true; }, 0, false},
      {"a next page is loading", [](AppState& s) { s.loading_more = true; }, 0, false},
      {"no more pages", [](AppState& s) { s.has_more = false; }, 0, false},
      {"a photo is open", [](AppState& s) { s.opened_item = s.items[0]; }, 0, false},
      {"fewer than a page", [](AppState& s) { s.items.pop_back(); }, 29, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    list_first_page(c);
    row.set_up(c.state());
    // Kept to show that two frames without a layout change nothing in the state, not even the page
    // number.
    const AppState before = c.state();

    // Never laid out: the first frame records the count, and nothing is measured at height 0.
    (void)prepare(c);
    EXPECT_EQ(c.view().frame.last_seen_item_count, row.recorded);
    EXPECT_TRUE(pages_asked(prepare(c)).empty());
    EXPECT_EQ(c.state(), before);

    // The whole list fits: nothing to scroll, and its end is in view from the start.
    lay_out_grid(c, 800, 500);
    // A list that fits has a largest offset of 0, just like one that was never laid out. The
    // measured height tells the two apart, so this frame may ask where the earlier ones did not.
    ASSERT_EQ(c.view().controls.grid_scroll_handle.max_offset().height, 0);
    EXPECT_EQ(pages_asked(prepare(c)).size(), row.asks ? 1u : 0u);
    EXPECT_EQ(c.state().page, row.asks ? 2u : 1u);
  }
}

// Photos without a size: every card is 114 high, three to a row.
std::string preview(std::uint64_t id) { return photo(id).preview_url; }

// Both ends are included, so 1 to 54 gives 54 addresses.
std::set<std::string> previews(std::uint64_t first, std::uint64_t last) {
  std::set<std::string> urls;
  for (std::uint64_t id = first; id <= last; ++id) urls.insert(preview(id));
  return urls;
}

// A set is already ordered, and the release step lists its addresses in that same order. It is the
// order of strings, so the one for photo 10 comes before that for photo 2.
std::vector<std::string> sorted(const std::set<std::string>& urls) {
  return {urls.begin(), urls.end()};
}

TEST(Band, KeepsWhatTheBandShowsAndReleasesWhatLeftIt) {
  CommandView c;
  c.state().signed_in = true;
  c.state().items = photos(1, 100);
  const FrameBookkeeping& frame = c.view().frame;

  // 1.5 viewports above and below the 800 shown: the first 18 rows.
  EXPECT_TRUE(prepare(c).empty());
  // At offset 0 there is nothing above, and the band ends at 800 + 1200 = 2000.
  EXPECT_EQ(frame.band_image_urls, previews(1, 54));
  EXPECT_TRUE(prepare(c).empty()) << "the same band asks nothing";

  scroll_to(c, -5000);
  // The visible part is now 5000 to 5800, so the band starts at 5000 - 1200 = 3800. Four cards at
  // the end of the list reach into it and none of the first 54 do, so that whole band is released.
  EXPECT_EQ(prepare(c), effects_of(step::ReleaseImages{sorted(previews(1, 54))}));
  EXPECT_EQ(frame.band_image_urls, previews(97, 100));

  scroll_to(c, 0);
  EXPECT_EQ(prepare(c), effects_of(step::ReleaseImages{sorted(previews(97, 100))}));
  EXPECT_EQ(frame.band_image_urls, previews(1, 54)) << "kept again on the way back";
}

TEST(Band, AUrlSharedByTwoCardsIsReleasedOnlyWhenBothHaveLeft) {
  CommandView c;
  c.state().signed_in = true;
  c.state().items = photos(1, 100);
  const std::string shared = preview(1);
  // Index 96 is photo 97. The first band holds photo 1 and the one further down holds photo 97, so
  // the shared address belongs to both bands.
  c.state().items[96].preview_url = shared;  // photo 97, far down the first column
  (void)prepare(c);

  scroll_to(c, -5000);
  // A frame without a release step would make at(0) throw, so the test cannot pass on an empty
  // answer.
  const std::vector<std::string> released =
      steps_of<step::ReleaseImages>(prepare(c).steps).at(0).urls;
  EXPECT_EQ(std::count(released.begin(), released.end(), shared), 0) << "photo 97 still shows it";
  EXPECT_TRUE(c.view().frame.band_image_urls.contains(shared));

  // Far past the last card, so the band is empty though the list is not. The shared address has
  // lost its last card and goes with the other three.
  scroll_to(c, -20000);
  EXPECT_EQ(
      prepare(c),
      effects_of(step::ReleaseImages{sorted({shared, preview(98), preview(99), preview(100)})}));
}

TEST(Band, AnEmptyListReleasesTheOldBandAndForgetsTheItemViewsUrls) {
  CommandView c;
  c.state().signed_in = true;
  c.state().items = photos(1, 6);
  (void)prepare(c);
  // This address is placed in the item view's list but not in the band. It has to be forgotten
  // without being released, so the expected step names just the six previews.
  c.view().frame.opened_item_image_urls = {"https://img.lumora.test/full/1"};
  c.state().items.clear();
  EXPECT_EQ(prepare(c), effects_of(step::ReleaseImages{sorted(previews(1, 6))}));
  EXPECT_TRUE(c.view().frame.band_image_urls.empty());
  EXPECT_TRUE(c.view().frame.opened_item_image_urls.empty());
}

TEST(Band, NothingWhileSignedOut) {
  CommandView c;
  c.state().items = photos(1, 6);
  // A planted address shows whether the frame touched the band: signed out, it neither releases
  // this one nor adds those of the six listed photos.
  c.view().frame.band_image_urls = {"https://img.lumora.test/kept"};
  EXPECT_TRUE(prepare(c).empty());
  EXPECT_EQ(c.view().frame.band_image_urls, std::set<std::string>{"https://img.lumora.test/kept"});
}

TEST(DragPayloads, OneForEachCardInTheBandSharedByEveryFrameOfItsList) {
  CommandView c;
  c.state().signed_in = true;
  c.state().items = photos(1, 100);
  (void)prepare(c);
  // A reference into the view's bookkeeping, so every check below sees the payloads of the latest
  // frame.
  const auto& payloads = c.view().frame.drag_payloads;
  EXPECT_EQ(payloads.size(), 54u);
  ASSERT_TRUE(payloads.contains(1));
  EXPECT_EQ(*payloads.at(1), (DragPayload{.item_ids = {1}, .preview_url = preview(1)}));
  // Shared pointers compare by address, which tells a reused payload from an equal copy. Holding
  // this one also keeps its memory in use, so a replacement cannot turn up at the same address.
  const std::shared_ptr<DragPayload> first = payloads.at(1);

  (void)prepare(c);
  EXPECT_EQ(payloads.at(1), first) << "the same payload, not a copy";

  // The list generation stays the same, so the payload must be replaced because its content no
  // longer matches the card.
  c.state().items[0].preview_url = "https://img.lumora.test/preview/1-new";
  (void)prepare(c);
  EXPECT_NE(payloads.at(1), first);
  EXPECT_EQ(payloads.at(1)->preview_url, "https://img.lumora.test/preview/1-new");

  // The payloads left over from the first list are dropped, and the three new photos get their
  // own.
  c.state().list_generation += 1;  // another list
  c.state().items = photos(201, 203);
  (void)prepare(c);
  EXPECT_EQ(payloads.size(), 3u);
  EXPECT_FALSE(payloads.contains(1));
}

// The address contains the item's id, so the author photos of two items differ.
Item with_author(Item item) {
  item.author = Author{.name = "Ann",
                       .photo_url = "https://img.lumora.test/author/" + std::to_string(item.id)};
  return item;
}

TEST(OpenedPhoto, ItsImagesAreKeptAndReleasedPerPhoto) {
  CommandView c;
  c.state().signed_in = true;
  const FrameBookkeeping& frame = c.view().frame;
  // The two photos overlap in one address, the preview. That lets the second step tell an image
  // that is still needed from one that has left.
  const Item a = with_author(photo(1));
  Item b = photo(2);
  b.preview_url = a.preview_url;  // shares a's preview, has no author photo

  c.state().opened_item = a;
  EXPECT_EQ(prepare(c),
            effects_of(step::FetchPalette{.photo_id = 1, .preview_url = a.preview_url}));
  // The order matters in this list: the full image, the preview, then the author's photo if there
  // is one.
  const std::vector<std::string> a_urls{a.full_url, a.preview_url, *a.author->photo_url};
  EXPECT_EQ(frame.opened_item_image_urls, a_urls);
  // No items are listed, so the band consists of the opened photo's images alone.
  EXPECT_EQ(frame.band_image_urls, std::set<std::string>(a_urls.begin(), a_urls.end()));
  EXPECT_TRUE(prepare(c).empty()) << "the same photo again";

  c.state().opened_item = b;
  // Photo 1 had three images and photo 2 needs one of them, so two are released. The palette is
  // asked for again although the preview is the same, because it belongs to the photo and not to
  // the address.
  EXPECT_EQ(prepare(c), effects_of(step::ReleaseImages{{a.full_url, *a.author->photo_url}},
                                   step::FetchPalette{.photo_id = 2, .preview_url = b.preview_url}))
      << "the shared preview stays";
  EXPECT_EQ(frame.opened_item_image_urls, (std::vector<std::string>{b.full_url, b.preview_url}));
  EXPECT_EQ(frame.band_image_urls, (std::set<std::string>{b.full_url, b.preview_url}));
}

// Stepping through the photos the grid shows releases only what the item view added, so the
// cards are still drawn on the way back.
TEST(OpenedPhoto, StepsAwayLeaveThePreviewsTheGridHolds) {
  CommandView c;
  c.state().signed_in = true;
  c.state().items = photos(1, 100);
  (void)prepare(c);
  // Kept to compare with at the end: looking at photos must leave the grid's images as they were.
  const std::set<std::string> grid_band = c.view().frame.band_image_urls;
  const auto full = [](std::uint64_t id) { return photo(id).full_url; };
  const auto release = [](std::string url) { return step::ReleaseImages{{std::move(url)}}; };
  const auto palette = [](std::uint64_t id) {
    return step::FetchPalette{.photo_id = id, .preview_url = photo(id).preview_url};
  };

  c.t.send(msg::ClickCard{.item_id = 1});
  ASSERT_EQ(c.state().opened_item, photo(1));
  // Nothing is released on opening. The preview was already in the band, and the full image is
  // new.
  EXPECT_EQ(prepare(c), effects_of(palette(1)));
  c.t.send(msg::PressArrowKey{.right = true});
  // Photo 1's preview also leaves the item view here, but the grid still holds it, so its full
  // image is the one address to go.
  EXPECT_EQ(prepare(c), effects_of(release(full(1)), palette(2)));
  c.t.send(msg::PressArrowKey{.right = true});
  EXPECT_EQ(prepare(c), effects_of(release(full(2)), palette(3)));
  c.t.send(msg::PressArrowKey{.right = false});
  // Back on photo 2 the palette is requested a second time, since photo 3 owned the palette in
  // between.
  EXPECT_EQ(prepare(c), effects_of(release(full(3)), palette(2)));
  for (const std::string& url : grid_band) {
    EXPECT_TRUE(c.view().frame.band_image_urls.contains(url)) << url;
  }

  c.t.send(msg::CloseItem{});
  EXPECT_EQ(prepare(c), effects_of(release(full(2)))) << "the grid's first frame";
  // The extra full image is gone and nothing else has changed, so the grid does not have to load
  // its previews again.
  EXPECT_EQ(c.view().frame.band_image_urls, grid_band);
}

// The list of kept addresses and the palette have different lifetimes: a frame of the grid empties
// the first and leaves the second with its owner.
TEST(OpenedPhoto, ReopeningAfterTheGridAddsTheUrlsAgainWithoutAPaletteRequest) {
  CommandView c;
  c.state().signed_in = true;
  const Item a = photo(1);
  const std::vector<PaletteColor> colors{{200, 100, 50}};
  c.state().opened_item = a;
  EXPECT_EQ(steps_of<step::FetchPalette>(prepare(c).steps).size(), 1u);
  (void)c.t.update(msg::PaletteFetched{.photo_id = 1, .colors = colors});

  c.state().opened_item.reset();
  (void)prepare(c);  // the grid empties the kept list
  EXPECT_TRUE(c.view().frame.opened_item_image_urls.empty());
  c.state().opened_item = a;
  // The owner is still photo 1, so no palette is fetched. The addresses are added again without
  // any step being needed.
  EXPECT_TRUE(prepare(c).empty());
  EXPECT_EQ(c.view().frame.opened_item_image_urls,
            (std::vector<std::string>{a.full_url, a.preview_url}));
  EXPECT_TRUE(c.view().frame.band_image_urls.contains(a.full_url));
  EXPECT_EQ(c.view().core.opened_item_palette, (OpenedItemPalette{.colors = colors, .owner = 1}))
      << "the earlier colours show again";
}

TEST(OpenedPhoto, ThePaletteIsAskedForOnlyWhenThePhotoChanges) {
  CommandView c;
  c.state().signed_in = true;
  // Each call prepares a frame and so moves the bookkeeping on. Calling it twice for one photo is
  // itself a check that the second frame asks for nothing.
  const auto asked = [&c] { return steps_of<step::FetchPalette>(prepare(c).steps).size(); };
  c.view().core.opened_item_palette = OpenedItemPalette{.colors = {{1, 2, 3}}, .owner = 1};
  c.state().opened_item = photo(1);
  EXPECT_EQ(asked(), 0u) << "the palette is this photo's";
  c.state().opened_item = photo(2);
  EXPECT_EQ(asked(), 1u);
  // The new owner is set in the same frame as the request, so the old photo's colours are not
  // shown while the answer is on its way.
  EXPECT_EQ(c.view().core.opened_item_palette, (OpenedItemPalette{.colors = {}, .owner = 2}))
      << "emptied at once";
  EXPECT_EQ(asked(), 0u);
  c.state().opened_item = photo(1);
  // One palette is kept at a time. Photo 2 replaced the colours of photo 1, so these must be
  // fetched again.
  EXPECT_EQ(asked(), 1u) << "the first again after another asks anew";
}

TEST(PaletteFetched, IsKeptOnlyForThePhotoThatOwnsThePalette) {
  const std::vector<PaletteColor> before{{200, 100, 50}};
  const std::vector<PaletteColor> fetched{{0, 171, 255}, {10, 10, 10}};
  struct Row {
    const char* name;
    std::optional<std::uint64_t> owner;
    // No value means that the fetch failed. Even for the right owner it leaves the present colours
    // alone, as the last row shows.
    std::optional<std::vector<PaletteColor>> colors;
    bool stored;
  };
  const Row rows[] = {{"the photo shown", 7, fetched, true},
                      {"another photo shown since", 8, fetched, false},
                      {"no photo opened", std::nullopt, fetched, false},
                      {"the preview could not be had", 7, std::nullopt, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    OpenedItemPalette& palette = c.view().core.opened_item_palette;
    palette = OpenedItemPalette{.colors = before, .owner = row.owner};
    EXPECT_TRUE(c.t.update(msg::PaletteFetched{.photo_id = 7, .colors = row.colors}).empty());
    EXPECT_EQ(palette.colors, row.stored ? fetched : before);
    // The message carries an id to compare with the owner and does not make that photo the owner.
    EXPECT_EQ(palette.owner, row.owner);
  }
}

TEST(PaletteFetched, AnAnswerForAnEarlierPhotoIsDropped) {
  CommandView c;
  c.state().signed_in = true;
  const std::vector<PaletteColor> palette_a{{200, 100, 50}};
  const std::vector<PaletteColor> palette_b{{0, 171, 255}};
  c.state().opened_item = photo(1);
  (void)prepare(c);
  // This second frame hands the palette over to photo 2 while the request for photo 1 is
  // unanswered.
  c.state().opened_item = photo(2);
  (void)prepare(c);
  (void)c.t.update(msg::PaletteFetched{.photo_id = 2, .colors = palette_b});
  (void)c.t.update(msg::PaletteFetched{.photo_id = 1, .colors = palette_a});
  // The answer for photo 1 came last, so a rule that let the latest answer win would have left its
  // single colour here.
  EXPECT_EQ(c.view().core.opened_item_palette,
            (OpenedItemPalette{.colors = palette_b, .owner = 2}));
}

}  // namespace
}  // namespace lumora::app
