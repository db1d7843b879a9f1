#pragma once

// The start-up question "is there a newer release for this platform?": one GET, a version
// comparison with our own version, and the installer address for the platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/client/replies.hpp"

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

// None when no newer release with an address for the platform exists.
net::Task<Result<std::optional<UpdateOffer>, ApiError>> run_update_check(ApiClient client,
                                                                         std::string platform);

// None for 204, any status outside 2xx and a blank body; Decode when a 2xx body is no Release.
net::Task<Result<std::optional<Release>, ApiError>> api_fetch_latest_release(ApiClient client,
                                                                             std::string url);

// At most three numbers split at ".", "-" and "+"; a piece that is not all digits, is empty or
// overflows counts as 0.
std::vector<std::uint64_t> parse_version_parts(std::string_view version);
bool is_newer_version(std::string_view current, std::string_view other);

// The version as the program shows it, its first two dot-separated parts: "4.1.0.7" -> "4.1",
// "4" -> "4".
std::string short_version(std::string_view version);

// "win32": windows_url; "linux" and "freebsd": linux_url; any other key: url.
std::optional<std::string> release_url_for_platform(const Release& release,
                                                    std::string_view platform);

}  // namespace lumora
