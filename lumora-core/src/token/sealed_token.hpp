#pragma once

// The fallback token file's protection: AES-256-GCM under a random per-user key.
// Layout: magic (5 bytes), nonce (12), cipher text, tag (16); the magic is authenticated.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/base/result.hpp"

namespace lumora::sealed {

inline constexpr std::size_t key_size = 32;

// Wiped when it goes out of scope.
struct Key {
  std::array<unsigned char, key_size> bytes{};
  Key() = default;
  Key(const Key&) = default;
  Key& operator=(const Key&) = default;
  ~Key();
};

// Starts with NUL, as the magic does and no plain-text token does: such a file is sealed or
// it is nothing, never plain text.
bool is_sealed(std::string_view bytes);
Result<std::string> seal(std::string_view plain, const Key& key);
// None when the key is wrong or the bytes were changed.
std::optional<std::string> unseal(std::string_view bytes, const Key& key);

// None when the file is missing or is not a key.
std::optional<Key> read_key(const std::filesystem::path& path);
// The key in the file, or a new one written there 0600 (replacing a file that is no key).
Result<Key> read_or_create_key(const std::filesystem::path& path);

}  // namespace lumora::sealed
