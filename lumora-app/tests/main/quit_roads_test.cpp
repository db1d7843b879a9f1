// Every road out of the program ends the same way: what is pending (a settings write, a ledger
// write, a keyring call) is waited for, bounded, and the newest waiting contents are written
// before the application quits; a write held past the bound is left to itself.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/token_store.hpp"
#include "fake_service/fake_service.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/services.hpp"
#include "support/test_application.hpp"
#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Gate = fake_service::Gate;

// The writers of one file, counted as they begin and end, so that two at once show.
struct Writers {
  std::atomic<int> writing{0};
  std::atomic<int> most_at_once{0};
  std::atomic<int> ended{0};

  template <typename Write>
  Result<void> write(Gate& gate, Write&& body) {
    const int now = ++writing;
    int most = most_at_once.load();
    while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
    }
    (void)gate.wait_for(20s);
    Result<void> done = body();
    --writing;
    ++ended;
    return done;
  }
};

// Every write and keyring call passes the gate first.
struct HeldWork {
  Gate gate;
  Writers settings;
  Writers ledger;
};

// Its calls are written down as they begin. Once abandoned, a held call never reaches the
// keyring, as when the process ends while it waits.
class HeldKeyring final : public TokenStore {
 public:
  explicit HeldKeyring(std::shared_ptr<HeldWork> held) : held_(std::move(held)) {}
  void hold(std::string_view token) { (void)memory_.save(token); }  // at once, past the gate
  void abandon_held_calls() { abandoned_ = true; }
  std::vector<std::string> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  std::optional<std::string> load() override {
    note("load");
    return memory_.load();
  }
  Result<void> save(std::string_view token) override {
    note("save");
    (void)held_->gate.wait_for(20s);
    if (abandoned_) return fail(Error{"abandoned"});
    return memory_.save(token);
  }
  Result<void> clear() override {
    note("clear");
    (void)held_->gate.wait_for(20s);
    if (abandoned_) return fail(Error{"abandoned"});
    return memory_.clear();
  }

 private:
  void note(std::string call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::shared_ptr<HeldWork> held_;
  MemoryTokenStore memory_;
  std::atomic<bool> abandoned_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Nothing waits for a download's metadata file, the quit neither: one still being written when
// a test ends would outlive its folder and print its failure into a later test's capture.
net::Task<void> no_metadata_write(Entry, std::string) { co_return; }

msg::PhotosDownloaded downloaded(std::uint64_t id, const fs::path& folder) {
  return msg::PhotosDownloaded{
      .downloaded = {{testing::photo(id), folder / (std::to_string(id) + ".jpg")}},
      .succeeded = 1};
}

// The program's wiring around a view whose jobs run for real: the application's listeners
// and key map, the main window drawing the root's listeners, and an About window beside it.
struct Program {
  lumora::testing::TempDir dir;
  std::shared_ptr<HeldWork> held = std::make_shared<HeldWork>();
  HeldKeyring* keyring = nullptr;
  uikit::ManualExecutor app_executor;
  testing::TestApplication app{app_executor};
  std::optional<testing::TestView> t;
  std::optional<MainWindowHandle> handle;
  uikit::TestWindow main_window{{1200, 800}, &app.app()};
  uikit::TestWindow about_window{{360, 240}, &app.app()};
  uikit::FocusHandle main_focus;
  uikit::FocusHandle about_focus;

  // With `store`, the program keeps its token there, and `keyring` stays null.
  explicit Program(std::unique_ptr<TokenStore> store = nullptr) {
    uikit::ensure_test_application();
    AppContext context;
    if (!store) {
      auto held_store = std::make_unique<HeldKeyring>(held);
      keyring = held_store.get();
      store = std::move(held_store);
    }
    context.token_store = std::move(store);
    t.emplace(std::move(context), testing::TestViewOptions{.jobs = testing::Jobs::OnRuntime,
                                                            .application = &app});
    Services& services = t->services();
    services.settings_path = dir.path() / "settings.json";
    services.ledger_path = dir.path() / "downloads.json";
    services.sign_out_marker = marker();
    services.metadata_writer = no_metadata_write;
    services.settings_writer = [held = held](const Settings& settings, const fs::path& path) {
      return held->settings.write(held->gate, [&] { return save_settings(settings, path); });
    };
    services.ledger_writer = [held = held](const Ledger& ledger, const fs::path& path) {
      return held->ledger.write(held->gate, [&] { return save_ledger(ledger, path); });
    };
    const Send send = t->view().controls.send;
    handle = MainWindowHandle{.view = send};
    const MainWindowLookup lookup = [this]() -> const std::optional<MainWindowHandle>& {
      return handle;
    };
    register_actions_and_menus(app, lookup);
    quit_on_termination(app, lookup);
    main_window.set_render([this, send](uikit::Cx& cx) -> uikit::Element& {
      return ui::on_root_actions(cx.div().id("root").track_focus(main_focus).size_full(), send);
    });
    main_window.frame();
    main_window.focus(main_focus);
    about_window.set_render([this](uikit::Cx& cx) -> uikit::Element& {
      return cx.div().id("about").track_focus(about_focus).size_full();
    });
    about_window.frame();
    about_window.focus(about_focus);
  }
  ~Program() {
    held->gate.open();
    (void)t->settle();
  }
  bool quit() const { return !app.log.empty() && app.log.back() == "quit"; }
  std::filesystem::path marker() const { return dir.path() / "token.signed-out"; }
};

using Road = std::function<void(Program&)>;

struct NamedRoad {
  const char* name;
  Road take;
};

std::vector<NamedRoad> roads() {
  return {
      {"the close button", [](Program& p) { p.t->send(msg::CloseWindow{}); }},
      {"Super+W", [](Program& p) { EXPECT_TRUE(p.main_window.press_keys("cmd-w")); }},
      {"Ctrl+Q", [](Program& p) { EXPECT_TRUE(p.main_window.press_keys("ctrl-q")); }},
      {"the app menu's Quit",
       [](Program& p) {
         for (const uikit::MenuItem& item : app_menu_items()) {
           if (!item.is_separator() && item.label == "Quit") {
             EXPECT_TRUE(p.main_window.dispatch_action(*item.action));
           }
         }
       }},
      {"the About window's Ctrl+Q",
       [](Program& p) { EXPECT_TRUE(p.about_window.press_keys("ctrl-q")); }},
      {"SIGTERM",
       [](Program& p) {
         ASSERT_EQ(::raise(SIGTERM), 0);
         for (int round = 0; round < 10000 && !p.quit(); ++round) {
           QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
         }
       }},
  };
}

enum class Release {
  BeforeTheRoad,     // the work may still be running when the road is taken
  OnceTheQuitWaits,  // only a quit that waits for it lets it end
};

struct Pending {
  const char* name;
  std::function<void(Program&)> make;   // with the gate closed
  std::function<void(Program&)> check;  // once the road has been taken
  Release release = Release::BeforeTheRoad;
};

std::vector<Pending> pending_work() {
  return {
      {"a settings change behind a running write",
       [](Program& p) {
         p.t->send(msg::ToggleTheme{});    // written, held at the gate
         p.t->send(msg::ToggleSidebar{});  // waits for it
       },
       [](Program& p) {
         const Settings saved = load_settings(p.dir.path() / "settings.json");
         EXPECT_EQ(saved.theme, Theme::White);
         EXPECT_TRUE(saved.sidebar_hidden);
       }},
      {"the start's save of the one-time import",
       [](Program& p) {
         p.t->view().core.settings.migrated_from_electron = true;
         p.t->jobs().settings_save_once = true;
         p.t->start();  // its first job writes the settings, held at the gate
       },
       [](Program& p) {
         EXPECT_TRUE(load_settings(p.dir.path() / "settings.json").migrated_from_electron);
       }},
      {"a download behind a running ledger write",
       [](Program& p) {
         p.t->send(downloaded(1, p.dir.path()));  // written, held at the gate
         p.t->send(downloaded(2, p.dir.path()));  // waits for it
       },
       [](Program& p) {
         const std::vector<Entry> saved = load_ledger(p.dir.path() / "downloads.json").entries;
         ASSERT_EQ(saved.size(), 2u);
         EXPECT_EQ(saved[0].item.id, 2u);
         EXPECT_EQ(saved[1].item.id, 1u);
       }},
      {"a log out's clearing of the keyring",
       [](Program& p) {
         p.keyring->hold("signed-in-token");
         p.t->send(msg::LogOut{});
       },
       [](Program& p) {
         EXPECT_EQ(p.keyring->load(), std::nullopt);
         EXPECT_FALSE(fs::exists(p.marker())) << "the keyring answered in time";
       },
       Release::OnceTheQuitWaits},
  };
}

// Opens the gate once the quit waits for the keyring; gives up when the road is behind.
class OpenOnceTheQuitWaits {
 public:
  OpenOnceTheQuitWaits(Program& p)
      : thread_([keyring = p.t->jobs().keyring, held = p.held, &done = done_] {
          while (!done && keyring->waiting() == 0) std::this_thread::sleep_for(1ms);
          if (!done) held->gate.open();
        }) {}
  ~OpenOnceTheQuitWaits() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(QuitRoads, EachWritesWhatIsPendingBeforeTheApplicationQuits) {
  for (const NamedRoad& road : roads()) {
    for (const Pending& pending : pending_work()) {
      SCOPED_TRACE(std::string(road.name) + ", " + pending.name);
      Program p;
      pending.make(p);
      std::optional<OpenOnceTheQuitWaits> opener;
      if (pending.release == Release::BeforeTheRoad) {
        p.held->gate.open();
      } else {
        opener.emplace(p);
      }
      road.take(p);
      opener.reset();
      ASSERT_TRUE(p.quit());
      pending.check(p);
      EXPECT_LE(p.held->settings.most_at_once.load(), 1) << "one writer of a file at a time";
      EXPECT_LE(p.held->ledger.most_at_once.load(), 1) << "one writer of a file at a time";
    }
  }
}

TEST(QuitRoads, AWriteHeldPastTheBoundIsLeftToItself) {
  Program p;
  p.t->send(msg::ToggleTheme{});
  p.t->send(msg::ToggleSidebar{});
  p.t->send(downloaded(1, p.dir.path()));
  p.t->send(downloaded(2, p.dir.path()));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(p.main_window.press_keys("ctrl-q"));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(p.quit()) << "the wait is bounded";
  for (const Writers* writers : {&p.held->settings, &p.held->ledger}) {
    EXPECT_EQ(writers->ended.load(), 0);
    EXPECT_EQ(writers->most_at_once.load(), 1) << "no second writer beside the held one";
  }
  EXPECT_NE(printed.find("the latest change is not saved"), std::string::npos) << printed;
  EXPECT_NE(printed.find("the latest downloads are not saved"), std::string::npos) << printed;

  // The held writes end as they began, with nothing written over them meanwhile.
  p.held->gate.open();
  ASSERT_TRUE(p.t->settle());
  EXPECT_EQ(p.held->settings.ended.load(), 1);
  EXPECT_EQ(p.held->ledger.ended.load(), 1);
  EXPECT_EQ(load_settings(p.dir.path() / "settings.json").theme, Theme::White);
  EXPECT_EQ(load_ledger(p.dir.path() / "downloads.json").entries.size(), 1u);
}

// The keyring holds a Log Out's clearing past the quit's bound, and the process ends with the
// token still in it: the next start clears it before it reads any token, and starts signed
// out; the start after that is as any other.
TEST(QuitRoads, ALogOutTheKeyringHoldsPastTheBoundStaysDoneAtTheNextStart) {
  Program p;
  p.keyring->hold("signed-in-token");
  p.keyring->abandon_held_calls();
  p.t->send(msg::LogOut{});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(p.main_window.press_keys("ctrl-q"));
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(p.quit());
  ASSERT_EQ(p.keyring->load(), "signed-in-token") << "the keyring never answered";
  EXPECT_TRUE(fs::exists(p.marker()));

  // The keyring as the process left it: the token at the next start, none after it.
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "the next start" : "the start after it");
    auto held = std::make_shared<HeldWork>();
    held->gate.open();
    auto store = std::make_unique<HeldKeyring>(held);
    HeldKeyring& keyring = *store;
    if (pending) keyring.hold("signed-in-token");
    AppContext context;
    context.token_store = std::move(store);
    testing::TestView next(std::move(context),
                           testing::TestViewOptions{.jobs = testing::Jobs::OnRuntime});
    next.services().sign_out_marker = p.marker();
    next.start();
    ASSERT_TRUE(next.pump_until([&] { return !next.view().core.token_loading; }));
    EXPECT_FALSE(next.view().core.state.signed_in);
    EXPECT_EQ(keyring.calls(), std::vector<std::string>{pending ? "clear" : "load"})
        << "no token read before the clear";
    EXPECT_EQ(keyring.load(), std::nullopt);
    EXPECT_FALSE(fs::exists(p.marker()));
  }
}

// A write at the quit that throws is one line on standard error; the other write and the quit
// come all the same.
TEST(QuitRoads, AWriteThatThrowsAtTheQuitIsOneLineAndTheRestStillComes) {
  struct Row {
    const char* name;
    bool settings_throw;
    const char* printed;
  };
  const Row rows[] = {
      {"the settings", true, "failed to save settings: the disk went away\n"},
      {"the ledger", false, "failed to save the download ledger: the disk went away\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Program p;
    // The quit's writes are those on the UI thread.
    const auto at_quit = [ui = std::this_thread::get_id()] {
      if (std::this_thread::get_id() == ui) throw std::runtime_error("the disk went away");
    };
    Services& services = p.t->services();
    if (row.settings_throw) {
      services.settings_writer = [at_quit, next = services.settings_writer](
                                     const Settings& settings, const fs::path& path) {
        at_quit();
        return next(settings, path);
      };
    } else {
      services.ledger_writer = [at_quit, next = services.ledger_writer](const Ledger& ledger,
                                                                        const fs::path& path) {
        at_quit();
        return next(ledger, path);
      };
    }
    for (const Pending& pending : pending_work()) {
      if (pending.release == Release::BeforeTheRoad) pending.make(p);
    }
    p.held->gate.open();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(p.main_window.press_keys("ctrl-q"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(printed, row.printed);
    if (row.settings_throw) {
      EXPECT_EQ(load_ledger(p.dir.path() / "downloads.json").entries.size(), 2u);
    } else {
      EXPECT_TRUE(load_settings(p.dir.path() / "settings.json").sidebar_hidden);
    }
  }
}

// What the keyring answers when it is asked to delete the token.
enum class Answer { Confirms, Refuses, Unreachable, NeverAnswers, HoldsPastTheBound };

// A keyring whose one entry is a file, so that what it holds outlives the process that asked
// it. A deletion it holds waits for let_go(), which the test calls once the quit of the process
// it held has come: what the keyring does then reaches no one.
class FileKeyring final : public CredentialStore {
 public:
  explicit FileKeyring(fs::path entry, Answer answer = Answer::Confirms)
      : entry_(std::move(entry)), answer_(answer) {}
  void answer_from_now(Answer answer) { answer_ = answer; }
  void let_go() { let_go_.open(); }
  int secrets_given() const { return secrets_given_; }
  int deletions_asked() const { return deletions_asked_; }

  Result<std::string> read_secret(std::string_view, std::string_view) override {
    if (answer_ == Answer::Unreachable) return fail(Error{"no session bus"});
    if (!fs::exists(entry_)) return fail(Error{"no stored credential"});
    ++secrets_given_;
    return lumora::testing::read_bytes(entry_);
  }
  Result<void> write_secret(std::string_view, std::string_view, std::string_view secret) override {
    if (answer_ == Answer::Unreachable) return fail(Error{"no session bus"});
    lumora::testing::write_bytes(entry_, secret);
    return {};
  }
  Result<void> delete_secret(std::string_view, std::string_view) override {
    ++deletions_asked_;
    switch (answer_.load()) {
      case Answer::Confirms:
        fs::remove(entry_);
        return {};
      case Answer::Refuses:
        return fail(Error{"the collection is locked"});
      case Answer::Unreachable:
        return fail(Error{"no session bus"});
      case Answer::NeverAnswers:
        (void)let_go_.wait_for(30s);
        return fail(Error{"Timeout was reached"});
      case Answer::HoldsPastTheBound:
        (void)let_go_.wait_for(30s);
        fs::remove(entry_);
        return fail(Error{"answered after the process had ended"});
    }
    return {};
  }

 private:
  const fs::path entry_;
  std::atomic<Answer> answer_;
  Gate let_go_;
  std::atomic<int> secrets_given_{0};
  std::atomic<int> deletions_asked_{0};
};

bool holds(Answer answer) {
  return answer == Answer::NeverAnswers || answer == Answer::HoldsPastTheBound;
}

// The program's files of one user, across its runs.
struct Home {
  fs::path dir;
  fs::path entry() const { return dir / "keyring-entry"; }
  fs::path marker() const { return dir / "config" / "token.signed-out"; }

  // A run of the program on this home: the token in the keyring, with the file fallback.
  std::unique_ptr<Program> run(std::shared_ptr<FileKeyring> keyring) const {
    auto store = std::make_unique<CredentialTokenStore>(std::string(token_service),
                                                        std::string(token_user), keyring);
    store->set_fallback_path(dir / "config" / "token");
    store->set_key_path(dir / "data" / "token.key");
    auto program = std::make_unique<Program>(std::move(store));
    program->held->gate.open();
    program->t->services().sign_out_marker = marker();
    return program;
  }
};

// The run that logs out: it starts signed in, and the keyring answers as `answer` from the Log
// Out on. Its end is the road's.
std::unique_ptr<Program> start_and_log_out(const Home& home,
                                           const std::shared_ptr<FileKeyring>& keyring,
                                           Answer answer) {
  std::unique_ptr<Program> p = home.run(keyring);
  p->t->start();
  EXPECT_TRUE(p->t->pump_until([&] { return !p->t->view().core.token_loading; }));
  EXPECT_TRUE(p->t->view().core.state.signed_in) << "the run began signed in";
  keyring->answer_from_now(answer);
  p->t->send(msg::LogOut{});
  return p;
}

void log_out_then_ctrl_q(const Home& home, Answer answer) {
  auto keyring = std::make_shared<FileKeyring>(home.entry());
  std::unique_ptr<Program> p = start_and_log_out(home, keyring, answer);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(p->main_window.press_keys("ctrl-q"));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(p->quit());
  keyring->let_go();
}

constexpr const char* log_out_home_variable = "LUMORA_LOG_OUT_HOME";
constexpr const char* log_out_answer_variable = "LUMORA_LOG_OUT_ANSWER";

// The Log Out's run of the SIGKILL road, in a process of its own: it says when it has logged
// out, then runs until it is killed.
void log_out_and_wait_to_be_killed(const Home& home, Answer answer) {
  auto keyring = std::make_shared<FileKeyring>(home.entry());
  std::unique_ptr<Program> p = start_and_log_out(home, keyring, answer);
  lumora::testing::write_bytes(home.dir / "logged-out", "");
  (void)p->t->pump_until([] { return false; }, 20s);
}

void log_out_then_sigkill(const Home& home, Answer answer) {
  namespace child = lumora::testing::child;
  std::vector<std::string> environment = child::current_environment();
  environment.push_back(std::string(log_out_home_variable) + "=" + home.dir.string());
  environment.push_back(std::string(log_out_answer_variable) + "=" +
                        std::to_string(static_cast<int>(answer)));
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const fs::path output = home.dir / "child.txt";
  const int pid =
      child::spawn({fs::read_symlink("/proc/self/exe").string(), filter}, environment, output);
  ASSERT_GE(pid, 0);
  bool logged_out = false;
  // Bounded: 600 looks, 50 ms apart.
  for (int look = 0; look < 600 && !logged_out; ++look) {
    logged_out = fs::exists(home.dir / "logged-out");
    if (!logged_out) std::this_thread::sleep_for(50ms);
  }
  if (logged_out) std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(logged_out) << lumora::testing::read_bytes(output);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << lumora::testing::read_bytes(output);
}

// One start after the Log Out, the keyring answering as `answer`: it ends with Ctrl+Q once its
// token is read, or once the keyring holds up the clear that comes before any read.
void start_once_more(const Home& home, Answer answer) {
  auto keyring = std::make_shared<FileKeyring>(home.entry(), answer);
  std::unique_ptr<Program> p = home.run(keyring);
  p->t->start();
  EXPECT_TRUE(p->t->pump_until([&] {
    return !p->t->view().core.token_loading || (holds(answer) && keyring->deletions_asked() > 0);
  }));
  EXPECT_FALSE(p->t->view().core.state.signed_in);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(p->main_window.press_keys("ctrl-q"));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(p->quit());
  keyring->let_go();
  EXPECT_TRUE(p->t->settle());
  EXPECT_FALSE(p->t->view().core.state.signed_in);
  EXPECT_EQ(keyring->secrets_given(), 0) << "no token read";
}

struct KeyringRow {
  const char* name;
  Answer answer;
};

const KeyringRow keyring_rows[] = {
    {"the keyring confirms", Answer::Confirms},
    {"the keyring refuses", Answer::Refuses},
    {"the keyring cannot be reached", Answer::Unreachable},
    {"the keyring never answers", Answer::NeverAnswers},
    {"the keyring holds past the quit's bound", Answer::HoldsPastTheBound},
};

// Whatever the keyring answered at the Log Out and however its run ended, every start after it
// is signed out and reads no token: the next one with the keyring answering as before, the one
// after it with the keyring well, and one more. The marker stays until the keyring confirms.
void expect_signed_out_ever_after(const Home& home, Answer answer) {
  const bool confirmed = answer == Answer::Confirms;
  EXPECT_EQ(fs::exists(home.marker()), !confirmed) << "after the Log Out's run";
  struct Start {
    const char* name;
    Answer answer;
    bool marked_after;
  };
  const Start starts[] = {
      {"the next start, the keyring still as it was", answer, !confirmed},
      {"the start after it, the keyring well", Answer::Confirms, false},
      {"one more start", Answer::Confirms, false},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    start_once_more(home, start.answer);
    EXPECT_EQ(fs::exists(home.marker()), start.marked_after);
  }
  EXPECT_FALSE(fs::exists(home.entry())) << "the token is out of the keyring";
}

TEST(LogOutRoads, CtrlQAtOnceThenEveryStartIsSignedOut) {
  for (const KeyringRow& row : keyring_rows) {
    SCOPED_TRACE(row.name);
    const lumora::testing::TempDir dir;
    const Home home{dir.path()};
    lumora::testing::write_bytes(home.entry(), "signed-in-token");
    log_out_then_ctrl_q(home, row.answer);
    expect_signed_out_ever_after(home, row.answer);
  }
}

TEST(LogOutRoads, SigkillAfterTheLogOutThenEveryStartIsSignedOut) {
  const char* child_home = std::getenv(log_out_home_variable);
  const char* child_answer = std::getenv(log_out_answer_variable);
  if (child_home != nullptr && child_answer != nullptr) {
    log_out_and_wait_to_be_killed(Home{child_home}, static_cast<Answer>(std::atoi(child_answer)));
    return;
  }
  for (const KeyringRow& row : keyring_rows) {
    SCOPED_TRACE(row.name);
    const lumora::testing::TempDir dir;
    const Home home{dir.path()};
    lumora::testing::write_bytes(home.entry(), "signed-in-token");
    log_out_then_sigkill(home, row.answer);
    expect_signed_out_ever_after(home, row.answer);
  }
}

}  // namespace
}  // namespace lumora::app
