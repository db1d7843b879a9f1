// The program's start-up as a user meets it: the built `lumora` beside this benchmark, started
// as a new process against the fake photo service on loopback, timed from the spawn to the
// line it writes once its main window has painted the first frame (LUMORA_QUIT_AT_FIRST_FRAME):
// exec, linking, Qt, fonts, settings, the token from the keyring, the main window. Signed out
// is a first start in an empty home; signed in starts again and again in one home whose token
// was saved through the program's own token store. The binary and its libraries are in the
// page cache (one untimed start first), as on any start but the first after boot.
//
// The process runs itself again in a private D-Bus session with an unlocked keyring of its
// own, so that the token is read from a keyring as on a desktop and the user's own keyring is
// never touched. Without dbus-run-session or gnome-keyring-daemon the bus is left unreachable
// and the token comes from the fallback file (counter keyring=0).
//
// The Qt platform is the environment's; offscreen when there is no display. Under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb <this binary>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/app/shell/app_context.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/token/token_store.hpp"
#include "test_support/secret_session.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumora::testing::find_program;
using lumora::testing::secret_session_detail::c_strings;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* session_marker = "LUMORA_BENCH_KEYRING_DIR";
constexpr auto start_limit = 30s;
constexpr std::string_view painted_line = "first frame\n";

fs::path make_temp_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// This process's environment with `changes` ("NAME=value") in place of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const std::string& c) {
      return c.compare(0, name.size() + 1, std::string(name) + "=") == 0;
    });
    if (!replaced) result.emplace_back(text);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

// Runs this benchmark again inside a private session bus, where it starts a keyring of its own;
// its exit status, or none when no session can be made here.
std::optional<int> run_in_private_keyring(int argc, char** argv) {
  const auto session = find_program("dbus-run-session");
  if (!session || !find_program("gnome-keyring-daemon")) return std::nullopt;
  const fs::path dir = make_temp_dir("lumora-first-frame-keyring");
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> args = {session->string(), "--",
                                   fs::read_symlink("/proc/self/exe").string()};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const std::string home = dir.string();
  std::vector<std::string> environment = environment_with(
      {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
       "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home + "/run",
       std::string(session_marker) + "=" + home});
  auto arg_pointers = c_strings(args);
  auto env_pointers = c_strings(environment);
  pid_t pid = -1;
  if (::posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, arg_pointers.data(),
                    env_pointers.data()) != 0) {
    fs::remove_all(dir);
    return std::nullopt;
  }
  const int status = lumora::testing::secret_session_detail::wait_for(pid);
  fs::remove_all(dir);
  return status < 0 ? 1 : status;
}

struct Service {
  std::unique_ptr<fake_service::PhotoService> photos;
  std::string token;  // the demo account's
};

Service& service() {
  static Service* const shared = [] {
    auto* made = new Service();
    fake_service::PhotoServiceConfig config;
    config.accounts =
        fake_service::demo_accounts(fake_service::make_catalogue(config.seed, config.photo_count));
    made->photos = fake_service::PhotoService::start(config);
    if (made->photos) made->token = made->photos->library().token_of(config.accounts[0].email);
    return made;
  }();
  return *shared;
}

// The folders of one home, as the program and its token store see them.
std::vector<std::string> home_variables(const fs::path& home) {
  const std::string dir = home.string();
  return {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config", "XDG_CACHE_HOME=" + dir + "/cache",
          "XDG_DATA_HOME=" + dir + "/data"};
}

lumora::Environment environment_of(const fs::path& home) {
  lumora::Environment environment = lumora::system_environment();
  environment.variable =
      [variables = home_variables(home)](std::string_view name) -> std::optional<std::string> {
    for (const std::string& variable : variables) {
      if (variable.size() > name.size() && variable.compare(0, name.size(), name) == 0 &&
          variable[name.size()] == '=') {
        return variable.substr(name.size() + 1);
      }
    }
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return environment;
}

struct Start {
  double seconds = 0;
  double peak_resident_mib = 0;
};

// Waits for the child, bounded: 200 looks 50 ms apart, then it is killed.
std::optional<rusage> reap(pid_t pid) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
      return usage;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// The Qt platform the program is started on: the environment's, offscreen without a display.
std::string platform_of_child() {
  if (const char* chosen = std::getenv("QT_QPA_PLATFORM")) return chosen;
  const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY");
  return display ? "default platform" : "offscreen";
}

// One start of the program in `home`, from the spawn to its "first frame" line.
std::optional<Start> start_program(const fs::path& program, const fs::path& home,
                                   const std::string& service_url) {
  fs::create_directories(home);
  std::vector<std::string> changes = home_variables(home);
  changes.push_back("LUMORA_SERVICE_URL=" + service_url);
  changes.push_back("LUMORA_QUIT_AT_FIRST_FRAME=1");
  if (platform_of_child() == "offscreen") changes.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<std::string> environment = environment_with(changes);
  std::vector<std::string> args = {program.string()};
  auto arg_pointers = c_strings(args);
  auto env_pointers = c_strings(environment);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  const std::string log = (home / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arg_pointers.data(),
                                    env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }

  std::string output;
  std::optional<Clock::time_point> painted;
  while (!painted) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(start + start_limit - Clock::now());
    if (left <= 0ms) break;
    pollfd watched{.fd = fds[0], .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program ended without a frame
    output.append(buffer, static_cast<std::size_t>(got));
    if (output.find(painted_line) != std::string::npos) painted = Clock::now();
  }
  ::close(fds[0]);
  if (!painted) ::kill(pid, SIGKILL);
  const std::optional<rusage> usage = reap(pid);
  if (!painted || !usage) return std::nullopt;
  return Start{.seconds = std::chrono::duration<double>(*painted - start).count(),
               .peak_resident_mib = static_cast<double>(usage->ru_maxrss) / 1024.0};
}

fs::path program_path() { return fs::read_symlink("/proc/self/exe").parent_path() / "lumora"; }

void run_starts(benchmark::State& state, bool signed_in) {
  const fs::path program = program_path();
  if (::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("the lumora program is not built beside this benchmark");
    return;
  }
  const Service& photos = service();
  if (!photos.photos || photos.token.empty()) {
    state.SkipWithError("the fake photo service did not start");
    return;
  }
  const std::string url = photos.photos->base_url();
  const fs::path root = make_temp_dir("lumora-first-frame");
  const fs::path kept_home = root / "home";

  // The keyring is shared by every home: what the signed-in start saved must not sign the
  // first start in.
  bool keyring = false;
  {
    const lumora::Environment environment = environment_of(kept_home);
    const auto store = lumora::app::open_token_store(environment);
    (void)store->clear();
    if (signed_in) {
      (void)store->save(photos.token);
      // The store writes its fallback file only when the keyring did not take the token.
      const std::optional<fs::path> config = lumora::config_dir(environment);
      keyring = config && !fs::exists(*config / "token");
    }
  }

  std::vector<double> times;
  double peak = 0;
  int run = 0;
  auto home_for_run = [&] { return signed_in ? kept_home : root / std::to_string(run++); };
  bool failed = !start_program(program, home_for_run(), url);  // untimed: warm page cache
  for (auto _ : state) {
    if (failed) break;
    const fs::path home = home_for_run();
    std::optional<Start> start = start_program(program, home, url);
    if (!start) {
      failed = true;
      break;
    }
    state.SetIterationTime(start->seconds);
    times.push_back(start->seconds);
    peak = std::max(peak, start->peak_resident_mib);
    if (!signed_in) fs::remove_all(home);
  }
  if (failed) {
    const std::string why = "the program ended or hung before its first frame (see stderr.txt in " +
                            root.string() + ")";
    state.SkipWithError(why.c_str());
    return;
  }
  if (signed_in) (void)lumora::app::open_token_store(environment_of(kept_home))->clear();
  fs::remove_all(root);
  // A start that lost its token would be the signed-out start again: some of the starts must
  // have reached the service with it before quitting.
  const auto requests = photos.photos->requests();
  const bool sent_token = std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
    return r.target.find(photos.token) != std::string::npos;
  });
  photos.photos->clear_requests();
  if (signed_in && !sent_token) {
    state.SkipWithError("the program did not start signed in");
    return;
  }

  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2] * 1000;
  state.counters["peak_resident_MiB"] = peak;
  if (signed_in) state.counters["keyring"] = keyring ? 1 : 0;

  state.SetLabel(platform_of_child());
}

void FirstFrameSignedOut(benchmark::State& state) { run_starts(state, false); }
void FirstFrameSignedIn(benchmark::State& state) { run_starts(state, true); }

}  // namespace

BENCHMARK(FirstFrameSignedOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(FirstFrameSignedIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) {
  if (const char* inner = std::getenv(session_marker)) {
    // The keyring of this session; without it the token goes to the fallback file.
    if (const auto why = lumora::testing::start_secret_service(inner)) {
      std::fprintf(stderr, "first_frame: %s\n", why->c_str());
    }
  } else {
    if (const std::optional<int> status = run_in_private_keyring(argc, argv)) return *status;
    // No private keyring here: the bus stays unreachable so that no keyring of the user's is
    // read or written.
    const fs::path nowhere = fs::temp_directory_path() / "lumora-first-frame-no-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.string()).c_str(), 1);
  }
  // Loopback only: a proxy from the environment must not catch these requests.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
