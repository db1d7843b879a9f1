#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <string_view>
#include <variant>

#include "input_field.hpp"
#include "uikit/test_window.hpp"
#include "uikit/text_input.hpp"

namespace uikit {
namespace {

using namespace input_event;

// A search box in a root that tracks focus and hears input::Escape; optionally a toast drawn
// over the box.
struct Form {
  TextInput search{"Search"};
  FocusHandle root_focus;
  bool show_input = true;
  bool show_toast = false;
  int escapes = 0;
  std::vector<InputEvent> events;
  std::shared_ptr<void> subscription =
      search.subscribe([this](const InputEvent& e) { events.push_back(e); });
};

Element& render_form(Cx& cx, Form& form) {
  Div& root = cx.div().id("root").size(400, 300).bg(hex(0xffffff)).track_focus(form.root_focus);
  root.on_action<input::Escape>([&form](const input::Escape&, EventCx&) { ++form.escapes; });
  Div& field =
      cx.div().id("field").absolute().left(20).top(20).w(200).h(30).text_size(20).text_color(
          hex(0x000000));
  if (form.show_input) field.child(cx.input_view(form.search));
  root.child(field);
  if (form.show_toast) {
    root.child(cx.div().id("toast").absolute().left(10).top(10).w(150).h(50).bg(hex(0xff0000)));
  }
  return root;
}

struct InputFixture {
  InputFixture() {
    window.set_render([this](Cx& cx) -> Element& { return render_form(cx, form); });
    window.layout();
  }
  Form form;
  TestWindow window{{400, 300}};
};

TEST(TextInput, EnterWithCtrlIsSecondaryAndTypingReportsChanges) {
  InputFixture f;
  f.form.search.focus(f.window);
  f.window.layout();
  f.form.events.clear();
  f.window.type(f.form.search, "sky");
  EXPECT_EQ(f.form.search.text(), "sky");
  EXPECT_TRUE(f.window.dirty()) << "every change re-renders";
  f.window.key_into(f.form.search, Qt::Key_Return);
  f.window.key_into(f.form.search, Qt::Key_Return, Qt::ControlModifier);
  f.window.key_into(f.form.search, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(f.form.events, (std::vector<InputEvent>{Changed{}, Changed{}, Changed{}, Enter{false},
                                                    Enter{true}, Enter{false}}));
}

TEST(TextInput, SetTextKeepsFocusAndFocusMovesReport) {
  InputFixture f;
  f.form.search.focus(f.window);
  f.window.layout();
  EXPECT_EQ(f.form.events, (std::vector<InputEvent>{FocusGained{}}));
  f.form.search.set_text("forest");
  f.window.layout();
  EXPECT_TRUE(f.form.search.is_focused(f.window));
  EXPECT_EQ(f.window.input_widget(f.form.search)->text().toStdString(), "forest");
  EXPECT_EQ(f.form.events.size(), 1u) << "set_text reports nothing";

  // A press elsewhere bubbles to the root, which takes the focus.
  f.window.click(Point{300, 200});
  f.window.layout();
  EXPECT_TRUE(f.window.is_focused(f.form.root_focus));
  EXPECT_EQ(f.form.events, (std::vector<InputEvent>{FocusGained{}, FocusLost{}}));
}

TEST(TextInput, EscapeReachesTheRootAsTheKitsAction) {
  InputFixture f;
  f.form.search.focus(f.window);
  f.window.layout();
  f.window.key_into(f.form.search, Qt::Key_Escape);
  EXPECT_EQ(f.form.escapes, 1);
}

TEST(TextInput, AFocusedInputThatLeavesTheTreeGivesFocusToTheRoot) {
  InputFixture f;
  f.form.search.focus(f.window);
  f.window.layout();
  f.form.show_input = false;
  f.window.notify();
  f.window.layout();
  EXPECT_EQ(f.window.input_widget(f.form.search), nullptr);
  EXPECT_TRUE(f.window.is_focused(f.form.root_focus));
  EXPECT_EQ(f.form.events, (std::vector<InputEvent>{FocusGained{}, FocusLost{}}));
}

bool has_dark_pixels(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) return true;
    }
  }
  return false;
}

TEST(TextInput, IsDrawnInPaintOrderSoAToastCoversIt) {
  InputFixture f;
  f.form.search.set_text("WWWW");
  f.window.notify();
  const QImage plain = f.window.render();
  EXPECT_TRUE(has_dark_pixels(plain, QRect(20, 20, 60, 30))) << "the input's text is drawn";

  f.form.show_toast = true;
  f.window.notify();
  const QImage covered = f.window.render();
  EXPECT_EQ(covered.pixelColor(40, 35), QColor(255, 0, 0));
  EXPECT_FALSE(has_dark_pixels(covered, QRect(20, 20, 130, 40)))
      << "no glyph of the input shows through the toast";
}

// Counts the paint events a widget gets: each is one rendering of it into a frame.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// An unfocused input that shows the same as last time is drawn from its last picture, not
// rendered again; whatever it shows anew (text, the focus with its cursor) is rendered, and
// the frames look as if every one were rendered.
TEST(TextInput, IsRenderedAgainOnlyWhenItShowsSomethingNew) {
  InputFixture f;
  f.form.search.set_text("WWWW");
  QLineEdit* edit = f.window.input_widget(f.form.search);
  ASSERT_NE(edit, nullptr);
  PaintCounter counter;
  edit->installEventFilter(&counter);
  const auto render = [&] {
    f.window.notify();
    return f.window.render();
  };

  const QImage first = render();
  EXPECT_TRUE(has_dark_pixels(first, QRect(20, 20, 60, 30)));
  EXPECT_TRUE(render() == first);
  EXPECT_TRUE(render() == first);
  EXPECT_EQ(counter.paints, 1) << "the same look three times";

  f.form.search.set_text("MMMMMMMM");
  const QImage longer = render();
  EXPECT_EQ(counter.paints, 2) << "new text";
  EXPECT_FALSE(longer == first);
  EXPECT_TRUE(has_dark_pixels(longer, QRect(90, 20, 60, 30))) << "the new text shows";

  f.form.search.focus(f.window);  // its cursor blinks now
  ASSERT_TRUE(f.form.search.is_focused(f.window));
  const int before = counter.paints;
  render();
  render();
  EXPECT_EQ(counter.paints, before + 2) << "a focused input every time";
  edit->removeEventFilter(&counter);
}

// A sign-in form's two fields; optionally a dialog with one field over a backdrop that
// covers them.
struct SignInForm {
  TextInput email{"Email"};
  TextInput password{"Password", InputMode::Masked};
  TextInput name{"Name"};
  FocusHandle root_focus;
  bool show_dialog = false;

  Element& render(Cx& cx) {
    Div& root = cx.div().id("root").size(400, 300).track_focus(root_focus);
    root.child(input_field(cx, "email", email, 40))
        .child(input_field(cx, "password", password, 80));
    if (show_dialog) {
      root.child(cx.div()
                     .id("backdrop")
                     .absolute()
                     .inset(0)
                     .occlude()
                     .child(input_field(cx, "name", name, 200)));
    }
    return root;
  }
};

// From an input to the next or the previous in front, round; from none (the root has the
// focus) to the first or the last in front. Behind a dialog's backdrop only its field is.
TEST(TextInput, TabAndShiftTabMoveBetweenTheInputsInFront) {
  struct Row {
    const char* name;
    bool dialog;
    TextInput SignInForm::*from;  // null: the root has the focus
    const char* keys;
    TextInput SignInForm::*to;  // null: the root keeps it
  };
  const Row rows[] = {
      {"Tab from Email", false, &SignInForm::email, "tab", &SignInForm::password},
      {"Tab from Password goes round", false, &SignInForm::password, "tab", &SignInForm::email},
      {"Shift+Tab from Password", false, &SignInForm::password, "shift-tab", &SignInForm::email},
      {"Shift+Tab from Email goes round", false, &SignInForm::email, "shift-tab",
       &SignInForm::password},
      {"the dialog's one field keeps it on Tab", true, &SignInForm::name, "tab", &SignInForm::name},
      {"and on Shift+Tab", true, &SignInForm::name, "shift-tab", &SignInForm::name},
      {"Tab from no input", false, nullptr, "tab", &SignInForm::email},
      {"Shift+Tab from no input", false, nullptr, "shift-tab", &SignInForm::password},
      {"Tab from no input with the dialog", true, nullptr, "tab", &SignInForm::name},
      {"Shift+Tab from no input with the dialog", true, nullptr, "shift-tab", &SignInForm::name},
      {"Ctrl+Tab is no move", false, nullptr, "ctrl-tab", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SignInForm form;
    form.show_dialog = row.dialog;
    TestWindow window{{400, 300}};
    window.set_render([&form](Cx& cx) -> Element& { return form.render(cx); });
    if (row.from) {
      (form.*row.from).focus(window);
    } else {
      window.focus(form.root_focus);
    }
    window.layout();
    if (row.from) {
      // As the input's own edit hears the keys.
      const bool back = std::string_view(row.keys) == "shift-tab";
      window.key_into(form.*row.from, back ? Qt::Key_Backtab : Qt::Key_Tab,
                      back ? Qt::ShiftModifier : Qt::NoModifier);
    } else {
      EXPECT_EQ(window.press_keys(row.keys), row.to != nullptr) << "taken";
    }
    window.layout();
    for (TextInput SignInForm::*input :
         {&SignInForm::email, &SignInForm::password, &SignInForm::name}) {
      EXPECT_EQ((form.*input).is_focused(window), input == row.to) << (form.*input).placeholder();
    }
    if (!row.to) {
      EXPECT_TRUE(window.is_focused(form.root_focus));
    }
  }
}

}  // namespace
}  // namespace uikit
