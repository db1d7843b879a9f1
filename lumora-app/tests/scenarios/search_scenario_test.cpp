// A search through the top bar narrowed by a colour, its second page by the wheel, and a photo
// opened from the grid, stepped through with the arrow keys and left again with Escape.

#include "scenario_fixture.hpp"

#include <algorithm>
#include <set>

#include "lumora/app/ui/top_bar/filters.hpp"
#include "ui/drawn_tree.hpp"
#include "uikit/element.hpp"

namespace lumora::app::testing {
namespace {

// Enough photos that one word and one colour fill more than a page.
constexpr std::size_t photo_count = 4000;
constexpr std::string_view search_path = "/api/v2/items/search.json";
// Matched case-sensitively against photo descriptions in wanted_photos and typed as it stands into
// the search box, so both sides work from the same word.
constexpr std::string_view query = "misty";
constexpr std::string_view colour = "Blue";
constexpr float top_bar_height = 45;  // drawn over the top of "main"

// Keeps the order in which the service recorded the requests, so index 0 is the oldest search
// since the last clear_requests(). The test relies on that when it reads asked[0] and asked[1].
std::vector<fake_service::ServiceRequest> searches_asked(Scenario& s) {
  std::vector<fake_service::ServiceRequest> found;
  for (const auto& request : s.service().requests()) {
    if (request.path == search_path)
      found.push_back(fake_service::parse_request(request.method, request.target));
  }
  return found;
}

// Serves both as the condition for holding a reply and as the sign that the request has reached
// the service, so the two cannot disagree about which request is meant. The page is compared as
// text.
bool is_page_two_search(const fake_service::RecordedRequest& request) {
  return request.path == search_path &&
         fake_service::parse_request(request.method, request.target).param("page") == "2";
}

// The position in color_names is also the number in the menu entry's id. A name that is not in the
// list gives the list's size, which is no colour's position.
std::size_t colour_entry(std::string_view name) {
  return static_cast<std::size_t>(std::find(ui::color_names.begin(), ui::color_names.end(), name) -
                                  ui::color_names.begin());
}

// The catalogue's photos that the search with the colour should list.
std::set<std::uint64_t> wanted_photos(const fake_service::Catalogue& catalogue) {
  std::set<std::uint64_t> ids;
  for (const fake_service::Photo& photo : catalogue.photos) {
    // Worked out from the catalogue itself and not from a reply, so the listed ids are checked
    // against an independent answer.
    if (photo.colour == colour && photo.description.find(query) != std::string::npos) {
      ids.insert(photo.id);
    }
  }
  return ids;
}

// The text run is drawn inside the visible part of "main".
bool text_in_sight(const uikit::Window& window, const std::string& text) {
  // The first text run that matches decides the result, even if a later one with the same words
  // would be in sight. Only the vertical edges are compared, and a run cut by an edge of "main"
  // does not count.
  const DrawnTree tree(window);
  const int main = tree.find("main");
  if (main < 0) return false;
  const uikit::Bounds area = tree.at(main).bounds;
  for (const DrawnNode& node : tree.nodes()) {
    if (node.kind == "text" && node.text == text) {
      return node.bounds.top() >= area.top() && node.bounds.bottom() <= area.bottom();
    }
  }
  return false;
}

// The image area draws the photo's full-size picture, decoded.
bool photo_drawn(Scenario& s, const Item& item) {
  // Checked first because the next line dereferences the element without a null test.
  if (!s.shown({"preview"})) return false;
  const uikit::Element* image = s.window().element({"preview"})->first_child();
  if (image == nullptr || image->kind() != uikit::ElementKind::Img) return false;
  // The cast relies on the kind check above. Comparing with full_url rejects a picture from the
  // previous photo or a smaller preview that still stands in the area.
  if (static_cast<const uikit::Img*>(image)->source() != item.full_url) return false;
  const uikit::ImageEntry* entry = s.program().images().find(uikit::image_source(item.full_url));
  return entry != nullptr && entry->state == uikit::LoadState::Loaded;
}

// Gives a null image when the preview is not drawn. Callers wait for photo_drawn first, so that
// two results can be compared as pictures.
QImage preview_area(Scenario& s) {
  const std::optional<uikit::Bounds> bounds = s.window().bounds({"preview"});
  if (!bounds) return {};
  return s.window().render().copy(static_cast<int>(bounds->left()), static_cast<int>(bounds->top()),
                                  static_cast<int>(bounds->size.width),
                                  static_cast<int>(bounds->size.height));
}

// The card lies wholly in sight below the top bar.
bool card_seen(Scenario& s, std::uint64_t id) {
  // "main" is taken as clipped but the card at its full size, so a card that is partly scrolled
  // away fails. With the visible top of "main" at 0, a card starting at 44 is rejected and one
  // starting at 45 is accepted.
  const std::optional<uikit::Bounds> main = s.window().visible_bounds({"main"});
  const std::optional<uikit::Bounds> card = s.window().bounds({uikit::id("card", id)});
  return main && card && card->top() >= main->top() + top_bar_height &&
         card->bottom() <= main->bottom();
}

// A card in sight with a photo listed on either side of it.
std::optional<std::size_t> card_in_sight(Scenario& s) {
  const std::vector<Item>& items = s.view().core.state.items;
  // The first and last items are left out because the test steps one to each side. Three items
  // leave only index 1, and fewer give nullopt; writing i + 1 < size() also avoids wrapping below
  // zero on an empty list.
  for (std::size_t i = 1; i + 1 < items.size(); ++i) {
    if (card_seen(s, items[i].id)) return i;
  }
  return std::nullopt;
}

TEST(Scenario, SearchWithAColourPagesOnOpensAPhotoAndStepsThroughItsNeighbours) {
  run_scenario("search", [](Scenario& s) {
    // The second page of the search waits for this gate, so that its "LOADING" can be seen.
    const auto page_two = std::make_shared<fake_service::Gate>();
    fake_service::PhotoServiceOptions options;
    // The callback holds its own share of the gate. The wait is bounded by wait_limit, and other
    // requests, including the first page of the same search, pass straight through.
    options.on_request = [page_two](const fake_service::RecordedRequest& request) {
      if (is_page_two_search(request)) (void)page_two->wait_for(wait_limit);
    };
    s.start_service(scenario_service_config(photo_count), std::move(options));
    // A failed ASSERT returns early, so the gate is opened by a destructor and a held reply is
    // released on leaving this scope. On a full run this is the second open().
    const struct OpenOnExit {
      std::shared_ptr<fake_service::Gate> gate;
      ~OpenOnExit() { gate->open(); }
    } open_on_exit{page_two};
    const std::set<std::uint64_t> wanted = wanted_photos(s.service().library().catalogue());
    ASSERT_GT(wanted.size(), fake_service::page_size) << "too few photos for a second page";

    s.run_program([&] {
      ASSERT_TRUE(s.wait_until([&] { return !s.platform().prompts.empty(); }));
      s.platform().prompt_answers.front()(std::size_t{1});  // no update now
      s.sign_in_with_demo_account();
      ASSERT_TRUE(s.grid_arrived());
      const Lumora& view = s.view();

      // The search box, then the colour menu.
      s.type_into({"search"}, view.controls.search_input, query);
      s.press_enter_in(view.controls.search_input);
      // The feed's grid has already arrived by now, so the new query is awaited first to tie the
      // next wait to the search.
      ASSERT_TRUE(s.wait_until([&] { return view.core.state.search_query == query; }));
      ASSERT_TRUE(s.grid_arrived());
      s.shot("search", Scenario::Themes::Both);

      // Counting starts here: the colour search must be request one and its second page request
      // two.
      s.service().clear_requests();
      s.click({"color-field"});
      ASSERT_TRUE(s.shown({"color-menu"}));
      s.shot("colour-menu", Scenario::Themes::Both);
      s.click({uikit::id("color", colour_entry(colour))});
      EXPECT_FALSE(s.shown({"color-menu"}));
      ASSERT_TRUE(s.wait_until([&] { return view.core.state.color_filter == colour; }));
      ASSERT_TRUE(s.grid_arrived());
      {
        const std::vector<fake_service::ServiceRequest> asked = searches_asked(s);
        ASSERT_EQ(asked.size(), 1u) << "one search for the colour";
        EXPECT_EQ(asked[0].param("query"), query);
        EXPECT_EQ(asked[0].param("color"), colour);
      }
      const std::vector<std::uint64_t> first_page = listed_ids(view);
      ASSERT_EQ(first_page.size(), fake_service::page_size);
      for (const std::uint64_t id : first_page) EXPECT_TRUE(wanted.contains(id)) << id;
      EXPECT_TRUE(view.core.state.has_more);
      s.shot("colour", Scenario::Themes::Both);

      // To the end of the grid: the next page is asked for and held.
      for (int turn = 0; turn < 40 && !view.core.state.loading_more; ++turn)
        s.wheel({"main"}, -600);
      // The loop also ends after 40 turns without success, so the flag is checked again.
      ASSERT_TRUE(view.core.state.loading_more);
      ASSERT_TRUE(s.wait_until([&] {
        const auto requests = s.service().requests();
        return std::any_of(requests.begin(), requests.end(), is_page_two_search);
      }));
      // Loading can begin before the end of the list is in view, so a few more turns bring the
      // "LOADING" text into sight while the reply is held.
      for (int turn = 0; turn < 10 && !text_in_sight(s.window(), "LOADING"); ++turn) {
        s.wheel({"main"}, -600);
      }
      ASSERT_TRUE(text_in_sight(s.window(), "LOADING"));
      ASSERT_TRUE(s.wait_until([&] { return s.band_loaded(); }));
      s.shot("loading-page-2", Scenario::Themes::Both);
      EXPECT_TRUE(view.core.state.loading_more) << "the reply is still held";
      {
        const std::vector<fake_service::ServiceRequest> asked = searches_asked(s);
        // Nothing was cleared since the colour was chosen, so a repeated request for page two
        // during the extra scrolling would show up as a third entry.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].param("query"), query);
        EXPECT_EQ(asked[1].param("color"), colour);
        EXPECT_EQ(asked[1].param("page"), "2");
      }
      page_two->open();
      ASSERT_TRUE(s.wait_until([&] { return !view.core.state.loading_more; }));
      ASSERT_TRUE(s.settle());
      const std::vector<std::uint64_t> listed = listed_ids(view);
      // The second page may be short: with five matches beyond one page the list holds page_size +
      // 5, and with three pages of matches it stops at two.
      ASSERT_EQ(listed.size(), std::min(wanted.size(), 2 * fake_service::page_size));
      EXPECT_TRUE(std::equal(first_page.begin(), first_page.end(), listed.begin()));
      EXPECT_EQ(std::set<std::uint64_t>(listed.begin(), listed.end()).size(), listed.size());
      for (const std::uint64_t id : listed) EXPECT_TRUE(wanted.contains(id)) << id;
      // Where "LOADING" was, the new page's cards are.
      EXPECT_TRUE(std::any_of(listed.begin() + fake_service::page_size, listed.end(),
                              [&](auto id) { return card_seen(s, id); }));
      s.shot("page-2", Scenario::Themes::Both);

      // A card in sight opens; the arrow keys step to its neighbours.
      const std::optional<std::size_t> opened = card_in_sight(s);
      ASSERT_TRUE(opened);
      // The offset and the band are copied before the click, since view is a live reference and
      // the values are compared again after Escape.
      const uikit::Point scrolled = view.controls.grid_scroll_handle.offset();
      const std::set<std::string> band = view.frame.band_image_urls;
      ASSERT_TRUE(s.band_loaded());
      s.click({uikit::id("card", view.core.state.items[*opened].id)});
      ASSERT_TRUE(view.core.state.opened_item);
      EXPECT_EQ(view.core.state.opened_item->id, listed[*opened]);
      ASSERT_TRUE(s.wait_until([&] { return photo_drawn(s, *view.core.state.opened_item); }));
      QImage drawn_before = preview_area(s);
      s.shot("item", Scenario::Themes::Both);

      struct Step {
        const char* key;
        std::size_t index;
      };
      // Each index is where the list should stand after that key. Opening index 5 gives 6, then 5,
      // then 4, and card_in_sight has made sure that both neighbours exist.
      for (const Step step :
           {Step{"right", *opened + 1}, Step{"left", *opened}, Step{"left", *opened - 1}}) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(s.press_keys(step.key));
        ASSERT_TRUE(view.core.state.opened_item);
        EXPECT_EQ(view.core.state.opened_item->id, listed[step.index]);
        // The opened id is checked straight after the key, while the full-size picture may still
        // be loading, so the drawing is awaited separately.
        ASSERT_TRUE(s.wait_until([&] { return photo_drawn(s, *view.core.state.opened_item); }));
        const QImage drawn = preview_area(s);
        EXPECT_NE(drawn, drawn_before) << "the picture follows the step";
        drawn_before = drawn;
        s.shot(std::string("item-") + step.key, Scenario::Themes::Both);
      }

      // Escape: the same list at the same place, its previews drawn at the first frame.
      ASSERT_TRUE(s.press_keys("escape"));
      // No wait stands between the key press and these checks, so the list, the offset and the
      // previews must be right at once.
      EXPECT_FALSE(view.core.state.opened_item);
      EXPECT_EQ(listed_ids(view), listed);
      EXPECT_EQ(view.controls.grid_scroll_handle.offset(), scrolled);
      EXPECT_EQ(view.frame.band_image_urls, band);
      for (const std::string& url : band) {
        const uikit::ImageEntry* entry = s.program().images().find(uikit::image_source(url));
        EXPECT_TRUE(entry != nullptr && entry->state == uikit::LoadState::Loaded)
            << url << " is not drawn";
      }
      EXPECT_TRUE(s.shown({uikit::id("card", listed[*opened])}));
      // Settling comes only after the checks above, because earlier it would give missing previews
      // time to load and hide the gap.
      ASSERT_TRUE(s.settle());
      s.shot("back-to-grid", Scenario::Themes::Both);
    });
  });
}

}  // namespace
}  // namespace lumora::app::testing
