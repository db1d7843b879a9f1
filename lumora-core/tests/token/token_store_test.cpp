/*
 * Checks where a token is kept, found and removed: in the keyring first, or else in a fallback
 * file sealed with a key from another folder. StoreFixture gives each case a temporary folder and
 * an in-memory keyring, and the stores it builds share both, so one store can save and a fresh one
 * load, as in two runs of the program. Tests switch the keyring off or plant files, links and
 * folders, then look at the results and at what is left. The sign-out cases add a marker beside
 * the fallback.
 */
#include "lumora/core/token/token_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "lumora/core/token/sign_out_marker.hpp"
#include "settings/support.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// A keyring in memory that can be switched off, or made to refuse deletions.
class FakeCredentialStore final : public CredentialStore {
 public:
  // While false, reads, writes and deletions all fail, but the map keeps its entries, so they are
  // found again once this is true.
  bool available = true;
  // Affects deletion alone: reads and writes still work, and the refused entry stays in the map.
  std::optional<std::string> refuses_deletion;  // the keyring's error text
  std::map<std::pair<std::string, std::string>, std::string> secrets;

  Result<std::string> read_secret(std::string_view service, std::string_view user) override {
    if (!available) return fail(Error{"unavailable"});
    auto found = secrets.find({std::string(service), std::string(user)});
    if (found == secrets.end()) return fail(Error{"no entry"});
    return found->second;
  }
  Result<void> write_secret(std::string_view service, std::string_view user,
                            std::string_view secret) override {
    if (!available) return fail(Error{"unavailable"});
    secrets[{std::string(service), std::string(user)}] = std::string(secret);
    return {};
  }
  // As the Secret Service answers: nothing to delete is no failure.
  Result<void> delete_secret(std::string_view service, std::string_view user) override {
    if (!available) return fail(Error{"unavailable"});
    if (refuses_deletion) return fail(Error{*refuses_deletion});
    secrets.erase({std::string(service), std::string(user)});
    return {};
  }
  // Looks straight into the map, past `available`, so a test sees what is held even while the
  // keyring is off.
  std::optional<std::string> secret() const {
    auto found = secrets.find({std::string(token_service), std::string(token_user)});
    if (found == secrets.end()) return std::nullopt;
    return found->second;
  }
};

// Gives the permission bits alone, such as 0600. A path that cannot be examined gives 0, so a
// missing file fails a comparison with 0600. stat follows links and would report the target's
// mode, which is why the link test also asks is_symlink.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// A store as the program builds one: the fallback in the configuration folder, the key in
// the data folder.
struct StoreFixture {
  // Stays first: members are initialised in order of declaration, and the paths below are made
  // from dir.path().
  TempDir dir;
  std::shared_ptr<FakeCredentialStore> keyring = std::make_shared<FakeCredentialStore>();
  fs::path fallback = dir.path() / "config" / "lumoraapp" / "Lumora" / "config" / "token";
  fs::path key = dir.path() / "data" / "lumoraapp" / "Lumora" / "token.key";

  // Each call builds a new store on the same keyring and paths, so what a later store loads has
  // come from those and not from an earlier store's memory.
  CredentialTokenStore store() const {
    CredentialTokenStore store(std::string(token_service), std::string(token_user), keyring);
    store.set_fallback_path(fallback);
    store.set_key_path(key);
    return store;
  }
};

constexpr std::string_view token = "tok-1234567890abcdef";

TEST(CredentialTokenStore, LoadsTheKeyringFirstThenTheTrimmedFallback) {
  struct Row {
    const char* name;
    bool available;
    // For the secret and the file, nullopt plants nothing, while an empty string plants an entry
    // or a file without content. The rows tell the two apart.
    std::optional<std::string> secret;
    std::optional<std::string> file;
    std::optional<std::string> expected;
  };
  // In the unavailable row the keyring still holds its secret, but the read fails, so the file is
  // used and trimmed at both ends: "\t from-file \r\n" gives "from-file". The byte 0xff cannot
  // occur in UTF-8, so "tok\xff" is refused whole and not cut down to "tok".
  const Row rows[] = {
      {"keyring wins over the file", true, "from-keyring", "from-file", "from-keyring"},
      {"a keyring secret is not trimmed", true, " k \n", "from-file", " k \n"},
      {"an empty keyring secret counts as none", true, "", "from-file\n", "from-file"},
      {"no entry reads the file", true, std::nullopt, "from-file", "from-file"},
      {"keyring unavailable reads the file", false, "from-keyring", "\t from-file \r\n",
       "from-file"},
      {"a file of blanks and line breaks is no token", true, std::nullopt, " \r\n\n ",
       std::nullopt},
      {"an empty file is no token", true, std::nullopt, "", std::nullopt},
      {"a file that is not UTF-8 is no token", true, std::nullopt, "tok\xff", std::nullopt},
      {"nothing anywhere", true, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StoreFixture fixture;
    // The names are spelled out here while the fixture's store uses token_service and token_user.
    // A change to either constant therefore fails these rows, as it would leave tokens already
    // stored under the old names unfound.
    if (row.secret)
      fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = *row.secret;
    fixture.keyring->available = row.available;
    // Written as plain text, so these rows also show that load accepts a fallback that was never
    // sealed.
    if (row.file) write_bytes(fixture.fallback, *row.file);
    EXPECT_EQ(fixture.store().load(), row.expected);
  }
}

// Once the keyring has the token, no older one may stay on disk, where load would find it whenever
// the keyring could not be reached.
TEST(CredentialTokenStore, SavesToTheKeyringAndRemovesAnOldFallback) {
  StoreFixture fixture;
  write_bytes(fixture.fallback, "old-token\n");
  auto store = fixture.store();
  ASSERT_TRUE(store.save(token).has_value());
  EXPECT_EQ(fixture.keyring->secret(), std::string(token));
  EXPECT_FALSE(fs::exists(fixture.fallback));
  EXPECT_EQ(store.load(), std::string(token));
}

TEST(CredentialTokenStore, WithoutAKeyringWritesAnOwnerOnlySealedFileThatLoadsBack) {
  StoreFixture fixture;
  fixture.keyring->available = false;
  // A plain file from an earlier run, readable by others, is replaced.
  write_bytes(fixture.fallback, "old-token");
  ::chmod(fixture.fallback.c_str(), 0644);

  ASSERT_TRUE(fixture.store().save(token).has_value());
  // Neither token may show in the bytes: the new one because it is sealed, the old one because the
  // file's whole content is replaced.
  const std::string bytes = read_bytes(fixture.fallback);
  EXPECT_EQ(bytes.find(token), std::string::npos);
  EXPECT_EQ(bytes.find("old-token"), std::string::npos);
  // The old file was set to 0644, so its mode must not carry over to the new one.
  EXPECT_EQ(mode_of(fixture.fallback), 0600u);
  EXPECT_EQ(mode_of(fixture.key), 0600u);
  // The folders it had to create are owner-only.
  EXPECT_EQ(mode_of(fixture.key.parent_path()), 0700u);
  // The outermost folder made for the key; the check before it covers the innermost.
  EXPECT_EQ(mode_of(fixture.dir.path() / "data"), 0700u);
  EXPECT_FALSE(fs::exists(fixture.fallback.string() + ".tmp"));
  EXPECT_EQ(fixture.store().load(), std::string(token));

  // A second save keeps the key and still loads; the keyring, once back, wins again.
  ASSERT_TRUE(fixture.store().save("second").has_value());
  EXPECT_EQ(fixture.store().load(), "second");
  // The sealed "second" is still on disk at this point, and the keyring's entry is preferred to
  // it.
  fixture.keyring->available = true;
  fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = "from-keyring";
  EXPECT_EQ(fixture.store().load(), "from-keyring");
}

TEST(CredentialTokenStore, AKeyReadableByOthersIsMadeOwnerOnlyAndStillOpensTheToken) {
  // Each mode grants something beyond the owner: 0640 lets the group read, 0604 everyone else, and
  // 0670 gives the group full access.
  const unsigned modes[] = {0644, 0640, 0604, 0666, 0670};
  for (const unsigned mode : modes) {
    // The trace prints the mode in decimal, so 0644 appears as 420.
    SCOPED_TRACE(mode);
    StoreFixture fixture;
    fixture.keyring->available = false;
    ASSERT_TRUE(fixture.store().save(token).has_value());
    // Loosened after the save, because the save itself leaves the key at 0600.
    ASSERT_EQ(::chmod(fixture.key.c_str(), mode), 0);
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, so the notice about the key must come
    // from the load and not from the save before it.
    EXPECT_EQ(fixture.store().load(), std::string(token));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mode_of(fixture.key), 0600u);
    EXPECT_NE(said.find("token key"), std::string::npos) << said;
  }
}

TEST(CredentialTokenStore, AKeyThatIsALinkIsNotUsedAndIsReplaced) {
  StoreFixture fixture;
  fixture.keyring->available = false;
  const fs::path elsewhere = fixture.dir.path() / "elsewhere.key";
  write_bytes(elsewhere, std::string(32, 'k'));
  fs::create_directories(fixture.key.parent_path());
  fs::create_symlink(elsewhere, fixture.key);
  ASSERT_TRUE(fixture.store().save(token).has_value());
  EXPECT_FALSE(fs::is_symlink(fixture.key));
  EXPECT_EQ(mode_of(fixture.key), 0600u);
  // The new key takes the link's place. Writing through the link would have changed this file
  // instead.
  EXPECT_EQ(read_bytes(elsewhere), std::string(32, 'k'));
  EXPECT_EQ(fixture.store().load(), std::string(token));
}

TEST(CredentialTokenStore, AChangedSealedFileGivesNoToken) {
  StoreFixture fixture;
  fixture.keyring->available = false;
  ASSERT_TRUE(fixture.store().save(token).has_value());
  const std::string sealed = read_bytes(fixture.fallback);
  // The rows below change bytes 2, 6, 20 and the last, and cut at 10. With more than 40 bytes all
  // of these lie inside the file, and the last byte is well clear of the others.
  ASSERT_GT(sealed.size(), 40u);

  // Works on a copy, so each row differs from the good file in one bit only. XOR with 1 changes a
  // byte whatever its value.
  auto flipped = [&](std::size_t at) {
    std::string bytes = sealed;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  struct Row {
    const char* name;
    std::string bytes;
  };
  // The magic row matters because plain files are accepted too: sealed bytes whose start no longer
  // matches must not come back as a plain token.
  const Row rows[] = {
      {"magic", flipped(2)},
      {"nonce", flipped(6)},
      {"cipher text", flipped(20)},
      {"tag", flipped(sealed.size() - 1)},
      {"cut short", sealed.substr(0, sealed.size() - 1)},
      {"only the header", sealed.substr(0, 10)},
      {"bytes added", sealed + "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The key stays as it was saved and the keyring stays off, so only the changed bytes can make
    // this load fail.
    write_bytes(fixture.fallback, row.bytes);
    EXPECT_EQ(fixture.store().load(), std::nullopt);
  }

  // Another key opens nothing either; a missing key neither.
  write_bytes(fixture.fallback, sealed);
  // The good sealed bytes are back in place, so from here on the key is the only thing that
  // differs.
  write_bytes(fixture.key, std::string(32, 'k'));
  EXPECT_EQ(fixture.store().load(), std::nullopt);
  fs::remove(fixture.key);
  EXPECT_EQ(fixture.store().load(), std::nullopt);
}

TEST(CredentialTokenStore, FailsWhenNeitherPlaceCanBeWrittenAndNeverWritesInTheClear) {
  {
    StoreFixture fixture;
    fixture.keyring->available = false;
    // Puts a regular file at the parent path, so the folder cannot be created and the fallback has
    // nowhere to go.
    write_bytes(fixture.fallback.parent_path(), "a file where the folder should be");
    auto saved = fixture.store().save(token);
    ASSERT_FALSE(saved.has_value());
    // The error must not quote the token that it failed to store.
    EXPECT_EQ(saved.error().message.find(token), std::string::npos);
  }
  {
    StoreFixture fixture;
    fixture.keyring->available = false;
    auto store = fixture.store();
    // Without a key path there is nothing to seal with. The save must then fail and leave no file,
    // not fall back to plain text.
    store.set_key_path(std::nullopt);
    EXPECT_FALSE(store.save(token).has_value());
    EXPECT_FALSE(fs::exists(fixture.fallback));
  }
}

// The clear is done only once the keyring has said so: an entry it still holds would be the
// next start's token. The file and its key go whatever the keyring answers.
TEST(CredentialTokenStore, ClearsOnlyWhatTheKeyringConfirms) {
  struct Row {
    const char* name;
    bool entry;
    bool available;
    std::optional<std::string> refused;
    bool cleared;
  };
  // In the last row the entry exists but the keyring cannot be asked, so the clear counts as
  // failed even though the file and the key are gone.
  const Row rows[] = {
      {"the entry deleted", true, true, std::nullopt, true},
      {"nothing to delete", false, true, std::nullopt, true},
      {"the keyring refuses", true, true, "the collection is locked", false},
      {"the keyring gives up waiting", true, true, "Timeout was reached", false},
      {"no keyring to reach", true, false, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StoreFixture fixture;
    if (row.entry) {
      fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = std::string(token);
    }
    fixture.keyring->available = row.available;
    fixture.keyring->refuses_deletion = row.refused;
    write_bytes(fixture.fallback, "f");
    write_bytes(fixture.key, std::string(32, 'k'));
    const Result<void> cleared = fixture.store().clear();
    EXPECT_EQ(cleared.has_value(), row.cleared);
    // error() may be read only when there is no value, hence the condition.
    if (!cleared) {
      EXPECT_EQ(cleared.error().message.find(token), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(fixture.fallback));
    EXPECT_FALSE(fs::exists(fixture.key));
  }
}

TEST(CredentialTokenStore, ClearsBothPlaces) {
  {
    StoreFixture fixture;
    fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = "k";
    write_bytes(fixture.fallback, "f");
    write_bytes(fixture.key, std::string(32, 'k'));
    EXPECT_TRUE(fixture.store().clear().has_value());
    EXPECT_EQ(fixture.keyring->secret(), std::nullopt);
    EXPECT_FALSE(fs::exists(fixture.fallback));
    EXPECT_FALSE(fs::exists(fixture.key));
    EXPECT_EQ(fixture.store().load(), std::nullopt);
  }
  {
    StoreFixture fixture;
    // A folder with something in it stands at the fallback's path and cannot be removed as a file
    // would be. The clear must report that, although the keyring is reachable and has no entry.
    fs::create_directories(fixture.fallback / "in-the-way");
    EXPECT_FALSE(fixture.store().clear().has_value());
  }
}

// A Log Out an earlier run could not finish: the start clears the token before it reads any,
// and keeps the marker until a clear has succeeded.
TEST(SignOutMarker, TheStartClearsBeforeItReadsAndKeepsTheMarkerUntilAClearSucceeds) {
  struct Row {
    const char* name;
    bool marked;
    bool clear_fails;
    std::optional<std::string> loaded;
    bool marked_after;
  };
  // In the third row the file cannot be removed, so the clear fails. The start still gives no
  // token and keeps the marker, so that the next start tries again.
  const Row rows[] = {
      {"no sign-out pending", false, false, std::string(token), false},
      {"a sign-out pending", true, false, std::nullopt, false},
      {"a sign-out pending whose clear fails again", true, true, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StoreFixture fixture;
    fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = std::string(token);
    // Blocks only the file's half of the clear; the keyring's half still goes through.
    if (row.clear_fails) fs::create_directories(fixture.fallback / "in-the-way");
    const fs::path marker = fixture.fallback.parent_path() / sign_out_marker_name;
    if (row.marked) {
      ASSERT_TRUE(mark_sign_out_pending(marker).has_value());
    }
    auto store = fixture.store();
    EXPECT_EQ(load_token_after_sign_out(store, marker), row.loaded);
    EXPECT_EQ(sign_out_pending(marker), row.marked_after);
    // A marked start deletes the entry even where the clear as a whole failed, and an unmarked
    // start leaves it alone.
    EXPECT_EQ(fixture.keyring->secret().has_value(), !row.marked);
  }
}

// A folder at the marker's name is no marker: it signs nobody out and is left where it is. A
// marker that cannot be removed stays, and says so in one line: every start is signed out
// until it goes.
TEST(SignOutMarker, AFolderIsNoMarkerAndOneThatCannotBeRemovedSaysSo) {
  {
    StoreFixture fixture;
    fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = std::string(token);
    const fs::path marker = fixture.fallback.parent_path() / sign_out_marker_name;
    fs::create_directories(marker);
    EXPECT_FALSE(sign_out_pending(marker));
    auto store = fixture.store();
    EXPECT_EQ(load_token_after_sign_out(store, marker), std::string(token));
    // With no marker file there is nothing to unmark, and that counts as success.
    EXPECT_TRUE(unmark_sign_out_pending(marker).has_value());
    EXPECT_TRUE(fs::is_directory(marker));
  }
  {
    StoreFixture fixture;
    fixture.keyring->secrets[{"com.lumoraapp.lumora", "integration_token"}] = std::string(token);
    const fs::path folder = fixture.fallback.parent_path();
    const fs::path marker = folder / sign_out_marker_name;
    ASSERT_TRUE(mark_sign_out_pending(marker).has_value());
    // The folder can still be read and searched, but without write permission its entries cannot
    // be removed. This comes after the marking, which needs to write there.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    std::string printed;
    std::optional<std::string> loaded;
    {
      // The removal fails only where permission bits bind the process, and they do not bind root,
      // so the test goes no further unless this has been applied.
      const testing::HeldToModes held;
      ASSERT_TRUE(held.applied());
      ::testing::internal::CaptureStderr();
      auto store = fixture.store();
      loaded = load_token_after_sign_out(store, marker);
      printed = ::testing::internal::GetCapturedStderr();
    }
    // Write permission is restored before the fixture ends, since entries cannot be deleted from
    // the folder without it.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(loaded, std::nullopt);
    EXPECT_EQ(fixture.keyring->secret(), std::nullopt) << "the clear went through";
    EXPECT_TRUE(sign_out_pending(marker));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find(marker.string()), std::string::npos) << printed;
  }
}

TEST(CredentialTokenStore, IsBuiltWithoutTouchingAnything) {
  auto store = create_credential_token_store("com.lumoraapp.lumora", "integration_token");
  EXPECT_EQ(store.service(), "com.lumoraapp.lumora");
  EXPECT_EQ(store.user(), "integration_token");
  EXPECT_EQ(store.fallback_path(), std::nullopt);
  // The path follows from the environment passed in, not from the real one. With no variables set
  // there is no path at all, the state in which a save without a keyring fails.
  EXPECT_EQ(token_key_path(testing::environment_of({{"HOME", "/home/u"}})),
            fs::path("/home/u/.local/share/lumoraapp/Lumora/token.key"));
  EXPECT_EQ(token_key_path(testing::environment_of({})), std::nullopt);
}

TEST(MemoryTokenStore, HoldsOneTokenUntilCleared) {
  MemoryTokenStore store;
  EXPECT_EQ(store.load(), std::nullopt);
  ASSERT_TRUE(store.save("a").has_value());
  ASSERT_TRUE(store.save("b").has_value());
  EXPECT_EQ(store.load(), "b");
  ASSERT_TRUE(store.clear().has_value());
  EXPECT_EQ(store.load(), std::nullopt);
}

}  // namespace
}  // namespace lumora
