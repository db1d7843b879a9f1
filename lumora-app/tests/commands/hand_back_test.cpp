// The seam between the network runtime and the UI thread: outcomes are applied on the thread
// that runs the UI executor, only through the weak handle, and only while the view exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/hand_back.hpp"
#include "support/root_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;
using testing::wait_until;

struct Probe {
  std::vector<std::string> seen{};
  std::thread::id applied_on{};
};

// Coroutine arguments and awaited jobs are named values moved in: GCC 12 destroys a temporary
// there twice.

// A job that waits for the test to let it finish, so that the test decides what comes first.
net::Task<int> released_job(std::shared_future<void> release, int value) {
  auto job = [release, value] {
    release.wait_for(10s);
    return value;
  };
  int result = co_await net::run_blocking(std::move(job));
  co_return result;
}

net::Task<int> throwing_job() {
  auto job = []() -> int { throw std::runtime_error("disk gone"); };
  int result = co_await net::run_blocking(std::move(job));
  co_return result;
}

class HandBackTest : public ::testing::Test {
 protected:
  std::shared_ptr<uikit::ManualExecutor> executor_ = std::make_shared<uikit::ManualExecutor>();
  std::optional<uikit::Entity<Probe>> probe_{uikit::Entity<Probe>{}};
  HandBack<Probe> hand_back_{executor_, probe_->weak()};
};

TEST_F(HandBackTest, OutcomeIsAppliedOnTheUiThreadOnlyWhenTheExecutorRuns) {
  std::promise<void> release;
  hand_back_.spawn(
      released_job(release.get_future().share(), 7), [](Probe& probe, Result<int> outcome) {
        probe.applied_on = std::this_thread::get_id();
        probe.seen.push_back(outcome ? std::to_string(*outcome) : outcome.error().message);
      });
  release.set_value();
  // The job ends on a runtime thread; nothing reaches the view until the UI executor runs it.
  ASSERT_TRUE(wait_until([&] { return executor_->pending() > 0; }));
  EXPECT_TRUE(probe_->get().seen.empty());
  executor_->run_pending();
  EXPECT_EQ(probe_->get().seen, std::vector<std::string>{"7"});
  EXPECT_EQ(probe_->get().applied_on, std::this_thread::get_id());
}

TEST_F(HandBackTest, AJobThatThrowsIsAFailedOutcome) {
  hand_back_.spawn(throwing_job(), [](Probe& probe, Result<int> outcome) {
    probe.seen.push_back(outcome ? "value" : "failed");
  });
  hand_back_.spawn_blocking([]() -> std::string { throw std::runtime_error("no"); },
                            [](Probe& probe, Result<std::string> outcome) {
                              probe.seen.push_back(outcome ? "value" : "failed blocking");
                            });
  hand_back_.spawn_blocking([] { return std::string("bytes"); },
                            [](Probe& probe, Result<std::string> outcome) {
                              probe.seen.push_back(outcome ? *outcome : "failed");
                            });
  ASSERT_TRUE(pump_until(*executor_, [&] { return probe_->get().seen.size() == 3; }));
  std::vector<std::string> seen = probe_->get().seen;
  std::sort(seen.begin(), seen.end());  // the three jobs race each other
  EXPECT_EQ(seen, (std::vector<std::string>{"bytes", "failed", "failed blocking"}));
}

TEST_F(HandBackTest, NothingHappensWhenTheViewIsGone) {
  auto applied = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  hand_back_.spawn(released_job(std::move(released), 1),
                   [applied](Probe&, Result<int>) { applied->store(true); });
  hand_back_.after(1s, [applied](Probe&) { applied->store(true); });
  hand_back_.post([applied](Probe&) { applied->store(true); });
  probe_.reset();
  release.set_value();
  // The posted update and the job's completion, which came after the view went.
  ASSERT_TRUE(wait_until([&] { return executor_->pending() == 2; }));
  executor_->run_pending();
  executor_->advance(2s);
  EXPECT_FALSE(applied->load());
}

TEST_F(HandBackTest, TimersFireOnTheExecutorsClock) {
  hand_back_.after(1500ms, [](Probe& probe) { probe.seen.push_back("late"); });
  hand_back_.after(200ms, [](Probe& probe) { probe.seen.push_back("soon"); });
  executor_->advance(1499ms);
  EXPECT_EQ(probe_->get().seen, std::vector<std::string>{"soon"});
  executor_->advance(1ms);
  EXPECT_EQ(probe_->get().seen, (std::vector<std::string>{"soon", "late"}));
}

TEST_F(HandBackTest, ARunningJobKeepsItsTokenUntilItsOutcomeIsApplied) {
  StartupJobs jobs;
  const HandBack<Probe> tracked(executor_, probe_->weak(), [&jobs] { return jobs.begin(); });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  tracked.spawn(released_job(std::move(released), 3),
                [](Probe& probe, Result<int>) { probe.seen.push_back("applied"); });
  EXPECT_FALSE(jobs.idle());
  release.set_value();
  ASSERT_TRUE(wait_until([&] { return executor_->pending() > 0; }));
  EXPECT_FALSE(jobs.idle()) << "ended, but not applied yet";
  executor_->run_pending();
  EXPECT_TRUE(jobs.idle());
}

TEST(UiExecutorRelay, ForwardsUntilClosedThenDropsEverything) {
  uikit::ManualExecutor target;
  UiExecutorRelay relay(target);
  std::vector<std::string> ran;
  relay.post([&] { ran.push_back("posted"); });
  relay.after(10ms, [&] { ran.push_back("timer"); });
  target.advance(10ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "timer"}));

  relay.close();
  relay.post([&] { ran.push_back("posted late"); });
  relay.after(10ms, [&] { ran.push_back("timer late"); });
  target.advance(10ms);
  EXPECT_EQ(target.pending(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "timer"}));
}

}  // namespace
}  // namespace lumora::app
