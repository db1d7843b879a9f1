// The collection dialogs: their footers, the move from EDIT to DELETE, the wrapping question,
// the backdrop that takes every click, Escape; and the picture sheets of the sign-in screen
// and of each dialog in both themes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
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
TEST(CollectionDialog, LongTitleWrapsInsideTheFixedQuestion) {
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
    const auto modal = root.window->bounds({"modal"});
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->size.height, 42 + 82 + 42) << "the footer does not move down";
    const std::string tree = root.window->dump_tree();
    EXPECT_NE(tree.find(row.question), std::string::npos) << tree;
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

// Pictures to look at: the sign-in screen and each dialog, in both themes.
TEST(ViewSheets, SignInAndDialogsInBothThemes) {
  struct Row {
    const char* name;
    Theme theme;
    std::optional<CollectionDialogKind> kind;
  };
  const Row rows[] = {
      {"sign-in-white", Theme::White, std::nullopt},
      {"new-white", Theme::White, CollectionDialogKind::NewCollection},
      {"edit-white", Theme::White, CollectionDialogKind::EditCollection},
      {"delete-white", Theme::White, CollectionDialogKind::DeleteCollection},
      {"new-dark", Theme::Dark, CollectionDialogKind::NewCollection},
      {"edit-dark", Theme::Dark, CollectionDialogKind::EditCollection},
      {"delete-dark", Theme::Dark, CollectionDialogKind::DeleteCollection},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderedRoot root;
    Lumora& view = root.view();
    view.core.settings.theme = row.theme;
    add_collection(view, 7, "Travel and far away places");
    if (row.kind) {
      view.core.state.signed_in = true;
      root.send(msg::OpenCollectionDialog{*row.kind, 7});
    }
    root.window->layout({1200, 800});
    const QImage image = root.window->render();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("lumora-view-%1.png").arg(row.name));
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
  }
}

}  // namespace
}  // namespace lumora::app
