#pragma once

// The one sink that keeps a whole body in memory, up to a bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lumora/api/net/http.hpp"
#include "lumora/base/result.hpp"

namespace lumora::net {

// Collects a body of at most `max_bytes`. The piece that passes the bound stops the transfer
// (TransferErrorKind::Stopped) and is kept up to one byte past the bound, so a reader can tell
// a body at the bound from a longer one and still read its start. Keeps the status, which a
// stopped transfer does not hand back.
class BoundedBody final : public BodySink {
 public:
  explicit BoundedBody(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  Result<void> on_head(const ResponseHead& head) override;
  Result<void> on_data(std::string_view bytes) override;

  std::uint16_t status() const { return status_; }
  bool over_bound() const { return body_.size() > max_bytes_; }
  std::string body() && { return std::move(body_); }

 private:
  static constexpr std::size_t min_room = std::size_t{16} << 10;
  std::size_t max_bytes_;
  std::uint16_t status_ = 0;
  std::string body_;
};

}  // namespace lumora::net
