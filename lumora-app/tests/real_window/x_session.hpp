#pragma once

// A real X display for one test: Xvfb with its screen in a file (-fbdir), the openbox window
// manager on it, and xdotool for real key and pointer events (XTEST, so the program cannot
// tell them from a user's). Children are started with argument lists, every wait is bounded,
// and every child is stopped when its owner goes.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support/files.hpp"

extern char** environ;

namespace lumora::testing::x11 {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline constexpr int screen_width = 1280;
inline constexpr int screen_height = 800;

inline std::optional<std::filesystem::path> find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return std::nullopt;
}

// NAME=VALUE pairs; starts as this process's environment.
class Environment {
 public:
  Environment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      if (equals != std::string::npos) values_[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  Environment& set(const std::string& name, std::string value) {
    values_[name] = std::move(value);
    return *this;
  }
  Environment& unset(const std::string& name) {
    values_.erase(name);
    return *this;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : values_) out.push_back(name + "=" + value);
    return out;
  }

 private:
  std::map<std::string, std::string> values_;
};

// A started process, stopped (TERM, then KILL after a bounded wait) when this goes.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Child& operator=(Child&& other) noexcept {
    if (this != &other) {
      stop();
      pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit status once the process ended by itself within `limit`; -1 for a signal, none
  // while it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (done < 0 && errno != EINTR) {
        pid_ = -1;
        return -1;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (wait(5s)) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Starts argv with standard input from /dev/null and its output appended to `log`; `fd3`, when
// given, becomes the child's descriptor 3.
inline Child spawn(const std::vector<std::string>& argv, const Environment& environment,
                   const std::filesystem::path& log, int fd3 = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment.entries();
  std::vector<char*> arg_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  std::vector<char*> env_pointers;
  for (std::string& e : envs) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(),
                                    env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? Child(pid) : Child();
}

// Asks `ready` every 50 ms until it holds or `limit` has passed.
inline bool wait_until(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// The screen as Xvfb keeps it in its -fbdir file: an XWD image (big-endian header, then the
// colour map, then the pixels). Null when the file cannot be read as a 24- or 32-bit image.
inline QImage read_xwd(const std::string& bytes) {
  auto field = [&](std::size_t index) -> std::uint32_t {
    const std::size_t at = index * 4;
    if (at + 4 > bytes.size()) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  const std::uint32_t header_size = field(0);
  const std::uint32_t width = field(4), height = field(5), byte_order = field(7);
  const std::uint32_t bits_per_pixel = field(11), bytes_per_line = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  const std::size_t start = std::size_t{header_size} + std::size_t{colours} * 12;
  if (field(1) != 7 || bits_per_pixel != 32 || width == 0 || height == 0 ||
      start + std::size_t{bytes_per_line} * height > bytes.size()) {
    return {};
  }
  int shifts[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    while (masks[c] != 0 && ((masks[c] >> shifts[c]) & 1u) == 0) ++shifts[c];
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(bytes.data()) + start +
                      std::size_t{bytes_per_line} * y;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      const std::uint32_t pixel = byte_order == 0
                                      ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24)
                                      : (std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 |
                                         std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24);
      out[x] = qRgb(static_cast<int>((pixel & masks[0]) >> shifts[0]),
                    static_cast<int>((pixel & masks[1]) >> shifts[1]),
                    static_cast<int>((pixel & masks[2]) >> shifts[2]));
    }
  }
  return image;
}

// Xvfb on a free display with openbox managing it; both stop when this goes.
class Display {
 public:
  // Null with a reason in `why` when the server or the window manager did not come up.
  static std::unique_ptr<Display> start(const std::filesystem::path& dir, std::string& why) {
    auto display = std::unique_ptr<Display>(new Display(dir));
    if (!display->start_server(why) || !display->start_window_manager(why)) return nullptr;
    return display;
  }

  const std::string& name() const { return name_; }  // ":N"
  const std::filesystem::path& dir() const { return dir_; }

  // The environment of a program on this display: HOME and the XDG folders under `home`.
  Environment environment_for(const std::filesystem::path& home) const {
    Environment environment;
    environment.set("DISPLAY", name_)
        .unset("WAYLAND_DISPLAY")
        .set("HOME", home.string())
        .set("XDG_CONFIG_HOME", (home / ".config").string())
        .set("XDG_CACHE_HOME", (home / ".cache").string())
        .set("XDG_DATA_HOME", (home / ".local/share").string())
        .set("XDG_RUNTIME_DIR", runtime_dir_.string());
    return environment;
  }

  // Runs an X tool on this display; its standard output when it exited with 0 within 10 s.
  std::optional<std::string> tool(std::vector<std::string> argv) const {
    const std::filesystem::path out = dir_ / "tool.out";
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    const auto program = find_tool(argv[0]);
    if (!program) return std::nullopt;
    argv[0] = program->string();
    Child child = spawn(argv, environment_for(dir_), out);
    if (!child.running()) return std::nullopt;
    const std::optional<int> status = child.wait(10s);
    if (status != 0) return std::nullopt;
    return read_bytes(out);
  }
  bool xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return tool(std::move(args)).has_value();
  }

  QImage screen() const { return read_xwd(read_bytes(dir_ / "Xvfb_screen0")); }

 private:
  explicit Display(std::filesystem::path dir) : dir_(std::move(dir)) {
    runtime_dir_ = dir_ / "runtime";
    std::filesystem::create_directories(runtime_dir_);
    std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
  }

  bool start_server(std::string& why) {
    const auto xvfb = find_tool("Xvfb");
    if (!xvfb) {
      why = "Xvfb is not installed (scripts/deps)";
      return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
      why = "no pipe";
      return false;
    }
    // The server writes its display number to descriptor 3 once it takes connections.
    server_ = spawn({xvfb->string(), "-displayfd", "3", "-screen", "0",
                     std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                     "-fbdir", dir_.string(), "-nolisten", "tcp", "-noreset"},
                    Environment(), dir_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 30s;
    while (server_.running() && Clock::now() < deadline) {
      pollfd ready{fds[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      why = "Xvfb did not start: " + read_bytes(dir_ / "xvfb.log");
      return false;
    }
    name_ = ":" + number;
    return true;
  }

  bool start_window_manager(std::string& why) {
    const auto openbox = find_tool("openbox");
    if (!openbox || !find_tool("xdotool")) {
      why = "openbox or xdotool is not installed (scripts/deps)";
      return false;
    }
    window_manager_ =
        spawn({openbox->string(), "--sm-disable"}, environment_for(dir_), dir_ / "openbox.log");
    // Openbox names its check window by its class once it manages the screen.
    if (!wait_until(30s, [this] {
          const auto found = tool({"xdotool", "search", "--class", "openbox"});
          return found && !found->empty();
        })) {
      why = "openbox did not start: " + read_bytes(dir_ / "openbox.log");
      return false;
    }
    return true;
  }

  std::filesystem::path dir_;
  std::filesystem::path runtime_dir_;
  std::string name_;
  Child server_;  // stopped last: members go in reverse order
  Child window_manager_;
};

}  // namespace lumora::testing::x11
