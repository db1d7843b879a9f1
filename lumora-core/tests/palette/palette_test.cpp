/*
 * Checks how a short list of main colours is drawn from raw RGBA bytes. Most inputs are written as
 * runs of equal pixels, which pixels() expands to bytes before extract_palette reduces them to at
 * most k colours, largest cluster first. The final test calls the sampling, seeding and
 * size-filter steps directly, so a fault there can be told apart from one in the whole chain.
 */
#include "lumora/core/palette/palette.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace lumora {

// The channels are widened to int because a stream would print a std::uint8_t as a character.
// gtest looks this function up in the namespace of PaletteColor, hence its place outside the
// unnamed namespace.
void PrintTo(const PaletteColor& c, std::ostream* os) {
  *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

namespace {

using Palette = std::vector<PaletteColor>;

// The order of the runs is the order of the pixels. Alpha comes last and defaults to opaque, so a
// row gives it only when transparency matters.
struct PixelRun {
  PaletteColor color;
  std::size_t count = 0;
  std::uint8_t alpha = 255;
};

// Writes four bytes per pixel in the order red, green, blue, alpha; a run with count 0 adds
// nothing.
std::vector<std::uint8_t> pixels(const std::vector<PixelRun>& runs) {
  std::vector<std::uint8_t> bytes;
  for (const PixelRun& run : runs) {
    for (std::size_t i = 0; i < run.count; ++i) {
      bytes.insert(bytes.end(), {run.color.red, run.color.green, run.color.blue, run.alpha});
    }
  }
  return bytes;
}

TEST(ExtractPalette, EmptyAndDegenerateInputs) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t k;
    Palette expected;
  };
  std::vector<std::uint8_t> partial = pixels({{{1, 2, 3}, 3}});
  partial.insert(partial.end(), {250, 250, 250});  // a final pixel without its alpha byte
  // Alpha 127 and 128 mark both sides of the opaque limit. In the row with fewer samples than k,
  // the three clusters tie at one member each, so the result keeps the seed order, by luminance,
  // and not the pixel order.
  const Row rows[] = {
      {"a uniform image is one colour", pixels({{{200, 100, 50}, 96 * 96}}), 5, {{200, 100, 50}}},
      {"alpha below 128 everywhere gives none",
       pixels({{{255, 0, 0}, 50, 127}, {{0, 255, 0}, 50, 0}}),
       5,
       {}},
      {"alpha 128 counts as opaque", pixels({{{9, 8, 7}, 4, 128}}), 5, {{9, 8, 7}}},
      {"k of 0 gives none", pixels({{{200, 100, 50}, 10}}), 0, {}},
      {"no pixels give none", {}, 5, {}},
      {"fewer samples than k: each sample is a seed, darker first",
       pixels({{{250, 250, 250}, 1}, {{0, 0, 0}, 1}, {{128, 0, 0}, 1}}),
       5,
       {{0, 0, 0}, {128, 0, 0}, {250, 250, 250}}},
      {"a final incomplete pixel is ignored", partial, 5, {{1, 2, 3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(extract_palette(row.bytes, row.k), row.expected);
  }
}

TEST(ExtractPalette, MergesNearColoursAndDropsSmallClusters) {
  struct Row {
    const char* name;
    std::vector<PixelRun> runs;
    std::size_t k;
    Palette expected;
  };
  // Distances are compared as squares against 20 * 20 = 400. The centroid (110, 110, 105.5) gives
  // 100 + 100 + 30.25 = 230.25 and is dropped, while (120, 100, 100) gives exactly 400 and stays.
  // In the size rows the limit is 1000 / 50 = 20, so 19 members are too few and 20 are enough.
  const Row rows[] = {
      // The second cluster's centroid is (110, 110, 105.5): 230.25 from the first colour.
      {"a centroid closer than 20 to a kept colour is dropped",
       {{{100, 100, 100}, 600}, {{110, 110, 105}, 200}, {{110, 110, 106}, 200}},
       2,
       {{100, 100, 100}}},
      {"a centroid exactly 20 away stays",
       {{{100, 100, 100}, 600}, {{120, 100, 100}, 400}},
       2,
       {{100, 100, 100}, {120, 100, 100}}},
      // n = 1000, so clusters need 20 members; the middle seed's cluster has 19.
      {"a cluster under n / 50 members is never shown",
       {{{0, 0, 0}, 490}, {{128, 128, 128}, 19}, {{255, 255, 255}, 491}},
       3,
       {{255, 255, 255}, {0, 0, 0}}},
      {"equal counts keep seed order, darker first; n / 50 members is enough",
       {{{255, 255, 255}, 490}, {{128, 128, 128}, 20}, {{0, 0, 0}, 490}},
       3,
       {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(extract_palette(pixels(row.runs), row.k), row.expected);
  }
}

TEST(ExtractPalette, GoldenPaletteOfAFourColourImage) {
  // 96 x 96 in bands; the red band alternates two shades whose mean is (202, 42, 40); a row of
  // transparent magenta below must not count.
  std::vector<std::uint8_t> bytes;
  // Appends one row of 96 pixels to bytes, with a at even x and b at odd x; passing the same
  // colour twice makes a plain row.
  auto row_of = [&](PaletteColor a, PaletteColor b, std::uint8_t alpha) {
    for (int x = 0; x < 96; ++x) {
      const PaletteColor c = x % 2 == 0 ? a : b;
      bytes.insert(bytes.end(), {c.red, c.green, c.blue, alpha});
    }
  };
  for (int y = 0; y < 38; ++y) row_of({20, 30, 120}, {20, 30, 120}, 255);
  for (int y = 0; y < 29; ++y) row_of({200, 40, 40}, {204, 44, 40}, 255);
  for (int y = 0; y < 19; ++y) row_of({40, 180, 60}, {40, 180, 60}, 255);
  for (int y = 0; y < 10; ++y) row_of({240, 240, 230}, {240, 240, 230}, 255);
  // This row has to be fully transparent: at alpha 255 its 96 magenta pixels would be counted with
  // the others.
  row_of({255, 0, 255}, {255, 0, 255}, 0);

  // Two seeds fall in the blue band; the second stays empty and is dropped.
  const Palette expected = {{20, 30, 120}, {202, 42, 40}, {40, 180, 60}, {240, 240, 230}};
  // The colours come out by falling band height, 38, 29, 19 and 10 rows. The red entry is a mean
  // that no single pixel has, which shows that centroids are returned and not sampled pixels.
  EXPECT_EQ(extract_palette(bytes, palette_size), expected);
}

TEST(PaletteSteps, SeedsComeFromTheMiddleOfLuminanceSlices) {
  // Luminance order: black, blue, red, green, white (pixel order is scrambled).
  const std::vector<std::uint8_t> bytes = pixels({{{0, 255, 0}, 1},
                                                  {{0, 0, 0}, 1},
                                                  {{255, 255, 255}, 1},
                                                  {{0, 0, 255}, 1},
                                                  {{255, 0, 0}, 1},
                                                  {{7, 7, 7}, 1, 10}});
  // The sixth pixel has alpha 10 and is left out, hence five samples.
  const std::vector<PaletteSample> samples = collect_opaque_pixels(bytes);
  ASSERT_EQ(samples.size(), 5u);
  // n 5, k 2: indices 1 and 3 of the sorted samples.
  const std::vector<PaletteSample> expected = {{0.0f, 0.0f, 255.0f}, {0.0f, 255.0f, 0.0f}};
  // The seeds are the middles of k equal slices: 5 * 1 / 4 = 1 and 5 * 3 / 4 = 3, rounded down,
  // which picks blue and green.
  EXPECT_EQ(initial_palette_centroids(samples, 2), expected);

  const std::vector<PaletteCluster> clusters = {
      {{1.0f, 1.0f, 1.0f}, 5}, {{2.0f, 2.0f, 2.0f}, 4}, {{3.0f, 3.0f, 3.0f}, 6}};
  const std::vector<PaletteCluster> kept = {clusters[0], clusters[2]};
  // The limit is inclusive, so 5 members stay and 4 go. The cluster of 5 remains ahead of the one
  // of 6, because this step filters without sorting.
  EXPECT_EQ(keep_large_clusters(clusters, 5), kept);
}

}  // namespace
}  // namespace lumora
