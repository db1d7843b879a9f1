// The token store against a real Secret Service of the test's own (test_support's private
// session); where none can be started it skips.

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fstream>
#include <string>

#include "lumora/core/token/token_store.hpp"
#include "settings/support.hpp"
#include "test_support/secret_session.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Inside the private session: start the keyring, then use it.
void run_inside_session(const fs::path& dir) {
  if (auto why = testing::start_secret_service(dir)) GTEST_SKIP() << *why;

  const std::string token = "tok-real-keyring-0123456789";
  const fs::path fallback = dir / "config" / "token";
  auto store = create_credential_token_store("com.lumoraapp.lumora", "integration_token");
  store.set_fallback_path(fallback);
  store.set_key_path(dir / "data" / "token.key");
  auto keyring = secret_service_credential_store();

  EXPECT_EQ(store.load(), std::nullopt);
  fs::create_directories(fallback.parent_path());
  std::ofstream(fallback) << "left-by-an-earlier-failure\n";

  ASSERT_TRUE(store.save(token).has_value());
  EXPECT_FALSE(fs::exists(fallback));
  EXPECT_EQ(keyring->read_secret("com.lumoraapp.lumora", "integration_token").value_or(""), token);
  EXPECT_EQ(store.load(), token);

  ASSERT_TRUE(store.save("second").has_value());  // replaces, does not add
  EXPECT_EQ(store.load(), "second");

  ASSERT_TRUE(store.clear().has_value());
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_FALSE(keyring->read_secret("com.lumoraapp.lumora", "integration_token").has_value());
  EXPECT_TRUE(store.clear().has_value());  // nothing left to clear
  secret_service_disconnect();
}

TEST(SecretServiceStore, KeepsTheTokenInARealKeyring) {
  if (const auto inner = testing::secret_session_dir()) {
    run_inside_session(*inner);
    return;
  }
  testing::TempDir dir;
  testing::expect_passed_in_secret_session(dir.path());
}

}  // namespace
}  // namespace lumora
