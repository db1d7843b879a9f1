// The program as a user meets it in a real window: the built `lumora` on Xvfb under openbox,
// against the demo fake service on loopback, driven by real key and pointer events (xdotool).
// What the window shows is read back from the screen and judged by the palette's colours at
// places the layout fixes: the search box's own background says whether it is active, and a
// selected photo is framed in the accent colour while an unselected one's frame is the
// window's colour. Each step's picture is written next to this program as
// real-window-NN-step.png, or real-window-<test>-<theme>-NN-step.png for the tests run in both
// themes.
//
// The toolkit focus only moves with a window manager: activating the window, or hiding the
// focused line edit, hands the focus to the next line edit in the window. Neither may focus
// the search box.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lumora/app/ui/widgets/theme.hpp"
#include "real_window/x_session.hpp"
#include "test_support/files.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
namespace x11 = testing::x11;
using namespace std::chrono_literals;

constexpr const char* demo_email = "demo@lumora.test";
constexpr const char* demo_password = "demo-password";
constexpr auto start_limit = 90s;  // a sanitized build on a busy machine
constexpr auto answer_limit = 30s;

// Where the layout puts things, in window pixels (sidebar shown).
constexpr int sidebar_width = 210;
constexpr int top_bar_height = 45;
constexpr int search_width = 207;
constexpr int search_margin_right = 14;
constexpr int bulk_bar_reach = 90;  // the bulk bar and its shadow, from the bottom edge
// The sidebar's new-collection button, in the COLLECTIONS header below three 35-high rows.
constexpr int new_collection_x = sidebar_width - 19;
constexpr int new_collection_y = 3 * 35 + 17;
constexpr int modal_height = 42 + 72 + 42;  // the new-collection dialog, centred
// Sidebar rows, 35 high: three fixed ones, the COLLECTIONS header (36), then the collections.
constexpr int favorites_row_y = 35 + 17;
constexpr int collection_row_y[] = {141 + 17, 176 + 17, 211 + 17};  // Travel, Wallpapers, a new one
// A drag held over a row: the pointer on the row's empty middle, where the preview (90 x 90,
// grabbed at its centre) covers it; the row's far end, beside the count badge, stays clear of it.
constexpr int row_pointer_x = 110;
constexpr int row_clear_x = 162;
// The view header's row (30 high, 56 below the grid's padding of 10) and the top bar above it.
constexpr int header_top = 10 + 56;
constexpr int header_bottom = header_top + 30;

// The theme of the program under test; the judges below read its palette.
Theme shown_theme = Theme::Dark;
const ui::ThemePalette& palette() { return ui::palette_for_theme(shown_theme); }

bool same_colour(QRgb pixel, uikit::Rgba colour, int tolerance) {
  const QColor want = QColor::fromRgbF(colour.r, colour.g, colour.b);
  return std::abs(qRed(pixel) - want.red()) <= tolerance &&
         std::abs(qGreen(pixel) - want.green()) <= tolerance &&
         std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

std::string describe(QRgb pixel) { return QColor(pixel).name().toStdString(); }

fs::path own_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The photos shown under the top bar: down vertical lines across the grid, long stretches
// that are not the window's colour.
bool photos_shown(const QImage& window) {
  if (!same_colour(window.pixel(sidebar_width + 5, 5), palette().bar_background, 1)) return false;
  int lines = 0;
  for (int x = sidebar_width + 10; x < window.width() - 10; x += 20) {
    int run = 0;
    int longest = 0;
    for (int y = top_bar_height + 5; y < window.height() - bulk_bar_reach; ++y) {
      run = same_colour(window.pixel(x, y), palette().window_background, 1) ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    if (longest >= 60) ++lines;
  }
  return lines >= 6;
}

// Every photo wholly shown is framed in the accent colour. Down vertical lines across the
// grid, each stretch that is not the window's colour (a card, or the side of one) must begin
// and end in the accent colour; an unselected card's frame is the window's colour, so its
// stretch begins in the picture. Empty when they all are; else what was found.
std::string unframed_photos(const QImage& window) {
  const int top = top_bar_height + 1;
  const int bottom = window.height() - bulk_bar_reach;
  int framed = 0;
  std::ostringstream found;
  for (int x = sidebar_width + 10; x < window.width() - 10; x += 20) {
    int y = top;
    while (y < bottom) {
      if (same_colour(window.pixel(x, y), palette().window_background, 1)) {
        ++y;
        continue;
      }
      const int start = y;
      int end = y;  // the last pixel that is not the window's colour
      for (int gap = 0; y < bottom && gap <= 3; ++y) {
        if (same_colour(window.pixel(x, y), palette().window_background, 1)) {
          ++gap;
        } else {
          gap = 0;
          end = y;
        }
      }
      // Stretches cut by the top bar or the bottom edge are judged by what is seen of them.
      if (start <= top + 3 || end >= bottom - 4 || end - start < 12) continue;
      auto accent_within = [&](int from, int step) {
        for (int i = 0; i < 4; ++i) {
          if (same_colour(window.pixel(x, from + step * i), palette().accent, 10)) return true;
        }
        return false;
      };
      if (accent_within(start, 1) && accent_within(end, -1)) {
        ++framed;
      } else if (found.tellp() < 200) {
        found << " x=" << x << " y=" << start << ".." << end << " starts "
              << describe(window.pixel(x, start));
      }
    }
  }
  if (!found.str().empty()) return "unframed photos at" + found.str();
  if (framed < 6) return "only " + std::to_string(framed) + " framed photos seen";
  return {};
}

struct SearchBox {
  int left = 0;
  int right = 0;
};
SearchBox search_box(const QImage& window) {
  const int right = window.width() - search_margin_right;
  return {right - search_width, right};
}

// The search box without focus and empty draws palette colour 11; active, colour 12.
std::string search_box_state(const QImage& window) {
  const SearchBox box = search_box(window);
  const QRgb inside = window.pixel(box.right - 8, top_bar_height / 2);
  if (same_colour(inside, palette().control_background, 1)) return "inactive";
  if (same_colour(inside, palette().control_hover_background, 1)) return "active";
  return "unknown (" + describe(inside) + ")";
}

// The recent searches would hang below the box in the menu colour.
bool recent_searches_shown(const QImage& window) {
  const SearchBox box = search_box(window);
  int menu = 0;
  int all = 0;
  for (int y = top_bar_height - 5; y < top_bar_height + 35; ++y) {
    for (int x = box.left + 4; x < box.right - 4; ++x, ++all) {
      if (same_colour(window.pixel(x, y), palette().menu_background, 0)) ++menu;
    }
  }
  return menu * 2 > all;
}

// The new-collection dialog in the window's middle: its header, its body beside the name box
// and the name box, each in its own colour.
bool dialog_shown(const QImage& window) {
  const int top = (window.height() - modal_height) / 2;
  const int middle = window.width() / 2;
  return same_colour(window.pixel(middle, top + 5), palette().dialog_header_background, 1) &&
         same_colour(window.pixel(middle - 160, window.height() / 2),
                     palette().dialog_body_background, 1) &&
         same_colour(window.pixel(middle + 100, window.height() / 2),
                     palette().dialog_input_background, 1);
}

// The sign-in screen's two fields (#4b4d50, 28 high), top to bottom: their middle rows.
std::vector<int> sign_in_fields(const QImage& window) {
  const uikit::Rgba field = uikit::hex(0x4b4d50);
  std::vector<int> middles;
  const int x = window.width() / 2;
  int run = 0;
  for (int y = 0; y <= window.height(); ++y) {
    if (y < window.height() && same_colour(window.pixel(x, y), field, 2) &&
        same_colour(window.pixel(x + 100, y), field, 2)) {
      ++run;
      continue;
    }
    if (run >= 20 && run <= 32) middles.push_back(y - run / 2);
    run = 0;
  }
  return middles;
}

// A drop row lights up in the accent colour; at rest it is the sidebar's.
bool row_lit(const QImage& window, int row_y) {
  return same_colour(window.pixel(row_clear_x, row_y - 8), palette().accent, 2);
}
bool row_at_rest(const QImage& window, int row_y) {
  return same_colour(window.pixel(row_clear_x, row_y - 8), palette().sidebar_background, 1);
}
// The drag's preview under the pointer over a row: the photo, neither the row lit nor at rest.
bool preview_over_row(const QImage& window, int row_y) {
  const QRgb under = window.pixel(row_pointer_x, row_y - 8);
  return !same_colour(under, palette().accent, 12) &&
         !same_colour(under, palette().sidebar_background, 12);
}

// The count badge at a row's right end, drawn in its colour: what it shows, or null without it.
QImage count_badge(const QImage& window, int row_y) {
  const QImage badge = window.copy(sidebar_width - 60, row_y - 9, 55, 18);
  for (int y = 0; y < badge.height(); ++y) {
    for (int x = 0; x < badge.width(); ++x) {
      if (same_colour(badge.pixel(x, y), palette().count_badge, 8)) return badge;
    }
  }
  return {};
}

// Pixels in the title's colour on rows [top, bottom) of the grid, right of the sidebar.
int title_pixels(const QImage& window, int top, int bottom) {
  int count = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, window.height()); ++y) {
    for (int x = sidebar_width + 1; x < window.width(); ++x) {
      if (same_colour(window.pixel(x, y), palette().header_title_text, 24)) ++count;
    }
  }
  return count;
}

// The demo service, started on a free loopback port as run.sh does.
x11::Child start_service(const fs::path& dir, std::string& url, fs::path& log_path) {
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int port = 20000 + static_cast<int>(random() % 40000);
    const fs::path log = dir / ("service-" + std::to_string(port) + ".log");
    x11::Child service =
        x11::spawn({LUMORA_FAKE_SERVICE, "--port", std::to_string(port)}, x11::Environment(), log);
    if (!service.running()) continue;
    const bool listening = x11::wait_until(
        10s, [&] { return testing::read_bytes(log).find("listening on") != std::string::npos; });
    if (listening) {
      url = "http://127.0.0.1:" + std::to_string(port);
      log_path = log;
      return service;
    }
  }
  return {};
}

// A place in window pixels; outside the window too.
struct Spot {
  int x = 0;
  int y = 0;
};

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    display_ = x11::Display::start(dir_.path() / "x", why);
    ASSERT_NE(display_, nullptr) << why;
    service_ = start_service(dir_.path(), service_url_, service_log_);
    ASSERT_TRUE(service_.running()) << "the demo service did not start";
    // A user who searched before: the recent searches drop down as soon as the box has focus.
    shown_theme = theme();
    testing::write_bytes(
        config_dir() / "settings.json",
        std::string(R"({"theme": ")") + (theme() == Theme::White ? "white" : "dark") +
            R"(", "migrated_from_electron": true, "recent_searches": ["forest"]})");
  }
  virtual Theme theme() const { return Theme::Dark; }
  std::string theme_name() const { return theme() == Theme::White ? "white" : "dark"; }

  fs::path home() const { return dir_.path() / "home"; }
  fs::path config_dir() const { return home() / ".config" / "lumoraapp" / "Lumora" / "config"; }
  fs::path program_log() const { return dir_.path() / "lumora.log"; }

  // Starts the program and waits until the window manager has shown and activated its window.
  void start_program() {
    x11::Environment environment = display_->environment_for(home());
    environment.set("QT_QPA_PLATFORM", "xcb")
        .set("LUMORA_SERVICE_URL", service_url_)
        .set("no_proxy", "127.0.0.1,localhost")
        .set("NO_PROXY", "127.0.0.1,localhost")
        // No session bus: the keyring cannot be reached and the token lives in the fallback
        // file, and nothing starts a bus of its own that would outlive the test.
        .set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "no-bus").string())
        .set("QT_ENABLE_HIGHDPI_SCALING", "0")
        .unset("QT_SCALE_FACTOR")
        .unset("QT_SCREEN_SCALE_FACTORS");
    program_ = x11::spawn({LUMORA_PROGRAM}, environment, program_log());
    ASSERT_TRUE(program_.running()) << "the program did not start";
    const bool shown = x11::wait_until(start_limit, [this] {
      const auto found =
          display_->tool({"xdotool", "search", "--onlyvisible", "--name", "^Lumora$"});
      if (!found || found->empty()) return false;
      window_id_ = found->substr(0, found->find('\n'));
      const auto active = display_->tool({"xdotool", "getactivewindow"});
      return active && active->substr(0, active->find('\n')) == window_id_;
    });
    ASSERT_TRUE(shown) << "no active Lumora window; the program wrote:\n"
                       << testing::read_bytes(program_log());
    ASSERT_TRUE(read_geometry());
    ASSERT_TRUE(pointer_away());
  }

  // The window's client area on the screen, inside the window manager's frame (xwininfo:
  // xdotool's geometry counts the frame's offset twice).
  bool read_geometry() {
    const auto info = display_->tool({"xwininfo", "-id", window_id_});
    if (!info) return false;
    std::istringstream lines(*info);
    for (std::string line; std::getline(lines, line);) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      const int value = std::atoi(line.c_str() + colon + 1);
      if (name.ends_with("Absolute upper-left X")) origin_x_ = value;
      if (name.ends_with("Absolute upper-left Y")) origin_y_ = value;
      if (name.ends_with("Width")) width_ = value;
      if (name.ends_with("Height")) height_ = value;
    }
    return width_ > 0 && height_ > 0;
  }

  QImage window_shot() const {
    return display_->screen().copy(origin_x_, origin_y_, width_, height_);
  }

  // Waits for a picture of the window that satisfies `ready`, and keeps it as this step's.
  // The screen is read while the server may be writing it: a picture counts once the next
  // read gives the same.
  QImage wait_for_shot(const std::string& step, std::chrono::milliseconds limit,
                       const std::function<bool(const QImage&)>& ready) {
    QImage shot;
    QImage last;
    const bool seen = x11::wait_until(limit, [&] {
      shot = window_shot();
      const bool settled = !shot.isNull() && shot == last;
      last = shot;
      return settled && ready(shot);
    });
    keep_shot(step, shot);
    if (!seen) ADD_FAILURE() << "waited in vain at step " << step << " (" << shot_path(step) << ")";
    return shot;
  }
  std::string shot_path(const std::string& step) const {
    const std::string number = (shots_ < 10 ? "0" : "") + std::to_string(shots_);
    return (own_folder() / (shot_prefix() + number + "-" + step + ".png")).string();
  }
  // The pictures of each test apart: real-window-NN-step.png for the first, then by name.
  virtual std::string shot_prefix() const { return "real-window-"; }
  void keep_shot(const std::string& step, const QImage& shot) {
    ++shots_;
    if (!shot.isNull()) shot.save(QString::fromStdString(shot_path(step)), "PNG");
  }

  // A click at a point of the window; the pointer then leaves it, so that nothing stays
  // hovered and the screen shows no pointer over the window.
  bool click(int x, int y) {
    return display_->xdotool({"mousemove", "--sync", std::to_string(origin_x_ + x),
                              std::to_string(origin_y_ + y), "click", "1"}) &&
           pointer_away();
  }
  bool pointer_away() {
    return display_->xdotool({"mousemove", std::to_string(x11::screen_width - 1),
                              std::to_string(x11::screen_height - 1)});
  }
  bool keys(std::vector<std::string> names) {
    names.insert(names.begin(), "key");
    return display_->xdotool(std::move(names));
  }
  bool type(const std::string& text, int delay_ms = 20) {
    return display_->xdotool({"type", "--delay", std::to_string(delay_ms), text});
  }

  // The window moved into the middle of the screen, so that a drag can leave it on either side.
  void centre_window() {
    const int x = (x11::screen_width - width_) / 2;
    const int y = (x11::screen_height - height_) / 2;
    ASSERT_TRUE(display_->xdotool(
        {"windowmove", "--sync", window_id_, std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(x11::wait_until(answer_limit, [&] { return read_geometry() && origin_x_ > 0; }));
    ASSERT_TRUE(pointer_away());
  }

  // Real pointer steps in window pixels (outside it too): the button pressed at `from`, then
  // moves in small steps through each point of `path`, as a hand would.
  bool move_to(Spot to) {
    return display_->xdotool({"mousemove", "--sync", std::to_string(origin_x_ + to.x),
                              std::to_string(origin_y_ + to.y)});
  }
  bool drag_through(Spot from, const std::vector<Spot>& path) {
    if (!move_to(from) || !display_->xdotool({"mousedown", "1"})) return false;
    Spot at = from;
    for (const Spot& to : path) {
      for (int step = 1; step <= 8; ++step) {
        if (!move_to({at.x + (to.x - at.x) * step / 8, at.y + (to.y - at.y) * step / 8})) {
          return false;
        }
      }
      at = to;
    }
    return true;
  }
  bool release() { return display_->xdotool({"mouseup", "1"}) && pointer_away(); }

  // The windows of the program shown on the screen: the main window, and a drag's own preview
  // window while the platform draws it.
  int visible_program_windows() const {
    const auto found = display_->tool({"xdotool", "search", "--onlyvisible", "--class", "lumora"});
    if (!found) return 0;
    return static_cast<int>(std::count(found->begin(), found->end(), '\n'));
  }

  // Lines of the service's log: one per request it answered.
  int requests_seen(std::string_view what) const {
    const std::string log = testing::read_bytes(service_log_);
    int count = 0;
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++count;
    return count;
  }

  // On the sign-in screen, the two fields' middle rows.
  std::vector<int> wait_for_sign_in(const std::string& step) {
    std::vector<int> fields;
    wait_for_shot(step, start_limit, [&](const QImage& shot) {
      fields = sign_in_fields(shot);
      return fields.size() == 2;
    });
    return fields;
  }

  // No field focused: Tab, the address, Tab, the password and Enter in the Password field.
  // Only a Tab that goes into Email, and one that moves on to Password, sign in.
  void sign_in_from_no_field(const std::string& step) {
    const std::vector<int> fields = wait_for_sign_in(step);
    ASSERT_EQ(fields.size(), 2u) << "the sign-in fields were not found";
    ASSERT_TRUE(keys({"Tab"}));
    ASSERT_TRUE(type(demo_email));
    ASSERT_TRUE(keys({"Tab"}));
    ASSERT_TRUE(type(demo_password));
    ASSERT_TRUE(keys({"Return"}));
  }

  // A click in Email, the address, Tab, the password and Enter in the Password field: only a
  // Tab that moves to Password signs in.
  void sign_in_with_tab(const std::string& step) {
    const std::vector<int> fields = wait_for_sign_in(step);
    ASSERT_EQ(fields.size(), 2u) << "the sign-in fields were not found";
    ASSERT_TRUE(click(width_ / 2, fields[0]));
    ASSERT_TRUE(type(demo_email));
    ASSERT_TRUE(keys({"Tab"}));
    ASSERT_TRUE(type(demo_password));
    ASSERT_TRUE(keys({"Return"}));
  }

  // A click in Password, the password, Shift+Tab, the address and Enter in the Email field:
  // only a Shift+Tab that comes back to Email signs in.
  void sign_in_with_shift_tab(const std::string& step) {
    const std::vector<int> fields = wait_for_sign_in(step);
    ASSERT_EQ(fields.size(), 2u) << "the sign-in fields were not found";
    ASSERT_TRUE(click(width_ / 2, fields[1]));
    ASSERT_TRUE(type(demo_password));
    ASSERT_TRUE(keys({"shift+Tab"}));
    ASSERT_TRUE(type(demo_email));
    ASSERT_TRUE(keys({"Return"}));
  }

  // The photos shown, Ctrl+A: every photo is selected, and the search box stays empty and
  // closed, in the same picture.
  void expect_ctrl_a_selects_every_photo(const std::string& when) {
    SCOPED_TRACE(when);
    const QImage before = wait_for_shot(when + "-photos", start_limit, photos_shown);
    ASSERT_TRUE(photos_shown(before)) << "no photos shown";
    EXPECT_EQ(search_box_state(before), "inactive");
    ASSERT_TRUE(keys({"ctrl+a"}));
    const QImage after = wait_for_shot(when + "-ctrl-a", answer_limit, [](const QImage& shot) {
      return unframed_photos(shot).empty();
    });
    EXPECT_EQ(unframed_photos(after), "") << "Ctrl+A did not select every photo";
    EXPECT_EQ(search_box_state(after), "inactive") << "the search box took the keys";
    EXPECT_FALSE(recent_searches_shown(after)) << "the recent searches dropped down";
  }

  // The new-collection dialog, a click on its header, a name and Enter: a click that lands on
  // nothing focusable leaves the name field the keys, so Enter there closes the dialog; the
  // search box behind it stays empty and closed.
  void name_a_collection_after_a_click_on_the_header(const std::string& step) {
    ASSERT_TRUE(click(new_collection_x, new_collection_y));
    const QImage open = wait_for_shot(step + "-dialog", answer_limit, dialog_shown);
    ASSERT_TRUE(dialog_shown(open)) << "the dialog did not open";
    ASSERT_TRUE(click(width_ / 2, (height_ - modal_height) / 2 + 10));
    ASSERT_TRUE(type("Real window"));
    ASSERT_TRUE(keys({"Return"}));
    const QImage closed = wait_for_shot(step + "-named", answer_limit,
                                        [](const QImage& shot) { return !dialog_shown(shot); });
    EXPECT_FALSE(dialog_shown(closed)) << "the name and Enter went nowhere";
    EXPECT_EQ(search_box_state(closed), "inactive") << "the search box took the keys";
  }

  // Log Out through the app menu ("About Lumora", ---, "Log Out").
  void log_out() {
    ASSERT_TRUE(click(sidebar_width + 15 + 15, top_bar_height / 2));
    ASSERT_TRUE(x11::wait_until(answer_limit, [this] {
      const auto menus =
          display_->tool({"xdotool", "search", "--onlyvisible", "--class", "lumora"});
      return menus && menus->find('\n') != menus->rfind('\n');  // the window and its menu
    })) << "the app menu did not open";
    keep_shot("app-menu", display_->screen());
    ASSERT_TRUE(keys({"Down", "Down", "Return"}));
  }

  // Ctrl+Q: the program ends by itself, with no sanitizer report.
  void quit_program() {
    ASSERT_TRUE(keys({"ctrl+q"}));
    const std::optional<int> status = program_.wait(answer_limit);
    const std::string log = testing::read_bytes(program_log());
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  }

  // Signed in from the sign-in screen, the photos shown, the window in the screen's middle.
  void start_signed_in() {
    start_program();
    ASSERT_FALSE(HasFatalFailure());
    sign_in_from_no_field("sign-in");
    ASSERT_FALSE(HasFatalFailure());
    const QImage photos = wait_for_shot("photos", start_limit, photos_shown);
    ASSERT_TRUE(photos_shown(photos)) << "no photos shown";
    centre_window();
  }

  testing::TempDir dir_;
  std::unique_ptr<x11::Display> display_;
  x11::Child service_;
  std::string service_url_;
  fs::path service_log_;
  x11::Child program_;  // stopped first
  std::string window_id_;
  int origin_x_ = 0, origin_y_ = 0, width_ = 0, height_ = 0;
  int shots_ = 0;
};

TEST_F(RealWindow, TheSearchBoxTakesTheFocusOnlyFromTheUser) {
  // First start, signed out, no field focused: Tab into Email, Tab on to Password, signing in
  // with Enter in the Password field, whose line edit then goes.
  start_program();
  ASSERT_FALSE(HasFatalFailure());
  sign_in_from_no_field("sign-in");
  ASSERT_FALSE(HasFatalFailure());
  expect_ctrl_a_selects_every_photo("signed-in");
  name_a_collection_after_a_click_on_the_header("new-collection");
  ASSERT_FALSE(HasFatalFailure());
  quit_program();
  ASSERT_FALSE(HasFatalFailure());

  // A restart with the token that sign-in stored: the window is activated with the grid and
  // the search box in it.
  start_program();
  ASSERT_FALSE(HasFatalFailure());
  expect_ctrl_a_selects_every_photo("restarted");

  // Signed out, then in again: from Password back to Email by Shift+Tab, and Enter there.
  log_out();
  ASSERT_FALSE(HasFatalFailure());
  sign_in_with_shift_tab("signed-out");
  ASSERT_FALSE(HasFatalFailure());
  expect_ctrl_a_selects_every_photo("signed-in-again");

  // And once more: a click in Email, then Tab to Password.
  log_out();
  ASSERT_FALSE(HasFatalFailure());
  sign_in_with_tab("signed-out-again");
  ASSERT_FALSE(HasFatalFailure());
  expect_ctrl_a_selects_every_photo("signed-in-by-click");
  quit_program();
}

// The same program in either theme; pictures real-window-<test>-<theme>-NN-step.png.
struct ShownTheme {
  Theme theme;
  const char* name;
};
void PrintTo(const ShownTheme& shown, std::ostream* out) { *out << shown.name; }

class RealWindowThemes : public RealWindow, public ::testing::WithParamInterface<ShownTheme> {
 protected:
  Theme theme() const override { return GetParam().theme; }
  std::string shot_prefix() const override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return "real-window-" + test.substr(0, test.find('/')) + "-" + theme_name() + "-";
  }
};

// A card in the grid's first row, grabbed at its middle; the first photo of the list.
constexpr Spot first_card{sidebar_width + 20 + 110, 120};

// Escape while the window draws the drag ends it: no preview, no row lit, and no drop at the
// release; the key does nothing else, so the photos stay selected.
TEST_P(RealWindowThemes, EscapeEndsADragInsideTheWindow) {
  start_signed_in();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"ctrl+a"}));
  const QImage selected = wait_for_shot(
      "selected", answer_limit, [](const QImage& shot) { return unframed_photos(shot).empty(); });
  ASSERT_EQ(unframed_photos(selected), "") << "Ctrl+A did not select every photo";

  const int travel = collection_row_y[0];
  const Spot on_travel{row_pointer_x, travel};
  const Spot on_grid{width_ / 2, height_ / 2};
  struct Road {
    const char* name;
    std::vector<Spot> path;
    int escapes;
  };
  const Road roads[] = {
      {"once", {on_grid, on_travel}, 1},
      {"twice", {on_grid, on_travel}, 2},
      {"after-leaving", {on_grid, {width_ + 60, height_ / 2}, on_grid, on_travel}, 1},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string step = std::string("escape-") + road.name;
    ASSERT_TRUE(drag_through(first_card, road.path));
    const QImage over = wait_for_shot(step + "-over-row", answer_limit, [&](const QImage& shot) {
      return row_lit(shot, travel) && preview_over_row(shot, travel);
    });
    EXPECT_TRUE(row_lit(over, travel)) << "the drop row did not light up";
    for (int i = 0; i < road.escapes; ++i) ASSERT_TRUE(keys({"Escape"}));
    const QImage ended = wait_for_shot(step + "-ended", answer_limit, [&](const QImage& shot) {
      return row_at_rest(shot, travel) && !preview_over_row(shot, travel);
    });
    EXPECT_TRUE(row_at_rest(ended, travel)) << "the row stayed lit through Escape";
    EXPECT_FALSE(preview_over_row(ended, travel)) << "the preview stayed through Escape";
    ASSERT_TRUE(release());
  }
  const QImage after = wait_for_shot("still-selected", answer_limit, [](const QImage& shot) {
    return unframed_photos(shot).empty();
  });
  EXPECT_EQ(unframed_photos(after), "") << "Escape cleared the selection too";

  // The service hears every request in order: once the Favorites list that a click asks for
  // has come, a drop at any release before it would have come too.
  ASSERT_TRUE(click(sidebar_width / 2, favorites_row_y));
  EXPECT_TRUE(x11::wait_until(answer_limit, [&] { return requests_seen("/favorites.json") > 0; }));
  EXPECT_EQ(requests_seen("/add_item.json"), 0) << testing::read_bytes(service_log_);
}

// However the drag went, out of the window and back or not, a row that lights up under it
// takes the drop: one request a drop, the row's count up. Over the window it is the window's
// own preview that is drawn, through which the row's label reads.
TEST_P(RealWindowThemes, ARowThatLightsUpTakesTheDrop) {
  start_signed_in();
  ASSERT_FALSE(HasFatalFailure());
  const int wallpapers = collection_row_y[1];
  const Spot on_row{row_pointer_x, wallpapers};
  const Spot right_out{width_ + 60, height_ / 2};
  const Spot left_out{-60, wallpapers};
  const Spot on_grid{width_ / 2, height_ / 2};
  // Cards of the grid's first row, each a photo not yet in the collection.
  const Spot cards[] = {first_card, {first_card.x + 241, first_card.y}, {first_card.x + 482, 120}};
  struct Road {
    const char* name;
    Spot card;
    std::vector<Spot> path;
  };
  const Road roads[] = {
      {"right-edge-across-the-grid", cards[0], {on_grid, right_out, on_grid, on_row}},
      {"left-edge-straight-back", cards[1], {on_row, left_out, on_row}},
      {"left-edge-then-over-the-grid", cards[2], {on_row, left_out, on_row, on_grid, on_row}},
  };
  int dropped = 0;
  QImage count;  // the Wallpapers row's badge: none while the collection is empty
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(drag_through(road.card, road.path));
    const QImage over =
        wait_for_shot(std::string(road.name) + "-over-row", answer_limit, [&](const QImage& shot) {
          return row_lit(shot, wallpapers) && preview_over_row(shot, wallpapers);
        });
    EXPECT_TRUE(row_lit(over, wallpapers)) << "the drop row did not light up";
    EXPECT_EQ(visible_program_windows(), 1) << "the platform's preview is drawn over the row";
    ASSERT_TRUE(release());
    ++dropped;
    EXPECT_TRUE(x11::wait_until(answer_limit, [&] {
      return requests_seen("/add_item.json") >= dropped;
    })) << "the lit row did not take the drop";
    // The row's count, none before the first drop, shows another number after each.
    const QImage after =
        wait_for_shot(std::string(road.name) + "-dropped", answer_limit, [&](const QImage& shot) {
          const QImage badge = count_badge(shot, wallpapers);
          return row_at_rest(shot, wallpapers) && !badge.isNull() && badge != count;
        });
    EXPECT_TRUE(row_at_rest(after, wallpapers)) << "the row stayed lit after the drop";
    const QImage badge = count_badge(after, wallpapers);
    EXPECT_FALSE(badge.isNull() || badge == count) << "the row's count did not go up";
    count = badge;
  }
  EXPECT_EQ(requests_seen("/add_item.json"), dropped) << testing::read_bytes(service_log_);
}

// A collection named at length: its view's header keeps the title on the header's one row,
// and nothing of it reaches up under the top bar or down over the grid's empty text.
TEST_P(RealWindowThemes, ALongCollectionNameStaysInsideItsHeader) {
  start_signed_in();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(click(new_collection_x, new_collection_y));
  const QImage open = wait_for_shot("dialog", answer_limit, dialog_shown);
  ASSERT_TRUE(dialog_shown(open)) << "the dialog did not open";
  std::string name;
  while (name.size() < 300) name += "Long way home ";
  name.resize(300);
  ASSERT_TRUE(type(name, 2));
  ASSERT_TRUE(keys({"Return"}));
  const QImage closed =
      wait_for_shot("named", answer_limit, [](const QImage& shot) { return !dialog_shown(shot); });
  ASSERT_FALSE(dialog_shown(closed));
  EXPECT_TRUE(
      x11::wait_until(answer_limit, [&] { return requests_seen("POST /api/v2/collections") > 0; }));

  ASSERT_TRUE(click(sidebar_width / 2, collection_row_y[2]));
  const QImage shown = wait_for_shot("header", answer_limit, [](const QImage& shot) {
    return title_pixels(shot, header_top, header_bottom) > 100;
  });
  EXPECT_GT(title_pixels(shown, header_top, header_bottom), 100) << "no title in the header";
  EXPECT_EQ(title_pixels(shown, top_bar_height, header_top - 4), 0)
      << "the title reaches up out of its header";
  EXPECT_EQ(title_pixels(shown, header_bottom + 4, shown.height()), 0)
      << "the title reaches down over the grid";
}

INSTANTIATE_TEST_SUITE_P(BothThemes, RealWindowThemes,
                         ::testing::Values(ShownTheme{Theme::Dark, "Dark"},
                                           ShownTheme{Theme::White, "White"}),
                         [](const ::testing::TestParamInfo<ShownTheme>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumora::app
