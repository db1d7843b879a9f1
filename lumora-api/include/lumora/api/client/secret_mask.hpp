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

// A longer text is not looked at: no message of a service is this long, and masking it would
// hold a network worker for seconds.
inline constexpr std::size_t max_masked_text_bytes = 4096;

// The text with every spelling of each secret replaced by "***": as given, percent-encoded in
// either letter case ("+" and a blank count as one), as HTML character references (numeric
// ones with or without ";", HTML 4's named ones), in another Unicode normalisation or letter
// case (the Turkish i too), with more combining marks on a letter (of any class, in any
// order), and nested encodings of these. None when a run of secret_run_length characters of a
// secret is still there after that, in any such spelling, and none for a text longer than
// max_masked_text_bytes, one with a named reference not known here or nested deeper than it is
// decoded: the caller then shows no text of the service at all. Empty secrets are ignored.
std::optional<std::string> mask_secrets(std::string_view text,
                                        std::span<const std::string> secrets);

}  // namespace lumora
