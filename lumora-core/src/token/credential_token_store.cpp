#include <utility>

#include "files/file_io.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/token/token_store.hpp"
#include "token/sealed_token.hpp"

namespace lumora {

namespace {

// A token file is a few hundred bytes at most.
constexpr std::size_t max_token_file_bytes = 64 * 1024;

}  // namespace

CredentialTokenStore::CredentialTokenStore(std::string service, std::string user,
                                           std::shared_ptr<CredentialStore> credentials)
    : service_(std::move(service)), user_(std::move(user)), credentials_(std::move(credentials)) {}

std::optional<std::string> CredentialTokenStore::load() {
  if (credentials_) {
    auto secret = credentials_->read_secret(service_, user_);
    if (secret && !secret->empty()) return std::move(*secret);
  }
  return load_fallback();
}

std::optional<std::string> CredentialTokenStore::load_fallback() const {
  if (!fallback_path_) return std::nullopt;
  auto bytes = files::read_file(*fallback_path_, max_token_file_bytes);
  if (!bytes) return std::nullopt;
  std::string text;
  if (sealed::is_sealed(*bytes)) {
    // A sealed file that does not open (changed, or another key) is no token at all; it is
    // never taken as plain text.
    if (!key_path_) return std::nullopt;
    auto key = sealed::read_key(*key_path_);
    if (!key) return std::nullopt;
    auto plain = sealed::unseal(*bytes, *key);
    if (!plain) return std::nullopt;
    text = std::move(*plain);
  } else {
    text = std::move(*bytes);
  }
  if (!text::is_valid_utf8(text)) return std::nullopt;
  const std::string_view token = text::trim(text);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

Result<void> CredentialTokenStore::save(std::string_view token) {
  if (credentials_ && credentials_->write_secret(service_, user_, token)) {
    // A file left by an earlier failure would otherwise outlive the keyring entry.
    if (fallback_path_) (void)files::remove_file(*fallback_path_);
    return {};
  }
  return save_fallback(token);
}

Result<void> CredentialTokenStore::save_fallback(std::string_view token) const {
  if (!fallback_path_) return fail(Error{"the credential store is unavailable"});
  if (fallback_path_->has_parent_path()) {
    auto created = files::create_folders(fallback_path_->parent_path());
    if (!created) return created;
  }
  // Never in the clear: without a place for the key there is no fallback file.
  if (!key_path_) return fail(Error{"the credential store is unavailable"});
  auto key = sealed::read_or_create_key(*key_path_);
  if (!key) return fail(key.error());
  auto sealed_bytes = sealed::seal(token, *key);
  if (!sealed_bytes) return fail(sealed_bytes.error());
  std::filesystem::path temporary = *fallback_path_;
  temporary += ".tmp";
  return files::as_result(files::replace_whole_file(
      {.target = *fallback_path_, .temporary = temporary, .mode = files::FileMode::OwnerOnly},
      *sealed_bytes));
}

Result<void> CredentialTokenStore::clear() {
  // A deletion the keyring has not confirmed leaves its entry for the next load.
  Result<void> deleted;
  if (credentials_) deleted = credentials_->delete_secret(service_, user_);
  Result<void> removed;
  if (fallback_path_) removed = files::remove_file(*fallback_path_);
  // The key goes too: it protects nothing once the token is gone.
  if (key_path_) {
    auto key_removed = files::remove_file(*key_path_);
    if (removed) removed = std::move(key_removed);
  }
  if (!deleted) return fail(Error{"the keyring kept the token: " + deleted.error().message});
  return removed;
}

CredentialTokenStore create_credential_token_store(std::string service, std::string user) {
  return CredentialTokenStore(std::move(service), std::move(user),
                              secret_service_credential_store());
}

std::optional<std::filesystem::path> token_key_path(const Environment& environment) {
  auto dir = data_dir(environment);
  if (!dir) return std::nullopt;
  return *dir / "token.key";
}

}  // namespace lumora
