// The actions, their key bindings, the menus, the photo context menu and the commands behind
// it, as the application and the root element receive them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lumora/app/shell/actions.hpp"
#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/library.hpp"
#include "support/ops_fixture.hpp"

namespace lumora::app {
namespace {

using testing::OpsRoot;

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
    texts.push_back(item.is_separator() ? "---"
                                        : item.label + " " + std::string(item.action->name()));
  }
  return texts;
}

// Chooses the entry as the popup menu does: its action dispatched through the window.
void choose(OpsRoot& root, std::string_view label) {
  ASSERT_FALSE(root.app.recording_platform.popups.empty());
  for (const uikit::MenuItem& item : root.app.recording_platform.popups.back().items) {
    if (item.label == label) {
      root.window.dispatch_action(*item.action);
      return;
    }
  }
  FAIL() << "no entry " << label;
}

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
  const nlohmann::json values[] = {nlohmann::json::object({{"x", 1}}), nullptr, 42};
  for (const std::string& name : names) {
    for (const nlohmann::json& value : values) {
      SCOPED_TRACE(name + " " + value.dump());
      const auto action = uikit::ActionRegistry::global().build("lumora::" + name, value);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->name(), "lumora::" + name);
      EXPECT_TRUE(action->same_type(*action->clone()));
    }
  }
  EXPECT_FALSE(CtxShare{}.same_type(CtxOpen{}));
}

TEST(Actions, MenusAsTheyAreHandedToThePlatform) {
  OpsRoot root;
  root.register_actions();
  ASSERT_EQ(root.app.log, std::vector<std::string>{"set_menus"});
  const std::vector<std::string> lumora_menu = {
      "About Lumora lumora::About",
      "---",
      "Log Out lumora::LogOut",
      "Clear Cache lumora::ClearCache",
      "Change Download Folder lumora::ChangeDownloadFolder",
      "---",
      "Quit lumora::Quit"};
  const std::vector<uikit::Menu>& menus = root.app.menus;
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

  show_app_menu(640, 12, root.window, root.app, {});
  ASSERT_EQ(root.app.recording_platform.popups.size(), 1u);
  EXPECT_EQ(root.app.recording_platform.popups[0].at, (uikit::Point{640, 12}));
  EXPECT_EQ(labels(root.app.recording_platform.popups[0].items), lumora_menu);
}

TEST(Actions, EachKeyBindingDispatchesItsAction) {
  const std::vector<std::string> strokes = {"cmd-f", "ctrl-f", "cmd-q", "ctrl-q",
                                            "cmd-w", "cmd-m",  "escape"};
  std::vector<std::string> bound;
  for (const uikit::KeyBinding& binding : build_key_bindings()) {
    EXPECT_EQ(binding.context, std::nullopt);
    bound.emplace_back(binding.action->name());
  }
  EXPECT_EQ(bound, (std::vector<std::string>{"lumora::FocusSearch", "lumora::FocusSearch",
                                             "lumora::Quit", "lumora::Quit", "lumora::CloseWindow",
                                             "lumora::Minimize", "lumora::Dismiss"}));
  EXPECT_EQ(uikit::parse_keystroke("cmd-m")->modifiers, (uikit::Modifiers{.platform = true}));

  struct Row {
    const char* stroke;
    std::function<void(OpsRoot&, const std::filesystem::path&)> check;
  };
  const auto focused_search = [](OpsRoot& root, const std::filesystem::path&) {
    EXPECT_TRUE(root.view().search_input.is_focused(root.window));
    EXPECT_TRUE(root.app.log.empty() || root.app.log == std::vector<std::string>{"set_menus"});
  };
  const auto quit_unsaved = [](OpsRoot& root, const std::filesystem::path& settings) {
    EXPECT_EQ(root.app.log.back(), "quit");
    EXPECT_FALSE(std::filesystem::exists(settings)) << "Quit keeps the saved bounds";
  };
  const Row rows[] = {
      {"cmd-f", focused_search},
      {"ctrl-f", focused_search},
      {"cmd-q", quit_unsaved},
      {"ctrl-q", quit_unsaved},
      {"cmd-w",
       [](OpsRoot& root, const std::filesystem::path& settings) {
         EXPECT_EQ(root.app.log.back(), "quit");
         EXPECT_EQ(load_settings(settings).window, (WindowState{40, 30, 1000, 700}));
       }},
      {"cmd-m",
       [](OpsRoot& root, const std::filesystem::path& settings) {
         EXPECT_EQ(root.shell.minimized, 1);
         EXPECT_NE(root.app.log.back(), "quit");
         EXPECT_FALSE(std::filesystem::exists(settings));
       }},
      {"escape",
       [](OpsRoot& root, const std::filesystem::path&) {
         EXPECT_EQ(root.view().collection_dialog, std::nullopt);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stroke);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumora-keys-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    OpsRoot root;
    root.register_actions();
    Lumora& view = root.view();
    view.settings_path = dir / "settings.json";
    view.state.signed_in = true;
    view.collection_dialog = CollectionDialog{};
    EXPECT_TRUE(root.window.press_keys(row.stroke));
    row.check(root, dir / "settings.json");
    std::filesystem::remove_all(dir);
  }
}

TEST(Actions, ForwardedActionsDoNothingWithoutTheMainWindow) {
  OpsRoot root;
  register_actions_and_menus(root.app, []() -> const std::optional<MainWindowHandle>& {
    static const std::optional<MainWindowHandle> none;
    return none;
  });
  Lumora& view = root.view();
  view.state.signed_in = true;
  view.context_menu_item = photo(3);
  EXPECT_TRUE(root.window.dispatch_action(LogOut{}));
  EXPECT_TRUE(root.window.dispatch_action(CtxOpenFullUrl{}));
  EXPECT_TRUE(view.state.signed_in);
  EXPECT_TRUE(root.app.recording_platform.opened.empty());
}

TEST(ContextMenu, TheFavouriteEntrySaysWhatChoosingItWillDo) {
  struct Row {
    const char* name;
    bool favourite;
    const char* entry;
  };
  const Row rows[] = {{"not a favourite", false, "Add to Favorites"},
                      {"a favourite", true, "Remove from favorites"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpsRoot root;
    Lumora& view = root.view();
    if (row.favourite) view.state.favorite_ids = {"3"};
    show_item_context_menu(view, photo(3), 210, 145, root.app, {});
    ASSERT_EQ(root.app.recording_platform.popups.size(), 1u);
    const testing::RecordingPlatform::Popup& popup = root.app.recording_platform.popups[0];
    EXPECT_EQ(popup.at, (uikit::Point{210, 145}));
    EXPECT_EQ(
        labels(popup.items),
        (std::vector<std::string>{
            "---", "Download lumora::CtxDownload",
            std::string(row.entry) + " lumora::CtxToggleFavorite",
            "Copy Image lumora::CtxCopyImage", "Copy Credit lumora::CtxCopyCredit", "---",
            "Open in Default App lumora::CtxOpen", "Show in File Manager lumora::CtxReveal", "---",
            "Open Full URL lumora::CtxOpenFullUrl", "Open Preview URL lumora::CtxOpenPreviewUrl"}));
    EXPECT_EQ(view.context_menu_item, photo(3));
    EXPECT_EQ(view.share_anchor, (uikit::Point{210, 145}));
  }
}

TEST(ContextMenu, TheToggleDecidesByTheStateWhenChosen) {
  OpsRoot root;
  root.register_actions();
  Lumora& view = root.view();
  view.state.favorite_ids = {"3"};
  show_item_context_menu(view, photo(3), 10, 10, root.app, {});
  view.state.favorite_ids.clear();  // stopped being a favourite after the menu opened
  choose(root, "Remove from favorites");
  EXPECT_TRUE(is_favorite(view.state, 3));
  choose(root, "Remove from favorites");  // the item stays set: the same photo again
  EXPECT_FALSE(is_favorite(view.state, 3));
}

TEST(ContextMenu, OpenPreviewUrlOpensThePreviewAndDownloadsNothing) {
  OpsRoot root;
  root.register_actions();
  Lumora& view = root.view();
  show_item_context_menu(view, photo(3), 10, 10, root.app, {});
  choose(root, "Open Preview URL");
  EXPECT_EQ(root.app.recording_platform.opened,
            std::vector<std::string>{"https://img.lumora.test/3-small.jpg"});
  EXPECT_TRUE(view.toasts.empty());
  EXPECT_TRUE(view.state.ledger_entries.empty());
  ASSERT_TRUE(root.settle());
  EXPECT_TRUE(root.request_paths().empty());

  choose(root, "Open Full URL");
  EXPECT_EQ(root.app.recording_platform.opened.back(), "https://img.lumora.test/3.jpg");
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
    OpsRoot root;
    root.register_actions();
    Item item = photo(3);
    item.full_url = row.url;
    item.preview_url = row.url;
    item.link = row.url;
    show_item_context_menu(root.view(), item, 10, 10, root.app, {});
    choose(root, "Open Full URL");
    choose(root, "Open Preview URL");
    open_item_original(item, root.app.recording_platform);
    open_page_link(item.link, root.app.recording_platform);
    const std::vector<std::string> expected =
        row.opened ? std::vector<std::string>(4, row.url) : std::vector<std::string>{};
    EXPECT_EQ(root.app.recording_platform.opened, expected);
  }
}

TEST(ContextMenu, CommandsWithoutAMenuPhotoDoNothing) {
  OpsRoot root;
  root.register_actions();
  Lumora& view = root.view();
  const AppState before = view.state;
  std::vector<std::unique_ptr<uikit::Action>> actions;
  actions.push_back(std::make_unique<CtxDownload>());
  actions.push_back(std::make_unique<CtxToggleFavorite>());
  actions.push_back(std::make_unique<CtxCopyImage>());
  actions.push_back(std::make_unique<CtxCopyCredit>());
  actions.push_back(std::make_unique<CtxOpen>());
  actions.push_back(std::make_unique<CtxReveal>());
  actions.push_back(std::make_unique<CtxShare>());
  actions.push_back(std::make_unique<CtxOpenFullUrl>());
  actions.push_back(std::make_unique<CtxOpenPreviewUrl>());
  for (const auto& action : actions) {
    SCOPED_TRACE(action->name());
    EXPECT_TRUE(root.window.dispatch_action(*action));
  }
  EXPECT_EQ(view.state, before);
  EXPECT_TRUE(root.app.recording_platform.opened.empty());
  EXPECT_TRUE(root.app.recording_platform.clipboard.empty());
  EXPECT_TRUE(view.toasts.empty());
}

TEST(ContextMenu, CopyCreditWorksOnTheMenuPhotoUntilAnotherMenuOpens) {
  OpsRoot root;
  root.register_actions();
  Lumora& view = root.view();
  show_item_context_menu(view, photo(3), 10, 10, root.app, {});
  choose(root, "Copy Credit");
  root.window.dispatch_action(CtxCopyCredit{});  // later, without a new menu
  show_item_context_menu(view, photo(4), 10, 10, root.app, {});
  choose(root, "Copy Credit");
  const std::string third = format_credit_line(item_credit(view.state, photo(3)));
  const std::string fourth = format_credit_line(item_credit(view.state, photo(4)));
  EXPECT_EQ(root.app.recording_platform.clipboard,
            (std::vector<std::string>{third, third, fourth}));
}

TEST(Actions, LicencePageIsOnTheServiceSite) {
  OpsRoot root;
  open_license_page(root.view(), 0, root.app.recording_platform);
  open_license_page(root.view(), 7, root.app.recording_platform);
  EXPECT_EQ(root.app.recording_platform.opened,
            std::vector<std::string>{root.service->base_url() + "/licenses/7"});
}

}  // namespace
}  // namespace lumora::app
