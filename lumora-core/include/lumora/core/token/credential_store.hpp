#pragma once

// What the token store needs of the desktop keyring: one secret per (service, user).

#include <memory>
#include <string>
#include <string_view>

#include "lumora/base/result.hpp"

namespace lumora {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Fails when there is no entry or no keyring to ask.
  virtual Result<std::string> read_secret(std::string_view service, std::string_view user) = 0;
  virtual Result<void> write_secret(std::string_view service, std::string_view user,
                                    std::string_view secret) = 0;
  // Succeeds once the entry is gone, also when there was none; fails when the keyring refused,
  // could not be reached or gave up waiting.
  virtual Result<void> delete_secret(std::string_view service, std::string_view user) = 0;
};

// The Secret Service of the session bus (attributes "service" and "user"). Calls block
// while the keyring answers; an error text never holds the secret.
std::shared_ptr<CredentialStore> secret_service_credential_store();

}  // namespace lumora
