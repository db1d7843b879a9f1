/*
 * Exercises the network runtime from start-up to shutdown: how many threads it has, what they are
 * called, how task results and exceptions travel, and which work is refused once it stops. Cases
 * that need a first use, or that end the runtime for good, run in a child process, print what they
 * saw to stderr and are judged by matching that line and the exit code. The remaining cases share
 * one live runtime in the test process, so none of them may call shutdown. Small coroutines supply
 * work that sleeps, answers or throws, and thread counts are read from /proc to show what is still
 * alive.
 */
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

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"
#include "test_support/run_task.hpp"

namespace lumora::net {
namespace {

using namespace std::chrono_literals;

// Linux lists one directory per live thread under /proc/self/task, with the thread's name in its
// comm file. The kernel keeps at most 15 characters of a name, so a longer argument would match
// nothing.
int count_threads_named(std::string_view name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // A thread may end between being listed and being opened here. The read then fails, line stays
    // empty and the thread is not counted.
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  return count;
}

std::string current_thread_name() {
  // Linux needs room for at least 16 bytes, terminator included. Zero-filling makes the result an
  // empty string if the call fails.
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Waits, within a bound, for the runtime's threads to be gone: a joined thread can stay listed
// for a moment while the kernel ends it. Far below the pool's 10 s keep-alive, so an idle
// thread that was not told to leave is still seen.
int runtime_threads_left() {
  // The steady clock keeps the bound right even if the wall clock is changed. Zero is returned as
  // soon as it is seen; otherwise the last count is returned after about two seconds.
  const auto until = std::chrono::steady_clock::now() + 2s;
  int left = count_threads_named(thread_name);
  while (left > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    left = count_threads_named(thread_name);
  }
  return left;
}

Task<void> sleep_for(std::chrono::milliseconds duration) {
  // The timer lives in the coroutine frame, so it outlasts the wait. Awaiting it suspends the task
  // and leaves the worker free, unlike a sleep of the thread.
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

// Sleeping first means the exception is thrown after a resumption, not during the coroutine's
// first run.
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
  // In this style the child runs the test binary again from its start instead of only forking, so
  // it inherits no runtime or threads from the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::latch start(2);
        NetworkRuntime* seen[2] = {};
        std::thread first([&] {
          // Neither thread goes past the latch until both have arrived, which brings the two first
          // calls as close together as possible.
          start.arrive_and_wait();
          // Each thread writes its own element, and both are joined before the array is read, so
          // no lock is needed.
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

// Shutdown is for good, so each case runs in a fresh process.
TEST(NetworkRuntimeDeathTest,
     ShutdownJoinsWorkersIdlePoolThreadsAndTheEngineWithATransferInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 whatever happened, so the verdict rests on the printed line. A wait
  // that timed out shows up there as a 0 and not as a hang.
  EXPECT_EXIT(
      {
        auto never = network_runtime().spawn([]() -> Task<int> {
          // The latest possible time point never arrives, so this task is still suspended when
          // shutdown begins.
          asio::steady_timer timer(co_await asio::this_coro::executor,
                                   asio::steady_timer::time_point::max());
          co_await timer.async_wait(asio::use_awaitable);
          co_return 0;
        }());
        // Three jobs at once need three pool threads, which then sit idle in their keep-alive.
        auto together = std::make_shared<std::latch>(3);
        auto jobs = network_runtime().spawn([](std::shared_ptr<std::latch> together) -> Task<int> {
          // Each job blocks until three have arrived. With fewer than three pool threads none
          // could finish, and ran would be 0.
          auto job = [together] { together->arrive_and_wait(); };
          // The first two jobs are spawned so that they run beside this task. Awaiting one of them
          // here would wait for partners not yet submitted.
          auto first = network_runtime().spawn(run_blocking(job));
          auto second = network_runtime().spawn(run_blocking(job));
          co_await run_blocking(job);
          (void)co_await first.join();
          (void)co_await second.join();
          co_return 3;
        }(together));
        const bool jobs_ran =
            jobs.wait_for(lumora::testing::task_bound) == std::optional<Result<int>>(3);
        auto service = fake_service::FakeService::start();
        auto gate = std::make_shared<fake_service::Gate>();
        service->route("GET", "/held", fake_service::Reply{.body = "never", .hold = gate});
        auto client = HttpClient::build("test-agent/1.0");
        auto in_flight =
            network_runtime().spawn(client->fetch(Request{.url = service->base_url() + "/held"}));
        const bool arrived = service->wait_for_requests(1, lumora::testing::task_bound);
        // Below the pool's 10 s keep-alive: the idle threads must be told to leave.
        const bool joined = network_runtime().shutdown(5s);
        std::fprintf(stderr, "ran=%d arrived=%d joined=%d left=%d\n", jobs_ran, arrived, joined,
                     runtime_threads_left());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "ran=1 arrived=1 joined=1 left=0");
}

// Takes one result before shutdown to show that the runtime worked, then tries a task, a blocking
// job and a shutdown hook after it. The zero wait gives an outcome only if the refusal is already
// there; a pending or successful task would print "no failure".
TEST(NetworkRuntimeDeathTest, AfterShutdownNewWorkIsRefusedAndShutdownAgainIsHarmless) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ran =
            network_runtime().spawn(answer_after_sleep()).wait_for(lumora::testing::task_bound) ==
            std::optional<Result<int>>(42);
        const bool first = network_runtime().shutdown(lumora::testing::task_bound);
        // Fails at once: nothing is left to run it.
        auto late = network_runtime().spawn(answer_after_sleep()).wait_for(0s);
        std::string refused = late && !late->has_value() ? late->error().message : "no failure";
        const bool blocking_refused = !network_runtime().spawn_blocking([] {});
        bool stopped_at_once = false;
        network_runtime().on_shutdown([&] { stopped_at_once = true; });
        const bool again = network_runtime().shutdown(lumora::testing::task_bound);
        std::fprintf(stderr, "ran=%d first=%d spawn=[%s] blocking_refused=%d hook=%d again=%d\n",
                     ran, first, refused.c_str(), blocking_refused, stopped_at_once, again);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "ran=1 first=1 spawn=\\[the network runtime has shut down\\] "
      "blocking_refused=1 hook=1 again=1");
}

TEST(NetworkRuntimeDeathTest, ShutdownGivesUpOnABusyJobAtTheBoundAndALaterCallJoinsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The wait for started makes sure the job occupies its thread before the 50 ms bound begins. It
  // is skipped if the job was refused, since nobody would then count the latch down.
  EXPECT_EXIT(
      {
        auto release = std::make_shared<std::promise<void>>();
        auto started = std::make_shared<std::latch>(1);
        const bool accepted =
            network_runtime().spawn_blocking([started, released = release->get_future().share()] {
              started->count_down();
              // Holds the pool thread until the promise is set, which happens only after the first
              // shutdown has returned.
              released.wait();
            });
        if (accepted) started->wait();
        const bool gave_up = !network_runtime().shutdown(50ms);
        release->set_value();
        const bool joined = network_runtime().shutdown(lumora::testing::task_bound);
        std::fprintf(stderr, "accepted=%d gave_up=%d joined=%d left=%d\n", accepted, gave_up,
                     joined, runtime_threads_left());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "accepted=1 gave_up=1 joined=1 left=0");
}

// Both workers are held inside their tasks while shutdown begins; released, one task makes the
// process's first transfer and the other asks for a blocking job. Both are turned down without
// an exception escaping into the workers.
void ask_for_work_while_shutdown_runs() {
  auto held = std::make_shared<std::latch>(2);
  auto release = std::make_shared<std::promise<void>>();
  // A shared future can be copied, so both tasks get their own copy of hold and one set_value
  // frees them together.
  auto hold = [held, released = release->get_future().share()] {
    held->count_down();
    released.wait();  // blocks the worker itself
  };
  // The lambda is a temporary that is gone before the task ends. What the coroutine needs is
  // therefore passed as a parameter, which is copied into its frame, and not captured.
  auto fetching = network_runtime().spawn([](auto hold) -> Task<void> {
    hold();
    // Reached only after release, by which time the first shutdown call has already begun and
    // timed out.
    auto client = HttpClient::build("test-agent/1.0");
    Request request{.url = "http://127.0.0.1:1/"};
    (void)co_await client->fetch(std::move(request));
  }(hold));
  auto blocking = network_runtime().spawn([](auto hold) -> Task<void> {
    hold();
    co_await run_blocking([] {});
  }(hold));
  // Returns once both tasks are inside hold, each blocking a worker. With a single worker the
  // second task could not start and this would wait forever.
  held->wait();
  // No worker can leave while it is blocked, so the 50 ms must run out.
  const bool gave_up = !network_runtime().shutdown(50ms);
  release->set_value();
  const bool joined = network_runtime().shutdown(lumora::testing::task_bound);
  std::fprintf(stderr, "gave_up=%d joined=%d left=%d\n", gave_up, joined, runtime_threads_left());
  std::_Exit(0);
}

TEST(NetworkRuntimeDeathTest, WorkAskedForWhileShutdownRunsIsTurnedDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception escaping a worker would terminate the child, and the expected exit code 0 would
  // not be seen.
  EXPECT_EXIT(ask_for_work_while_shutdown_runs(), ::testing::ExitedWithCode(0),
              "gave_up=1 joined=1 left=0");
}

TEST(NetworkRuntime, WorkersAndBlockingThreadsCarryTheName) {
  auto names = lumora::testing::run_task([]() -> Task<std::pair<std::string, std::string>> {
    // Runs before anything is awaited, so this is the name of the worker itself.
    std::string worker = current_thread_name();
    std::string blocking = co_await run_blocking([] { return current_thread_name(); });
    co_return std::pair{worker, blocking};
  }());
  ASSERT_TRUE(names);
  // The name is spelled out here, while the thread counts use the thread_name constant and would
  // follow a change to it. Both kinds of thread share it, so runtime_threads_left covers workers
  // and pool threads alike.
  EXPECT_EQ(names->first, "lumora-net");
  EXPECT_EQ(names->second, "lumora-net");
}

TEST(NetworkRuntime, BlockingJobGivesItsValueOrRethrowsInTheTask) {
  auto outcome = lumora::testing::run_task([]() -> Task<std::string> {
    const int value = co_await run_blocking([] { return 7; });
    std::string caught;
    try {
      // The exception crosses from the pool thread to the awaiting task, where an ordinary catch
      // sees its original type and text.
      co_await run_blocking([]() -> int { throw std::runtime_error("disk gone"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    // A job without a result takes the void path, and the task can still await after a caught
    // failure.
    co_await run_blocking([] {});
    co_return std::to_string(value) + " " + caught;
  }());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, "7 disk gone");
}

TEST(NetworkRuntime, DroppedHandleLeavesTheTaskRunningToItsEnd) {
  // The test keeps its own reference to the promise. If dropping the handle destroyed the task,
  // the promise would stay unset and the wait would time out; were the task the sole owner, a
  // broken promise would also make the future ready.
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
    // Every row gets a fresh task, because an outcome is observed in one way per handle.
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
          // The failure comes back as a value and is not rethrown, so this task goes on to return
          // it.
          Result<int> joined = co_await h.join();
          co_return joined;
        }(std::move(handle)));
        // There are two layers: this checks that the observing task itself finished, and the inner
        // result is the outcome of the task that threw.
        ASSERT_TRUE(joined);
        outcome = std::move(*joined);
        break;
      }
    }
    // Empty here would mean that the wait timed out, which is different from an outcome holding an
    // error.
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(outcome->has_value());
    // The message is a fixed prefix followed by the exception's what(), here "boom".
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
    // At 30 ms against the other task's 1 ms, the answer is very likely there before the callback
    // is set.
    co_await sleep_for(30ms);
    ended->set_value();
  }(&ended));
  ASSERT_EQ(ended.get_future().wait_for(lumora::testing::task_bound), std::future_status::ready);
  // Waits for the marker task to finish, since it holds a pointer to a promise on this stack.
  ASSERT_TRUE(marker.wait_for(lumora::testing::task_bound));
  std::optional<Result<int>> seen;
  // Either already ended (runs here at once) or ends soon on a worker; both deliver once.
  std::promise<void> delivered;
  handle.on_complete([&](Result<int> r) {
    // Stored before the promise is set, so the test thread, which reads seen only after its wait,
    // sees the finished write. A second delivery would make set_value throw, as a promise takes
    // one value.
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
  // An empty optional means only that time ran out; the task stays pending and the handle keeps
  // its link to it.
  EXPECT_FALSE(handle.wait_for(50ms).has_value());
  EXPECT_FALSE(handle.wait_for(1ms).has_value());  // still usable after a time-out
}

}  // namespace
}  // namespace lumora::net
