/*
 * Asks the server for the latest release and turns it into an offer when it is newer than the
 * running version and has an address for the platform. run_update_check builds the URL, awaits
 * api_fetch_latest_release, then compares versions and picks the address. An empty optional means
 * there is nothing to offer, while an error is kept for a request that failed or a body that
 * cannot be read.
 */
#include "lumora/core/updates/release_check.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "lumora/api/text/text.hpp"

namespace lumora {
namespace {

constexpr std::size_t version_parts = 3;

// Anything but plain digits counts as 0, and so does a number too large for 64 bits: `rc` and an
// empty piece both give 0.
std::uint64_t parse_piece(std::string_view piece) {
  if (piece.empty()) return 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

std::string app_user_agent() { return fmt::format("Lumora/{} ({})", app_version, platform_key); }

std::string short_version(std::string_view version) {
  const std::size_t first = version.find('.');
  if (first == std::string_view::npos) return std::string(version);
  // With one dot `second` is npos and substr keeps the whole text: `4.1` stays `4.1`, and `4.1.0`
  // becomes `4.1`.
  const std::size_t second = version.find('.', first + 1);
  return std::string(version.substr(0, second));
}

std::vector<std::uint64_t> parse_version_parts(std::string_view version) {
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (parts.size() < version_parts) {
    const std::size_t end = version.find_first_of(".-+", start);
    // At the last piece `end` is npos, and substr cuts the huge count down to what is left.
    // `4.1-rc` gives 4, 1, 0.
    parts.push_back(parse_piece(version.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool is_newer_version(std::string_view current, std::string_view other) {
  auto padded = [](std::string_view version) {
    std::array<std::uint64_t, version_parts> triple{};
    const auto parts = parse_version_parts(version);
    std::copy(parts.begin(), parts.end(), triple.begin());
    return triple;
  };
  // Arrays compare from the first part on, as numbers: 4.10.0 is newer than 4.9.3. Missing parts
  // are 0, and what follows the third part is not looked at, so 4.1.0-rc equals 4.1.0 and is not
  // offered over it.
  return padded(other) > padded(current);
}

std::optional<std::string> release_url_for_platform(const Release& release,
                                                    std::string_view platform) {
  if (platform == "win32") return release.windows_url;
  if (platform == "linux" || platform == "freebsd") return release.linux_url;
  return release.url;
}

net::Task<Result<std::optional<Release>, ApiError>> api_fetch_latest_release(ApiClient client,
                                                                             std::string url) {
  QueryParams no_params;  // named: see the note on temporaries in lumora/api/net/runtime.hpp
  Result<RawResponse, ApiError> response =
      co_await send_request(std::move(client), Method::Get, std::move(url), std::move(no_params));
  if (!response) co_return fail(std::move(response).error());
  // No release is news, not a failure: neither a missing one nor an error status.
  if (response->status < 200 || response->status > 299 || response->status == 204) {
    co_return std::optional<Release>{};
  }
  if (text::trim(response->body).empty()) co_return std::optional<Release>{};
  Result<Release, ApiError> release = read_release(response->body);
  if (!release) co_return fail(std::move(release).error());
  co_return std::optional<Release>(std::move(*release));
}

net::Task<Result<std::optional<UpdateOffer>, ApiError>> run_update_check(ApiClient client,
                                                                         std::string platform) {
  const std::string_view path =
      platform == "darwin" ? "/api/v2/releases/mac" : "/api/v2/releases/platforms";
  // The version is ours and needs no encoding.
  std::string url = fmt::format("{}?version={}", join_base_url(client, path), app_version);
  // The URL had to be built first, since `client` is moved from here.
  Result<std::optional<Release>, ApiError> release =
      co_await api_fetch_latest_release(std::move(client), std::move(url));
  if (!release) co_return fail(std::move(release).error());
  if (!*release || !is_newer_version(app_version, (*release)->version)) {
    co_return std::optional<UpdateOffer>{};
  }
  std::optional<std::string> address = release_url_for_platform(**release, platform);
  if (!address) co_return std::optional<UpdateOffer>{};
  co_return std::optional<UpdateOffer>(UpdateOffer{.version = (*release)->version,
                                                   .notes = (*release)->notes.value_or(""),
                                                   .url = std::move(*address)});
}

}  // namespace lumora
