// The photo menu as the desktop shows it, for a photo that is not a favourite and one that is,
// in each theme: Qt's own menu in the look of the kit's dropdowns (the menu colours, entries in
// the main text colour, a frame, Lato), opening with "Download" (no separator before it), with
// "Copy Image" lit as under the pointer. The pictures are written next to this program as
// menu-{white,dark}-{plain,favorite}.png.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <cstdlib>
#include <string>

#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/platform.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

// Alpha is left out, so the colour comes out opaque.
QColor qcolor(uikit::Rgba c) { return QColor::fromRgbF(c.r, c.g, c.b); }

// QRect's bottom and right are the last pixels inside it, hence the inclusive loops. All three
// channels must be within the tolerance: with 16, a red of 200 matches 216 but not 217, and 0 asks
// for the exact colour. The area must lie inside the image.
int pixels_near(const QImage& image, QRect area, QColor colour, int tolerance) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      count += std::abs(p.red() - colour.red()) <= tolerance &&
               std::abs(p.green() - colour.green()) <= tolerance &&
               std::abs(p.blue() - colour.blue()) <= tolerance;
    }
  }
  return count;
}

// Finds the popup through Qt's list of top-level widgets and returns the first visible menu, or
// null. A menu left open by an earlier row could be taken for the new one, so each row closes its
// own.
QMenu* open_menu() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

TEST(MenuPictures, ThePhotoMenusInBothThemes) {
  struct Row {
    Theme theme;
    bool favorite;
  };
  const Row rows[] = {
      {Theme::White, false}, {Theme::White, true}, {Theme::Dark, false}, {Theme::Dark, true}};
  // A failed ASSERT inside the loop leaves the whole test, so the rows after it do not run.
  for (const auto& [theme, favorite] : rows) {
    const std::string name =
        std::string(theme == Theme::White ? "white" : "dark") + (favorite ? "-favorite" : "-plain");
    SCOPED_TRACE(name);
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    uikit::TestWindow window({400, 300});
    window.set_render(
        [](uikit::Cx& cx) -> uikit::Element& { return cx.div().id("root").size(400, 300); });
    window.layout();
    uikit::QtPlatform platform;
    platform.show_popup_menu(window, uikit::Point{10, 10}, item_context_menu_items(favorite),
                             ui::menu_style(palette));
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    // Applies the style before the font is read, as a widget's style may otherwise wait until it
    // is first shown.
    menu->ensurePolished();
    EXPECT_EQ(menu->font().family().toStdString(), "Lato");
    const QList<QAction*> entries = menu->actions();
    // Guards the fixed indexes below, up to entries[4].
    ASSERT_EQ(entries.size(), 10);
    ASSERT_EQ(entries[0]->text().toStdString(), "Download");
    ASSERT_EQ(entries[1]->text().toStdString(),
              favorite ? "Remove from favorites" : "Add to Favorites");
    ASSERT_EQ(entries[2]->text().toStdString(), "Copy Image");
    // Lights the entry without moving a real pointer, so the picture does not depend on where the
    // pointer is.
    menu->setActiveAction(entries[2]);
    const QImage image = menu->grab().toImage();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString::fromStdString("menu-" + name + ".png"));
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();

    // These rectangles are in the menu's coordinates and are used as image pixels, which agree at
    // a device pixel ratio of 1.
    const QRect download = menu->actionGeometry(entries[0]);
    const QRect lit = menu->actionGeometry(entries[2]);
    const QRect line = menu->actionGeometry(entries[4]);
    EXPECT_LE(download.top(), 5) << "the frame and the padding above the first entry, no more";
    // Three pixels in from the right edge, at mid height, the sample misses the label and shows
    // the bare background.
    EXPECT_EQ(image.pixelColor(download.right() - 3, download.center().y()),
              qcolor(palette.menu_background));
    // Smoothed glyph edges blend into the background, so near matches are counted and a few are
    // enough.
    EXPECT_GT(pixels_near(image, download, qcolor(palette.sidebar_text), 16), 10)
        << "the entry's text";
    EXPECT_EQ(image.pixelColor(lit.right() - 3, lit.center().y()),
              qcolor(palette.menu_hover_background));
    // A theme without a border colour falls back to the control hover colour for its frame and
    // separator.
    const QColor frame = qcolor(palette.border.value_or(palette.control_hover_background));
    // The separator may be inset, so over half the width must match exactly: at least 101 pixels
    // of 200.
    EXPECT_GT(pixels_near(image, line, frame, 0), line.width() / 2) << "the separator";
    EXPECT_EQ(image.pixelColor(0, image.height() / 2), frame);
    menu->close();
    // Lets Qt handle what the close has queued before the next row opens its menu.
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace lumora::app
