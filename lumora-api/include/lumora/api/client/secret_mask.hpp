#pragma once

// Keeps secrets a service echoes back out of the texts the user sees. Pure, never fails.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// A piece of a secret this long (or the whole secret when it is shorter), left in a text in
// any spelling, still gives too much of it away.
inline constexpr std::size_t secret_run_length = 6;

// The text with every spelling of each secret replaced by "***": as given, percent-encoded in
// either letter case (a blank also as "+"), as HTML character references, in another Unicode
// normalisation or letter case, and nested encodings of these. None when a run of
// secret_run_length characters of a secret is still there after that, in any such spelling:
// the caller then shows no text of the service at all. Empty secrets are ignored.
std::optional<std::string> mask_secrets(std::string_view text,
                                        std::span<const std::string> secrets);

}  // namespace lumora
