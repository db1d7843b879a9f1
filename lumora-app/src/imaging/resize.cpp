/*
 * Resizes RGBA pictures by weighted averages, one axis at a time. For each axis a table is built
 * that lists the source pixels behind each target pixel and their weights, and one shared pass
 * applies the horizontal table and then the vertical one. The two public resizers differ in their
 * tables and target size: one fits the picture to a box in proportion, with area shares, the other
 * stretches it to the exact size asked for, with a triangle kernel.
 */
#include "lumora/app/imaging/resize.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumora::app::imaging {

namespace {

// The source pixels (and weights) that make one target pixel along one axis.
struct Taps {
  // Target i owns the entries from first[i] up to, not including, first[i] + count[i] in `index`
  // and `weight`, which run in parallel.
  std::vector<std::uint32_t> first;  // per target index, into `taps`
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> index;
  std::vector<double> weight;  // normalised: each target's weights add up to 1
};

// Called once per target pixel in ascending order, since the position in `first` is the target
// index. The weights must not add up to 0, as each is divided by their sum.
void add_target(Taps& taps, std::vector<std::pair<std::uint32_t, double>> pairs) {
  double sum = 0;
  for (const auto& [index, weight] : pairs) sum += weight;
  taps.first.push_back(static_cast<std::uint32_t>(taps.index.size()));
  taps.count.push_back(static_cast<std::uint32_t>(pairs.size()));
  for (const auto& [index, weight] : pairs) {
    taps.index.push_back(index);
    taps.weight.push_back(weight / sum);
  }
}

// Shrinking: the share of each source pixel in the target pixel's span. Growing: linear
// interpolation between the two nearest source pixel centres, clamped at the edges.
Taps area_taps(std::uint32_t source, std::uint32_t target) {
  Taps taps;
  const double ratio = static_cast<double>(source) / static_cast<double>(target);
  for (std::uint32_t i = 0; i < target; ++i) {
    std::vector<std::pair<std::uint32_t, double>> pairs;
    if (target <= source) {
      // 5 source pixels onto 2 give a ratio of 2.5: target 0 spans 0 to 2.5, covering pixels 0 and
      // 1 whole and half of 2, for weights 0.4, 0.4 and 0.2.
      const double begin = i * ratio;
      const double end = (i + 1) * ratio;
      const auto from = static_cast<std::uint32_t>(std::floor(begin));
      // Rounding can push `end` just past the last source pixel; the cap keeps the index inside
      // the picture.
      const auto to = std::min(source, static_cast<std::uint32_t>(std::ceil(end)));
      for (std::uint32_t j = from; j < to; ++j) {
        const double covered = std::min<double>(end, j + 1) - std::max<double>(begin, j);
        if (covered > 0) pairs.emplace_back(j, covered);
      }
    } else {
      // Pixel centres lie at half positions, hence both shifts by 0.5. Growing 2 to 4, target 1
      // lands at 0.25 and mixes pixels 0 and 1 as 0.75 and 0.25; target 0 lands at -0.25 and is
      // clamped to pixel 0.
      const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
      const auto left = static_cast<std::uint32_t>(std::floor(centre));
      const double fraction = centre - left;
      pairs.emplace_back(left, 1.0 - fraction);
      if (fraction > 0 && left + 1 < source) pairs.emplace_back(left + 1, fraction);
    }
    if (pairs.empty()) pairs.emplace_back(std::min(source - 1, i), 1.0);
    add_target(taps, std::move(pairs));
  }
  return taps;
}

// The triangle kernel, as wide as one target pixel when shrinking and one source pixel
// otherwise; at scale 1 each target pixel is its source pixel alone.
Taps triangle_taps(std::uint32_t source, std::uint32_t target) {
  Taps taps;
  const double ratio = static_cast<double>(source) / static_cast<double>(target);
  const double support = std::max(ratio, 1.0);
  for (std::uint32_t i = 0; i < target; ++i) {
    // Shrinking 4 to 2, ratio and support are 2 and target 0 is centred at 1: pixels 0, 1 and 2
    // get 0.75, 0.75 and 0.25, normalised to 3/7, 3/7 and 1/7.
    const double centre = (i + 0.5) * ratio;
    // At an edge the kernel is cut off by the picture's bounds, and the normalising in add_target
    // makes up for the lost weight.
    const auto from = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto to = static_cast<std::int64_t>(
        std::min(static_cast<double>(source), std::ceil(centre + support)));
    std::vector<std::pair<std::uint32_t, double>> pairs;
    for (std::int64_t j = from; j < to; ++j) {
      const double distance = std::abs((j + 0.5 - centre) / support);
      if (distance < 1.0) pairs.emplace_back(static_cast<std::uint32_t>(j), 1.0 - distance);
    }
    if (pairs.empty()) {
      pairs.emplace_back(static_cast<std::uint32_t>(std::min<double>(source - 1, centre)), 1.0);
    }
    add_target(taps, std::move(pairs));
  }
  return taps;
}

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0l, 255l));
}

// Separable: rows first into doubles, then columns into bytes.
RgbaImage resample(const RgbaImage& image, std::uint32_t width, std::uint32_t height,
                   const Taps& across, const Taps& down) {
  RgbaImage out{.width = width, .height = height, .pixels = {}};
  if (width == 0 || height == 0 || image.width == 0 || image.height == 0) return out;
  // Target width by source height, as only the rows are resized so far. It starts at zero because
  // the taps are added up in place, and stays in doubles so that a value is rounded once, after
  // both passes.
  std::vector<double> rows(std::size_t{width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* source = image.pixels.data() + std::size_t{y} * image.width * 4;
    double* target = rows.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, target += 4) {
      for (std::uint32_t t = across.first[x]; t < across.first[x] + across.count[x]; ++t) {
        const std::uint8_t* p = source + std::size_t{across.index[t]} * 4;
        const double w = across.weight[t];
        target[0] += w * p[0];
        target[1] += w * p[1];
        target[2] += w * p[2];
        target[3] += w * p[3];
      }
    }
  }
  out.pixels.resize(std::size_t{width} * height * 4);
  std::vector<double> line(std::size_t{width} * 4);
  // Sums whole intermediate rows into `line`, one tap at a time, so memory is read along rows
  // rather than down columns.
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0.0);
    for (std::uint32_t t = down.first[y]; t < down.first[y] + down.count[y]; ++t) {
      const double* row = rows.data() + std::size_t{down.index[t]} * width * 4;
      const double w = down.weight[t];
      for (std::size_t i = 0; i < line.size(); ++i) line[i] += w * row[i];
    }
    std::uint8_t* target = out.pixels.data() + std::size_t{y} * width * 4;
    for (std::size_t i = 0; i < line.size(); ++i) target[i] = to_byte(line[i]);
  }
  return out;
}

}  // namespace

PhotoSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                         std::uint32_t box_height) {
  if (width == 0 || height == 0) return {width, height};
  // The tighter side decides: 4000 x 3000 in a 200 x 200 box gives 0.05 and so 200 x 150. The
  // factor may exceed 1, so a picture smaller than the box grows.
  const double factor =
      std::min(static_cast<double>(box_width) / width, static_cast<double>(box_height) / height);
  auto side = [&](std::uint32_t length) {
    const double scaled = std::round(length * factor);
    // A thin side may round to 0, as 1000 x 1 in a 100 x 100 box does, and is raised to 1. The
    // upper limit is the largest value the cast can hold.
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, 4294967295.0));
  };
  return {side(width), side(height)};
}

RgbaImage thumbnail(const RgbaImage& image, std::uint32_t box_width, std::uint32_t box_height) {
  const PhotoSize size = thumbnail_size(image.width, image.height, box_width, box_height);
  // Checked here because the tables are built before resample runs, and without source pixels
  // their indices would point at nothing.
  if (image.width == 0 || image.height == 0) return image;
  return resample(image, size.width, size.height, area_taps(image.width, size.width),
                  area_taps(image.height, size.height));
}

RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  if (image.width == 0 || image.height == 0)
    return RgbaImage{.width = 0, .height = 0, .pixels = {}};
  // A zero target side makes an empty table, and resample then returns a picture without pixels
  // before reading it.
  return resample(image, width, height, triangle_taps(image.width, width),
                  triangle_taps(image.height, height));
}

}  // namespace lumora::app::imaging
