#pragma once

// A Log Out that the keyring has not confirmed: a marker file in the configuration folder,
// written before the keyring is asked to clear the token and removed once it has confirmed, so
// that every start meanwhile clears the token before it reads one and starts signed out,
// whatever the keyring answers and however the process ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/base/result.hpp"
#include "lumora/core/token/token_store.hpp"

namespace lumora {

// Beside the fallback token file in the configuration folder.
inline constexpr std::string_view sign_out_marker_name = "token.signed-out";

// Written whole and flushed with its folder, so that it is there after any quit.
Result<void> mark_sign_out_pending(const std::filesystem::path& marker);
// A missing marker, or a folder at its name, counts as removed. One that cannot be removed is a
// line on standard error: every start is signed out until it goes.
Result<void> unmark_sign_out_pending(const std::filesystem::path& marker);
// Anything at the marker's name counts, but a folder.
bool sign_out_pending(const std::filesystem::path& marker);

// The token a start reads. With a sign-out pending the store is cleared and none is read;
// the marker goes once the clear has succeeded (else the next start clears again). Without
// one, the store's token.
std::optional<std::string> load_token_after_sign_out(
    TokenStore& store, const std::optional<std::filesystem::path>& marker);

}  // namespace lumora
