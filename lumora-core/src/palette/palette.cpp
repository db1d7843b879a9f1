// Built with -ffp-contract=off: a fused multiply-add would change the last bits of the sums
// and so, now and then, which centroid a sample joins.

#include "lumora/core/palette/palette.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora {

namespace {

// Serves only as the sort key for seeding; the weights are applied straight to the 0 to 255
// channel values.
float luminance(const PaletteSample& s) {
  return (0.2126f * s[0] + 0.7152f * s[1]) + 0.0722f * s[2];
}

// The square root is left out because the caller only compares distances, and the order is the
// same without it.
float squared_distance(const PaletteSample& centroid, const PaletteSample& sample) {
  const float dr = centroid[0] - sample[0];
  const float dg = centroid[1] - sample[1];
  const float db = centroid[2] - sample[2];
  return (dg * dg + dr * dr) + db * db;
}

std::uint8_t channel(float value) {
  // Half away from zero, then into the byte range.
  const float rounded = std::round(value);
  return static_cast<std::uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
}

}  // namespace

// Pixels with alpha below 128 are dropped and the others count fully, with no weighting by alpha.
// The loop bound also ignores an incomplete pixel at the end of the buffer.
std::vector<PaletteSample> collect_opaque_pixels(std::span<const std::uint8_t> rgba) {
  std::vector<PaletteSample> samples;
  samples.reserve(rgba.size() / 4);
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    if (rgba[i + 3] < 128) continue;
    samples.push_back({static_cast<float>(rgba[i]), static_cast<float>(rgba[i + 1]),
                       static_cast<float>(rgba[i + 2])});
  }
  return samples;
}

// Picks starting colours spread evenly from dark to light, without randomness, so equal input
// gives equal seeds. Fewer samples than k give fewer seeds.
std::vector<PaletteSample> initial_palette_centroids(std::span<const PaletteSample> samples,
                                                     std::size_t k) {
  const std::size_t n = samples.size();
  const std::size_t seeds = std::min(n, k);
  if (seeds == 0) return {};
  std::vector<PaletteSample> sorted(samples.begin(), samples.end());
  // Luminances are finite and never negative, so "<" is the total order here; the stable sort
  // keeps equal luminances in pixel order.
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const PaletteSample& a, const PaletteSample& b) { return luminance(a) < luminance(b); });
  std::vector<PaletteSample> centroids;
  centroids.reserve(seeds);
  for (std::size_t i = 0; i < seeds; ++i)
    centroids.push_back(sorted[(2 * i + 1) * n / (2 * seeds)]);
  return centroids;
}

std::vector<PaletteCluster> keep_large_clusters(std::span<const PaletteCluster> clusters,
                                                std::uint64_t min_count) {
  std::vector<PaletteCluster> kept;
  for (const PaletteCluster& cluster : clusters) {
    if (cluster.count >= min_count) kept.push_back(cluster);
  }
  return kept;
}

// Runs k-means over the opaque pixels, then drops small clusters, orders the rest by size and
// skips near duplicates. The result may therefore hold fewer than k colours, and it is empty when
// k is zero or no pixel is opaque enough.
std::vector<PaletteColor> extract_palette(std::span<const std::uint8_t> rgba, std::size_t k) {
  const std::vector<PaletteSample> samples = collect_opaque_pixels(rgba);
  const std::size_t n = samples.size();
  if (k == 0 || n == 0) return {};

  std::vector<PaletteCluster> clusters;
  for (const PaletteSample& seed : initial_palette_centroids(samples, k)) {
    clusters.push_back({.centroid = seed, .count = 0});
  }
  std::vector<std::size_t> membership(n, 0);
  std::vector<PaletteSample> sums(clusters.size());
  // The number of rounds is fixed, with no early stop once the centroids settle.
  for (int round = 0; round < palette_rounds; ++round) {
    for (std::size_t s = 0; s < n; ++s) {
      float best = std::numeric_limits<float>::max();
      std::size_t best_index = 0;
      for (std::size_t c = 0; c < clusters.size(); ++c) {
        const float distance = squared_distance(clusters[c].centroid, samples[s]);
        // On equal distances the lower index wins. When two seeds have the same colour, the later
        // one therefore gets no samples as long as they stay equal.
        if (distance < best) {
          best = distance;
          best_index = c;
        }
      }
      membership[s] = best_index;
    }
    // Sums and counts must start from zero in each round, or samples of earlier rounds would be
    // counted again.
    std::fill(sums.begin(), sums.end(), PaletteSample{0.0f, 0.0f, 0.0f});
    for (PaletteCluster& cluster : clusters) cluster.count = 0;
    for (std::size_t s = 0; s < n; ++s) {
      PaletteSample& sum = sums[membership[s]];
      sum[0] += samples[s][0];
      sum[1] += samples[s][1];
      sum[2] += samples[s][2];
      clusters[membership[s]].count += 1;
    }
    for (std::size_t c = 0; c < clusters.size(); ++c) {
      if (clusters[c].count == 0) continue;  // an empty cluster keeps its centroid
      const float count = static_cast<float>(clusters[c].count);
      clusters[c].centroid = {sums[c][0] / count, sums[c][1] / count, sums[c][2] / count};
    }
  }

  // A cluster needs about two percent of the samples: 1000 samples ask for 20. For fewer than 50
  // the division gives 0, and the lower bound of 1 still removes empty clusters.
  const std::uint64_t min_count = std::max<std::uint64_t>(n / 50, 1);
  std::vector<PaletteCluster> kept = keep_large_clusters(clusters, min_count);
  // Largest first matters for the next step, where the earlier colour wins. The stable sort keeps
  // clusters of equal size in seed order.
  std::stable_sort(kept.begin(), kept.end(), [](const PaletteCluster& a, const PaletteCluster& b) {
    return a.count > b.count;
  });

  std::vector<PaletteColor> palette;
  for (const PaletteCluster& cluster : kept) {
    const PaletteSample& c = cluster.centroid;
    // Compares with the rounded colours already accepted and skips a centroid closer than 20
    // units, as 400 is 20 squared. A difference of 10 in each channel gives 300 and is skipped; 12
    // in each gives 432 and is kept.
    const bool near_one = std::any_of(palette.begin(), palette.end(), [&](const PaletteColor& p) {
      const float dr = static_cast<float>(p.red) - c[0];
      const float dg = static_cast<float>(p.green) - c[1];
      const float db = static_cast<float>(p.blue) - c[2];
      return (dr * dr + dg * dg) + db * db < 400.0f;
    });
    if (near_one) continue;
    palette.push_back({channel(c[0]), channel(c[1]), channel(c[2])});
  }
  return palette;
}

}  // namespace lumora
