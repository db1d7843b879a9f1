// What could freeze the window now runs off the UI thread: the keyring's calls (in their
// order), the ledger's and the settings' writes (coalesced while one runs), the metadata files
// (one at a time) and the wait of a drag out of the window (one deadline for the whole drag,
// with the events running).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/drag_out.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/serial_jobs.hpp"
#include "shell/test_view.hpp"
#include "test_support/files.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::ids_of;
using testing::Jobs;
using testing::TestView;
using testing::TestViewOptions;

// Closed until opened; what waits on it waits at most ten seconds.
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A keyring that answers only once its gate is open, and writes down each call with the
// thread it ran on.
class SlowKeyring final : public TokenStore {
 public:
  struct Call {
    std::string what;
    std::thread::id thread;
  };
  explicit SlowKeyring(std::optional<std::string> stored) : stored_(std::move(stored)) {}

  std::optional<std::string> load() override {
    gate.pass();
    note("load");
    return stored_;
  }
  Result<void> save(std::string_view token) override {
    gate.pass();
    note("save " + std::string(token));
    return {};
  }
  Result<void> clear() override {
    gate.pass();
    note("clear");
    return {};
  }
  std::vector<Call> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

  Gate gate;

 private:
  void note(std::string what) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(Call{std::move(what), std::this_thread::get_id()});
  }
  std::optional<std::string> stored_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

AppContext context_with(std::unique_ptr<TokenStore> store) {
  AppContext context;
  context.token_store = std::move(store);
  return context;
}

TEST(Keyring, AStartWaitsForItWithTheWindowAnswering) {
  auto keyring = std::make_unique<SlowKeyring>("stored-token");
  SlowKeyring& slow = *keyring;
  TestView t(context_with(std::move(keyring)), TestViewOptions{.jobs = Jobs::OnRuntime});
  t.start();
  // The keyring has not answered: only the spinner shows, and the window takes messages.
  EXPECT_TRUE(t.view().core.token_loading);
  t.send(msg::ToggleSidebar{});
  EXPECT_TRUE(t.view().core.settings.sidebar_hidden);

  slow.gate.open();
  ASSERT_TRUE(t.pump_until([&] { return !t.view().core.token_loading; }));
  EXPECT_TRUE(t.view().core.state.signed_in);
  EXPECT_EQ(t.view().core.state.token, std::optional<std::string>("stored-token"));
  ASSERT_EQ(slow.calls().size(), 1u);
  EXPECT_NE(slow.calls()[0].thread, std::this_thread::get_id());
}

// A keyring whose every call throws, as a library may when the session's service is gone.
class ThrowingKeyring final : public TokenStore {
 public:
  std::optional<std::string> load() override { throw std::runtime_error("the service is gone"); }
  Result<void> save(std::string_view) override { throw std::runtime_error("the service is gone"); }
  Result<void> clear() override { throw std::runtime_error("the service is gone"); }
};

TEST(Keyring, ALoadThatThrowsEndsOnTheSignInScreen) {
  TestView t(context_with(std::make_unique<ThrowingKeyring>()),
             TestViewOptions{.jobs = Jobs::OnRuntime});
  ::testing::internal::CaptureStderr();
  t.start();
  const bool answered = t.pump_until([&] { return !t.view().core.token_loading; });
  const bool ended = t.settle();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered) << "the spinner stays up";
  EXPECT_TRUE(ended);
  EXPECT_FALSE(t.view().core.state.signed_in);
  EXPECT_EQ(t.view().core.state.token, std::nullopt);
  EXPECT_NE(printed.find("reading the token failed: the service is gone\n"), std::string::npos)
      << printed;
}

// The queue keeps its own copy of a job's label: the caller's text may change or go before
// the job runs, as it waits behind another.
TEST(Keyring, AThrowingJobIsReportedUnderTheLabelItWasPushedWith) {
  auto queue = std::make_shared<SerialJobs>();
  Gate gate;
  queue->push([&gate] { gate.pass(); }, "holding the queue");
  std::string label = "clearing the token of the account that logged out";
  queue->push([] { throw std::runtime_error("the service is gone"); }, label);
  label.assign(label.size(), 'x');  // in place: a view of it would now read x's
  ::testing::internal::CaptureStderr();
  gate.open();
  const bool idle = queue->wait_until_idle(std::chrono::steady_clock::now() + 10s);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(idle);
  EXPECT_EQ(printed,
            "clearing the token of the account that logged out failed: the service is gone\n");
}

TEST(Keyring, CallsKeepTheOrderOfTheirEffects) {
  auto keyring = std::make_unique<SlowKeyring>(std::nullopt);
  SlowKeyring& slow = *keyring;
  TestView t(context_with(std::move(keyring)), TestViewOptions{.jobs = Jobs::OnRuntime});
  t.start();
  // Answered sign-in, sign-out, sign-in again, all while the keyring still holds the start.
  t.send(msg::RequestAnswered{SignedIn{.result = SignInResponse{.integration_token = "first"}}});
  t.send(msg::LogOut{});
  // The second sign-in is asked in the session the sign-out began.
  t.send(msg::RequestAnswered{SignedIn{.result = SignInResponse{.integration_token = "second"}},
                              t.view().core.state.session});
  slow.gate.open();
  ASSERT_TRUE(t.pump_until([&] { return slow.calls().size() == 4; }));
  std::vector<std::string> order;
  for (const SlowKeyring::Call& call : slow.calls()) {
    order.push_back(call.what);
    EXPECT_NE(call.thread, std::this_thread::get_id()) << call.what;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"load", "save first", "clear", "save second"}));
}

// A ledger writer that holds each write at its gate and writes down the number of entries.
struct WatchedLedger {
  std::mutex mutex;
  std::vector<std::size_t> written;  // entries of each write, in order
  std::vector<std::thread::id> threads;
  Gate gate;

  Result<void> write(const Ledger& ledger, const std::filesystem::path& path) {
    gate.pass();
    {
      const std::lock_guard lock(mutex);
      written.push_back(ledger.entries.size());
      threads.push_back(std::this_thread::get_id());
    }
    return save_ledger(ledger, path);
  }
  std::vector<std::size_t> writes() {
    const std::lock_guard lock(mutex);
    return written;
  }
};

Item bare_photo(std::uint64_t id) {
  Item item;
  item.id = id;
  item.extension = "jpg";
  item.full_url = "https://img.test/" + std::to_string(id) + ".jpg";
  return item;
}

msg::PhotosDownloaded downloaded(std::uint64_t first, std::uint64_t count,
                                 const std::filesystem::path& folder) {
  msg::PhotosDownloaded done;
  for (std::uint64_t id = first; id < first + count; ++id) {
    done.downloaded.emplace_back(bare_photo(id), folder / (std::to_string(id) + ".jpg"));
  }
  done.succeeded = count;
  return done;
}

TEST(LedgerWrites, RunOffTheUiThreadAndCoalesceWhileOneRuns) {
  lumora::testing::TempDir dir;
  auto watched = std::make_shared<WatchedLedger>();
  TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
  t.services().ledger_path = dir.path() / "downloads.json";
  t.services().ledger_writer = [watched](const Ledger& ledger, const std::filesystem::path& path) {
    return watched->write(ledger, path);
  };

  // A bulk download of a hundred: one write, held at the gate.
  t.send(downloaded(1, 100, dir.path()));
  // Three more finish while it is held: they wait, and go in one next write.
  t.send(downloaded(101, 1, dir.path()));
  t.send(downloaded(102, 2, dir.path()));
  EXPECT_EQ(t.view().core.state.ledger_entries.size(), 103u) << "the view is current at once";
  watched->gate.open();
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(watched->writes(), (std::vector<std::size_t>{100, 103}));
  for (const std::thread::id thread : watched->threads)
    EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(load_ledger(dir.path() / "downloads.json").entries.size(), 103u);
}

// The start-up read of the ledger held at a gate while downloads finish: whatever ends the
// wait, the file keeps what it held, behind the new entries, its own duplicates included.
TEST(LedgerRead, WhatTheFileHeldSurvivesASaveBeforeItIsApplied) {
  struct Row {
    const char* name;
    bool quit;  // true: quitting ends the wait, false: the read is applied
  };
  const Row rows[] = {{"the read applied", false}, {"a quit before it", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lumora::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "downloads.json";
    Ledger old;
    for (const std::uint64_t id : {1, 2, 3, 1}) {  // photo 1 twice, as a file may hold it
      old.entries.push_back(Entry{.item = bare_photo(id), .path = dir.path() / "old.jpg"});
    }
    ASSERT_TRUE(save_ledger(old, file).has_value());
    auto gate = std::make_shared<Gate>();
    TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
    t.services().ledger_path = file;
    t.services().ledger_reader = [gate](const std::filesystem::path& path) {
      gate->pass();
      return read_ledger_file(path);
    };
    t.start();
    msg::PhotosDownloaded done = downloaded(4, 1, dir.path());
    done.downloaded.emplace_back(bare_photo(2), dir.path() / "2.jpg");  // downloaded again
    t.send(std::move(done));
    gate->open();
    if (row.quit) t.send(msg::Quit{});
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(ids_of(load_ledger(file).entries), (std::vector<std::uint64_t>{2, 4, 1, 3, 1}));
    if (row.quit) continue;
    EXPECT_EQ(t.view().core.state.ledger_entries.to_vector(), load_ledger(file).entries);
    // A later batch goes over what the writes hold already; the photo there twice is recorded
    // again last, and only then comes once.
    t.send(downloaded(3, 1, dir.path()));
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(ids_of(load_ledger(file).entries), (std::vector<std::uint64_t>{3, 2, 4, 1, 1}));
    EXPECT_EQ(t.view().core.state.ledger_entries.to_vector(), load_ledger(file).entries);
    t.send(downloaded(1, 1, dir.path()));
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(ids_of(load_ledger(file).entries), (std::vector<std::uint64_t>{1, 3, 2, 4}));
    EXPECT_EQ(t.view().core.state.ledger_entries.to_vector(), load_ledger(file).entries);
  }
}

// A start-up read that cannot vouch for the file: the run's downloads stay in memory, no save
// and no quit writes over the file, and standard error says so.
TEST(LedgerRead, OneThatEndsAbnormallyLeavesTheFileAsItWas) {
  struct Row {
    const char* name;
    std::function<LedgerFileRead(const std::filesystem::path&)> reader;
  };
  const Row rows[] = {
      {"the read throws",
       [](const std::filesystem::path&) -> LedgerFileRead {
         throw std::runtime_error("out of memory");
       }},
      {"the file could be neither read nor moved aside",
       [](const std::filesystem::path&) { return LedgerFileRead{.may_replace = false}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lumora::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "downloads.json";
    Ledger old;
    old.entries.push_back(Entry{.item = bare_photo(1), .path = dir.path() / "old.jpg"});
    ASSERT_TRUE(save_ledger(old, file).has_value());
    const std::string held = lumora::testing::read_bytes(file);
    TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
    t.services().ledger_path = file;
    t.services().ledger_reader = row.reader;
    ::testing::internal::CaptureStderr();
    t.start();
    t.send(downloaded(2, 1, dir.path()));  // before the read has ended, or after
    ASSERT_TRUE(t.settle());
    t.send(downloaded(3, 1, dir.path()));
    ASSERT_TRUE(t.settle());
    t.send(msg::Quit{});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lumora::testing::read_bytes(file), held);
    EXPECT_EQ(ids_of(t.view().core.state.ledger_entries), (std::vector<std::uint64_t>{3, 2}))
        << "kept in memory";
    EXPECT_NE(printed.find("keeps its downloads in memory"), std::string::npos) << printed;
  }
}

// The lines of `text` that hold `part`.
int lines_with(const std::string& text, std::string_view part) {
  int count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (std::string_view(text).substr(at, end - at).find(part) != std::string_view::npos) ++count;
    at = end + 1;
  }
  return count;
}

// The disk is full: each save that fails leaves its file as it was, nothing beside it, and
// one line on standard error.
TEST(FullDisk, AFailedSaveIsOneLineAndLeavesTheFileAsItWas) {
  lumora::testing::TempDir dir;
  const std::filesystem::path settings = dir.path() / "settings.json";
  const std::filesystem::path ledger = dir.path() / "downloads.json";
  ASSERT_TRUE(save_settings(Settings{}, settings).has_value());
  Ledger old;
  old.entries.push_back(Entry{.item = bare_photo(1), .path = dir.path() / "old.jpg"});
  ASSERT_TRUE(save_ledger(old, ledger).has_value());
  const std::string settings_held = lumora::testing::read_bytes(settings);
  const std::string ledger_held = lumora::testing::read_bytes(ledger);
  TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
  t.services().settings_path = settings;
  t.services().ledger_path = ledger;

  // In one process, work an earlier test left running may fail under the same file-size limit,
  // so this test counts the lines naming its own folder.
  const std::string gone_line = "failed to write " + (dir.path() / "gone").string();
  std::string printed;
  {
    lumora::testing::PipedStderr piped;
    const lumora::testing::FileSizeLimit full(16);
    ASSERT_TRUE(full.applied());
    t.send(msg::ToggleTheme{});
    // The photo's folder is gone: its metadata file fails on its own, off the view's jobs.
    t.send(downloaded(2, 1, dir.path() / "gone"));
    ASSERT_TRUE(t.settle());
    ASSERT_TRUE(t.pump_until([&] { return lines_with(piped.printed(), gone_line) > 0; }));
    printed = piped.take();
  }
  EXPECT_EQ(lines_with(printed, "failed to save settings: "), 1) << printed;
  EXPECT_EQ(lines_with(printed, "failed to save the download ledger: "), 1) << printed;
  EXPECT_EQ(lines_with(printed, gone_line), 1) << printed;
  EXPECT_EQ(lines_with(printed, dir.path().string()), 3) << printed;
  EXPECT_EQ(lumora::testing::read_bytes(settings), settings_held);
  EXPECT_EQ(lumora::testing::read_bytes(ledger), ledger_held);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no temporary file beside them";
}

// The token's file on a full disk: the sign-in holds for the run, the file keeps the token it
// held, nothing is left beside it, and standard error says so in one line.
TEST(FullDisk, AFailedTokenSaveIsOneLineAndLeavesTheFileAsItWas) {
  lumora::testing::TempDir dir;
  auto store = std::make_unique<CredentialTokenStore>("service", "user", nullptr);  // the file
  store->set_fallback_path(dir.path() / "token");
  store->set_key_path(dir.path() / "token.key");
  ASSERT_TRUE(store->save("first").has_value());
  const std::string held = lumora::testing::read_bytes(dir.path() / "token");
  TestView t(context_with(std::move(store)), TestViewOptions{.jobs = Jobs::OnRuntime});
  t.start();
  ASSERT_TRUE(t.pump_until([&] { return !t.view().core.token_loading; }));
  std::string printed;
  {
    lumora::testing::PipedStderr piped;
    const lumora::testing::FileSizeLimit full(16);
    ASSERT_TRUE(full.applied());
    t.send(msg::RequestAnswered{
        SignedIn{.result = SignInResponse{.integration_token = "a-token-past-the-disk's-room"}},
        t.view().core.state.session});
    ASSERT_TRUE(t.settle());
    ASSERT_TRUE(t.pump_until([&] { return !piped.printed().empty(); }));
    printed = piped.take();
  }
  EXPECT_TRUE(t.view().core.state.signed_in);
  // Counted by its own line: in one process, work an earlier test left running may print too.
  EXPECT_EQ(lines_with(printed, "failed to save the token: "), 1) << printed;
  EXPECT_EQ(lumora::testing::read_bytes(dir.path() / "token"), held);
  std::set<std::string> names;
  for (const auto& each : std::filesystem::directory_iterator(dir.path())) {
    names.insert(each.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"token", "token.key"})) << "no temporary file beside them";
}

// A metadata writer that notes each photo and how many writes ran at once, each taking a while
// on the blocking pool.
struct WatchedMetadata {
  std::mutex mutex;
  std::vector<std::uint64_t> written;
  int running = 0;
  int most_at_once = 0;

  void begin() {
    const std::lock_guard lock(mutex);
    most_at_once = std::max(most_at_once, ++running);
  }
  void end(std::uint64_t id) {
    const std::lock_guard lock(mutex);
    --running;
    written.push_back(id);
  }
  std::size_t count() {
    const std::lock_guard lock(mutex);
    return written.size();
  }
};

net::Task<void> watched_metadata_write(std::shared_ptr<WatchedMetadata> watched, Entry entry) {
  watched->begin();
  auto take_a_while = [] { std::this_thread::sleep_for(2ms); };  // named: see net::spawn_task
  co_await net::run_blocking(std::move(take_a_while));
  watched->end(entry.item.id);
}

TEST(MetadataWrites, ABulkDownloadsGoOneAtATimeInItsOrder) {
  lumora::testing::TempDir dir;
  auto watched = std::make_shared<WatchedMetadata>();
  TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
  t.services().metadata_writer = [watched](Entry entry, std::string) {
    return watched_metadata_write(watched, std::move(entry));
  };
  t.send(downloaded(1, 20, dir.path()));
  ASSERT_TRUE(t.pump_until([&] { return watched->count() == 20; }));
  std::vector<std::uint64_t> order;
  for (std::uint64_t id = 1; id <= 20; ++id) order.push_back(id);
  const std::lock_guard lock(watched->mutex);
  EXPECT_EQ(watched->most_at_once, 1);
  EXPECT_EQ(watched->written, order);
}

TEST(SettingsWrites, TheNewestWaitingOneIsWrittenBeforeQuitting) {
  lumora::testing::TempDir dir;
  TestView t({}, TestViewOptions{.jobs = Jobs::OnRuntime});
  t.services().settings_path = dir.path() / "settings.json";
  t.send(msg::ToggleTheme{});    // white: written
  t.send(msg::ToggleSidebar{});  // waits for it, or goes at once
  t.send(msg::ToggleTheme{});    // dark again: the newest
  t.send(msg::CloseWindow{});    // no shell window: nothing of the bounds, then quit
  const Settings saved = load_settings(dir.path() / "settings.json");
  EXPECT_EQ(saved.theme, Theme::Dark);
  EXPECT_TRUE(saved.sidebar_hidden);
}

// Jobs that run until their gate opens.
net::JoinHandle<Result<std::filesystem::path>> held_job(std::shared_ptr<Gate> gate,
                                                        std::filesystem::path file) {
  return net::spawn_task(
      [](std::shared_ptr<Gate> held,
         std::filesystem::path path) -> net::Task<Result<std::filesystem::path>> {
        auto pass = [held] { held->pass(); };  // named: see net::spawn_task
        co_await net::run_blocking(std::move(pass));
        co_return path;
      },
      std::move(gate), std::move(file));
}

TEST(DragOutFiles, OneDeadlineForTheWholeDragWithTheEventsRunning) {
  RunningJobs jobs;
  auto gate = std::make_shared<Gate>();
  for (std::uint64_t id = 1; id <= 3; ++id) {
    jobs.drag_out_tasks.emplace(id, held_job(gate, "/drag-out/" + std::to_string(id) + ".jpg"));
  }
  std::vector<std::chrono::nanoseconds> waits;
  const WaitInLoop wait = [&](const std::function<bool()>& done, std::chrono::nanoseconds timeout) {
    waits.push_back(timeout);
    return done();  // the deadline passes at once
  };
  EXPECT_EQ(collect_drag_out_files(jobs, {1, 2, 3}, wait), std::nullopt);
  EXPECT_EQ(waits, std::vector<std::chrono::nanoseconds>{drag_out_wait}) << "not one a photo";
  EXPECT_TRUE(jobs.drag_out_tasks.empty()) << "those that ran over may be prepared again";
  gate->open();
}

TEST(DragOutFiles, TheReadyFilesInTheDragsOrderOnceTheJobsEnd) {
  RunningJobs jobs;
  auto gate = std::make_shared<Gate>();
  jobs.drag_out_files.emplace(2, "/drag-out/2.jpg");
  jobs.drag_out_tasks.emplace(1, held_job(gate, "/drag-out/1.jpg"));
  const WaitInLoop wait = [&](const std::function<bool()>& done, std::chrono::nanoseconds) {
    gate->open();
    for (int round = 0; round < 1000 && !done(); ++round) std::this_thread::sleep_for(1ms);
    return done();
  };
  EXPECT_EQ(collect_drag_out_files(jobs, {1, 2}, wait),
            (std::vector<std::filesystem::path>{"/drag-out/1.jpg", "/drag-out/2.jpg"}));
}

}  // namespace
}  // namespace lumora::app
