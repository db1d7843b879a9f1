#include "lumora/api/net/runtime.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <asio/steady_timer.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

#include "net/run_task.hpp"

namespace lumora::net {
namespace {

using namespace std::chrono_literals;

int count_threads_named(std::string_view name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  return count;
}

std::string current_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

Task<void> sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

Task<int> throw_after_sleep() {
  co_await sleep_for(1ms);
  throw std::runtime_error("boom");
}

Task<int> answer_after_sleep() {
  co_await sleep_for(1ms);
  co_return 42;
}

// A fresh process, so that this really is the first use of the runtime.
TEST(NetworkRuntimeDeathTest, TwoFirstUsesAtOnceBuildOneRuntimeWithTwoWorkers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::latch start(2);
        NetworkRuntime* seen[2] = {};
        std::thread first([&] {
          start.arrive_and_wait();
          seen[0] = &network_runtime();
        });
        std::thread second([&] {
          start.arrive_and_wait();
          seen[1] = &network_runtime();
        });
        first.join();
        second.join();
        const int named = count_threads_named(thread_name);
        std::fprintf(stderr, "runtimes=%d named=%d\n", seen[0] == seen[1] ? 1 : 2, named);
        std::_Exit(seen[0] == seen[1] && named == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "runtimes=1 named=2");
}

TEST(NetworkRuntime, WorkersAndBlockingThreadsCarryTheName) {
  auto names = lumora::testing::run_task([]() -> Task<std::pair<std::string, std::string>> {
    std::string worker = current_thread_name();
    std::string blocking = co_await run_blocking([] { return current_thread_name(); });
    co_return std::pair{worker, blocking};
  }());
  ASSERT_TRUE(names);
  EXPECT_EQ(names->first, "lumora-net");
  EXPECT_EQ(names->second, "lumora-net");
}

TEST(NetworkRuntime, BlockingJobGivesItsValueOrRethrowsInTheTask) {
  auto outcome = lumora::testing::run_task([]() -> Task<std::string> {
    const int value = co_await run_blocking([] { return 7; });
    std::string caught;
    try {
      co_await run_blocking([]() -> int { throw std::runtime_error("disk gone"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    co_await run_blocking([] {});
    co_return std::to_string(value) + " " + caught;
  }());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, "7 disk gone");
}

TEST(NetworkRuntime, DroppedHandleLeavesTheTaskRunningToItsEnd) {
  auto finished = std::make_shared<std::promise<void>>();
  auto done = finished->get_future();
  {
    auto handle =
        network_runtime().spawn([](std::shared_ptr<std::promise<void>> finished) -> Task<void> {
          co_await sleep_for(20ms);
          finished->set_value();
        }(finished));
  }
  EXPECT_EQ(done.wait_for(lumora::testing::task_bound), std::future_status::ready);
}

TEST(NetworkRuntime, ThrowingTaskEndsAbnormallyForEveryKindOfObserver) {
  enum class Observer { WaitFor, Callback, Join };
  struct Row {
    const char* name;
    Observer observer;
  };
  const Row rows[] = {{"wait with time-out", Observer::WaitFor},
                      {"completion callback", Observer::Callback},
                      {"awaited from another task", Observer::Join}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto handle = network_runtime().spawn(throw_after_sleep());
    std::optional<Result<int>> outcome;
    switch (row.observer) {
      case Observer::WaitFor:
        outcome = handle.wait_for(lumora::testing::task_bound);
        break;
      case Observer::Callback: {
        std::promise<Result<int>> delivered;
        auto future = delivered.get_future();
        handle.on_complete([&delivered](Result<int> r) { delivered.set_value(std::move(r)); });
        ASSERT_EQ(future.wait_for(lumora::testing::task_bound), std::future_status::ready);
        outcome = future.get();
        break;
      }
      case Observer::Join: {
        auto joined = lumora::testing::run_task([](JoinHandle<int> h) -> Task<Result<int>> {
          Result<int> joined = co_await h.join();
          co_return joined;
        }(std::move(handle)));
        ASSERT_TRUE(joined);
        outcome = std::move(*joined);
        break;
      }
    }
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error().message, "the task ended abnormally: boom");
  }
  // The failures ended those tasks alone: the workers still run the next one.
  auto after = network_runtime().spawn(answer_after_sleep()).wait_for(lumora::testing::task_bound);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, Result<int>(42));
}

TEST(NetworkRuntime, CallbackSetLateStillGetsTheOutcomeOnce) {
  auto handle = network_runtime().spawn(answer_after_sleep());
  std::promise<void> ended;
  auto marker = network_runtime().spawn([](std::promise<void>* ended) -> Task<void> {
    co_await sleep_for(30ms);
    ended->set_value();
  }(&ended));
  ASSERT_EQ(ended.get_future().wait_for(lumora::testing::task_bound), std::future_status::ready);
  ASSERT_TRUE(marker.wait_for(lumora::testing::task_bound));
  std::optional<Result<int>> seen;
  // Either already ended (runs here at once) or ends soon on a worker; both deliver once.
  std::promise<void> delivered;
  handle.on_complete([&](Result<int> r) {
    seen = std::move(r);
    delivered.set_value();
  });
  ASSERT_EQ(delivered.get_future().wait_for(lumora::testing::task_bound),
            std::future_status::ready);
  EXPECT_EQ(seen, std::optional<Result<int>>(42));
}

TEST(NetworkRuntime, WaitWithTimeOutOnATaskThatNeverEndsReturnsNone) {
  auto handle = network_runtime().spawn([]() -> Task<int> {
    asio::steady_timer never(co_await asio::this_coro::executor,
                             asio::steady_timer::time_point::max());
    co_await never.async_wait(asio::use_awaitable);
    co_return 0;
  }());
  EXPECT_FALSE(handle.wait_for(50ms).has_value());
  EXPECT_FALSE(handle.wait_for(1ms).has_value());  // still usable after a time-out
}

}  // namespace
}  // namespace lumora::net
