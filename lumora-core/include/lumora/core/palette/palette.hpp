#pragma once

// The colour palette of a photo: k-means over its opaque pixels with seeds spread over the
// luminance order, a fixed number of rounds and a fixed merge of near colours, all in 32-bit
// floats in one fixed order, so the same pixels always give the same colours on any machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumora {

struct PaletteColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PaletteColor&) const = default;
};

// Red, green, blue of one opaque pixel, 0.0 to 255.0.
using PaletteSample = std::array<float, 3>;

struct PaletteCluster {
  PaletteSample centroid{};
  std::uint64_t count = 0;
  bool operator==(const PaletteCluster&) const = default;
};

inline constexpr std::size_t palette_size = 5;
inline constexpr int palette_rounds = 16;

// One sample per pixel with alpha 128 or more, in pixel order; a final partial pixel is ignored.
std::vector<PaletteSample> collect_opaque_pixels(std::span<const std::uint8_t> rgba);

// min(k, samples) seeds taken from the middle of equal slices of the luminance order.
std::vector<PaletteSample> initial_palette_centroids(std::span<const PaletteSample> samples,
                                                     std::size_t k);

// Clusters with at least min_count members, in cluster order.
std::vector<PaletteCluster> keep_large_clusters(std::span<const PaletteCluster> clusters,
                                                std::uint64_t min_count);

// At most k colours, most common first; empty for k 0 or no opaque pixel.
std::vector<PaletteColor> extract_palette(std::span<const std::uint8_t> rgba, std::size_t k);

}  // namespace lumora
