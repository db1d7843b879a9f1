#pragma once

// What the root view is built from: the clients, the settings and the per-user paths.

#include <filesystem>
#include <memory>
#include <optional>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/token_store.hpp"

namespace lumora::app {

struct AppContext {
  ApiClient api_client;
  Settings settings{};
  std::optional<std::filesystem::path> settings_path{};  // absent without per-user folders
  std::optional<std::filesystem::path> ledger_path{};    // "downloads.json"
  std::optional<std::filesystem::path> drag_out_dir{};   // cache folder / "drag-out"
  net::HttpClient download_client;
  std::unique_ptr<TokenStore> token_store{};
};

}  // namespace lumora::app
