#pragma once

// The fake photo service's catalogue: sources and photos made from a seed, so that every run
// with the same seed lists the same photos in the same order with the same images.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake_service {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The names of the client's colour menu; every photo's primary colour is one of them.
inline constexpr std::string_view colour_names[] = {"Red",  "Brown", "Green",  "Violet", "Yellow",
                                                    "Blue", "Grey",  "Orange", "White",  "Black"};

struct PhotoSource {
  std::uint64_t id = 0;
  std::string title{};
  std::string url{};
};

struct PhotoAuthor {
  std::uint64_t id = 0;
  std::string name{};
};

struct Photo {
  std::uint64_t id = 0;
  std::uint64_t source_id = 0;
  std::int64_t license_id = 0;  // 0 (unknown) to 3 (custom)
  std::uint32_t width = 0;      // of the full image
  std::uint32_t height = 0;
  std::uint32_t preview_width = 0;
  std::uint32_t preview_height = 0;
  std::string colour{};        // one of colour_names
  std::vector<Rgb> palette{};  // painted into its images; the main colour first
  std::string description{};   // lower-case words separated by ", "
  std::optional<PhotoAuthor> author{};

  double ratio() const { return double(preview_width) / double(preview_height); }
};

struct Catalogue {
  std::vector<PhotoSource> sources{};
  std::vector<Photo> photos{};  // the order of the general feed

  const Photo* find_photo(std::uint64_t id) const;
  const PhotoSource* find_source(std::uint64_t id) const;
};

Catalogue make_catalogue(std::uint64_t seed, std::size_t photo_count);

// A small deterministic generator (splitmix64), the same on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  std::uint64_t below(std::uint64_t bound);  // 0 .. bound-1; bound > 0

 private:
  std::uint64_t state_;
};

}  // namespace fake_service
