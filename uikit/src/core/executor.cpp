#include "uikit/executor.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <unordered_map>

namespace uikit {

struct QtExecutor::Impl {
  QObject context;  // lives on the UI thread; queued calls to it run there
  std::uint64_t next_timer = 1;
  std::unordered_map<std::uint64_t, QTimer*> timers;
};

QtExecutor::QtExecutor() : impl_(std::make_shared<Impl>()) {
  if (QCoreApplication::instance()) {
    impl_->context.moveToThread(QCoreApplication::instance()->thread());
  }
}

// Work still queued is dropped with the context object.
QtExecutor::~QtExecutor() {
  for (auto& [id, timer] : impl_->timers) delete timer;
}

void QtExecutor::post(Task task) {
  QMetaObject::invokeMethod(&impl_->context, std::move(task), Qt::QueuedConnection);
}

TimerId QtExecutor::after(Duration delay, Task task) {
  const std::uint64_t id = impl_->next_timer++;
  auto* timer = new QTimer(&impl_->context);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  Impl* impl = impl_.get();
  QObject::connect(timer, &QTimer::timeout, &impl_->context, [impl, id, task = std::move(task)] {
    auto it = impl->timers.find(id);
    if (it == impl->timers.end()) return;
    it->second->deleteLater();
    impl->timers.erase(it);
    task();
  });
  impl_->timers.emplace(id, timer);
  timer->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(delay).count()));
  return TimerId{id};
}

void QtExecutor::cancel(TimerId timer) {
  auto it = impl_->timers.find(timer.value);
  if (it == impl_->timers.end()) return;
  delete it->second;
  impl_->timers.erase(it);
}

void ManualExecutor::post(Task task) {
  const std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
}

TimerId ManualExecutor::after(Duration delay, Task task) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t id = next_timer_++;
  timers_.emplace(now_ + std::max(delay, Duration::zero()), std::pair{id, std::move(task)});
  return TimerId{id};
}

void ManualExecutor::cancel(TimerId timer) {
  const std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.first == timer.value) {
      timers_.erase(it);
      return;
    }
  }
}

TimePoint ManualExecutor::now() const {
  const std::lock_guard lock(mutex_);
  return now_;
}

std::size_t ManualExecutor::pending() const {
  const std::lock_guard lock(mutex_);
  return posted_.size();
}

std::size_t ManualExecutor::run_pending() {
  std::size_t ran = 0;
  for (;;) {
    Task task;
    {
      const std::lock_guard lock(mutex_);
      if (posted_.empty()) return ran;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
    ++ran;
  }
}

void ManualExecutor::advance(Duration delay) {
  TimePoint end;
  {
    const std::lock_guard lock(mutex_);
    end = now_ + delay;
  }
  run_pending();
  for (;;) {
    Task task;
    {
      const std::lock_guard lock(mutex_);
      auto it = timers_.begin();
      if (it == timers_.end() || it->first > end) break;
      // The clock shows the timer's own due time while it runs.
      now_ = it->first;
      task = std::move(it->second.second);
      timers_.erase(it);
    }
    task();
    run_pending();
  }
  const std::lock_guard lock(mutex_);
  now_ = end;
}

namespace {

constexpr int pool_threads = 2;

// Not Qt's global pool: the raster engine splits a large fill (the window's background) across
// that pool and waits for its pieces, which would queue behind every decode given to it.
QThreadPool& kit_pool() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool();  // never destroyed: a decode may run until the process ends
    made->setObjectName(QStringLiteral("uikit pool"));
    made->setMaxThreadCount(pool_threads);
    return made;
  }();
  return *pool;
}

}  // namespace

BackgroundRunner thread_pool_runner() {
  return [](Task task) { kit_pool().start(std::move(task)); };
}

bool wait_for_thread_pool(Duration bound) {
  return kit_pool().waitForDone(
      static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(bound).count()));
}

BackgroundRunner inline_runner() {
  return [](Task task) { task(); };
}

}  // namespace uikit
