#include "uikit/style.hpp"

#include <memory>
#include <mutex>
#include <set>

namespace uikit {

std::string_view intern_family(std::string_view family) {
  static std::mutex mutex;
  // Never destroyed: styles may point at it until the process ends.
  static auto* names = new std::set<std::string, std::less<>>();
  std::lock_guard lock(mutex);
  auto it = names->find(family);
  if (it == names->end()) it = names->emplace(family).first;
  return *it;
}

}  // namespace uikit
