#pragma once

// The program's version and platform key, the update a newer release offers, and the version
// arithmetic; nothing here reaches the network, so views may include it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

inline constexpr std::string_view app_version = "4.1.0";

#if defined(_WIN32)
inline constexpr std::string_view platform_key = "win32";
#elif defined(__APPLE__)
inline constexpr std::string_view platform_key = "darwin";
#elif defined(__FreeBSD__)
inline constexpr std::string_view platform_key = "freebsd";
#else
inline constexpr std::string_view platform_key = "linux";
#endif

// "Lumora/4.1.0 (<platform key>)".
std::string app_user_agent();

struct UpdateOffer {
  std::string version;  // the release's, unchanged
  std::string notes;    // empty when the release has none
  std::string url;      // the installer for the platform
  bool operator==(const UpdateOffer&) const = default;
};

// At most three numbers split at ".", "-" and "+"; a piece that is not all digits, is empty or
// overflows counts as 0.
std::vector<std::uint64_t> parse_version_parts(std::string_view version);
bool is_newer_version(std::string_view current, std::string_view other);

// The version as the program shows it, its first two dot-separated parts: "4.1.0.7" -> "4.1",
// "4" -> "4".
std::string short_version(std::string_view version);

}  // namespace lumora
