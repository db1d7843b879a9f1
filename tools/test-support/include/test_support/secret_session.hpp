#pragma once

// A real Secret Service for one test: the test runs itself again inside dbus-run-session, with
// HOME and the XDG folders in a folder of the outer run's, and the inner run starts an
// unlocked gnome-keyring-daemon of its own. The outer run is bounded by timeout(1); where no
// bus or keyring can be started the test skips.
//
//   TEST(Suite, Case) {
//     if (testing::in_secret_session()) { start the keyring, then the test's body; return; }
//     testing::TempDir home;
//     testing::expect_passed_in_secret_session(home.path());
//   }

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/files.hpp"

extern char** environ;

namespace lumora::testing {

inline constexpr const char* secret_session_marker = "LUMORA_SECRET_SESSION_DIR";

// The folder the outer run handed down (its HOME), when this is the inner run.
inline std::optional<std::filesystem::path> secret_session_dir() {
  const char* inner = std::getenv(secret_session_marker);
  if (inner == nullptr || *inner == '\0') return std::nullopt;
  return std::filesystem::path(inner);
}
inline bool in_secret_session() { return secret_session_dir().has_value(); }

namespace secret_session_detail {

using child::c_strings;
using child::current_environment;
using child::spawn;
using child::wait_for;
using child::wait_for_at_most_10s;

inline bool secret_service_on_bus() {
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

}  // namespace secret_session_detail

// Inside the private session: starts the keyring daemon with its log in `dir` and waits until
// it owns the Secret Service's name. None when it runs, else why it could not start.
inline std::optional<std::string> start_secret_service(const std::filesystem::path& dir) {
  namespace detail = secret_session_detail;
  auto daemon = find_program("gnome-keyring-daemon");
  if (!daemon) return "gnome-keyring-daemon is not installed";
  int pipe_fds[2];
  // Close-on-exec, or the child would hold its own write end open and never see the end.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return "no pipe";
  const std::filesystem::path log = dir / "daemon.txt";
  const int daemon_pid = detail::spawn({daemon->string(), "--unlock", "--components=secrets"},
                                       detail::current_environment(), log, pipe_fds[0]);
  ::close(pipe_fds[0]);
  // A non-empty password creates the login keyring and unlocks it.
  const bool wrote = ::write(pipe_fds[1], "pw", 2) == 2;
  ::close(pipe_fds[1]);
  // The daemon's first process returns once the keyring runs in the background.
  if (daemon_pid < 0 || !wrote || detail::wait_for_at_most_10s(daemon_pid) != 0 ||
      !detail::secret_service_on_bus()) {
    return "no Secret Service could be started: " + read_bytes(log);
  }
  return std::nullopt;
}

// The outer run: runs the current test again in a private session whose HOME is `home`
// (XDG folders under it), with PATH, the sanitizer and Qt platform variables, the proxy
// exceptions and the names in `keep` passed on, and expects it to pass. It skips where no
// bus or keyring could be started.
inline void expect_passed_in_secret_session(const std::filesystem::path& home,
                                            const std::vector<std::string>& keep = {},
                                            int timeout_seconds = 120) {
  namespace detail = secret_session_detail;
  namespace fs = std::filesystem;
  auto timeout = find_program("timeout");
  auto session = find_program("dbus-run-session");
  if (!timeout || !session || !find_program("gnome-keyring-daemon")) {
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  }
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> environment;
  std::vector<std::string> names = {"PATH",         "ASAN_OPTIONS",    "UBSAN_OPTIONS",
                                    "LSAN_OPTIONS", "QT_QPA_PLATFORM", "no_proxy",
                                    "NO_PROXY"};
  names.insert(names.end(), keep.begin(), keep.end());
  for (const std::string& name : names) {
    if (const char* value = std::getenv(name.c_str())) environment.push_back(name + "=" + value);
  }
  const std::string dir = home.string();
  environment.push_back("HOME=" + dir);
  environment.push_back("XDG_DATA_HOME=" + dir + "/data");
  environment.push_back("XDG_CONFIG_HOME=" + dir + "/config");
  environment.push_back("XDG_CACHE_HOME=" + dir + "/cache");
  environment.push_back("XDG_RUNTIME_DIR=" + dir + "/run");
  environment.push_back(std::string(secret_session_marker) + "=" + dir);

  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const fs::path output = home / "session.txt";
  const int pid =
      detail::spawn({timeout->string(), "-k", "5", std::to_string(timeout_seconds),
                     session->string(), "--", fs::read_symlink("/proc/self/exe").string(), filter},
                    environment, output);
  ASSERT_GE(pid, 0);
  const int status = detail::wait_for(pid);
  const std::string text = read_bytes(output);
  // No private bus (dbus-run-session failed before starting the inner run): nothing to test.
  if (text.find("Note: Google Test filter") == std::string::npos) {
    GTEST_SKIP() << "no session bus could be started: " << text;
  }
  ASSERT_EQ(status, 0) << text;
  if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace lumora::testing
