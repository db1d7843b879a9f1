#pragma once

#include <optional>
#include <string>

#include "core/paint.hpp"

namespace uikit {
class AssetSource;
}

namespace uikit::detail {

// The picture decode_bitmap_ahead made or is making of `source`'s `path`, waiting for its end;
// nullopt when none was begun, and from then on no decode ahead of it begins.
std::optional<BitmapAhead> take_bitmap_decoded_ahead(const AssetSource* source,
                                                     const std::string& path);

}  // namespace uikit::detail
