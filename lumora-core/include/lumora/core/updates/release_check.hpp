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
#include "lumora/core/updates/version.hpp"

namespace lumora {

// None when no newer release with an address for the platform exists.
net::Task<Result<std::optional<UpdateOffer>, ApiError>> run_update_check(ApiClient client,
                                                                         std::string platform);

// None for 204, any status outside 2xx and a blank body; Decode when a 2xx body is no Release.
net::Task<Result<std::optional<Release>, ApiError>> api_fetch_latest_release(ApiClient client,
                                                                             std::string url);

// "win32": windows_url; "linux" and "freebsd": linux_url; any other key: url.
std::optional<std::string> release_url_for_platform(const Release& release,
                                                    std::string_view platform);

}  // namespace lumora
