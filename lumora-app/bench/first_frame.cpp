// The program's start-up as a user meets it, against a bare Qt 6 Widgets window (bare-window,
// built beside it): each started as a new process against the fake photo service on loopback,
// timed from the spawn to the line it writes once its window has painted the first frame
// (LUMORA_QUIT_AT_FIRST_FRAME): exec, linking, Qt, fonts, settings, the token from the
// keyring, the main window. Signed out is a first start in an empty home; signed in starts
// again and again in one home whose token was saved through the program's own token store.
// The three take turns, and each round gives the ratios of the program's two starts to the
// bare window's, as many rounds as hold both medians within 0.05. Resident memory at rest is
// what each writes a quiet while after settling (LUMORA_QUIT_AT_REST), the program signed in
// with its first page in, beside a window that has started the libraries the program needs
// (libraries-window). The binaries and their libraries are in the page cache (two untimed
// starts of each first).
//
// The process runs itself again in a private D-Bus session with an unlocked keyring of its
// own, so that the token is read from a keyring as on a desktop and the user's own keyring is
// never touched. Without dbus-run-session or gnome-keyring-daemon the bus is left unreachable
// and the token comes from the fallback file (counter keyring=0).
//
// The usable screen is timed apart, from the spawn to the line the program writes after the
// paint that drew what a user can use (LUMORA_QUIT_WHEN_USABLE): signed out, the sign-in form;
// signed in, the first page of photos with every picture in view drawn. Each of those starts
// also gives its own first paint, timed from the same spawn.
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
#include <cmath>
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
constexpr std::string_view rest_line = "at rest: resident ";
constexpr std::string_view usable_line = "usable: ";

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
  double first_paint_seconds = 0;  // when asked for the usable screen: its first paint
  std::string usable{};            // and what the usable screen was ("sign-in", "photos")
  double peak_resident_mib = 0;
  double resident_at_rest_mib = 0;  // what it wrote at rest, when asked to rest
};

// Whether a start quits at its first painted frame, at the first paint of a usable screen, or
// reports its memory at rest first.
enum class Until { FirstFrame, Usable, Rest };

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

// One start of `program` in `home`, from the spawn to its "first frame" line, or to its
// "at rest: resident N kB" line.
std::optional<Start> start_program(const fs::path& program, const fs::path& home,
                                   const std::string& service_url, Until until) {
  fs::create_directories(home);
  std::vector<std::string> changes = home_variables(home);
  changes.push_back("LUMORA_SERVICE_URL=" + service_url);
  changes.push_back(until == Until::Rest     ? "LUMORA_QUIT_AT_REST=1"
                    : until == Until::Usable ? "LUMORA_QUIT_WHEN_USABLE=1"
                                             : "LUMORA_QUIT_AT_FIRST_FRAME=1");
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

  const std::string_view awaited = until == Until::Rest     ? rest_line
                                   : until == Until::Usable ? usable_line
                                                            : painted_line;
  std::string output;
  std::optional<Clock::time_point> seen, first_paint;
  while (!seen) {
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
    if (got <= 0) break;  // the program ended without the line
    output.append(buffer, static_cast<std::size_t>(got));
    if (!first_paint && output.find(painted_line) != std::string::npos) first_paint = Clock::now();
    const std::size_t at = output.find(awaited);
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) seen = Clock::now();
  }
  ::close(fds[0]);
  if (!seen) ::kill(pid, SIGKILL);
  const std::optional<rusage> usage = reap(pid);
  if (!seen || !usage) return std::nullopt;
  Start result{.seconds = std::chrono::duration<double>(*seen - start).count(),
               .peak_resident_mib = static_cast<double>(usage->ru_maxrss) / 1024.0};
  if (until == Until::Usable) {
    if (!first_paint) return std::nullopt;
    result.first_paint_seconds = std::chrono::duration<double>(*first_paint - start).count();
    const std::size_t at = output.find(awaited) + awaited.size();
    result.usable = output.substr(at, output.find('\n', at) - at);
  }
  if (until == Until::Rest) {
    result.resident_at_rest_mib =
        std::strtod(output.c_str() + output.find(awaited) + awaited.size(), nullptr) / 1024.0;
  }
  return result;
}

fs::path beside_this(const char* name) {
  return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The homes of the starts: a new one for each signed-out start, one kept for the signed-in
// starts, whose token was saved through the program's own token store.
class Homes {
 public:
  explicit Homes(const Service& photos) : token_(photos.token) {
    sign_in();
    // The store writes its fallback file only when the keyring did not take the token.
    const std::optional<fs::path> config = lumora::config_dir(environment_of(kept_));
    keyring_ = config && !fs::exists(*config / "token");
  }
  ~Homes() {
    sign_out();
    fs::remove_all(root_);
  }
  // The keyring is shared by every home: the token is saved before each signed-in start and
  // taken away before each first start, outside the timing.
  void sign_in() { (void)lumora::app::open_token_store(environment_of(kept_))->save(token_); }
  void sign_out() { (void)lumora::app::open_token_store(environment_of(kept_))->clear(); }
  // A new home signed in: the token in the shared keyring (or its own fallback file).
  void sign_in_at(const fs::path& home) {
    fs::create_directories(home);
    (void)lumora::app::open_token_store(environment_of(home))->save(token_);
  }
  fs::path signed_in() const { return kept_; }
  fs::path fresh() { return root_ / std::to_string(next_++); }
  fs::path bare() const { return root_ / "bare"; }
  bool keyring() const { return keyring_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_ = make_temp_dir("lumora-first-frame");
  fs::path kept_ = root_ / "home";
  std::string token_;
  int next_ = 0;
  bool keyring_ = false;
};

// Checks what every start-up benchmark needs; an error to skip with, or none.
std::optional<std::string> missing_pieces(const Service& photos) {
  for (const char* name : {"lumora", "bare-window", "libraries-window"}) {
    if (::access(beside_this(name).c_str(), X_OK) != 0) {
      return std::string(name) + " is not built beside this benchmark";
    }
  }
  if (!photos.photos || photos.token.empty()) return "the fake photo service did not start";
  return std::nullopt;
}

// A start that lost its token would be the signed-out start again: some of the starts must
// have reached the service with it.
bool token_reached_the_service(const Service& photos) {
  const auto requests = photos.photos->requests();
  const bool sent = std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
    return r.target.find(photos.token) != std::string::npos;
  });
  photos.photos->clear_requests();
  return sent;
}

// The smallest, median and largest of `values` as counters `name`_min, `name` and `name`_max.
void spread_counters(benchmark::State& state, const std::string& name, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  state.counters[name + "_min"] = values.front();
  state.counters[name] = values[values.size() / 2];
  state.counters[name + "_max"] = values.back();
}

// How far apart the ranks that hold the median 95 % of the time lie among sorted `values`:
// two runs of the benchmark whose medians are each this closely held agree.
double median_spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  const double half = 0.98 * std::sqrt(n);
  const auto rank = [&](double at) { return static_cast<std::size_t>(std::clamp(at, 0.0, n - 1)); };
  return values[rank(std::ceil(n / 2 + half))] - values[rank(std::floor(n / 2 - half))];
}

constexpr int least_rounds = 20;
constexpr int most_rounds = 150;
constexpr double held_within = 0.05;  // of a ratio's median, 95 % of the time
// The usable screen waits on threads and on loopback too: its rounds spread wider.
constexpr int most_usable_rounds = 300;

// The program's start-up against the bare window's, whole processes in turn (the order turns
// from round to round, so that a drift of the machine falls on each alike), after two untimed
// starts of each: each round's ratios of the program's two starts to the bare window's start,
// as many rounds as it takes (20 at least) for both ratios' medians to be held within 0.05.
void FirstFrameAgainstABareWindow(benchmark::State& state) {
  const Service& photos = service();
  if (const auto why = missing_pieces(photos)) return state.SkipWithError(why->c_str());
  const std::string url = photos.photos->base_url();
  Homes homes(photos);
  const fs::path program = beside_this("lumora"), bare = beside_this("bare-window");

  enum Kind { Bare, SignedOut, SignedIn };
  auto start = [&](Kind kind) -> std::optional<Start> {
    if (kind == Bare) return start_program(bare, homes.bare(), url, Until::FirstFrame);
    kind == SignedIn ? homes.sign_in() : homes.sign_out();
    const fs::path home = kind == SignedIn ? homes.signed_in() : homes.fresh();
    std::optional<Start> started = start_program(program, home, url, Until::FirstFrame);
    if (kind == SignedOut) fs::remove_all(home);
    return started;
  };
  std::vector<double> times[3], out_ratio, in_ratio;
  double peak[3] = {};
  bool failed = false;
  for (auto _ : state) {
    // Untimed: the page cache and the keyring warm for all three.
    for (int warm = 0; warm < 2 && !failed; ++warm) {
      failed = !start(Bare) || !start(SignedOut) || !start(SignedIn);
    }
    for (int round = 0; !failed && round < most_rounds; ++round) {
      if (round >= least_rounds && median_spread(out_ratio) <= held_within &&
          median_spread(in_ratio) <= held_within) {
        break;
      }
      double seconds[3] = {};
      for (int i = 0; i < 3 && !failed; ++i) {
        const auto kind = static_cast<Kind>((round + i) % 3);
        const std::optional<Start> started = start(kind);
        failed = !started;
        if (!started) break;
        seconds[kind] = started->seconds;
        times[kind].push_back(started->seconds);
        peak[kind] = std::max(peak[kind], started->peak_resident_mib);
      }
      if (failed) break;
      out_ratio.push_back(seconds[SignedOut] / seconds[Bare]);
      in_ratio.push_back(seconds[SignedIn] / seconds[Bare]);
    }
    if (!failed) state.SetIterationTime(median(times[SignedIn]));
  }
  if (failed) {
    const std::string why = "a start ended or hung before its first frame (see stderr.txt in " +
                            homes.root().string() + ")";
    return state.SkipWithError(why.c_str());
  }
  // A start that quits at its first frame may go before its first request: one more, untimed,
  // comes to rest, so that the token it read from the keyring reaches the service.
  homes.sign_in();
  photos.photos->clear_requests();
  if (!start_program(program, homes.signed_in(), url, Until::Rest) ||
      !token_reached_the_service(photos)) {
    return state.SkipWithError("the program did not start signed in");
  }
  state.counters["bare_median_ms"] = median(times[Bare]) * 1000;
  state.counters["signed_out_median_ms"] = median(times[SignedOut]) * 1000;
  state.counters["signed_in_median_ms"] = median(times[SignedIn]) * 1000;
  spread_counters(state, "signed_out_ratio", out_ratio);
  spread_counters(state, "signed_in_ratio", in_ratio);
  state.counters["signed_out_ratio_held_within"] = median_spread(out_ratio);
  state.counters["signed_in_ratio_held_within"] = median_spread(in_ratio);
  state.counters["rounds"] = static_cast<double>(in_ratio.size());
  state.counters["bare_peak_resident_MiB"] = peak[Bare];
  state.counters["signed_in_peak_resident_MiB"] = peak[SignedIn];
  state.counters["keyring"] = homes.keyring() ? 1 : 0;
  state.SetLabel(platform_of_child());
}

// The screen a user can use, timed from the spawn to the line the program writes after the
// paint that drew it, against the bare window's first frame; each start of the program also
// gives its first paint, timed from the same spawn. Three starts of the program:
//   signed_out  a first start in an empty home, no token: the sign-in form drawn;
//   signed_in   a returning user, the token in the keyring and the image cache kept from the
//               starts before: the first page of photos drawn with every picture in view;
//   first_start an empty home whose token is in the keyring (an empty image cache): the same.
// Whole processes in turn with the bare window (the order turning from round to round), after
// a start that comes to rest in the kept home (its cache filled) and two untimed rounds; as
// many rounds (20 at least) as hold every ratio's median within 0.05, usable and first paint.
void UsableScreenAgainstABareWindow(benchmark::State& state) {
  const Service& photos = service();
  if (const auto why = missing_pieces(photos)) return state.SkipWithError(why->c_str());
  const std::string url = photos.photos->base_url();
  Homes homes(photos);
  const fs::path program = beside_this("lumora"), bare = beside_this("bare-window");

  enum Kind { Bare, SignedOut, SignedIn, FirstStart, kinds };
  const char* const names[kinds] = {"bare", "signed_out", "signed_in", "first_start"};
  const char* const expected[kinds] = {"", "sign-in", "photos", "photos"};
  std::string wrong;  // a usable screen other than the one expected
  auto start = [&](Kind kind) -> std::optional<Start> {
    if (kind == Bare) return start_program(bare, homes.bare(), url, Until::FirstFrame);
    kind == SignedOut ? homes.sign_out() : homes.sign_in();
    const fs::path home = kind == SignedIn ? homes.signed_in() : homes.fresh();
    if (kind == FirstStart) homes.sign_in_at(home);
    std::optional<Start> started = start_program(program, home, url, Until::Usable);
    if (kind != SignedIn) fs::remove_all(home);
    if (started && started->usable != expected[kind]) {
      wrong = std::string(names[kind]) + " showed " + started->usable;
      return std::nullopt;
    }
    return started;
  };
  std::vector<double> usable[kinds], painted[kinds], usable_ratio[kinds], painted_ratio[kinds];
  const auto held = [&] {
    for (int kind = SignedOut; kind < kinds; ++kind) {
      if (median_spread(usable_ratio[kind]) > held_within ||
          median_spread(painted_ratio[kind]) > held_within) {
        return false;
      }
    }
    return true;
  };
  bool failed = false;
  for (auto _ : state) {
    homes.sign_in();
    failed = !start_program(program, homes.signed_in(), url, Until::Rest);
    for (int warm = 0; warm < 2 && !failed; ++warm) {
      for (int kind = 0; kind < kinds && !failed; ++kind) failed = !start(static_cast<Kind>(kind));
    }
    for (int round = 0; !failed && round < most_usable_rounds; ++round) {
      if (round >= least_rounds && held()) break;
      Start got[kinds];
      for (int i = 0; i < kinds && !failed; ++i) {
        const auto kind = static_cast<Kind>((round + i) % kinds);
        const std::optional<Start> started = start(kind);
        failed = !started;
        if (started) got[kind] = *started;
      }
      if (failed) break;
      const double bare_seconds = got[Bare].seconds;
      usable[Bare].push_back(bare_seconds);
      for (int kind = SignedOut; kind < kinds; ++kind) {
        usable[kind].push_back(got[kind].seconds);
        painted[kind].push_back(got[kind].first_paint_seconds);
        usable_ratio[kind].push_back(got[kind].seconds / bare_seconds);
        painted_ratio[kind].push_back(got[kind].first_paint_seconds / bare_seconds);
      }
    }
    if (!failed) state.SetIterationTime(median(usable[SignedIn]));
  }
  if (failed) {
    const std::string why = (wrong.empty() ? "a start ended or hung before its usable screen"
                                           : "a start drew another screen: " + wrong) +
                            " (see stderr.txt in " + homes.root().string() + ")";
    return state.SkipWithError(why.c_str());
  }
  state.counters["bare_median_ms"] = median(usable[Bare]) * 1000;
  for (int kind = SignedOut; kind < kinds; ++kind) {
    const std::string name = names[kind];
    state.counters[name + "_usable_median_ms"] = median(usable[kind]) * 1000;
    state.counters[name + "_first_paint_median_ms"] = median(painted[kind]) * 1000;
    spread_counters(state, name + "_usable_ratio", usable_ratio[kind]);
    spread_counters(state, name + "_first_paint_ratio", painted_ratio[kind]);
    state.counters[name + "_usable_ratio_held_within"] = median_spread(usable_ratio[kind]);
    state.counters[name + "_first_paint_ratio_held_within"] = median_spread(painted_ratio[kind]);
  }
  state.counters["rounds"] = static_cast<double>(usable[Bare].size());
  state.counters["keyring"] = homes.keyring() ? 1 : 0;
  state.SetLabel(platform_of_child());
}

// Resident memory at rest: the program signed in, its first page in and a quiet while after,
// against the window that has started the libraries the program needs (libraries-window) and
// the bare window, the same while after their first paint; in turn, the order turning from
// round to round. The program's own part is what it holds above the libraries' window, the
// median of the rounds'; its ratio to the bare window stands beside it.
void ResidentAtRestAgainstABareWindow(benchmark::State& state) {
  const Service& photos = service();
  if (const auto why = missing_pieces(photos)) return state.SkipWithError(why->c_str());
  const std::string url = photos.photos->base_url();
  Homes homes(photos);
  enum Kind { Bare, Libraries, Program };
  const fs::path binaries[3] = {beside_this("bare-window"), beside_this("libraries-window"),
                                beside_this("lumora")};
  const fs::path homes_of[3] = {homes.bare(), homes.bare(), homes.signed_in()};
  std::vector<double> mib[3], own_part, ratio;
  int round = 0;
  for (auto _ : state) {
    double at_rest[3] = {};
    for (int i = 0; i < 3; ++i) {
      const auto kind = static_cast<Kind>((round + i) % 3);
      const std::optional<Start> rested =
          start_program(binaries[kind], homes_of[kind], url, Until::Rest);
      if (!rested || !(rested->resident_at_rest_mib > 0)) {
        return state.SkipWithError("a start did not come to rest");
      }
      if (kind == Program) state.SetIterationTime(rested->seconds);
      at_rest[kind] = rested->resident_at_rest_mib;
      mib[kind].push_back(rested->resident_at_rest_mib);
    }
    own_part.push_back(at_rest[Program] - at_rest[Libraries]);
    ratio.push_back(at_rest[Program] / at_rest[Bare]);
    ++round;
  }
  if (!token_reached_the_service(photos)) {
    return state.SkipWithError("the program did not start signed in");
  }
  state.counters["bare_at_rest_MiB"] = median(mib[Bare]);
  state.counters["libraries_at_rest_MiB"] = median(mib[Libraries]);
  state.counters["signed_in_at_rest_MiB"] = median(mib[Program]);
  spread_counters(state, "own_part_MiB", own_part);
  state.counters["at_rest_ratio"] = median(ratio);
  state.SetLabel(platform_of_child());
}

}  // namespace

BENCHMARK(FirstFrameAgainstABareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(UsableScreenAgainstABareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(ResidentAtRestAgainstABareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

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
