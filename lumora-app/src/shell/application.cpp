/*
 * Counts running start-up jobs: one more per begin(), one fewer when its token goes.
 */
#include "lumora/app/shell/application.hpp"

namespace lumora::app {

StartupJobs::Token StartupJobs::begin() {
  running_->fetch_add(1);
  // A shared_ptr runs its deleter even for a null pointer, once the last copy is gone; the
  // captured counter stays alive until then.
  return std::shared_ptr<void>(nullptr, [running = running_](void*) { running->fetch_sub(1); });
}

}  // namespace lumora::app
