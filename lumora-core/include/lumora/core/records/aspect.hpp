#pragma once

// The aspect-ratio filter of lists and saved searches. Its text is the case name exactly
// (case-sensitive): the JSON text in the settings file and the "aspect" query value.

#include <array>
#include <optional>
#include <string_view>

namespace lumora {

enum class Aspect {
  All,  // no aspect filter; never sent as a query value
  Square,
  Portrait,
  Landscape,
};

inline constexpr std::array<Aspect, 4> all_aspects = {Aspect::All, Aspect::Square, Aspect::Portrait,
                                                      Aspect::Landscape};

constexpr std::string_view aspect_text(Aspect aspect) {
  switch (aspect) {
    case Aspect::All:
      return "All";
    case Aspect::Square:
      return "Square";
    case Aspect::Portrait:
      return "Portrait";
    case Aspect::Landscape:
      return "Landscape";
  }
  return "All";
}

// None for any other text, "all" and "square" included.
constexpr std::optional<Aspect> aspect_from_text(std::string_view text) {
  for (const Aspect aspect : all_aspects) {
    if (aspect_text(aspect) == text) return aspect;
  }
  return std::nullopt;
}

}  // namespace lumora
