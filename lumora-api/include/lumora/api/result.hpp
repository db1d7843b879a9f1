#pragma once

// Kept for includes written before the base layer had a target of its own.

#include "lumora/base/result.hpp"
