// The root render: what the window holds in each state and in which paint order, the loading
// overlay taking the mouse, the sign-in screen's presses and the root key table.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lumora/app/shell/texts.hpp"
#include "lumora/app/ui/sign_in.hpp"
#include "lumora/core/state/operations.hpp"
#include "root_view_fixture.hpp"
#include "view_steps.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::RenderedRoot;
using testing::steps_of;

// The links the view asked to open since the last look.
std::vector<std::string> opened(RenderedRoot& root) {
  // The tests rely on steps() handing over each step once, so a link opened by an earlier click
  // does not turn up again in a later call.
  std::vector<std::string> urls;
  for (const step::OpenUrl& open : steps_of<step::OpenUrl>(root.steps())) urls.push_back(open.url);
  return urls;
}

// Only the id is set and the rest keeps its defaults, since these tests tell items apart by id
// alone.
Item item(std::uint64_t id) { return Item{.id = id}; }

// The lines of the outline that carry the given text.
std::string lines_with(const std::string& outline, const std::string& text) {
  // Expects each line to end in a newline, as outline() writes them, so that end + 1 is the start
  // of the next line. An empty outline, or one without a match, gives an empty string.
  std::string out;
  std::size_t start = 0;
  while (start < outline.size()) {
    const std::size_t end = outline.find('\n', start);
    const std::string line = outline.substr(start, end - start);
    if (line.find(text) != std::string::npos) out += line + "\n";
    start = end + 1;
  }
  return out;
}

// A depth of 1 keeps the root and its direct children, so each row's text fixes both which
// children exist and their order. The toast stack is in the tree even without toasts, as a 0x0 box
// at 1180,20: 20 px in from the right edge of the 1200 px window and 20 px down.
TEST(RootRender, TreePerStateInPaintOrder) {
  struct Row {
    const char* name;
    bool signed_in;
    bool signing_in;
    bool dialog;
    int toasts;
    const char* outline;
  };
  const Row rows[] = {
      {"signed out", false, false, false, 0,
       "div #root [0,0 1200x800]\n"
       "  div #sign-in [0,0 1200x800]\n"
       "  div [1180,20 0x0]\n"},
      {"loading over the sign-in", false, true, false, 0,
       "div #root [0,0 1200x800]\n"
       "  div #sign-in [0,0 1200x800]\n"
       "  div #global-loading [0,0 1200x800]\n"
       "  div [1180,20 0x0]\n"},
      {"signed in", true, false, false, 0,
       "div #root [0,0 1200x800]\n"
       "  div [0,0 1200x800]\n"
       "  div [1180,20 0x0]\n"},
      {"loading over the layout", true, true, false, 0,
       "div #root [0,0 1200x800]\n"
       "  div [0,0 1200x800]\n"
       "  div #global-loading [0,0 1200x800]\n"
       "  div [1180,20 0x0]\n"},
      {"dialog over the loading, toasts over both", true, true, true, 2,
       "div #root [0,0 1200x800]\n"
       "  div [0,0 1200x800]\n"
       "  div #global-loading [0,0 1200x800]\n"
       "  div #modal-fade [0,0 1200x800]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own root, because the state, popups and toasts set below would otherwise
    // carry over into the next row.
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.state.signed_in = row.signed_in;
    view.core.state.signing_in = row.signing_in;
    if (row.dialog) view.popups.collection_dialog = CollectionDialog{};
    for (int i = 0; i < row.toasts; ++i)
      view.core.toasts.push_back(
          Toast{.message = "Saved", .id = std::uint64_t(i), .fading = false});
    // The fixture's constructor has already laid out once with the default state. outline() lays
    // out again, so the tree it reads is the one for this row.
    const std::string outline = root.outline(1);
    if (row.toasts == 0) {
      EXPECT_EQ(outline, row.outline);
    } else {
      // The stack is last, as wide as its widest toast: only its place in the order binds.
      EXPECT_EQ(outline.substr(0, std::string(row.outline).size()), row.outline);
      // What follows the expected prefix must be the toast stack and nothing else: it starts as a
      // child of the root without an id, and its only newline is the last character, so it is a
      // single line.
      const std::string after = outline.substr(std::string(row.outline).size());
      EXPECT_EQ(after.rfind("  div [", 0), 0u) << outline;
      EXPECT_EQ(after.find('\n'), after.size() - 1) << "the stack is the last child";
      // Toast ids count from 0, so with two toasts the id 1 belongs to the second one. It lies
      // deeper than the outline above shows and is therefore looked up by its id.
      EXPECT_TRUE(root.window->bounds({uikit::id("toast", 1)})) << root.outline(3);
    }
  }
}

// The layout sits at depth 1, its children at depth 2 with four spaces of indent, and the children
// of the content area at depth 3 with six. With the sidebar shown the content starts at 210 and is
// 1200 - 210 = 990 wide; with it hidden the content takes the full 1200.
TEST(RootRender, ContentAreaBesideTheSidebarOrAtTheLeftEdge) {
  struct Row {
    const char* name;
    bool sidebar_hidden;
    bool item_open;
    const char* content;  // the content area and its children
  };
  const Row rows[] = {
      {"sidebar shown, grid and top bar", false, false,
       "    div [210,0 990x800]\n      div [210,0 990x800]\n      div #nav [210,0 990x45]\n"},
      {"sidebar hidden", true, false,
       "    div [0,0 1200x800]\n      div [0,0 1200x800]\n      div #nav [0,0 1200x45]\n"},
      {"an item open: the item view alone", false, true,
       "    div [210,0 990x800]\n      div #item-show [210,0 990x800]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.state.signed_in = true;
    view.core.settings.sidebar_hidden = row.sidebar_hidden;
    view.core.state.items = {item(1), item(2)};
    if (row.item_open) view.core.state.opened_item = item(1);
    const std::string outline = root.outline(3);
    // The content area is the layout's last child.
    const std::size_t content = outline.rfind("\n    div [");
    // The search text has exactly four spaces before "div [", so it passes over deeper lines,
    // which have six, and over siblings with an id, which read "div #".
    ASSERT_NE(content, std::string::npos) << outline;
    // The comparison runs to the end of the outline, so an extra child of the content area fails
    // it too. The position found is that of the newline before the line, hence the + 1, and the
    // empty toast stack closes the outline.
    EXPECT_EQ(outline.substr(content + 1), std::string(row.content) + "  div [1180,20 0x0]\n");
    // The sidebar must be absent from the tree when hidden, not just moved aside or covered.
    EXPECT_EQ(lines_with(outline, "#sidebar").empty(), row.sidebar_hidden);
  }
}

TEST(RootRender, FrameStyleAndRootFocus) {
  struct Row {
    Theme theme;
    uikit::Rgba background;
  };
  // The colours are written out instead of being read from the palette, so a changed shade in
  // either theme fails here.
  for (const Row& row :
       {Row{Theme::White, uikit::hex(0xf4f4f4)}, Row{Theme::Dark, uikit::hex(0x111213)}}) {
    RenderedRoot root;
    root.view().core.settings.theme = row.theme;
    // A pending sign-in puts the overlay up, so the frame and the overlay can be compared in one
    // layout.
    root.view().core.state.signing_in = true;
    root.window->layout();
    const auto frame = root.window->style({"root"});
    // The frame is checked before it is used because the lookup gives an optional, which is empty
    // when no such element is drawn.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->style.background, row.background);
    EXPECT_EQ(frame->text.size, 13);
    EXPECT_EQ(root.window->style({"global-loading"})->style.background, row.background)
        << "the overlay is opaque in the theme's colour";
    EXPECT_TRUE(root.window->bounds({"global-loading", "spinner"}));
  }
}

TEST(RootRender, LoadingOverlayTakesTheMouseFromTheSignInScreen) {
  // The run without the overlay shows that the same mouse actions do reach the sign-in screen, so
  // the run with it cannot pass just because the clicks miss.
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "overlay up" : "no overlay");
    RenderedRoot root;
    root.view().core.state.signing_in = loading;
    root.window->layout();
    root.window->click({"forgot"});
    EXPECT_EQ(opened(root).size(), loading ? 0u : 1u);
    root.window->move_to({"sign-in-btn"});
    EXPECT_EQ(root.window->is_hovered({"sign-in-btn"}), !loading);
    // The style is read between press and release, since the pressed colour lasts only while the
    // button is held down.
    root.window->press({"sign-in-btn"});
    // The pressed colour shows only when the press reached the button.
    EXPECT_EQ(root.window->style({"sign-in-btn"})->style.background,
              loading ? uikit::hex(0x007aff) : uikit::hex(0x0057ff));
    root.window->release({"sign-in-btn"});
  }
}

// The email field has the focus before each click. The button and the two links must leave it
// there, while a click on the password field may move it. In all four cases the root's own focus
// handle must not take it, or typing would no longer reach a field.
TEST(SignInScreen, PressesOnTheControlsKeepTheFieldsFocus) {
  for (const char* target : {"sign-in-btn", "sign-up", "forgot", "password"}) {
    SCOPED_TRACE(target);
    RenderedRoot root;
    uikit::TestWindow& window = *root.window;
    root.view().controls.email_input.focus(window);
    window.layout();
    window.click({target});
    if (std::string(target) != "password") {
      EXPECT_TRUE(root.view().controls.email_input.is_focused(window));
    }
    EXPECT_FALSE(window.is_focused(root.view().controls.focus_handle)) << "the root took the focus";
  }
}

TEST(SignInScreen, TextsLinksAndMaskedPassword) {
  RenderedRoot root;
  const std::string tree = root.window->dump_tree();
  for (const char* text : {"\"Welcome to the Lumora 4.1\"", "\"FORGOT PASSWORD\"", "\"HELP\"",
                           "\"CONTACT US\"", "\"Sign in\"", "\"CREATE ACCOUNT\"", "\"or\""}) {
    EXPECT_NE(tree.find(text), std::string::npos) << text << "\n" << tree;
  }
  // The mask is checked twice: as the mode of the input, and as the echo mode of the Qt line edit
  // that stands for it in the window.
  EXPECT_EQ(root.view().controls.password_input.mode(), uikit::InputMode::Masked);
  EXPECT_EQ(root.window->input_widget(root.view().controls.password_input)->echoMode(),
            QLineEdit::Password);

  struct Link {
    const char* id;
    std::string opens;
  };
  const std::string site(app::site_address);
  const Link links[] = {{"forgot", site + "/users/password/new"},
                        {"help", site + "/help"},
                        {"contact", std::string(app::contact_address)},
                        {"sign-up", site + "/cabinet/sign_up"},
                        {"credit", std::string(app::background_credit_address)}};
  for (const Link& link : links) {
    SCOPED_TRACE(link.id);
    (void)root.steps();
    // The steps kept so far are read and dropped just before the click, so the list compared below
    // must hold this link alone.
    root.window->click({link.id});
    EXPECT_EQ(opened(root), std::vector<std::string>{link.opens});
  }
  const auto forgot = root.window->bounds({"forgot"});
  const auto help = root.window->bounds({"help"});
  ASSERT_TRUE(forgot && help);
  EXPECT_LT(forgot->right(), help->left());
  // The link ends 40 px above the bottom of the 800 px high window, at 760.
  EXPECT_EQ(forgot->bottom(), 800 - 40);
}

// Once a sign-in is on its way, neither the button nor Enter in either field sends another;
// its answer leaves the sign-in screen.
TEST(SignInScreen, ClickOrEnterWhilePendingSendsNothingMore) {
  RenderedRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  window.type(view.controls.email_input, "ann@lumora.test");
  window.type(view.controls.password_input, "pw");

  window.click({"sign-in-btn"});
  // The first click alone must set the flag, as the three attempts below are only meaningful while
  // the sign-in is pending.
  ASSERT_TRUE(view.core.state.signing_in);
  window.click({"sign-in-btn"});
  window.key_into(view.controls.password_input, Qt::Key_Return);
  window.key_into(view.controls.email_input, Qt::Key_Return);
  // Comparing the whole list checks the count and the contents together: one request, with the
  // address and password as typed.
  const std::vector<SignIn> sign_ins = testing::requests_of<SignIn>(root.steps());
  EXPECT_EQ(sign_ins, (std::vector<SignIn>{{.email = "ann@lumora.test", .password = "pw"}}));

  // The answer is sent by hand in place of the service's. Taking it marks the view signed in, asks
  // for the bootstrap data once and replaces the sign-in screen with the layout.
  root.send(msg::RequestAnswered{SignedIn{SignInResponse{.integration_token = "t0k"}}});
  EXPECT_TRUE(view.core.state.signed_in);
  EXPECT_EQ(testing::requests_of<LoadBootstrap>(root.steps()).size(), 1u);
  EXPECT_EQ(root.outline(1).find("#sign-in"), std::string::npos);
}

// Started signed out, no field has the keys: Shift+Tab goes to the last field, Tab to the
// first, Tab there on to Password, and Enter signs in with what was typed.
TEST(SignInScreen, TabFromNoFieldGoesIntoTheFormAndEnterSignsIn) {
  RenderedRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  // The fixture gives the focus to the root's handle after its first layout, which is the state
  // with no field focused that this test starts from.
  ASSERT_TRUE(window.is_focused(view.controls.focus_handle));
  EXPECT_TRUE(window.press_keys("shift-tab"));
  window.layout();
  EXPECT_TRUE(view.controls.password_input.is_focused(window));

  // The focus goes back to the root, so that Tab is tried from no field as well and not from the
  // password field Shift+Tab has just reached.
  window.focus(view.controls.focus_handle);
  window.layout();
  EXPECT_TRUE(window.press_keys("tab"));
  window.layout();
  ASSERT_TRUE(view.controls.email_input.is_focused(window));
  window.type(view.controls.email_input, "ann@lumora.test");
  // From here the keys are sent into the field that holds the focus, whereas press_keys above
  // sends them to the window while the root has it.
  window.key_into(view.controls.email_input, Qt::Key_Tab);
  window.layout();
  ASSERT_TRUE(view.controls.password_input.is_focused(window));
  window.type(view.controls.password_input, "pw");
  window.key_into(view.controls.password_input, Qt::Key_Return);
  EXPECT_EQ(testing::requests_of<SignIn>(root.steps()),
            (std::vector<SignIn>{{.email = "ann@lumora.test", .password = "pw"}}));
}

// A Log Out while the search box had the keys leaves no field focused on the sign-in screen:
// Tab goes to Email, Shift+Tab to Password.
TEST(SignInScreen, AfterALogOutTabGoesIntoTheForm) {
  // Each key gets a root of its own, because the first press moves the focus into a field and
  // would spoil the start of the second.
  for (const char* keys : {"tab", "shift-tab"}) {
    SCOPED_TRACE(keys);
    RenderedRoot root;
    Lumora& view = root.view();
    uikit::TestWindow& window = *root.window;
    view.core.state.signed_in = true;
    window.layout();
    view.controls.search_input.focus(window);
    window.layout();
    ASSERT_TRUE(view.controls.search_input.is_focused(window));
    root.send(msg::LogOut{});
    window.layout();
    ASSERT_FALSE(view.core.state.signed_in);
    // Neither field may have taken the focus by itself, otherwise the key would step between
    // fields instead of entering the form.
    ASSERT_FALSE(view.controls.email_input.is_focused(window));
    ASSERT_FALSE(view.controls.password_input.is_focused(window));
    EXPECT_TRUE(window.press_keys(keys));
    window.layout();
    const bool back = std::string(keys) == "shift-tab";
    EXPECT_EQ(view.controls.email_input.is_focused(window), !back);
    EXPECT_EQ(view.controls.password_input.is_focused(window), back);
  }
}

// The list holds items 1, 2 and 3, and the arrows step through it in a ring: right from 2 opens 3,
// right from 3 opens 1, left from 1 opens 3. They work only with an item open and without
// modifiers. Ctrl+A needs the opposite, no item open, and also no dialog and no search focus.
TEST(RootKeys, ArrowsAndSelectAll) {
  struct Row {
    const char* name;
    const char* keys;
    std::optional<std::uint64_t> opened;  // before
    bool search_focused;
    bool dialog;
    bool handled;
    std::optional<std::uint64_t> opened_after;
    std::set<std::uint64_t> selection_after;
  };
  const Row rows[] = {
      {"right steps on", "right", 2, false, false, true, 3, {}},
      {"right on the last wraps to the first", "right", 3, false, false, true, 1, {}},
      {"left on the first wraps to the last", "left", 1, false, false, true, 3, {}},
      {"shift-right does nothing", "shift-right", 2, false, false, false, 2, {}},
      {"ctrl-right does nothing", "ctrl-right", 2, false, false, false, 2, {}},
      {"ctrl-a selects every listed photo",
       "ctrl-a",
       std::nullopt,
       false,
       false,
       true,
       std::nullopt,
       {1, 2, 3}},
      {"ctrl-shift-a too",
       "ctrl-shift-a",
       std::nullopt,
       false,
       false,
       true,
       std::nullopt,
       {1, 2, 3}},
      {"ctrl-a with the search focused",
       "ctrl-a",
       std::nullopt,
       true,
       false,
       false,
       std::nullopt,
       {}},
      {"ctrl-a with a dialog open", "ctrl-a", std::nullopt, false, true, false, std::nullopt, {}},
      {"ctrl-a with a photo open", "ctrl-a", 2, false, false, false, 2, {}},
      {"a alone", "a", std::nullopt, false, false, false, std::nullopt, {}},
      {"right with no photo open", "right", std::nullopt, false, false, false, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.state.signed_in = true;
    view.core.state.items = {item(1), item(2), item(3)};
    if (row.opened) view.core.state.opened_item = item(*row.opened);
    // Only the flag is set and the keys stay with the root's handle, so it is the flag that keeps
    // Ctrl+A from selecting.
    view.popups.search_focused = row.search_focused;
    if (row.dialog) view.popups.collection_dialog = CollectionDialog{};
    // All three menus start open, so the checks below can tell which ones a key closes.
    view.popups.color_menu_open = true;
    view.popups.bulk_collections_menu_open = true;
    view.popups.collections_menu_open = true;
    root.window->layout();
    root.window->focus(view.controls.focus_handle);
    EXPECT_EQ(root.window->press_keys(row.keys), row.handled);
    const std::optional<std::uint64_t> opened =
        view.core.state.opened_item ? std::optional(view.core.state.opened_item->id) : std::nullopt;
    EXPECT_EQ(opened, row.opened_after);
    EXPECT_EQ(view.core.state.selection, row.selection_after);
    // A key that is handled closes the colour menu and the bulk collections menu, and one that is
    // not handled leaves both open.
    EXPECT_EQ(view.popups.color_menu_open, !row.handled);
    EXPECT_EQ(view.popups.bulk_collections_menu_open, !row.handled);
    EXPECT_TRUE(view.popups.collections_menu_open) << "not the item view's menu";
  }
}

}  // namespace
}  // namespace lumora::app
