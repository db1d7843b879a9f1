#pragma once

// The project's Result and fail(), so that the kit's fallible operations read like the rest.

#include "lumora/base/result.hpp"

namespace uikit {

using lumora::Error;
using lumora::fail;
using lumora::Result;

}  // namespace uikit
