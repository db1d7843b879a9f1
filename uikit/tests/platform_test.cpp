/*
 * Drives QtPlatform against a live Qt application and reads the results back from Qt itself: the
 * clipboard, open dialogs, menu actions and drawn pixels. Prompts, pickers and popup menus return
 * at once, so a test opens one, finds it with open_dialog, acts on it as a user would and then
 * checks what the callback or action handler recorded. The application, its clipboard and its list
 * of top-level widgets are shared by the whole process. Tests therefore close what they opened and
 * run the event queue before going on, or a later search could find the wrong widget.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "uikit/platform.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

// Every row goes through is_openable_url alone and then through open_url, and the two must agree:
// a refused address gives no value and never reaches the launcher.
TEST(OpenUrl, OnlyWebAndMailLinksReachTheBrowser) {
  ensure_test_application();
  std::vector<std::string> launched;
  // This launcher only records the address, so no browser starts. It reports success each time,
  // which keeps a failed launch from being mistaken for a refused address.
  QtPlatform platform({}, [&](const std::string& url) {
    launched.push_back(url);
    return true;
  });
  struct Row {
    const char* url;
    bool opened;
  };
  const Row rows[] = {{"https://lumoraapp.example/licence", true},
                      {"http://lumoraapp.example/", true},
                      {"HTTPS://lumoraapp.example/upper", true},
                      {"mailto:support@lumoraapp.example", true},
                      {"file:///etc/passwd", false},
                      {"lumora://open?item=1", false},
                      {"javascript:alert(1)", false},
                      {"https://", false},
                      {"mailto:", false},
                      {"not a url", false},
                      {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_openable_url(row.url), row.opened);
    // The rows share this list, so without clearing it the second row would find two addresses in
    // it.
    launched.clear();
    const Result<void> result = platform.open_url(row.url);
    EXPECT_EQ(result.has_value(), row.opened);
    // Comparing the whole list also catches a double launch or a rewritten address: the upper-case
    // row must arrive with "HTTPS" unchanged.
    EXPECT_EQ(launched,
              row.opened ? std::vector<std::string>{row.url} : std::vector<std::string>{});
  }
}

TEST(Clipboard, TextAndRgbaImage) {
  ensure_test_application();
  QtPlatform platform;
  platform.write_clipboard_text("Photo by Ada on Lumora");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Photo by Ada on Lumora");

  // 2 x 1: red, then half-transparent blue.
  const ClipboardImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  ASSERT_TRUE(platform.write_clipboard_image(image).has_value());
  // The clipboard may hand the image back in another pixel format; converting it gives the checks
  // below one known layout.
  const QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(got.size(), QSize(2, 1));
  EXPECT_EQ(got.pixelColor(0, 0), QColor(255, 0, 0, 255));
  // Only the alpha is compared here, as colour channels may be rounded on a trip through a
  // premultiplied format.
  EXPECT_EQ(got.pixelColor(1, 0).alpha(), 128);

  // A 2 x 2 RGBA image needs 2 * 2 * 4 = 16 bytes; with only 4, reading it would run past the end
  // of the buffer, so the write must fail.
  EXPECT_FALSE(platform.write_clipboard_image(ClipboardImage{2, 2, {1, 2, 3, 4}}).has_value());
  // Two negative sides have a positive product, -1 * -4 = 4 pixels, so checking the product alone
  // would not expose them.
  EXPECT_FALSE(platform.write_clipboard_image(ClipboardImage{-1, -4, {1, 2, 3, 4}}).has_value());
}

// Returns the first visible top-level widget of type T, or null if there is none. The visibility
// test passes over widgets that are closed but not yet deleted, such as the box of an earlier row.
// With two visible widgets of one type the list order would decide, so callers keep one open at a
// time. The pointer is borrowed: the caller must not delete it.
template <typename T>
T* open_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// The answer is the index of the chosen button in the list given to prompt, so "Skip" gives 1;
// closing the box without a button gives nullopt.
TEST(Prompt, AnswersLaterWithTheChosenButton) {
  ensure_test_application();
  QtPlatform platform;
  struct Row {
    const char* name;
    int click;  // -1: closed without a button
    std::optional<std::size_t> answer;
  };
  const Row rows[] = {{"first", 0, 0}, {"second", 1, 1}, {"dismissed", -1, std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both variables are needed: a dismissed prompt answers nullopt, which is also what answer
    // starts with, so only this flag shows that the callback ran.
    bool answered = false;
    std::optional<std::size_t> answer;
    platform.prompt(nullptr,
                    Prompt{.level = PromptLevel::Info,
                           .message = "An update is ready",
                           .detail = "Version 4.2.0",
                           .buttons = {"Download now", "Skip"}},
                    [&](std::optional<std::size_t> a) {
                      answered = true;
                      answer = a;
                    });
    EXPECT_FALSE(answered) << "the prompt does not block";
    QMessageBox* box = open_dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "An update is ready");
    EXPECT_EQ(box->informativeText().toStdString(), "Version 4.2.0");
    ASSERT_EQ(box->buttons().size(), 2);
    if (row.click >= 0) {
      // Buttons are looked up by label because QMessageBox may arrange them by role, so their
      // position need not match the order given to prompt.
      const char* label = row.click == 0 ? "Download now" : "Skip";
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == label) b->click();
      }
    } else {
      box->done(QDialog::Rejected);
    }
    // Lets an answer that was posted to the event queue arrive before the checks. The callback
    // refers to locals of this row, so it has to be finished with before the row ends.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, row.answer);
  }
}

// Both texts carry markup that Qt would turn into bold type and clickable links if it took them
// for rich text. The test looks at the labels inside the box as well as the box's own format,
// since the labels do the drawing.
TEST(Prompt, ShowsItsTextsAsPlainTextWithoutLiveLinks) {
  ensure_test_application();
  QtPlatform platform;
  const std::string message = "Lumora 9 is out: <a href=\"file:///etc/passwd\">notes</a>";
  const std::string detail = "<b>New</b> <a href='smb://host/share'>see here</a>";
  platform.prompt(nullptr,
                  Prompt{.level = PromptLevel::Info,
                         .message = message,
                         .detail = detail,
                         .buttons = {"Download now", "Skip"}},
                  [](std::optional<std::size_t>) {});
  QMessageBox* box = open_dialog<QMessageBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  std::vector<std::string> shown;
  // The search goes down through all levels of children, so it reaches the labels QMessageBox
  // creates for itself.
  for (const QLabel* label : box->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;  // the icon
    shown.push_back(label->text().toStdString());
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // A label that opens links would pass a click straight to the desktop, bypassing open_url and
    // its check of the scheme.
    EXPECT_FALSE(label->openExternalLinks());
    EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
  }
  // Sorting makes the comparison independent of the order of the labels. The detail comes first
  // because '<' sorts before 'L'.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{detail, message}));
  box->done(QDialog::Rejected);
  QCoreApplication::processEvents();
}

TEST(FolderPicker, ConfirmLabelAndAnswers) {
  ensure_test_application();
  QtPlatform platform;
  // The optional keeps two cases apart: no value means the callback has not run, an empty list
  // means it ran and nothing was chosen.
  std::optional<std::vector<std::filesystem::path>> picked;
  platform.pick_folders(nullptr, FolderPickOptions{.confirm_label = "Pick Downloads folder"},
                        [&](std::vector<std::filesystem::path> folders) { picked = folders; });
  EXPECT_FALSE(picked.has_value());
  QFileDialog* dialog = open_dialog<QFileDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "Pick Downloads folder");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  // Has the effect of the Cancel button. The callback must still run, so that a caller waiting for
  // folders learns that none will come.
  dialog->reject();
  QCoreApplication::processEvents();
  ASSERT_TRUE(picked.has_value());
  EXPECT_TRUE(picked->empty()) << "cancel gives an empty list";
}

}  // namespace
}  // namespace uikit

namespace uikit::menu_test {
// The action's name includes the namespace given here, as in "menu_test::Download"; the dispatch
// test compares against that full name.
UIKIT_ACTION(menu_test, Download)
UIKIT_ACTION(menu_test, CopyCredit)
}  // namespace uikit::menu_test

namespace uikit {
namespace {

// The platform knows nothing of the handlers: an entry carries an action, the window receives it,
// and the handler that the root registered for that action type records its name.
TEST(PopupMenu, EntriesDispatchTheirActionsThroughTheWindow) {
  TestWindow window({400, 300});
  std::vector<std::string> heard;
  window.set_render([&](Cx& cx) -> Element& {
    Div& root = cx.div().id("root").size(400, 300);
    root.on_action<menu_test::Download>(
        [&](const menu_test::Download& a, EventCx&) { heard.emplace_back(a.name()); });
    root.on_action<menu_test::CopyCredit>(
        [&](const menu_test::CopyCredit& a, EventCx&) { heard.emplace_back(a.name()); });
    return root;
  });
  // The handlers are registered inside the render callback, so a layout has to run it before a
  // menu entry can reach them.
  window.layout();
  QtPlatform platform;
  platform.show_popup_menu(
      window, Point{20, 30},
      {MenuItem::separator(), MenuItem::entry("Download", menu_test::Download{}),
       MenuItem::entry("Copy Credit", menu_test::CopyCredit{})},
      MenuStyle{});
  QMenu* menu = open_dialog<QMenu>();
  ASSERT_NE(menu, nullptr) << "the menu is open and nothing waited for it";
  const QList<QAction*> entries = menu->actions();
  // Three items went in, but the leading separator parts nothing and is left out, so Download is
  // entry 0 and Copy Credit entry 1.
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1]->text().toStdString(), "Copy Credit");
  // Triggered in reverse order, so the recorded names show that each entry dispatches its own
  // action.
  entries[1]->trigger();
  entries[0]->trigger();
  EXPECT_EQ(heard, (std::vector<std::string>{"menu_test::CopyCredit", "menu_test::Download"}));
  menu->close();
  QCoreApplication::processEvents();
}

// A separator parts two entries: none is drawn at the start or the end, nor two in a row.
TEST(PopupMenu, SeparatorsOnlyPartEntries) {
  // "D" and "C" are entries, "-" a separator.
  struct Row {
    const char* items;
    const char* drawn;
  };
  // For example "--D-C--" loses two separators at each end and keeps the one between the entries,
  // while "D--C" has its pair reduced to one.
  const Row rows[] = {{"-DC", "DC"},   {"D-C", "D-C"},     {"DC-", "DC"},
                      {"D--C", "D-C"}, {"--D-C--", "D-C"}, {"D-C-D", "D-C-D"}};
  TestWindow window({400, 300});
  window.set_render([](Cx& cx) -> Element& { return cx.div().id("root").size(400, 300); });
  window.layout();
  QtPlatform platform;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.items);
    std::vector<MenuItem> items;
    // One character makes one item, and the labels are the same letters, so the menu can be read
    // back below in the same notation.
    for (const char* c = row.items; *c != 0; ++c) {
      if (*c == '-') items.push_back(MenuItem::separator());
      if (*c == 'D') items.push_back(MenuItem::entry("D", menu_test::Download{}));
      if (*c == 'C') items.push_back(MenuItem::entry("C", menu_test::CopyCredit{}));
    }
    platform.show_popup_menu(window, Point{20, 30}, items, MenuStyle{});
    QMenu* menu = open_dialog<QMenu>();
    ASSERT_NE(menu, nullptr);
    std::string drawn;
    // QMenu can collapse needless separators when it paints yet still list them as actions, so
    // reading the actions shows what was really added.
    for (const QAction* action : menu->actions()) {
      drawn += action->isSeparator() ? std::string("-") : action->text().toStdString();
    }
    EXPECT_EQ(drawn, row.drawn);
    // Left open, this menu could be the one open_dialog finds for the next row.
    menu->close();
    QCoreApplication::processEvents();
  }
}

// Counts the pixels in area whose red, green and blue each lie within tolerance of colour; alpha
// is ignored. QRect's right and bottom are the last column and row inside it, hence the <= in both
// loops. The area should lie within the image.
int pixels_near(const QImage& image, QRect area, QColor colour, int tolerance) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // The comparison adds 1 or 0. With a tolerance of 12, a wanted red of 0xf0 = 240 accepts 228
      // to 252.
      count += std::abs(p.red() - colour.red()) <= tolerance &&
               std::abs(p.green() - colour.green()) <= tolerance &&
               std::abs(p.blue() - colour.blue()) <= tolerance;
    }
  }
  return count;
}

// The native menu takes the window's look, not the desktop's: its background, text, the
// highlighted entry, the separator, a frame, and the kit's font.
TEST(PopupMenu, IsDrawnInTheGivenStyle) {
  TestWindow window({400, 300});
  window.set_render([](Cx& cx) -> Element& { return cx.div().id("root").size(400, 300); });
  window.layout();
  QtPlatform platform;
  // No two colours are alike, so a part painted with another part's colour fails its check.
  const MenuStyle style{.background = hex(0x203040),
                        .text = hex(0xf0e0d0),
                        .highlight_background = hex(0x607080),
                        .highlight_text = hex(0x10ff10),
                        .separator = hex(0xa0b0c0),
                        .border = hex(0xc09060),
                        .font_family = "Lato",
                        .font_size = 13};
  platform.show_popup_menu(
      window, Point{20, 30},
      {MenuItem::entry("Download", menu_test::Download{}), MenuItem::separator(),
       MenuItem::entry("Copy Credit", menu_test::CopyCredit{})},
      style);
  QMenu* menu = open_dialog<QMenu>();
  ASSERT_NE(menu, nullptr);
  // Qt may put off applying style and font until a widget is first shown; this forces it before
  // the font is read.
  menu->ensurePolished();
  EXPECT_EQ(menu->font().family().toStdString(), "Lato");
  // pixelSize is -1 for a font set in points, so this also fixes the unit of font_size as pixels.
  EXPECT_EQ(menu->font().pixelSize(), 13);
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), 3);
  // Lights the entry without a mouse. The grab that follows paints the menu itself, so whatever
  // else is on the screen does not matter.
  menu->setActiveAction(entries[2]);
  const QImage image = menu->grab().toImage();
  const QRect plain = menu->actionGeometry(entries[0]);
  const QRect line = menu->actionGeometry(entries[1]);
  const QRect lit = menu->actionGeometry(entries[2]);

  // Sampled near the right edge at mid-height, beyond the end of the short label, where only the
  // background shows.
  EXPECT_EQ(image.pixelColor(plain.right() - 3, plain.center().y()), QColor(0x20, 0x30, 0x40));
  // Smoothed glyph edges blend into the background, so the check counts pixels close to the full
  // text colour and asks for more than ten instead of an exact shape.
  EXPECT_GT(pixels_near(image, plain, QColor(0xf0, 0xe0, 0xd0), 12), 10) << "the entry's text";
  EXPECT_EQ(image.pixelColor(lit.right() - 3, lit.center().y()), QColor(0x60, 0x70, 0x80));
  EXPECT_GT(pixels_near(image, lit, QColor(0x10, 0xff, 0x10), 12), 10) << "the lit entry's text";
  // The separator is a flat colour, so no tolerance is needed; over half the row's width leaves
  // room for margins at its ends.
  EXPECT_GT(pixels_near(image, line, QColor(0xa0, 0xb0, 0xc0), 0), line.width() / 2);
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(0xc0, 0x90, 0x60)) << "the frame";
  EXPECT_EQ(image.pixelColor(image.width() - 1, 1), QColor(0xc0, 0x90, 0x60));
  menu->close();
  QCoreApplication::processEvents();
}

// Needs no window: the menus are simply read back in the order given, and one without items keeps
// its place in the list.
TEST(AppMenus, AreKeptAsData) {
  QtPlatform platform;
  platform.set_menus(
      {Menu{"Edit", {MenuItem::entry("Copy", menu_test::CopyCredit{})}}, Menu{"Window", {}}});
  ASSERT_EQ(platform.menus().size(), 2u);
  EXPECT_EQ(platform.menus()[0].items[0].label, "Copy");
  EXPECT_EQ(platform.menus()[1].name, "Window");
}

}  // namespace
}  // namespace uikit
