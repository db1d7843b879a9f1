#include <libsecret/secret.h>

#include <string>

#include "lumora/api/text/text.hpp"
#include "lumora/core/token/credential_store.hpp"

namespace lumora {

namespace {

const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.lumoraapp.lumora.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// The keyring's own text; it never holds the secret.
Error keyring_error(std::string_view what, GError* error) {
  std::string message(what);
  if (error != nullptr) {
    message += ": ";
    message += text::decode_lossy(error->message != nullptr ? error->message : "");
    g_error_free(error);
  }
  return Error{std::move(message)};
}

class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::string> read_secret(std::string_view service, std::string_view user) override {
    const std::string service_text(service);
    const std::string user_text(user);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(credential_schema(), nullptr, &error, "service",
                                    service_text.c_str(), "user", user_text.c_str(), nullptr);
    if (error != nullptr) return fail(keyring_error("the credential store is unavailable", error));
    if (secret == nullptr) return fail(Error{"no stored credential"});
    std::string copy(secret);
    secret_password_free(secret);
    return copy;
  }

  Result<void> write_secret(std::string_view service, std::string_view user,
                            std::string_view secret) override {
    // The keyring holds text only.
    if (!text::is_valid_utf8(secret) || secret.find('\0') != std::string_view::npos) {
      return fail(Error{"the credential is not text"});
    }
    const std::string service_text(service);
    const std::string user_text(user);
    const std::string label = user_text + "." + service_text;
    std::string secret_text(secret);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret_text.c_str(), nullptr,
        &error, "service", service_text.c_str(), "user", user_text.c_str(), nullptr);
    std::fill(secret_text.begin(), secret_text.end(), '\0');
    if (error != nullptr || !stored) {
      return fail(keyring_error("the credential store is unavailable", error));
    }
    return {};
  }

  Result<void> delete_secret(std::string_view service, std::string_view user) override {
    const std::string service_text(service);
    const std::string user_text(user);
    GError* error = nullptr;
    secret_password_clear_sync(credential_schema(), nullptr, &error, "service",
                               service_text.c_str(), "user", user_text.c_str(), nullptr);
    if (error != nullptr) return fail(keyring_error("the credential store is unavailable", error));
    return {};
  }
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_credential_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace lumora
