#pragma once

// What the program's benchmarks share: the process's memory figures, and an application shell
// for those that drive the root view in a TestWindow.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "uikit/executor.hpp"

namespace lumora::bench {

// A field of /proc/self/status in MiB ("VmRSS": resident now, "VmHWM": its peak); 0 without it.
inline double status_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

// Only the platform would be reached, by a press, and frames never press anything.
class NoShell final : public app::Application {
 public:
  void set_http_client(std::shared_ptr<uikit::HttpClient>) override {}
  void run(std::function<void(Application&)>) override {}
  void init_widget_kit() override {}
  Result<void> add_fonts(std::span<const std::span<const std::byte>>) override { return {}; }
  void bind_keys(std::vector<uikit::KeyBinding>) override {}
  void set_menus(std::vector<uikit::Menu>) override {}
  uikit::App& app() override { return app_; }
  uikit::Platform& platform() override { std::abort(); }
  uikit::Executor& executor() override { return executor_; }
  std::optional<uikit::Bounds> primary_display() const override { return std::nullopt; }
  Result<app::ShellWindow*> open_window(const uikit::WindowOptions&, app::BuildWindow) override {
    return fail(Error{"none"});
  }
  void activate() override {}
  void quit() override {}
  bool quitting() const override { return false; }

 private:
  uikit::App app_;
  uikit::ManualExecutor executor_;
};

}  // namespace lumora::bench
