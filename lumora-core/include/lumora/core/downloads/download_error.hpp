#pragma once

// The failure of a download: the network, the server's status, or the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "lumora/api/net/http.hpp"
#include "lumora/api/result.hpp"

namespace lumora {

namespace download_error {
// The URL was refused, or connecting, sending, the response head or the body failed.
struct Network {
  net::TransferError error{};
  bool operator==(const Network&) const = default;
};
// A status outside 200 to 299.
struct Status {
  std::uint16_t status = 0;
  bool operator==(const Status&) const = default;
};
// Creating the folders, creating, writing or flushing the partial file, or moving it.
struct Io {
  std::error_code error{};
  bool operator==(const Io&) const = default;
};
}  // namespace download_error

using DownloadError =
    std::variant<download_error::Network, download_error::Status, download_error::Io>;

// "network error: {}", "server returned {}" or "file error: {}"; never holds a URL.
std::string format_download_error(const DownloadError& error);
// The case name and its payload: "Status(404)", "Io(Is a directory)".
std::string debug_download_error(const DownloadError& error);
// The wrapped client or file error; none for Status.
std::optional<Error> download_error_cause(const DownloadError& error);
// The text form as the general error of callers that collect several kinds.
Error to_error(const DownloadError& error);

}  // namespace lumora
