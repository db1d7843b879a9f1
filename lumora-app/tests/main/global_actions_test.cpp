// The actions, their key bindings, the menus, the photo context menu and the commands behind
// it, as the application and the root element receive them: each listener sends the main
// window's view one message, and the view's update turns it into what the world must do.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/library.hpp"
#include "shell/test_view.hpp"
#include "support/recording_application.hpp"
#include "support/test_application.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::effects_of;
using testing::steps_of;
using testing::TestView;
using testing::TestViewOptions;

// The addresses follow from the id, and later tests spell them out: photo(3) has 3-small.jpg as
// its preview and 3.jpg as its full image.
Item photo(std::uint64_t id) {
  Item item;
  item.id = id;
  item.extension = "jpg";
  item.preview_url = "https://img.lumora.test/" + std::to_string(id) + "-small.jpg";
  item.full_url = "https://img.lumora.test/" + std::to_string(id) + ".jpg";
  return item;
}

// Menu entries as text, a separator as "---".
std::vector<std::string> labels(const std::vector<uikit::MenuItem>& items) {
  std::vector<std::string> texts;
  for (const uikit::MenuItem& item : items) {
    // A separator is recognised before its action is touched, as it need not have one. Other
    // entries read as label, space, action name, such as "Copy input::Copy".
    texts.push_back(item.is_separator() ? "---"
                                        : item.label + " " + std::string(item.action->name()));
  }
  return texts;
}

// Where the messages for the main window go: written down instead of applied.
class RecordingDispatch final : public Dispatch {
 public:
  // In order of arrival, so comparing the whole list also catches a message sent twice.
  std::vector<Msg> received;
  void send(Msg msg) override { received.push_back(std::move(msg)); }
  // With no view to look at, a listener that works with this recorder manages with send alone.
  const Lumora* view() const override { return nullptr; }
};

// The application with its actions registered, and a window on its key map whose root has no
// listener of its own: what the window does not handle reaches the application's listeners.
// The main window is whatever `handle` says.
struct ActionsApp {
  // Declared first because the application is built on it, and the window in turn on the
  // application's key map.
  uikit::ManualExecutor executor;
  testing::TestApplication app{executor};
  // Empty until main_window() is called, which stands for a main window that has not opened.
  std::optional<MainWindowHandle> handle;
  uikit::TestWindow window{{1200, 800}, &app.app()};

  ActionsApp() {
    // The listeners ask for the handle when an action arrives, so one set after registration is
    // still found. The return type is spelled out to give a reference to the member and not a
    // copy. Since the lambda holds this, the object must stay where it was built.
    register_actions_and_menus(
        app, [this]() -> const std::optional<MainWindowHandle>& { return handle; });
    window.set_render([](uikit::Cx& cx) -> uikit::Element& { return cx.div().id("root"); });
    window.frame();
  }
  // The main window's view is this Send's.
  void main_window(Send view) { handle = MainWindowHandle{.view = std::move(view)}; }

  // Chooses the entry as the popup menu does: its action dispatched through the window.
  void choose(const std::vector<uikit::MenuItem>& items, std::string_view label) {
    for (const uikit::MenuItem& item : items) {
      // Separators are passed over, and the first entry with the label is taken. The comparison is
      // with the bare label, without the action name that labels() appends.
      if (!item.is_separator() && item.label == label) {
        window.dispatch_action(*item.action);
        return;
      }
    }
    // Without this a misspelt or renamed entry would do nothing, and a test expecting no effect
    // would pass for the wrong reason.
    ADD_FAILURE() << "no entry " << label;
  }
};

TEST(Actions, EighteenNamedActionsBuildFromAnyValue) {
  const std::vector<std::string> names = {"About",
                                          "Quit",
                                          "LogOut",
                                          "ClearCache",
                                          "ChangeDownloadFolder",
                                          "FocusSearch",
                                          "Minimize",
                                          "CloseWindow",
                                          "Dismiss",
                                          "CtxDownload",
                                          "CtxToggleFavorite",
                                          "CtxCopyImage",
                                          "CtxCopyCredit",
                                          "CtxOpen",
                                          "CtxReveal",
                                          "CtxShare",
                                          "CtxOpenFullUrl",
                                          "CtxOpenPreviewUrl"};
  // An object, null and a number: these actions carry no data, so whatever value a key map
  // supplies must not stop them from being built.
  const nlohmann::json values[] = {nlohmann::json::object({{"x", 1}}), nullptr, 42};
  for (const std::string& name : names) {
    for (const nlohmann::json& value : values) {
      SCOPED_TRACE(name + " " + value.dump());
      const auto action = uikit::ActionRegistry::global().build("lumora::" + name, value);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->name(), "lumora::" + name);
      // A clone has to keep the concrete type, since dispatch works through the base class.
      EXPECT_TRUE(action->same_type(*action->clone()));
    }
  }
  EXPECT_FALSE(CtxShare{}.same_type(CtxOpen{}));
}

TEST(Actions, MenusAsTheyAreHandedToThePlatform) {
  ActionsApp actions;
  // Registering the actions hands the menus over once and does nothing else to the application.
  // Later tests compare with this same one-entry log to show that an action left the application
  // alone.
  ASSERT_EQ(actions.app.log, std::vector<std::string>{"set_menus"});
  const std::vector<std::string> lumora_menu = {
      "About Lumora lumora::About",
      "---",
      "Log Out lumora::LogOut",
      "Clear Cache lumora::ClearCache",
      "Change Download Folder lumora::ChangeDownloadFolder",
      "---",
      "Quit lumora::Quit"};
  const std::vector<uikit::Menu>& menus = actions.app.menus;
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[0].name, "Lumora");
  EXPECT_EQ(labels(menus[0].items), lumora_menu);
  EXPECT_EQ(menus[1].name, "Edit");
  EXPECT_EQ(labels(menus[1].items),
            (std::vector<std::string>{"Undo input::Undo", "Redo input::Redo", "---",
                                      "Cut input::Cut", "Copy input::Copy", "Paste input::Paste",
                                      "Select All input::SelectAll"}));
  EXPECT_EQ(menus[2].name, "Window");
  EXPECT_TRUE(menus[2].items.empty());

  // The top bar's menu button: the same entries, where the button asked, from the executor.
  TestView t({}, TestViewOptions{.jobs = testing::Jobs::OnRuntime});
  // update() returns the effects without carrying them out, while send() below does both. That is
  // why one popup is expected although the message is handled twice.
  EXPECT_EQ(t.update(msg::ShowAppMenu{{640, 12}}),
            effects_of(step::ShowMenu{.menu = MenuKind::App, .at = {640, 12}}));
  t.send(msg::ShowAppMenu{{640, 12}});
  ASSERT_EQ(t.platform.popups.size(), 1u);
  EXPECT_EQ(t.platform.popups[0].at, (uikit::Point{640, 12}));
  EXPECT_EQ(labels(t.platform.popups[0].items), lumora_menu);
}

// Each key reaches its action: the root element's listeners and the application's Quit
// listener send the main window's view a message.
TEST(Actions, EachKeyBindingDispatchesItsAction) {
  const std::vector<std::string> strokes = {"cmd-f", "ctrl-f", "cmd-q", "ctrl-q",
                                            "cmd-w", "cmd-m",  "escape"};
  std::vector<std::string> bound;
  for (const uikit::KeyBinding& binding : build_key_bindings()) {
    // No binding is limited to a context, so the keys work wherever the focus is.
    EXPECT_EQ(binding.context, std::nullopt);
    bound.emplace_back(binding.action->name());
  }
  EXPECT_EQ(bound, (std::vector<std::string>{"lumora::FocusSearch", "lumora::FocusSearch",
                                             "lumora::Quit", "lumora::Quit", "lumora::CloseWindow",
                                             "lumora::Minimize", "lumora::Dismiss"}));
  // "cmd" is parsed as the platform modifier, which is distinct from ctrl; hence the separate cmd
  // and ctrl bindings for search and quit.
  EXPECT_EQ(uikit::parse_keystroke("cmd-m")->modifiers, (uikit::Modifiers{.platform = true}));

  struct Row {
    const char* stroke;
    Msg sent;
  };
  const Row rows[] = {
      {"cmd-f", msg::FocusSearch{}}, {"ctrl-f", msg::FocusSearch{}}, {"cmd-q", msg::Quit{}},
      {"ctrl-q", msg::Quit{}},       {"cmd-w", msg::CloseWindow{}},  {"cmd-m", msg::Minimize{}},
      {"escape", msg::Dismiss{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stroke);
    // A new application and recorder for every row, so the list checked below holds what this one
    // key sent.
    ActionsApp actions;
    const auto view = std::make_shared<RecordingDispatch>();
    // The same Send serves the root element's listeners and the main window's handle. Whichever of
    // the two handles the key, its message lands in this recorder, and a key handled by both would
    // show up as two messages.
    const Send send{view};
    actions.main_window(send);
    uikit::FocusHandle focus;
    // A key press starts from the focused element, so the root tracks a focus handle, and a frame
    // is drawn before that handle is given the focus.
    actions.window.set_render([&](uikit::Cx& cx) -> uikit::Element& {
      return ui::on_root_actions(cx.div().id("root").track_focus(focus).size_full(), send);
    });
    actions.window.frame();
    actions.window.focus(focus);
    EXPECT_TRUE(actions.window.press_keys(row.stroke));
    EXPECT_EQ(view->received, std::vector<Msg>{row.sent});
    // For the quit keys this means that the application did not quit by itself: with a main window
    // present, the decision is left to the view.
    EXPECT_EQ(actions.app.log, std::vector<std::string>{"set_menus"});
  }
  // Without a main window, Quit quits at once.
  ActionsApp alone;
  // The handle is still empty here, so there is no view to ask and the listener turns to the
  // application directly.
  EXPECT_TRUE(alone.window.press_keys("ctrl-q"));
  EXPECT_EQ(alone.app.log.back(), "quit");
}

// What the keys' messages do to the view: closing saves the bounds (Quit did not), then quits;
// the search box takes the keyboard only when signed in; Escape closes the dialog.
TEST(Actions, TheKeysMessagesCloseMinimiseFocusAndDismiss) {
  // Declared outside the block so that it outlives the view that holds its address. Its origin and
  // size are what the closing message must store.
  testing::RecordingWindow shell({{40, 30}, {1000, 700}});
  {
    TestView t({}, TestViewOptions{.shell_window = &shell});
    const ShellEffects closing = t.update(msg::CloseWindow{});
    EXPECT_EQ(t.view().core.settings.window, (WindowState{40, 30, 1000, 700}));
    // The order counts: the settings, already holding the new bounds, are saved before the quit.
    // Quit alone, on the next line, saves nothing.
    EXPECT_EQ(closing, effects_of(step::SaveSettings{t.view().core.settings}, step::Quit{}));
    EXPECT_EQ(t.update(msg::Quit{}), effects_of(step::Quit{}));
    EXPECT_EQ(t.update(msg::Minimize{}), effects_of(step::MinimizeWindow{}));
  }
  for (const bool signed_in : {false, true}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out");
    TestView t;
    t.view().core.state.signed_in = signed_in;
    t.send(msg::FocusSearch{});
    // The expected focus is the sign-in state itself: signed out, the message is accepted but the
    // search box stays without the keyboard.
    EXPECT_EQ(t.view().controls.search_input.is_focused(*t.window), signed_in);
  }
  {
    TestView t;
    t.view().core.state.signed_in = true;
    t.view().popups.collection_dialog = CollectionDialog{};
    t.send(msg::Dismiss{});
    EXPECT_EQ(t.view().popups.collection_dialog, std::nullopt);
  }
}

TEST(Actions, TheApplicationsListenersSendTheMainWindowItsMessage) {
  struct Row {
    std::unique_ptr<uikit::Action> action;
    Msg sent;
  };
  // Filled with push_back because a row owns its action through a unique_ptr: it can be moved but
  // not copied, and a braced list would have to copy it.
  std::vector<Row> rows;
  rows.push_back({std::make_unique<LogOut>(), msg::LogOut{}});
  rows.push_back({std::make_unique<ClearCache>(), msg::ClearCache{}});
  rows.push_back({std::make_unique<ChangeDownloadFolder>(), msg::ChangeDownloadFolder{}});
  // The nine photo commands share one message type and differ in the value it carries, so a mix-up
  // between two of them shows in the comparison below.
  const auto command = [](ContextCommand c) { return msg::RunContextCommand{c}; };
  rows.push_back({std::make_unique<CtxDownload>(), command(ContextCommand::Download)});
  rows.push_back({std::make_unique<CtxToggleFavorite>(), command(ContextCommand::ToggleFavorite)});
  rows.push_back({std::make_unique<CtxCopyImage>(), command(ContextCommand::CopyImage)});
  rows.push_back({std::make_unique<CtxCopyCredit>(), command(ContextCommand::CopyCredit)});
  rows.push_back({std::make_unique<CtxOpen>(), command(ContextCommand::Open)});
  rows.push_back({std::make_unique<CtxReveal>(), command(ContextCommand::Reveal)});
  rows.push_back({std::make_unique<CtxShare>(), command(ContextCommand::Share)});
  rows.push_back({std::make_unique<CtxOpenFullUrl>(), command(ContextCommand::OpenFullUrl)});
  rows.push_back({std::make_unique<CtxOpenPreviewUrl>(), command(ContextCommand::OpenPreviewUrl)});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action->name());
    ActionsApp actions;
    const auto view = std::make_shared<RecordingDispatch>();
    actions.main_window(Send(view));
    // True means that some listener took the action. The window's root has none here, so it was
    // the application's.
    EXPECT_TRUE(actions.window.dispatch_action(*row.action));
    EXPECT_EQ(view->received, std::vector<Msg>{row.sent});
    EXPECT_EQ(actions.app.log, std::vector<std::string>{"set_menus"});
  }

  // About opens a window of its own and tells the main window nothing.
  ActionsApp actions;
  const auto view = std::make_shared<RecordingDispatch>();
  actions.main_window(Send(view));
  std::vector<std::string> opened;
  // Stands in for opening a window: the title is noted and an error returned, so no real window
  // appears and About has to cope with the failure.
  actions.app.open_window_with = [&](const uikit::WindowOptions& options,
                                     BuildWindow) -> Result<ShellWindow*> {
    opened.push_back(options.title);
    return fail(Error{"not in this test"});
  };
  EXPECT_TRUE(actions.window.dispatch_action(About{}));
  EXPECT_EQ(opened, std::vector<std::string>{"About"});
  EXPECT_TRUE(view->received.empty());
}

TEST(Actions, ForwardedActionsDoNothingWithoutTheMainWindow) {
  // Two ways to have no main window: the handle was never set, or it is set but the recorder
  // behind it has been let go.
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "its view is gone" : "it never opened");
    ActionsApp actions;
    if (gone) {
      auto view = std::make_shared<RecordingDispatch>();
      actions.main_window(Send(view));
      view.reset();
    }
    // The action still counts as handled, but the message has nowhere to go. LogOut comes from the
    // application menu, CtxOpenFullUrl from the photo menu.
    EXPECT_TRUE(actions.window.dispatch_action(LogOut{}));
    EXPECT_TRUE(actions.window.dispatch_action(CtxOpenFullUrl{}));
    EXPECT_EQ(actions.app.log, std::vector<std::string>{"set_menus"});
    EXPECT_TRUE(actions.app.recording_platform.opened.empty());
  }
}

TEST(ContextMenu, TheFavouriteEntrySaysWhatChoosingItWillDo) {
  struct Row {
    const char* name;
    bool favourite;
    MenuKind menu;
    const char* entry;
  };
  const Row rows[] = {{"not a favourite", false, MenuKind::Item, "Add to Favorites"},
                      {"a favourite", true, MenuKind::FavoriteItem, "Remove from favorites"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // With this option the menu step reaches the recording platform, where the popup can be
    // examined. The tests that leave it out read the pending steps through steps() instead.
    TestView t({}, TestViewOptions{.jobs = testing::Jobs::OnRuntime});
    // Favourite ids are kept as text, so photo 3 is matched by "3".
    if (row.favourite) t.view().core.state.favorite_ids = {"3"};
    EXPECT_EQ(t.update(msg::ShowPhotoMenu{.item = photo(3), .at = {210, 145}}),
              effects_of(step::ShowMenu{.menu = row.menu, .at = {210, 145}}));
    // Showing the menu also records the photo, which the later commands act on, and the point,
    // which is kept as the anchor for sharing.
    EXPECT_EQ(t.view().popups.context_menu_item, photo(3));
    EXPECT_EQ(t.view().popups.share_anchor, (uikit::Point{210, 145}));

    // The same message again, this time carried out. The update above changed the view but showed
    // no popup.
    t.send(msg::ShowPhotoMenu{.item = photo(3), .at = {210, 145}});
    ASSERT_EQ(t.platform.popups.size(), 1u);
    const testing::RecordingPlatform::Popup& popup = t.platform.popups[0];
    EXPECT_EQ(popup.at, (uikit::Point{210, 145}));
    EXPECT_EQ(
        labels(popup.items),
        (std::vector<std::string>{
            "---", "Download lumora::CtxDownload",
            std::string(row.entry) + " lumora::CtxToggleFavorite",
            "Copy Image lumora::CtxCopyImage", "Copy Credit lumora::CtxCopyCredit", "---",
            "Open in Default App lumora::CtxOpen", "Show in File Manager lumora::CtxReveal", "---",
            "Open Full URL lumora::CtxOpenFullUrl", "Open Preview URL lumora::CtxOpenPreviewUrl"}));
  }
}

TEST(ContextMenu, TheToggleDecidesByTheStateWhenChosen) {
  TestView t;
  ActionsApp actions;
  // Joins the two fixtures: actions dispatched in this window arrive at the view in t, which
  // applies them.
  actions.main_window(t.view().controls.send);
  t.view().core.state.signed_in = true;
  t.view().core.state.favorite_ids = {"3"};
  t.send(msg::ShowPhotoMenu{.item = photo(3), .at = {10, 10}});
  // Built as for a favourite, so the label says "Remove" whatever happens to the state afterwards.
  const std::vector<uikit::MenuItem> menu = item_context_menu_items(true);
  t.view().core.state.favorite_ids.clear();  // stopped being a favourite after the menu opened
  // The entry says remove, yet the photo is added: the command goes by the favourites at the
  // moment of choosing, which are empty by now. The second choice finds it there and removes it.
  actions.choose(menu, "Remove from favorites");
  EXPECT_TRUE(is_favorite(t.view().core.state, 3));
  actions.choose(menu, "Remove from favorites");  // the item stays set: the same photo again
  EXPECT_FALSE(is_favorite(t.view().core.state, 3));
}

TEST(ContextMenu, OpenPreviewUrlOpensThePreviewAndDownloadsNothing) {
  TestView t;
  ActionsApp actions;
  actions.main_window(t.view().controls.send);
  t.send(msg::ShowPhotoMenu{.item = photo(3), .at = {10, 10}});
  (void)t.steps();
  const std::vector<uikit::MenuItem> menu = item_context_menu_items(false);
  actions.choose(menu, "Open Preview URL");
  // steps() hands over what has gathered since the last call and starts afresh, so the check
  // further down sees the full URL and not this one again.
  EXPECT_EQ(t.steps(), std::vector<Step>{step::OpenUrl{"https://img.lumora.test/3-small.jpg"}});
  // Neither a toast nor a ledger entry: opening the link leaves no trace of a download.
  EXPECT_TRUE(t.view().core.toasts.empty());
  EXPECT_TRUE(t.view().core.state.ledger_entries.empty());

  actions.choose(menu, "Open Full URL");
  EXPECT_EQ(t.steps(), std::vector<Step>{step::OpenUrl{"https://img.lumora.test/3.jpg"}});
}

TEST(ContextMenu, OnlyWebLinksFromTheServiceAreOpened) {
  struct Row {
    const char* url;
    bool opened;
  };
  const Row rows[] = {
      {"https://img.lumora.test/3.jpg", true}, {"HTTP://img.lumora.test/3.jpg", true},
      {"javascript:alert(1)", false},          {"JavaScript:alert(1)", false},
      {"file:///etc/passwd", false},           {"mailto:someone@lumora.test", false},
      {"ftp://img.lumora.test/3.jpg", false},  {"http://", false},
      {"img.lumora.test/3.jpg", false},        {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    TestView t;
    ActionsApp actions;
    actions.main_window(t.view().controls.send);
    Item item = photo(3);
    // One address in all three fields, so that every route to the browser meets the same value.
    item.full_url = row.url;
    item.preview_url = row.url;
    item.link = row.url;
    t.send(msg::ShowPhotoMenu{.item = item, .at = {10, 10}});
    (void)t.steps();
    const std::vector<uikit::MenuItem> menu = item_context_menu_items(false);
    actions.choose(menu, "Open Full URL");
    actions.choose(menu, "Open Preview URL");
    // The item view's original and page links.
    t.send(msg::OpenWebLink{item.full_url});
    t.send(msg::OpenWebLink{*item.link});
    const std::vector<step::OpenUrl> expected =
        row.opened ? std::vector<step::OpenUrl>(4, step::OpenUrl{row.url})
                   : std::vector<step::OpenUrl>{};
    EXPECT_EQ(steps_of<step::OpenUrl>(t.steps()), expected);
  }
}

TEST(ContextMenu, CommandsWithoutAMenuPhotoDoNothing) {
  TestView t;
  ActionsApp actions;
  actions.main_window(t.view().controls.send);
  // Signed in, so that a missing sign-in cannot be the reason why the favourite command does
  // nothing.
  t.view().core.state.signed_in = true;
  // A full copy of the state, compared once after all nine commands, so a change made by any of
  // them is noticed.
  const AppState before = t.view().core.state;
  std::vector<std::unique_ptr<uikit::Action>> commands;
  commands.push_back(std::make_unique<CtxDownload>());
  commands.push_back(std::make_unique<CtxToggleFavorite>());
  commands.push_back(std::make_unique<CtxCopyImage>());
  commands.push_back(std::make_unique<CtxCopyCredit>());
  commands.push_back(std::make_unique<CtxOpen>());
  commands.push_back(std::make_unique<CtxReveal>());
  commands.push_back(std::make_unique<CtxShare>());
  commands.push_back(std::make_unique<CtxOpenFullUrl>());
  commands.push_back(std::make_unique<CtxOpenPreviewUrl>());
  for (const auto& action : commands) {
    SCOPED_TRACE(action->name());
    // The listener does take the action and forward it; it is the view that finds no menu photo
    // and stops.
    EXPECT_TRUE(actions.window.dispatch_action(*action));
    EXPECT_EQ(t.steps(), std::vector<Step>{});
  }
  EXPECT_EQ(t.view().core.state, before);
  EXPECT_TRUE(t.view().core.toasts.empty());
}

TEST(ContextMenu, CopyCreditWorksOnTheMenuPhotoUntilAnotherMenuOpens) {
  TestView t;
  ActionsApp actions;
  actions.main_window(t.view().controls.send);
  // One list serves both photos: its entries hold no photo, and the view looks up the one last
  // recorded when a command arrives.
  const std::vector<uikit::MenuItem> menu = item_context_menu_items(false);
  t.send(msg::ShowPhotoMenu{.item = photo(3), .at = {10, 10}});
  actions.choose(menu, "Copy Credit");
  actions.window.dispatch_action(CtxCopyCredit{});  // later, without a new menu
  // Replaces the recorded photo, so the next copy is for photo 4.
  t.send(msg::ShowPhotoMenu{.item = photo(4), .at = {10, 10}});
  actions.choose(menu, "Copy Credit");
  // The expected lines come from the same helpers as the credit itself, so this test fixes which
  // photo is credited and not how the line is worded.
  const std::string third = format_credit_line(item_credit(t.view().core.state, photo(3)));
  const std::string fourth = format_credit_line(item_credit(t.view().core.state, photo(4)));
  // In order: the menu choice and the later dispatch both copy photo 3, and the choice after the
  // second menu copies photo 4.
  EXPECT_EQ(steps_of<step::WriteClipboardText>(t.steps()),
            (std::vector<step::WriteClipboardText>{{third}, {third}, {fourth}}));
  EXPECT_EQ(testing::toast_texts(t.view()),
            std::vector<std::string>(3, "Credit copied to clipboard"));
}

TEST(Actions, LicencePageIsOnTheServiceSite) {
  AppContext context;
  // Set before the context is moved into the view, since the page address is built from it.
  context.api_client.base_url = "https://lumora.test";
  TestView t(std::move(context));
  // A licence id of 0 has no page, so nothing is opened; 7 is appended to the base address as
  // /licenses/7.
  EXPECT_EQ(t.update(msg::OpenLicensePage{0}), ShellEffects{});
  EXPECT_EQ(t.update(msg::OpenLicensePage{7}),
            effects_of(step::OpenUrl{"https://lumora.test/licenses/7"}));
}

}  // namespace
}  // namespace lumora::app
