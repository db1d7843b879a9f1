// The token store against a real Secret Service: the test runs itself again inside
// dbus-run-session, where it starts an unlocked gnome-keyring-daemon of its own. Where none
// can be started it skips; the whole run is bounded by timeout(1).

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lumora/core/token/token_store.hpp"
#include "settings/support.hpp"

extern char** environ;

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr const char* inner_marker = "LUMORA_SECRET_SESSION_DIR";

std::optional<fs::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts argv with its output in `output`, stdin from `input_fd` (or /dev/null); the
// child's id, or -1 when it could not start.
int run(std::vector<std::string> argv, std::vector<std::string> environment, const fs::path& output,
        int input_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  auto args = c_strings(argv);
  auto envp = c_strings(environment);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bounded: 200 looks, 50 ms apart; a child still running then is killed (-1).
int wait_for_at_most_10s(pid_t pid) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  wait_for(pid);
  return -1;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> current_environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

bool secret_service_on_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool owned = false;
  // Bounded: 100 tries of at most one second each, 50 ms apart.
  for (int attempt = 0; attempt < 100 && !owned; ++attempt) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (reply != nullptr) {
      gboolean has_owner = FALSE;
      g_variant_get(reply, "(b)", &has_owner);
      g_variant_unref(reply);
      owned = has_owner != FALSE;
    }
    g_clear_error(&error);
    if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_object_unref(bus);
  return owned;
}

// Inside the private session: start the keyring, then use it.
void run_inside_session(const fs::path& dir) {
  auto daemon = find_program("gnome-keyring-daemon");
  if (!daemon) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  int pipe_fds[2];
  // Close-on-exec, or the child would hold its own write end open and never see the end.
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const int daemon_pid = run({daemon->string(), "--unlock", "--components=secrets"},
                             current_environment(), dir / "daemon.txt", pipe_fds[0]);
  ::close(pipe_fds[0]);
  // A non-empty password creates the login keyring and unlocks it.
  const bool wrote = ::write(pipe_fds[1], "pw", 2) == 2;
  ::close(pipe_fds[1]);
  // The daemon's first process returns once the keyring runs in the background.
  if (daemon_pid < 0 || !wrote || wait_for_at_most_10s(daemon_pid) != 0 ||
      !secret_service_on_bus()) {
    GTEST_SKIP() << "no Secret Service could be started: " << read_text(dir / "daemon.txt");
  }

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
  if (const char* inner = std::getenv(inner_marker)) {
    run_inside_session(inner);
    return;
  }
  auto timeout = find_program("timeout");
  auto session = find_program("dbus-run-session");
  if (!timeout || !session || !find_program("gnome-keyring-daemon")) {
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  }
  testing::TempDir dir;
  fs::create_directories(dir.path() / "run");
  fs::permissions(dir.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> environment;
  for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(keep))
      environment.push_back(std::string(keep) + "=" + value);
  }
  const std::string home = dir.path().string();
  environment.push_back("HOME=" + home);
  environment.push_back("XDG_DATA_HOME=" + home + "/data");
  environment.push_back("XDG_CONFIG_HOME=" + home + "/config");
  environment.push_back("XDG_CACHE_HOME=" + home + "/cache");
  environment.push_back("XDG_RUNTIME_DIR=" + home + "/run");
  environment.push_back(std::string(inner_marker) + "=" + home);

  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const fs::path output = dir.path() / "session.txt";
  const int pid = run({timeout->string(), "-k", "5", "60", session->string(), "--",
                       fs::read_symlink("/proc/self/exe").string(), filter},
                      environment, output);
  ASSERT_GE(pid, 0);
  const int status = wait_for(pid);
  const std::string text = read_text(output);
  // No private bus (dbus-run-session failed before starting the inner run): nothing to test.
  if (text.find("Note: Google Test filter") == std::string::npos) {
    GTEST_SKIP() << "no session bus could be started: " << text;
  }
  ASSERT_EQ(status, 0) << text;
  if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace
}  // namespace lumora
