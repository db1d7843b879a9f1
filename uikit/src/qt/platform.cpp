/*
 * Serves the kit's requests to the desktop through Qt: links, the clipboard, message boxes, folder
 * pickers and popup menus. Links and images are checked first, and a refusal comes back as an
 * error with nothing launched or copied. Dialogs and menus are opened without blocking: each is a
 * heap widget that deletes itself on close, and its result arrives later through a callback stored
 * in a signal connection. Their parent widgets come from the lookup given to the constructor.
 */
#include "uikit/platform.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QColor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include "uikit/window.hpp"

namespace uikit {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon icon(PromptLevel level) {
  switch (level) {
    case PromptLevel::Info:
      return QMessageBox::Information;
    case PromptLevel::Warning:
      return QMessageBox::Warning;
    case PromptLevel::Critical:
      return QMessageBox::Critical;
  }
  // Reached by a value that matches no case above, so the function returns on every path.
  return QMessageBox::Information;
}

// HexRgb leaves the alpha out, so a translucent colour becomes opaque: r = 1, g = 0, b = 0 gives
// #ff0000 whatever its alpha.
QString css_colour(Rgba colour) {
  return QColor::fromRgbF(colour.r, colour.g, colour.b).name(QColor::HexRgb);
}

// The kit's look on the native menu: its colours, font and a frame, as a style sheet.
QString menu_style_sheet(const MenuStyle& style) {
  // The family goes between double quotes in the sheet; a quote inside it would end the string
  // early and spill the rest into the rules.
  const QString family = QString::fromStdString(style.font_family).remove(QLatin1Char('"'));
  // The first arg() fills %1 to %4 in one pass. Each later call takes the lowest markers left, so
  // the font size lands in %5 and the last three colours in %6 to %8. A new marker has to keep to
  // this order.
  return QStringLiteral(
             "QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 4px 0px; "
             "font-family: \"%4\"; font-size: %5px; }"
             "QMenu::item { background-color: transparent; padding: 5px 24px 5px 14px; }"
             "QMenu::item:selected { background-color: %6; color: %7; }"
             "QMenu::separator { height: 1px; background-color: %8; margin: 4px 0px; }")
      .arg(css_colour(style.background), css_colour(style.text), css_colour(style.border), family)
      .arg(static_cast<double>(style.font_size))
      .arg(css_colour(style.highlight_background), css_colour(style.highlight_text),
           css_colour(style.separator));
}

}  // namespace

// Web links need a host and mail links a path, so a bare "mailto:" is refused, as is any other
// scheme, such as file or javascript. The text is parsed strictly, so malformed input fails
// instead of being repaired.
bool is_openable_url(std::string_view text) {
  const QUrl url(qstring(text), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// An empty launcher is replaced by the desktop's opener, so open_url can call launch_ without
// testing it; calling an empty std::function would throw.
QtPlatform::QtPlatform(std::function<QWidget*(Window&)> parent_of, Launcher launch)
    : parent_of_(std::move(parent_of)), launch_(std::move(launch)) {
  if (!launch_) {
    launch_ = [](const std::string& url) {
      return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
  }
}

// Null when there is no window or no lookup; Qt then makes the dialog or menu a top-level widget
// without a parent.
QWidget* QtPlatform::parent(Window* window) const {
  return window && parent_of_ ? parent_of_(*window) : nullptr;
}

// The check runs before the launcher, so a refused link never reaches it. The two messages tell a
// refused link from one that the launcher could not open.
Result<void> QtPlatform::open_url(std::string_view url) {
  if (!is_openable_url(url)) return fail(Error{"only web and mail links are opened"});
  if (!launch_(std::string(url))) {
    return fail(Error{"no program opened the link"});
  }
  return {};
}

void QtPlatform::write_clipboard_text(std::string text) {
  QGuiApplication::clipboard()->setText(qstring(text));
}

Result<void> QtPlatform::write_clipboard_image(const ClipboardImage& image) {
  // Four bytes a pixel, counted in 64 bits: 30000 by 30000 needs 3,600,000,000 bytes, more than a
  // 32-bit int holds.
  const std::int64_t expected = std::int64_t{image.width} * image.height * 4;
  // The sides are tested as well as the product, since two negative ones would pass it: -2 by -2
  // also gives 16 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      expected != static_cast<std::int64_t>(image.rgba.size())) {
    return fail(Error{"the image's pixels do not match its size"});
  }
  // copy(): the QImage must not point into the caller's buffer once we return.
  const QImage view(image.rgba.data(), image.width, image.height, image.width * 4,
                    QImage::Format_RGBA8888);
  QGuiApplication::clipboard()->setImage(view.copy());
  return {};
}

// Answers with the clicked button's index in prompt.buttons, or with nothing if none of them was
// clicked. Given an empty list, Qt adds an OK button of its own, which is not among ours, so that
// answer is empty too.
void QtPlatform::prompt(Window* window, Prompt prompt, PromptAnswer answer) {
  auto* box = new QMessageBox(icon(prompt.level), QGuiApplication::applicationDisplayName(),
                              qstring(prompt.message), QMessageBox::NoButton, parent(window));
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (!prompt.detail.empty()) box->setInformativeText(qstring(prompt.detail));
  // The texts may come from the service: as rich text a link in them would be live, and a
  // click would hand any address (file:, smb:, javascript:) to the desktop's opener.
  box->setTextFormat(Qt::PlainText);
  // The informative text has a label of its own, created by setInformativeText, so this loop must
  // come after that call; a label added later would keep its defaults.
  for (QLabel* label : box->findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse &
                                   ~Qt::LinksAccessibleByKeyboard);
  }
  // Kept in the prompt's order, so that a button's position here is the index to answer with.
  std::vector<QAbstractButton*> buttons;
  // The first button accepts and the others reject. Qt takes a lone reject button as the escape
  // button, so with two buttons the Escape key answers 1.
  for (std::size_t i = 0; i < prompt.buttons.size(); ++i) {
    buttons.push_back(box->addButton(qstring(prompt.buttons[i]),
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  }
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, buttons, answer = std::move(answer)](int) {
                     std::optional<std::size_t> chosen;
                     for (std::size_t i = 0; i < buttons.size(); ++i) {
                       if (box->clickedButton() == buttons[i]) chosen = i;
                     }
                     answer(chosen);
                   });
  // Returns at once; the answer comes from the event loop after the caller has moved on.
  box->open();
}

// The callback runs on cancel as well, with an empty list, so the caller hears of either outcome.
void QtPlatform::pick_folders(Window* window, FolderPickOptions options, FoldersPicked picked) {
  auto* dialog = new QFileDialog(parent(window));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setLabelText(QFileDialog::Accept, qstring(options.confirm_label));
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, picked = std::move(picked)](int result) {
                     std::vector<std::filesystem::path> folders;
                     if (result == QDialog::Accepted) {
                       for (const QString& folder : dialog->selectedFiles()) {
                         folders.emplace_back(folder.toStdString());
                       }
                     }
                     picked(std::move(folders));
                   });
  dialog->open();
}

void QtPlatform::show_popup_menu(Window& window, Point at, std::vector<MenuItem> items,
                                 const MenuStyle& style) {
  QWidget* owner = parent(&window);
  auto* menu = new QMenu(owner);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(menu_style_sheet(style));
  // The handlers run after this call has returned, so they hold a pointer to the window, which
  // must still exist when an entry is triggered.
  Window* target = &window;
  // A separator only parts two entries: none is drawn first, last or beside another.
  bool part_before_next = false;
  // Traced: separator, A, separator, separator, B, separator shows as A, one line, B. The first
  // finds no actions yet, the middle two set the same flag, and the last sets it with no entry
  // left to use it.
  for (const MenuItem& item : items) {
    if (item.is_separator()) {
      part_before_next = !menu->actions().isEmpty();
      continue;
    }
    if (part_before_next) menu->addSeparator();
    part_before_next = false;
    QAction* entry = menu->addAction(qstring(item.label));
    // The action is copied into the handler because the items are gone once this function returns.
    // An entry that is not a separator must carry one, as it is dereferenced here.
    QObject::connect(entry, &QAction::triggered, menu,
                     [target, action = item.action] { target->dispatch_action(*action); });
  }
  const QPoint local(static_cast<int>(at.x), static_cast<int>(at.y));
  // Without an owner the point cannot be mapped and is taken as a screen position.
  menu->popup(owner ? owner->mapToGlobal(local) : local);
}

}  // namespace uikit
