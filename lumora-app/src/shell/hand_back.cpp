#include "lumora/app/shell/hand_back.hpp"

namespace lumora::app {

void UiExecutorRelay::close() {
  const std::lock_guard lock(mutex_);
  target_ = nullptr;
}

void UiExecutorRelay::post(uikit::Task task) {
  // Posting under the lock: close() waits for a post in progress to reach the executor.
  const std::lock_guard lock(mutex_);
  if (target_ != nullptr) target_->post(std::move(task));
}

uikit::TimerId UiExecutorRelay::after(uikit::Duration delay, uikit::Task task) {
  const std::lock_guard lock(mutex_);
  if (target_ == nullptr) return uikit::TimerId{};
  return target_->after(delay, std::move(task));
}

void UiExecutorRelay::cancel(uikit::TimerId timer) {
  const std::lock_guard lock(mutex_);
  if (target_ != nullptr) target_->cancel(timer);
}

uikit::TimePoint UiExecutorRelay::now() const {
  const std::lock_guard lock(mutex_);
  return target_ != nullptr ? target_->now() : std::chrono::steady_clock::now();
}

}  // namespace lumora::app
