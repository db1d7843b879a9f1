// Start-up of the program in this process: from creating the UI application to the main
// window's first painted frame, on Qt's offscreen platform with a temporary home. Every
// iteration creates the QApplication afresh, as the program does; the process start itself
// (exec, dynamic linking) is not in the figure. Resident memory is read after each start-up.
// The start-up as the user meets it, the program in a process of its own, is first_frame.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_program.hpp"
#include "lumora/app/main/main_window.hpp"
#include "lumora/app/main/startup.hpp"

namespace {

void BM_StartupToFirstFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
  const std::filesystem::path home = mkdtemp(pattern.data());
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  static int argc = 1;
  static char name[] = "lumora";
  static char* argv[] = {name, nullptr};

  double rss = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point painted{};
    lumora::app::Startup startup = lumora::app::program_startup(argc, argv);
    startup.after_main_window = [&painted](lumora::app::Application& app) {
      lumora::app::main_window_handle()->window->on_first_paint([&painted, &app] {
        painted = std::chrono::steady_clock::now();
        app.quit();
      });
    };
    lumora::app::app_main(startup);
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    rss = lumora::bench::status_mib("VmRSS");
  }
  state.counters["resident_MiB"] = rss;
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
