#pragma once

// JPEG pictures for the fake service: a gradient in the main colour with discs and bands in
// the accent colours, so that palettes and layouts have something real to work on.

#include <cstdint>
#include <string>
#include <vector>

#include "fake_service/catalogue.hpp"

namespace fake_service {

struct PictureSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgb> palette{};  // main colour first; at least one
  std::uint64_t seed = 0;      // places the shapes
};

// The encoded JPEG bytes; empty when the size is zero or encoding failed.
std::string render_jpeg(const PictureSpec& picture);

}  // namespace fake_service
