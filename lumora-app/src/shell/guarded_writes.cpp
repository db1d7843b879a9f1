/*
 * Picks the writers that Services carries, or the default save functions where none is set, and
 * runs settings writes under the guard.
 */
#include "shell/guarded_writes.hpp"

#include <cstdio>

#include "shell/services.hpp"

namespace lumora::app {

SettingsWriter settings_writer(const Services& services) {
  return services.settings_writer ? services.settings_writer : save_settings;
}

LedgerWriter ledger_writer(const Services& services) {
  return services.ledger_writer ? services.ledger_writer : save_ledger;
}

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

void write_settings(const SettingsWriter& writer, const Settings& settings,
                    const std::filesystem::path& path) {
  // The guard's result is dropped, so a caller learns of a failure only from standard error.
  guarded(settings_failed, [&] { return writer(settings, path); });
}

}  // namespace lumora::app
