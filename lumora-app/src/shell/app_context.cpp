#include "lumora/app/shell/app_context.hpp"

#include <fmt/format.h>

#include "lumora/app/shell/fatal.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/settings/legacy_import.hpp"
#include "lumora/core/token/sign_out_marker.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {

std::string service_base_url(const Environment& environment) {
  if (environment.variable) {
    std::optional<std::string> value = environment.variable(service_url_variable);
    if (value && !value->empty()) return std::move(*value);
  }
  return std::string(default_base_url);
}

std::unique_ptr<TokenStore> open_token_store(const Environment& environment) {
  const std::optional<std::filesystem::path> config = config_dir(environment);
  if (!config) return std::make_unique<MemoryTokenStore>();
  auto store = std::make_unique<CredentialTokenStore>(
      create_credential_token_store(std::string(token_service), std::string(token_user)));
  store->set_fallback_path(*config / "token");
  store->set_key_path(token_key_path(environment));
  return store;
}

AppContext build_app_context(const Environment& environment) {
  AppContext context;
  context.settings_path = settings_path(environment);
  context.settings = load_settings_with_import(context.settings_path, environment);
  context.token_store = open_token_store(environment);

  const std::string user_agent = app_user_agent();
  Result<ApiClient, ApiError> api =
      new_api_client_with_base(service_base_url(environment), user_agent);
  if (!api) fatal(fmt::format("http client: {}", debug_string(api.error())));
  context.api_client = std::move(*api);
  Result<net::HttpClient> download = net::HttpClient::build(user_agent, net::Lane::Downloads);
  if (!download) fatal(fmt::format("http client: {}", download.error().message));
  context.download_client = std::move(*download);

  if (const auto config = config_dir(environment)) {
    context.ledger_path = *config / "downloads.json";
    context.sign_out_marker = *config / sign_out_marker_name;
  }
  if (const auto cache = cache_dir(environment)) context.drag_out_dir = *cache / "drag-out";
  return context;
}

}  // namespace lumora::app
