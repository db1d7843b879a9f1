#pragma once

// What the executor's writes and the quit share: the settings and ledger writers (a test's,
// else the files' own) and the guard every write runs in.

#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "lumora/base/result.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/settings/settings.hpp"

namespace lumora::app {

struct Services;

using SettingsWriter = std::function<Result<void>(const Settings&, const std::filesystem::path&)>;
using LedgerWriter = std::function<Result<void>(const Ledger&, const std::filesystem::path&)>;

SettingsWriter settings_writer(const Services& services);
LedgerWriter ledger_writer(const Services& services);

inline constexpr std::string_view settings_failed = "failed to save settings";
inline constexpr std::string_view ledger_failed = "failed to save the download ledger";

void print_line(const std::string& line);  // the line and its end on standard error

// A write that throws ends as one that fails, with one line on standard error, so that what
// comes after it (the next write, the quit) still runs. True when it succeeded.
template <typename Write>
bool guarded(std::string_view failed, Write&& write) {
  std::string error;
  try {
    Result<void> done = write();
    if (done) return true;
    error = std::move(done.error().message);
  } catch (const std::exception& thrown) {
    error = thrown.what();
  } catch (...) {
    error = "an unknown exception";
  }
  print_line(fmt::format("{}: {}", failed, error));
  return false;
}

void write_settings(const SettingsWriter& writer, const Settings& settings,
                    const std::filesystem::path& path);

}  // namespace lumora::app
