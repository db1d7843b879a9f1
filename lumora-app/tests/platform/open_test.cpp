// Opening a path with the desktop's default program: each path arrives as one literal
// argument, never read by a shell; and the default pictures folder.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/platform/shell.hpp"
#include "platform/fake_opener.hpp"
#include "test_support/files.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeOpener;
using Arguments = std::vector<std::string>;

// Each row starts one open and takes its recorded run before the next row begins. The whole
// argument list is compared, so a path split at a blank or an added option fails as surely as a
// changed character. None of the targets is created here, so the start must also succeed for a
// path that does not exist.
TEST(OpenWithShell, EachPathArrivesAsOneLiteralArgument) {
  uikit::ensure_test_application();
  lumora::testing::TempDir temp;
  const fs::path dir = temp.path();
  FakeOpener opener(dir);
  // The rows with a touch command name this path; it comes into being only if something runs that
  // text.
  const fs::path marker = dir / "ran";
  const std::string ran = marker.string();
  struct Row {
    const char* name;
    fs::path target;
    std::string expected;
  };
  // A relative target is expected joined to the working directory: from /work, "--help" must
  // arrive as "/work/--help", which no longer begins with a dash and so cannot be taken for an
  // option.
  const fs::path cwd = fs::current_path();
  const Row rows[] = {
      {"blanks", dir / "my photos" / "a b.jpg", (dir / "my photos" / "a b.jpg").string()},
      {"quotes", dir / "it's \"quoted\".jpg", (dir / "it's \"quoted\".jpg").string()},
      {"command substitution", dir / ("$(touch " + ran + ")"),
       (dir / ("$(touch " + ran + ")")).string()},
      {"back quotes and a semicolon", dir / ("x; touch " + ran + " `touch " + ran + "`"),
       (dir / ("x; touch " + ran + " `touch " + ran + "`")).string()},
      {"leading dash in a component", dir / "-n", (dir / "-n").string()},
      {"relative with a leading dash", "--help", (cwd / "--help").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(platform::open_with_shell(row.target).has_value());
    // A time-out gives an empty optional, which equals no list, so an opener that never ran fails
    // here too.
    EXPECT_EQ(opener.next_run(), Arguments{row.expected});
  }
  EXPECT_FALSE(fs::exists(marker)) << "nothing of a path is run";
}

// The start does not wait for the program, which runs on; a program found nowhere is an error.
TEST(StartDetached, ReturnsWhileTheProgramRunsOnAndReportsOneNotFound) {
  lumora::testing::TempDir temp;
  const fs::path script = temp.path() / "waits";
  const fs::path go = temp.path() / "go", done = temp.path() / "done";
  // The script cannot end before "go" exists, and that file is made only after the start has
  // returned. Its read ends at once only if standard input holds a line or is at its end; a silent
  // open input would keep "done" from appearing.
  std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.01; done\n"
                        << "read line; echo \"$line\" > \"$2\"\n";
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_TRUE(platform::start_detached(script.string(), {go.string(), done.string()}).has_value());
  std::ofstream(go) << "";
  for (int round = 0; round < 10'000 && !fs::exists(done); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(done)) << "the program ran on after the start returned";

  const Result<void> missing = platform::start_detached("lumora-no-such-program", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().message.find("lumora-no-such-program"), std::string::npos);
}

// The shell's "&" would leave SIGINT and SIGQUIT ignored in the program and all it starts;
// nor does it inherit what this process ignores or blocks.
TEST(StartDetached, StartsTheProgramWithTheDefaultSignals) {
  lumora::testing::TempDir temp;
  const fs::path script = temp.path() / "signals";
  const fs::path report = temp.path() / "report";
  // The report is renamed into place when complete, so the wait below cannot see half of it.
  // Ignored and blocked signals survive exec, so grep, a child of the script, shows what the
  // script was started with.
  std::ofstream(script) << "#!/bin/sh\ngrep -E '^Sig(Ign|Blk):' /proc/self/status > \"$1.part\"\n"
                        << "mv \"$1.part\" \"$1\"\n";
  fs::permissions(script, fs::perms::owner_all);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &before), 0);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
  // The mask belongs to the calling thread, so the start is made from this one. Both settings are
  // put back before the result is asserted, since a failed assertion leaves the test at once.
  const Result<void> started = platform::start_detached(script.string(), {report.string()});
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGUSR1, &before, nullptr);
  ASSERT_TRUE(started.has_value());
  for (int round = 0; round < 10'000 && !fs::exists(report); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(report));
  std::ifstream in(report);
  std::string blocked_line, ignored_line;
  // grep keeps the order of the status file, where SigBlk comes before SigIgn, whatever the order
  // in its pattern.
  ASSERT_TRUE(std::getline(in, blocked_line) && std::getline(in, ignored_line));
  EXPECT_EQ(blocked_line, "SigBlk:\t0000000000000000");
  // glibc's posix_spawn leaves its own signals (those below SIGRTMIN) ignored; nothing can
  // name them through its interface.
  const std::string ignored_hex = ignored_line.substr(ignored_line.find('\t') + 1);
  std::uint64_t ignored = std::stoull(ignored_hex, nullptr, 16);
  // Signal n is bit n - 1. With SIGRTMIN at 34, signals 32 and 33 are cleared, so 180000000
  // becomes 0, while an ignored SIGINT (2) would leave 2 and fail.
  for (int sig = 32; sig < SIGRTMIN; ++sig) ignored &= ~(std::uint64_t{1} << (sig - 1));
  EXPECT_EQ(ignored, 0u) << ignored_line;
}

TEST(DefaultPicturesDir, ComesFromHome) {
  const auto with_home = [](std::optional<std::string> home) {
    // The lambda holds its own copy of the home, as it outlives the parameter.
    return Environment{.variable = [home](std::string_view name) -> std::optional<std::string> {
                         return name == "HOME" ? home : std::nullopt;
                       },
                       .passwd_home = [] { return std::optional<std::string>("/ignored"); }};
  };
  EXPECT_EQ(platform::default_pictures_dir(with_home("/home/ann")), fs::path("/home/ann/Pictures"));
  // Without HOME the result is relative; the passwd home is not consulted, or "/ignored/Pictures"
  // would come back.
  EXPECT_EQ(platform::default_pictures_dir(with_home(std::nullopt)), fs::path("Pictures"));
}

}  // namespace
}  // namespace lumora::app
