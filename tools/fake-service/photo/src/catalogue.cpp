/*
 * Builds the photos by drawing their ids, shapes, colours, words and authors from one Random,
 * seeded once, while the sources come from a fixed title table. Each draw moves the generator on,
 * so adding, dropping or reordering a draw in make_catalogue changes the photos that follow it. A
 * larger photo_count with the same seed keeps the same beginning and appends to it. The finished
 * Catalogue is plain data, and its two find methods scan it by id.
 */
#include "fake_service/catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace fake_service {
namespace {

// Runs parallel to colour_names: make_catalogue uses one index for both tables, so an entry added
// or moved here needs the same change there.
constexpr std::array<Rgb, 10> colour_values = {{
    {196, 40, 44},    // Red
    {121, 82, 46},    // Brown
    {54, 148, 64},    // Green
    {128, 72, 176},   // Violet
    {232, 202, 46},   // Yellow
    {44, 92, 204},    // Blue
    {128, 130, 132},  // Grey
    {240, 138, 32},   // Orange
    {242, 242, 236},  // White
    {22, 22, 28},     // Black
}};

constexpr std::array<std::string_view, 6> source_titles = {"Open Meadow",        "Stillframe",
                                                           "Northlight Archive", "Harbour Commons",
                                                           "Paper Lantern",      "Quiet Lens"};

constexpr std::array<std::string_view, 12> first_names = {"Ana",  "Bruno", "Chiara", "Dmitri",
                                                          "Elif", "Farah", "Goran",  "Hana",
                                                          "Ivo",  "Jun",   "Kofi",   "Lena"};
constexpr std::array<std::string_view, 12> last_names = {
    "Moreno", "Lindqvist", "Okafor", "Tanaka", "Novak",    "Haddad",
    "Silva",  "Berg",      "Keller", "Rossi",  "Nakamura", "Duarte"};

constexpr std::array<std::string_view, 20> subjects = {
    "mountain", "lake",   "forest", "city",  "street", "beach",  "desert",
    "river",    "bridge", "flower", "cat",   "dog",    "coffee", "bicycle",
    "boat",     "snow",   "field",  "tower", "market", "garden"};
constexpr std::array<std::string_view, 10> moods = {"misty", "quiet", "bright", "golden", "dark",
                                                    "old",   "wild",  "calm",   "vivid",  "foggy"};
constexpr std::array<std::string_view, 10> times = {"morning", "sunset", "night",  "winter",
                                                    "summer",  "autumn", "spring", "rain",
                                                    "light",   "shadow"};

// Width / height of the photos: square, landscape and portrait shapes.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 8> shapes = {
    {{1, 1}, {3, 2}, {2, 3}, {4, 3}, {3, 4}, {16, 9}, {9, 16}, {2, 1}}};

// Narrowing without the clamp would wrap: 260 would turn into 4, a bright channel into a black
// one.
std::uint8_t clamp_channel(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Moves each channel by -amount to +amount. With amount 30, below(61) gives 0 to 60 and
// subtracting 30 centres it; a channel of 242 could then reach 272, which the clamp holds at 255.
Rgb jitter(Rgb colour, Random& random, int amount) {
  auto shift = [&](std::uint8_t channel) {
    return clamp_channel(int(channel) + int(random.below(2 * amount + 1)) - amount);
  };
  return {shift(colour.red), shift(colour.green), shift(colour.blue)};
}

}  // namespace

// The state itself moves by a fixed step, wrapping at 64 bits; the mixing works on a copy and does
// not feed back into it.
std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A bound of zero would divide by zero, so callers pass table sizes or constants above zero.
std::uint64_t Random::below(std::uint64_t bound) { return next() % bound; }

// The pointer leads into the photos vector and dangles once that vector is changed or destroyed.
const Photo* Catalogue::find_photo(std::uint64_t id) const {
  for (const Photo& photo : photos) {
    if (photo.id == id) return &photo;
  }
  return nullptr;
}

const PhotoSource* Catalogue::find_source(std::uint64_t id) const {
  for (const PhotoSource& source : sources) {
    if (source.id == id) return &source;
  }
  return nullptr;
}

Catalogue make_catalogue(std::uint64_t seed, std::size_t photo_count) {
  Random random(seed);
  Catalogue catalogue;
  for (std::size_t i = 0; i < source_titles.size(); ++i) {
    std::string title(source_titles[i]);
    std::string host;
    for (const char c : title) {
      // Drops blanks and lowers ASCII capitals, so "Open Meadow" becomes "openmeadow".
      if (c != ' ') host += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Source ids run from 1 without gaps; the source_id draw for photos below relies on that.
    catalogue.sources.push_back(
        PhotoSource{.id = i + 1, .title = std::move(title), .url = "https://" + host + ".example"});
  }

  std::uint64_t id = 1000;
  for (std::size_t i = 0; i < photo_count; ++i) {
    // The step is 1 to 5, so ids strictly ascend and cannot repeat; the first lies between 1001
    // and 1005.
    id += 1 + random.below(5);  // ids with gaps, as a real catalogue has
    Photo photo;
    photo.id = id;
    photo.source_id = 1 + random.below(catalogue.sources.size());
    photo.license_id = std::int64_t(random.below(4));

    const auto [shape_w, shape_h] = shapes[random.below(shapes.size())];
    // Gives 1200, 1500, 1800, 2100 or 2400. Multiplying before dividing keeps the fraction until
    // last: 1500 at 16:9 gives 1500 * 9 / 16 = 843.
    const std::uint32_t long_side = 1200 + std::uint32_t(random.below(5)) * 300;
    if (shape_w >= shape_h) {
      photo.width = long_side;
      photo.height = long_side * shape_h / shape_w;
    } else {
      photo.height = long_side;
      photo.width = long_side * shape_w / shape_h;
    }
    photo.preview_width = 400;
    // Follows the truncated full size, not the nominal shape: 1500 by 843 gives 224.8, rounded to
    // 225.
    photo.preview_height = std::uint32_t(std::lround(400.0 * photo.height / photo.width));

    const std::size_t colour = random.below(colour_values.size());
    photo.colour = std::string(colour_names[colour]);
    photo.palette.push_back(jitter(colour_values[colour], random, 12));
    // Three accents join the main colour, so every photo has four palette entries; the author
    // pictures read the second one. An accent may come from the same base colour as the main one.
    for (int accent = 0; accent < 3; ++accent) {
      const std::size_t other = random.below(colour_values.size());
      photo.palette.push_back(jitter(colour_values[other], random, 30));
    }

    std::string colour_word = photo.colour;
    colour_word[0] = char(colour_word[0] - 'A' + 'a');
    photo.description = std::string(moods[random.below(moods.size())]) + ", " +
                        std::string(subjects[random.below(subjects.size())]) + ", " +
                        std::string(times[random.below(times.size())]) + ", " + colour_word;

    if (random.below(8) != 0) {  // most photos name their photographer
      const std::size_t first = random.below(first_names.size());
      const std::size_t last = random.below(last_names.size());
      // Numbers the name pairs from 1 to 144, so the same name gets the same id on every photo:
      // first 1 and last 7 give 1 + 12 + 7 = 20.
      photo.author = PhotoAuthor{
          .id = 1 + first * last_names.size() + last,
          .name = std::string(first_names[first]) + " " + std::string(last_names[last])};
    }
    catalogue.photos.push_back(std::move(photo));
  }
  return catalogue;
}

}  // namespace fake_service
