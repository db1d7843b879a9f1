#pragma once

// The process environment and the user database, as the folder look-ups see them. Tests
// inject their own; the program passes system_environment().

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

struct Environment {
  // The value of an environment variable; none when it is unset (an empty value is a value).
  std::function<std::optional<std::string>(std::string_view name)> variable{};
  // The home folder of the current user's passwd entry; none when there is no entry.
  std::function<std::optional<std::string>()> passwd_home{};
};

// getenv and getpwuid_r, asked again on every call.
Environment system_environment();

}  // namespace lumora
