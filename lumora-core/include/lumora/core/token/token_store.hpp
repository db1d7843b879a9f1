#pragma once

// The sign-in token across runs. load never fails (any fault means no token); the token
// is never printed, logged or written to disk in the clear.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/base/result.hpp"
#include "lumora/core/settings/environment.hpp"
#include "lumora/core/token/credential_store.hpp"

namespace lumora {

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  virtual std::optional<std::string> load() = 0;
  virtual Result<void> save(std::string_view token) = 0;
  virtual Result<void> clear() = 0;
};

// Memory only, for runs without a configuration folder. Thread-safe.
class MemoryTokenStore final : public TokenStore {
 public:
  std::optional<std::string> load() override;
  Result<void> save(std::string_view token) override;
  Result<void> clear() override;

 private:
  std::mutex mutex_;
  std::optional<std::string> token_;
};

// The keyring entry, with a fallback file used when the keyring cannot be written. The
// fallback holds the token sealed with AES-256-GCM under a random key kept in a 0600 file
// of its own; a plain-text fallback left by an earlier run is still read.
class CredentialTokenStore final : public TokenStore {
 public:
  CredentialTokenStore(std::string service, std::string user,
                       std::shared_ptr<CredentialStore> credentials);

  const std::string& service() const { return service_; }
  const std::string& user() const { return user_; }
  const std::optional<std::filesystem::path>& fallback_path() const { return fallback_path_; }
  void set_fallback_path(std::filesystem::path path) { fallback_path_ = std::move(path); }
  // Without a key file the fallback is only read in its plain form, never written.
  void set_key_path(std::optional<std::filesystem::path> path) { key_path_ = std::move(path); }

  // The keyring's secret when it is not empty, else the fallback file's token, trimmed.
  std::optional<std::string> load() override;
  // Into the keyring (a fallback file left earlier is removed); when the keyring cannot be
  // written, into the sealed fallback file. Fails only when both fail.
  Result<void> save(std::string_view token) override;
  // Both places. Fails when the keyring has not confirmed the deletion (nothing to delete
  // counts as done), or when a fallback file exists and cannot be removed.
  Result<void> clear() override;

 private:
  std::optional<std::string> load_fallback() const;
  Result<void> save_fallback(std::string_view token) const;

  std::string service_;
  std::string user_;
  std::optional<std::filesystem::path> fallback_path_;
  std::optional<std::filesystem::path> key_path_;
  std::shared_ptr<CredentialStore> credentials_;
};

inline constexpr std::string_view token_service = "com.lumoraapp.lumora";
inline constexpr std::string_view token_user = "integration_token";

// On the Secret Service; the caller adds the fallback and key paths. Touches neither the
// keyring nor the disk.
CredentialTokenStore create_credential_token_store(std::string service, std::string user);

// data_dir/"token.key": the fallback's key, outside the configuration folder.
std::optional<std::filesystem::path> token_key_path(const Environment& environment);

}  // namespace lumora
