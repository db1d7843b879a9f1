/*
 * Gathers what the shell starts with: settings, token store, API and download clients, and the
 * paths of its files. start_reading_token can run earlier and reads the token on a thread of its
 * own; it leaves the future in early_read, where build_app_context picks it up if both were given
 * the same config folder. A mutex guards that hand-over.
 */
#include "lumora/app/shell/app_context.hpp"

#include <fmt/format.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "lumora/app/shell/fatal.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/settings/legacy_import.hpp"
#include "lumora/core/token/sign_out_marker.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {

// An override that is unset or empty falls back to the default address, as does an environment
// without a lookup function.
std::string service_base_url(const Environment& environment) {
  if (environment.variable) {
    std::optional<std::string> value = environment.variable(service_url_variable);
    if (value && !value->empty()) return std::move(*value);
  }
  return std::string(default_base_url);
}

namespace {

// The config folder is kept beside the future so that a context built for another environment does
// not receive this one's token.
struct EarlyTokenRead {
  std::filesystem::path config;
  std::shared_future<std::optional<std::string>> token;
};

std::mutex early_read_lock;
std::optional<EarlyTokenRead> early_read;

std::optional<std::filesystem::path> sign_out_marker_of(const Environment& environment) {
  const std::optional<std::filesystem::path> config = config_dir(environment);
  if (!config) return std::nullopt;
  return *config / sign_out_marker_name;
}

}  // namespace

std::unique_ptr<TokenStore> open_token_store(const Environment& environment) {
  const std::optional<std::filesystem::path> config = config_dir(environment);
  // Without a config folder there is no place for the fallback file, so the token is held in
  // memory only.
  if (!config) return std::make_unique<MemoryTokenStore>();
  auto store = std::make_unique<CredentialTokenStore>(
      create_credential_token_store(std::string(token_service), std::string(token_user)));
  store->set_fallback_path(*config / "token");
  store->set_key_path(token_key_path(environment));
  return store;
}

std::shared_future<std::optional<std::string>> start_reading_token(const Environment& environment) {
  const std::optional<std::filesystem::path> config = config_dir(environment);
  if (!config) return {};  // memory only: nothing to read
  auto read = std::make_shared<std::promise<std::optional<std::string>>>();
  // A shared future, because the same read is handed to the caller and to build_app_context.
  std::shared_future<std::optional<std::string>> token = read->get_future().share();
  std::shared_ptr<TokenStore> store = open_token_store(environment);
  try {
    // The keyring's library is loaded by this read, on this thread.
    std::thread([store, marker = sign_out_marker_of(environment), read] {
      std::optional<std::string> loaded;
      try {
        loaded = load_token_after_sign_out(*store, marker);
      } catch (...) {
        // A read that throws is no token: the sign-in screen, as a late read would give.
      }
      // Reached whether the read succeeded or threw, so those who wait on the future always get an
      // answer.
      read->set_value(std::move(loaded));
    }).detach();
  } catch (const std::system_error&) {
    return {};  // no thread: the start reads it as before
  }
  // Published only once the thread is running; if it could not start, early_read stays as it was
  // and the caller gets an invalid future.
  const std::lock_guard held(early_read_lock);
  early_read = EarlyTokenRead{*config, token};
  return token;
}

AppContext build_app_context(const Environment& environment) {
  AppContext context;
  if (const std::optional<std::filesystem::path> config = config_dir(environment)) {
    const std::lock_guard held(early_read_lock);
    // Taken at most once: the reset makes a second context go without the early future. When no
    // early read was started, or it was for another folder, early_token keeps its default.
    if (early_read && early_read->config == *config) {
      context.early_token = std::move(early_read->token);
      early_read.reset();
    }
  }
  context.settings_path = settings_path(environment);
  SettingsAtStart start = load_settings_with_import(context.settings_path, environment);
  context.settings = std::move(start.settings);
  context.settings_save_once = start.save_once;
  context.token_store = open_token_store(environment);

  const std::string user_agent = app_user_agent();
  Result<ApiClient, ApiError> api =
      new_api_client_with_base(service_base_url(environment), user_agent);
  // The client is dereferenced right after, so this relies on fatal() not returning; the same
  // holds for the download client.
  if (!api) fatal(fmt::format("http client: {}", debug_string(api.error())));
  context.api_client = std::move(*api);
  Result<net::HttpClient> download = net::HttpClient::build(user_agent, net::Lane::Downloads);
  if (!download) fatal(fmt::format("http client: {}", download.error().message));
  context.download_client = std::move(*download);

  // Without a config or cache folder the paths below keep their default.
  if (const auto config = config_dir(environment)) {
    context.ledger_path = *config / "downloads.json";
    context.sign_out_marker = sign_out_marker_of(environment);
  }
  if (const auto cache = cache_dir(environment)) context.drag_out_dir = *cache / "drag-out";
  return context;
}

}  // namespace lumora::app
