/*
 * Builds ledger entries stamped with their download time, written as UTC text with whole seconds.
 * The calendar date is worked out by integer arithmetic, so neither locale nor time zone affects
 * it.
 */
#include "lumora/core/records/entry.hpp"

#include <fmt/format.h>

#include <utility>

namespace lumora {

namespace {

std::uint64_t unix_seconds(std::chrono::system_clock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Times before 1970 become 0, since a negative count would turn into a huge unsigned one.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

Entry new_ledger_entry(Item item, std::optional<Source> source, std::filesystem::path path,
                       std::chrono::system_clock::time_point now) {
  return Entry{.item = std::move(item),
               .source = std::move(source),
               .path = std::move(path),
               .downloaded_at = format_utc_timestamp(unix_seconds(now))};
}

std::string format_utc_timestamp(std::uint64_t seconds) {
  // Civil date from a day count (proleptic Gregorian), all in unsigned arithmetic.
  const std::uint64_t days = seconds / 86400;
  const std::uint64_t rem = seconds % 86400;
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year.
  const std::uint64_t z = days + 719468;
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January and February belong to the next calendar year. Day
  // 11016 gives mp 11 and comes out as 2000-02-29.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::uint64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rem / 3600,
                     rem % 3600 / 60, rem % 60);
}

}  // namespace lumora
