// The collection dialogs: their footers, the move from EDIT to DELETE, the wrapping question,
// the backdrop that takes every click, Escape; and the picture sheets of the sign-in screen
// and of each dialog in both themes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "lumora/app/ui/dialogs/collection_dialog.hpp"
#include "root_view_fixture.hpp"

namespace lumora::app {
namespace {

using testing::RenderedRoot;

void add_collection(Lumora& view, std::uint64_t id, std::string title) {
  view.core.state.collections.push_back(Collection{.id = id, .title = std::move(title)});
}

TEST(CollectionDialog, FootersTitlesAndButtonOrder) {
  struct Row {
    CollectionDialogKind kind;
    const char* title;
    std::vector<std::string> buttons;  // left to right
    std::vector<std::string> labels;
  };
  const Row rows[] = {
      {CollectionDialogKind::NewCollection,
       "NEW COLLECTION",
       {"cancel", "ok"},
       {"Cancel", "Create"}},
      {CollectionDialogKind::EditCollection,
       "EDIT COLLECTION",
       {"delete", "cancel", "ok"},
       {"Delete", "Cancel", "Save"}},
      {CollectionDialogKind::DeleteCollection,
       "DELETE COLLECTION",
       {"cancel", "delete"},
       {"Cancel", "Delete"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.state.signed_in = true;
    add_collection(view, 7, "Travel");
    root.send(msg::OpenCollectionDialog{row.kind, 7});
    root.window->layout();
    const std::string tree = root.window->dump_tree();
    EXPECT_NE(tree.find(std::string("\"") + row.title + "\""), std::string::npos) << tree;
    const auto modal = root.window->bounds({"modal"});
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->size.width, 340);
    float left = 0;
    for (std::size_t i = 0; i < row.buttons.size(); ++i) {
      const auto button = root.window->bounds({"modal", row.buttons[i]});
      ASSERT_TRUE(button) << row.buttons[i];
      EXPECT_EQ(button->size.width, 76);
      EXPECT_GT(button->left(), left) << row.buttons[i];
      if (i > 0 && !(row.kind == CollectionDialogKind::EditCollection && i == 1)) {
        EXPECT_EQ(button->left(), left + 76 + 5) << "5 px apart";
      }
      left = button->left();
      EXPECT_NE(tree.find("\"" + row.labels[i] + "\""), std::string::npos);
    }
    // Packed right, 10 px from the edge; EDIT's delete sits at the left edge, the spacer
    // between it and cancel.
    EXPECT_EQ(root.window->bounds({"modal", row.buttons.back()})->right(), modal->right() - 10);
    const auto first = root.window->bounds({"modal", row.buttons.front()});
    if (row.kind == CollectionDialogKind::EditCollection) {
      EXPECT_EQ(first->left(), modal->left() + 10);
    } else {
      EXPECT_GT(first->left(), modal->left() + 100);
    }
  }
}

TEST(CollectionDialog, EditToDeleteKeepsTheIdAndEmptiesTheName) {
  RenderedRoot root;
  Lumora& view = root.view();
  view.core.state.signed_in = true;
  add_collection(view, 7, "Travel");
  root.send(msg::OpenCollectionDialog{CollectionDialogKind::EditCollection, 7});
  EXPECT_EQ(view.controls.collection_name_input.text(), "Travel");
  root.window->layout();
  root.window->click({"modal", "delete"});
  ASSERT_TRUE(view.popups.collection_dialog);
  EXPECT_EQ(*view.popups.collection_dialog,
            (CollectionDialog{.kind = CollectionDialogKind::DeleteCollection, .collection_id = 7}));
  EXPECT_EQ(view.controls.collection_name_input.text(), "");
  root.window->layout();
  EXPECT_NE(root.window->dump_tree().find("\"Travel\""), std::string::npos);
}

// The question is one paragraph, the title in it: its lines break only where the width runs
// out, and the no-break spaces keep the title with the words around it.
TEST(CollectionDialog, LongTitleWrapsInsideTheQuestion) {
  struct Row {
    const char* name;
    std::uint64_t id;
    const char* question;
  };
  const Row rows[] = {
      {"a long title", 7,
       "\"Are you sure you want delete\u00a0A very long collection title that does not fit on one "
       "line\u00a0collection and all of its contents?\""},
      {"a collection that is gone", 99,
       "\"Are you sure you want delete\u00a0\u00a0collection and all of its contents?\""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.state.signed_in = true;
    add_collection(view, 7, "A very long collection title that does not fit on one line");
    root.send(msg::OpenCollectionDialog{CollectionDialogKind::DeleteCollection, row.id});
    root.window->layout();
    const std::string tree = root.window->dump_tree();
    EXPECT_NE(tree.find(row.question), std::string::npos) << tree;
  }
}

// Titles of some words, and the longest name the field takes.
std::string words(std::size_t length) {
  std::string title;
  while (title.size() < length) title += "Wonderful ";
  title.resize(length);
  if (title.back() == ' ') title.back() = 'W';  // no space before the one that follows
  return title;
}

// The question grows with its lines and keeps its padding below the last, so the footer sits
// under the whole of it; the dialog stays in the smallest window even for the longest name the
// field takes, whose question scrolls to its end.
TEST(CollectionDialog, TheDeleteQuestionGrowsWithItsLinesAndStaysInTheWindow) {
  constexpr uikit::Size smallest{960, 650};
  constexpr float line = 13 * 1.5f;
  struct Row {
    const char* name;
    std::string title;
    int lines;  // 0: more than the window holds
  };
  const Row rows[] = {
      {"no title", "", 2},
      {"Travel", "Travel", 2},
      {"three lines", words(40), 3},
      // 115 characters
      {"four lines",
       "Summer holidays by the sea with the whole family, the long drive home and all the little "
       "towns we passed on our way",
       4},
      {"five lines", words(140), 5},
      {"the field's limit", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    uikit::TestWindow& window = *root.window;
    view.core.state.signed_in = true;
    std::string title = row.title;
    if (row.lines == 0) {
      root.send(msg::OpenCollectionDialog{CollectionDialogKind::NewCollection, 0});
      const QLineEdit* field = window.input_widget(view.controls.collection_name_input);
      ASSERT_NE(field, nullptr);
      title = words(static_cast<std::size_t>(field->maxLength()));
    }
    add_collection(view, 7, title);
    root.send(msg::OpenCollectionDialog{CollectionDialogKind::DeleteCollection, 7});
    window.layout(smallest);
    const auto modal = window.bounds({"modal"});
    const auto body = window.bounds({"delete-question"});
    const auto question = window.bounds({"question"});
    const auto button = window.bounds({"modal", "delete"});
    ASSERT_TRUE(modal && body && question && button);
    EXPECT_GE(modal->top(), 0) << "the dialog stays in the window";
    EXPECT_LE(modal->bottom(), smallest.height);
    EXPECT_EQ(modal->size.height, 42 + body->size.height + 42);
    EXPECT_LE(button->bottom(), modal->bottom()) << "the footer shows";
    if (row.lines > 0) {
      EXPECT_EQ(question->size.height, row.lines * line);
      EXPECT_EQ(body->size.height, std::max(82.f, 22 + row.lines * line + 22));
      EXPECT_EQ(question->bottom() + 22, body->bottom()) << "the padding below the last line";
      continue;
    }
    EXPECT_GT(question->size.height, smallest.height);
    const uikit::ScrollHandle& scroll = view.controls.dialog_scroll_handle;
    ASSERT_GT(scroll.max_offset().height, 0);
    window.wheel({"delete-question"}, -question->size.height);
    window.layout();
    EXPECT_EQ(scroll.offset().y, -scroll.max_offset().height);
    EXPECT_EQ(window.bounds({"question"})->bottom() + 22, body->bottom()) << "scrolled to its end";
    // A dialog opened again starts at the top of its question.
    root.send(msg::OpenCollectionDialog{CollectionDialogKind::DeleteCollection, 7});
    EXPECT_EQ(scroll.offset().y, 0);
  }
}

TEST(CollectionDialog, BackdropTakesClicksBeneathAndEscapeCloses) {
  RenderedRoot root;
  Lumora& view = root.view();
  view.popups.collection_dialog = CollectionDialog{};
  uikit::TestWindow& window = *root.window;
  window.layout();
  // The sign-in screen's link lies beneath the transparent backdrop, outside the box.
  window.click({"forgot"});
  EXPECT_TRUE(testing::steps_of<step::OpenUrl>(root.steps()).empty());
  EXPECT_TRUE(view.popups.collection_dialog) << "a click outside the box leaves the dialog open";
  window.focus(view.controls.focus_handle);
  EXPECT_TRUE(window.dispatch_action(uikit::input::Escape{}));
  EXPECT_FALSE(view.popups.collection_dialog);

  root.send(msg::OpenCollectionDialog{CollectionDialogKind::NewCollection, 0});
  window.layout();
  window.click({"modal", "cancel"});
  EXPECT_FALSE(view.popups.collection_dialog);
  EXPECT_TRUE(window.is_focused(view.controls.focus_handle));
}

// A click on the dialog's header or on its body beside the name box leaves its field the keys.
// With no field focused, Tab or Shift+Tab goes to the dialog's field, never to the search box
// behind the backdrop.
TEST(CollectionDialog, TabWithNoFieldFocusedGoesToTheNameField) {
  struct Row {
    const char* keys;
    const char* clicked;
    float y;  // below the dialog's top
  };
  const Row rows[] = {{"tab", "header", 10},
                      {"shift-tab", "header", 10},
                      {"tab", "body", 42 + 36},  // the name row: padding 25 round a 22 box
                      {"shift-tab", "body", 42 + 36}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.keys) + " after a click on the " + row.clicked);
    RenderedRoot root;
    Lumora& view = root.view();
    uikit::TestWindow& window = *root.window;
    view.core.state.signed_in = true;
    root.send(msg::OpenCollectionDialog{CollectionDialogKind::NewCollection, 0});
    window.layout();
    ASSERT_TRUE(view.controls.collection_name_input.is_focused(window));
    const auto modal = window.bounds({"modal"});
    ASSERT_TRUE(modal);
    window.click(uikit::Point{modal->left() + 8, modal->top() + row.y});
    window.layout();
    EXPECT_TRUE(view.controls.collection_name_input.is_focused(window));

    window.focus(view.controls.focus_handle);
    window.layout();
    EXPECT_TRUE(window.press_keys(row.keys));
    window.layout();
    EXPECT_TRUE(view.controls.collection_name_input.is_focused(window));
    EXPECT_FALSE(view.controls.search_input.is_focused(window));
    EXPECT_FALSE(view.popups.search_focused);
  }
}

// Pictures to look at: the sign-in screen and each dialog, in both themes; the delete question
// at two, three and five lines and at the field's limit, in the smallest window.
TEST(ViewSheets, SignInAndDialogsInBothThemes) {
  struct Row {
    const char* name;
    Theme theme;
    std::optional<CollectionDialogKind> kind;
    std::string title = "Travel and far away places";
    uikit::Size size{1200, 800};
  };
  constexpr auto remove = CollectionDialogKind::DeleteCollection;
  constexpr uikit::Size smallest{960, 650};
  const std::string longest = words(32767);
  const Row rows[] = {
      {"sign-in-white", Theme::White, std::nullopt},
      {"new-white", Theme::White, CollectionDialogKind::NewCollection},
      {"edit-white", Theme::White, CollectionDialogKind::EditCollection},
      {"delete-white", Theme::White, remove},
      {"new-dark", Theme::Dark, CollectionDialogKind::NewCollection},
      {"edit-dark", Theme::Dark, CollectionDialogKind::EditCollection},
      {"delete-dark", Theme::Dark, remove},
      {"delete-2-lines-white", Theme::White, remove, "Travel", smallest},
      {"delete-3-lines-white", Theme::White, remove, words(40), smallest},
      {"delete-5-lines-white", Theme::White, remove, words(140), smallest},
      {"delete-longest-white", Theme::White, remove, longest, smallest},
      {"delete-2-lines-dark", Theme::Dark, remove, "Travel", smallest},
      {"delete-3-lines-dark", Theme::Dark, remove, words(40), smallest},
      {"delete-5-lines-dark", Theme::Dark, remove, words(140), smallest},
      {"delete-longest-dark", Theme::Dark, remove, longest, smallest},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.settings.theme = row.theme;
    add_collection(view, 7, row.title);
    if (row.kind) {
      view.core.state.signed_in = true;
      root.send(msg::OpenCollectionDialog{*row.kind, 7});
    }
    root.window->layout(row.size);
    const QImage image = root.window->render();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("lumora-view-%1.png").arg(row.name));
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
  }
}

}  // namespace
}  // namespace lumora::app
