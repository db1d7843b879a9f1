// The seam between the network runtime and the UI thread: a job's outcome becomes a message,
// sent on the thread that runs the UI executor, only while the view is there; a job that
// throws becomes the failed outcome.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/hand_back.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

// Stands in for the root view's loop: writes down what reaches it, and on which thread.
struct Probe final : public Dispatch {
  std::shared_ptr<std::vector<Msg>> seen = std::make_shared<std::vector<Msg>>();
  std::thread::id sent_on{};
  void send(Msg msg) override {
    sent_on = std::this_thread::get_id();
    seen->push_back(std::move(msg));
  }
  const Lumora* view() const override { return nullptr; }
};

// A number becomes a toast's id; a failed outcome a failed cache reset.
Msg number_or_failure(Result<int> outcome) {
  if (!outcome) return msg::ImageCacheReset{.reset = false};
  return msg::ToastGone{.toast_id = static_cast<std::uint64_t>(*outcome)};
}

Msg text_or_failure(Result<std::string> outcome) {
  if (!outcome) return msg::ImageCacheReset{.reset = false};
  return msg::SearchTag{*outcome};
}

// A job that waits for the test to let it end, so that the test decides what comes first.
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
  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  std::shared_ptr<std::vector<Msg>> seen_ = probe_->seen;
  HandBack hand_back_{executor_, Send(probe_)};
};

TEST_F(HandBackTest, TheOutcomeIsSentOnTheUiThreadOnlyWhenTheExecutorRuns) {
  std::promise<void> release;
  hand_back_.spawn(number_or_failure, released_job, release.get_future().share(), 7);
  release.set_value();
  // The job ends on a runtime thread; nothing reaches the view until the UI executor runs.
  ASSERT_TRUE(wait_until([&] { return executor_->pending() > 0; }));
  EXPECT_TRUE(seen_->empty());
  executor_->run_pending();
  EXPECT_EQ(*seen_, std::vector<Msg>{msg::ToastGone{7}});
  EXPECT_EQ(probe_->sent_on, std::this_thread::get_id());
}

TEST_F(HandBackTest, AJobThatThrowsIsTheFailedOutcome) {
  hand_back_.spawn(number_or_failure, throwing_job);
  hand_back_.spawn_blocking(text_or_failure,
                            []() -> std::string { throw std::runtime_error("no"); });
  hand_back_.spawn_blocking(text_or_failure, [] { return std::string("bytes"); });
  ASSERT_TRUE(wait_until([&] { return executor_->pending() == 3; }));
  executor_->run_pending();
  std::vector<Msg> seen = *seen_;
  // The three jobs race each other.
  const auto failures = std::count(seen.begin(), seen.end(), Msg{msg::ImageCacheReset{false}});
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Msg{msg::SearchTag{"bytes"}}), 1);
}

TEST_F(HandBackTest, NothingIsSentOnceTheViewIsGone) {
  std::promise<void> release;
  hand_back_.spawn(number_or_failure, released_job, release.get_future().share(), 1);
  hand_back_.post(msg::ToastGone{2});
  probe_.reset();
  release.set_value();
  // The posted message and the job's outcome, both come after the view went.
  ASSERT_TRUE(wait_until([&] { return executor_->pending() == 2; }));
  EXPECT_EQ(executor_->run_pending(), 2u);
  EXPECT_TRUE(seen_->empty());
}

TEST_F(HandBackTest, ARunningJobKeepsItsTokenUntilItsOutcomeIsSent) {
  StartupJobs jobs;
  const HandBack tracked(executor_, Send(probe_), [&jobs] { return jobs.begin(); });
  std::promise<void> release;
  tracked.spawn(number_or_failure, released_job, release.get_future().share(), 3);
  EXPECT_FALSE(jobs.idle());
  release.set_value();
  ASSERT_TRUE(wait_until([&] { return executor_->pending() > 0; }));
  EXPECT_FALSE(jobs.idle()) << "ended, but not sent yet";
  executor_->run_pending();
  EXPECT_TRUE(jobs.idle());
  EXPECT_EQ(*seen_, std::vector<Msg>{msg::ToastGone{3}});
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
