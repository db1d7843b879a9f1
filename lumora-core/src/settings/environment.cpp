/*
 * Supplies the real process environment through two callbacks, one for variables and one for the
 * user's home folder in the password database.
 */
#include "lumora/core/settings/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace lumora {

namespace {

std::optional<std::string> process_variable(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> process_passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  // An unknown user is reported as success with a null result, hence the second test.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      entry.pw_dir == nullptr) {
    return std::nullopt;
  }
  // pw_dir points into the local buffer, so it is copied before returning.
  return std::string(entry.pw_dir);
}

}  // namespace

Environment system_environment() {
  return Environment{.variable = process_variable, .passwd_home = process_passwd_home};
}

}  // namespace lumora
