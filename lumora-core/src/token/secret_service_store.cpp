#include <libsecret/secret.h>

#include <optional>
#include <string>
#include <string_view>

#include "lumora/api/net/shared_library.hpp"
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

// libsecret and the stack beneath it (gio, gobject) are loaded at run time: linked, binding
// them lengthened every start before its first frame.
struct Libsecret {
  using Bus = decltype(&::g_bus_get_sync);
  using Call = decltype(&::g_dbus_connection_call_sync);
  using Unref = decltype(&::g_object_unref);
  using Lookup = decltype(&::secret_password_lookup_sync);
  using Store = decltype(&::secret_password_store_sync);
  using Clear = decltype(&::secret_password_clear_sync);
  using Free = decltype(&::secret_password_free);

  Bus bus = nullptr;
  Call call = nullptr;
  Unref unref = nullptr;
  Lookup lookup = nullptr;
  Store store = nullptr;
  Clear clear = nullptr;
  Free free = nullptr;

  // None when the library or one of its functions is missing. The first call loads it; the
  // others wait for that.
  static const Libsecret* get() {
    static const std::optional<Libsecret> loaded = []() -> std::optional<Libsecret> {
      constexpr const char* file = "libsecret-1.so.0";
      void* library = net::load_library(file);
      if (library == nullptr) return std::nullopt;
      Libsecret functions;
      const auto bind = [library](const char* name, auto& function) {
        return net::bind_function(library, file, name, function);
      };
      if (!bind("g_bus_get_sync", functions.bus) ||
          !bind("g_dbus_connection_call_sync", functions.call) ||
          !bind("g_object_unref", functions.unref) ||
          !bind("secret_password_lookup_sync", functions.lookup) ||
          !bind("secret_password_store_sync", functions.store) ||
          !bind("secret_password_clear_sync", functions.clear) ||
          !bind("secret_password_free", functions.free)) {
        return std::nullopt;
      }
      return functions;
    }();
    return loaded ? &*loaded : nullptr;
  }
};

constexpr std::string_view unavailable = "the credential store is unavailable";

Error not_loaded() { return Error{std::string(unavailable) + ": libsecret could not be loaded"}; }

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

// Whether the Secret Service holds any entry with these attributes, locked or not, asked on
// the session bus the library uses. Every entry the lookup could find has them (the schema's
// name is one more), so none here means none for the lookup.
Result<bool> has_entry(const Libsecret& secret_service, const std::string& service,
                       const std::string& user) {
  GError* error = nullptr;
  GDBusConnection* bus = secret_service.bus(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error != nullptr || bus == nullptr) return fail(keyring_error(unavailable, error));
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
  g_variant_builder_add(&attributes, "{ss}", "user", user.c_str());
  GVariant* reply = secret_service.call(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "SearchItems", g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  secret_service.unref(bus);
  if (error != nullptr || reply == nullptr) return fail(keyring_error(unavailable, error));
  GVariant* unlocked = nullptr;
  GVariant* locked = nullptr;
  g_variant_get(reply, "(@ao@ao)", &unlocked, &locked);
  const bool found = g_variant_n_children(unlocked) > 0 || g_variant_n_children(locked) > 0;
  g_variant_unref(unlocked);
  g_variant_unref(locked);
  g_variant_unref(reply);
  return found;
}

class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::string> read_secret(std::string_view service, std::string_view user) override {
    const Libsecret* secret_service = Libsecret::get();
    if (!secret_service) return fail(not_loaded());
    const std::string service_text(service);
    const std::string user_text(user);
    GError* error = nullptr;
    // A search opens no session: an empty keyring answers without the key exchange that a
    // lookup makes first. An entry found, locked or not, is read as before.
    Result<bool> stored = has_entry(*secret_service, service_text, user_text);
    if (!stored) return fail(std::move(stored).error());
    if (!*stored) return fail(Error{"no stored credential"});
    gchar* secret =
        secret_service->lookup(credential_schema(), nullptr, &error, "service",
                               service_text.c_str(), "user", user_text.c_str(), nullptr);
    if (error != nullptr) return fail(keyring_error(unavailable, error));
    if (secret == nullptr) return fail(Error{"no stored credential"});
    std::string copy(secret);
    secret_service->free(secret);
    return copy;
  }

  Result<void> write_secret(std::string_view service, std::string_view user,
                            std::string_view secret) override {
    // The keyring holds text only.
    if (!text::is_valid_utf8(secret) || secret.find('\0') != std::string_view::npos) {
      return fail(Error{"the credential is not text"});
    }
    const Libsecret* secret_service = Libsecret::get();
    if (!secret_service) return fail(not_loaded());
    const std::string service_text(service);
    const std::string user_text(user);
    const std::string label = user_text + "." + service_text;
    std::string secret_text(secret);
    GError* error = nullptr;
    const gboolean stored = secret_service->store(
        credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret_text.c_str(), nullptr,
        &error, "service", service_text.c_str(), "user", user_text.c_str(), nullptr);
    std::fill(secret_text.begin(), secret_text.end(), '\0');
    if (error != nullptr || !stored) {
      return fail(keyring_error(unavailable, error));
    }
    return {};
  }

  Result<void> delete_secret(std::string_view service, std::string_view user) override {
    const Libsecret* secret_service = Libsecret::get();
    if (!secret_service) return fail(not_loaded());
    const std::string service_text(service);
    const std::string user_text(user);
    GError* error = nullptr;
    secret_service->clear(credential_schema(), nullptr, &error, "service", service_text.c_str(),
                          "user", user_text.c_str(), nullptr);
    if (error != nullptr) return fail(keyring_error(unavailable, error));
    return {};
  }
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_credential_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace lumora
