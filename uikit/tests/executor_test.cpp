#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uikit/assets.hpp"
#include "uikit/entity.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_context.hpp"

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

// A notify reaches the windows that read the entity while rendering, and only those; a
// window that was closed, or an entity that is gone, is passed over.
TEST(EntityNotify, MarksDirtyTheWindowsThatRenderedIt) {
  Entity<View> view;
  Entity<View> other;
  const WeakHandle<View> handle = view.weak();
  auto reader = std::make_unique<TestWindow>(Size{100, 100});
  TestWindow second_reader({100, 100});
  TestWindow bystander({100, 100});
  const auto render_with = [](const Entity<View>& entity) {
    return
        [&entity](Cx& cx) -> Element& { return cx.text(std::to_string(entity.get().completions)); };
  };
  reader->set_render(render_with(view));
  second_reader.set_render(render_with(view));
  bystander.set_render(render_with(other));
  // Read outside a render: no window is remembered for it.
  EXPECT_EQ(view.get().completions, 0);
  for (int frame = 0; frame < 2; ++frame) {  // read again: remembered once
    reader->layout();
    second_reader.layout();
    bystander.layout();
  }

  struct Row {
    const char* name;
    std::function<void()> notify;
  };
  const Row rows[] = {{"entity", [&] { view.notify(); }},
                      {"weak handle", [&] { EXPECT_TRUE(handle.notify()); }}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reader->layout();
    second_reader.layout();
    bystander.layout();
    row.notify();
    EXPECT_TRUE(reader->dirty());
    EXPECT_TRUE(second_reader.dirty());
    EXPECT_FALSE(bystander.dirty());
  }

  reader.reset();
  second_reader.layout();
  view.notify();  // the closed window is skipped
  EXPECT_TRUE(second_reader.dirty());

  WeakHandle<View> gone;
  {
    Entity<View> dropped;
    gone = dropped.weak();
  }
  EXPECT_FALSE(gone.notify());
}

// The executor, image cache and assets are one context: setting one part keeps the others,
// and the window is re-rendered for it.
TEST(WindowContext, OnePartSetKeepsTheOthers) {
  ManualExecutor ui;
  MemoryAssets assets;
  ImageCache cache(nullptr, &assets, ui, inline_runner());
  TestWindow window({100, 100});
  window.set_render([](Cx& cx) -> Element& { return cx.div(); });
  EXPECT_EQ(window_context(window), WindowContext{});

  set_window_context(window, {.executor = &ui, .images = &cache, .assets = &assets});
  EXPECT_TRUE(window.dirty());
  window.layout();
  ManualExecutor other;
  set_executor(window, other);
  EXPECT_TRUE(window.dirty());
  EXPECT_EQ(window_context(window),
            (WindowContext{.executor = &other, .images = &cache, .assets = &assets}));
  set_image_cache(window, nullptr);
  window.set_assets(nullptr);
  EXPECT_EQ(window_context(window), WindowContext{.executor = &other});
  EXPECT_EQ(image_cache(window), nullptr);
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
