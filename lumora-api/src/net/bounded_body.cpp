#include "lumora/api/net/bounded_body.hpp"

#include <algorithm>
#include <bit>

namespace lumora::net {

Result<void> BoundedBody::on_head(const ResponseHead& head) {
  status_ = head.status;
  return {};
}

Result<void> BoundedBody::on_data(std::string_view bytes) {
  const std::size_t most = max_bytes_ + 1;
  const std::string_view kept = bytes.substr(0, most - body_.size());
  // Room in powers of two below the bound, then the bound and its one byte more: the string's
  // own growth would double the room even for that byte.
  if (body_.size() + kept.size() > body_.capacity()) {
    const std::size_t room = std::bit_ceil(std::max(body_.size() + kept.size(), min_room));
    body_.reserve(room >= max_bytes_ ? most : room);
  }
  body_.append(kept);
  if (over_bound()) return fail(Error{"the response body is too large"});
  return {};
}

}  // namespace lumora::net
