#pragma once

// Everything the root view is built from, gathered once at start-up on the UI thread.

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/token_store.hpp"

namespace lumora::app {

struct AppContext {
  ApiClient api_client{};
  Settings settings{};                                   // after the one-time import
  // The import ran: the start saves the settings once, off the UI thread (start_root_view).
  bool settings_save_once = false;
  std::optional<std::filesystem::path> settings_path{};  // none without per-user folders
  std::optional<std::filesystem::path> ledger_path{};    // config/"downloads.json"
  // config/"token.signed-out": a Log Out the keyring had not confirmed by the quit
  std::optional<std::filesystem::path> sign_out_marker{};
  std::optional<std::filesystem::path> drag_out_dir{};  // cache/"drag-out"
  net::HttpClient download_client{};  // only the user agent set; copies share connections
  std::unique_ptr<TokenStore> token_store{};
  // The token as read before Qt started (start_reading_token): the start's load takes it
  // instead of asking the keyring again.
  std::shared_future<std::optional<std::string>> early_token{};
};

// The environment variable that points the program at another service (the demo, the
// scenario tests). It is read at start-up and never stored.
inline constexpr std::string_view service_url_variable = "LUMORA_SERVICE_URL";

// The variable's value when it is set and not empty, else the built-in address.
std::string service_base_url(const Environment& environment);

// The keyring entry with the sealed fallback file in the configuration folder, or memory only
// when there is no configuration folder.
std::unique_ptr<TokenStore> open_token_store(const Environment& environment);

// Reads the token of `environment` at once, on a thread of its own: the keyring's library and
// bus take their time while Qt starts, and the first requests wait only for the answer. The
// first build_app_context for the same configuration folder takes the read. The read's answer
// (nullopt: signed out), or an invalid future when nothing is read (memory only, no thread).
std::shared_future<std::optional<std::string>> start_reading_token(const Environment& environment);

// Writes nothing: the one-time import's save is the root view's first job. An HTTP client
// that cannot be built ends the program with "http client".
AppContext build_app_context(const Environment& environment);

}  // namespace lumora::app
