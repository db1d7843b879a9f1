#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <string>
#include <thread>
#include <vector>

#include "uikit/entity.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

using namespace std::chrono_literals;

TEST(ManualExecutor, FiresTimersInDueOrderAtTheirOwnTime) {
  ManualExecutor ex;
  std::vector<std::pair<std::string, Duration>> log;
  const TimePoint zero = ex.now();
  auto record = [&](std::string name) {
    return [&, name] { log.emplace_back(name, ex.now() - zero); };
  };
  ex.after(1500ms, record("toast hides"));
  ex.after(500ms, record("state saved"));
  const TimerId cancelled = ex.after(700ms, record("cancelled"));
  ex.cancel(cancelled);
  // A timer that sets another: the second one fires in the same advance when it falls due.
  ex.after(200ms, [&] {
    log.emplace_back("fade starts", ex.now() - zero);
    ex.after(200ms, record("fade ends"));
  });
  ex.post(record("posted"));

  ex.advance(1s);
  EXPECT_EQ(
      log,
      (std::vector<std::pair<std::string, Duration>>{
          {"posted", 0ms}, {"fade starts", 200ms}, {"fade ends", 400ms}, {"state saved", 500ms}}));
  EXPECT_EQ(ex.now() - zero, Duration(1s));
  ex.advance(500ms);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), (std::pair<std::string, Duration>{"toast hides", 1500ms}));
}

TEST(ManualExecutor, RunsWorkPostedFromOtherThreadsOnlyWhenAsked) {
  ManualExecutor ex;
  std::vector<int> ran;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&ex, &ran, i] { ex.post([&ran, i] { ran.push_back(i); }); });
  }
  for (auto& w : workers) w.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(ex.pending(), 4u);
  EXPECT_EQ(ex.run_pending(), 4u);
  EXPECT_EQ(ran.size(), 4u);
}

struct View {
  int completions = 0;
};

TEST(WeakHandle, ACompletionForADroppedViewDoesNothing) {
  ManualExecutor ui;
  auto view = std::make_unique<Entity<View>>();
  const WeakHandle<View> handle = view->weak();
  // Two jobs finish on a worker; their completions run on the UI executor.
  std::thread([&ui, handle] {
    ui.post([handle] { handle.update([](View& v) { ++v.completions; }); });
    ui.post([handle] { handle.update([](View& v) { ++v.completions; }); });
  }).join();
  ui.run_pending();
  EXPECT_EQ(view->get().completions, 2);

  ui.post(
      [handle] { EXPECT_FALSE(handle.update([](View&) { ADD_FAILURE() << "view is gone"; })); });
  view.reset();
  ui.run_pending();
  EXPECT_FALSE(handle.alive());
}

TEST(QtExecutor, RunsPostedWorkOnTheUiThreadAndCancelsTimers) {
  ensure_test_application();
  QtExecutor ex;
  Qt::HANDLE ran_on = nullptr;
  std::thread([&] { ex.post([&] { ran_on = QThread::currentThreadId(); }); }).join();
  bool fired = false;
  const TimerId timer = ex.after(0ms, [&] { fired = true; });
  ex.cancel(timer);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran_on, QThread::currentThreadId());
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace uikit
