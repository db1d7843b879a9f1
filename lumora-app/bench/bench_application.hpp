#pragma once

// An application shell for benchmarks that drive the root view in a TestWindow: only the
// platform would be reached, by a press, and frames never press anything.

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lumora/app/app/application.hpp"
#include "uikit/executor.hpp"

namespace lumora::bench {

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
