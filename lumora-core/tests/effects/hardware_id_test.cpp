/*
 * Checks how a hardware id is built, from single bytes up to the id of the running machine. Bytes
 * become two-digit lower-case hex texts, and the first address in a list with a non-zero byte
 * becomes the colon-joined id. Those two steps run on fixed tables of input and expected output.
 * The last test depends on the machine, so it checks only the form and is skipped when there is no
 * id.
 */
#include "lumora/core/effects/hardware_id.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora {
namespace {

using Address = std::array<std::uint8_t, 6>;

TEST(FormatHexBytes, TwoLowerCaseDigitsPerByte) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {"empty", {}, {}},
      {"zero pads and lower case", {0, 26, 255}, {"00", "1a", "ff"}},
      {"ten", {10}, {"0a"}},
      {"order kept", {0xab, 0x01, 0x10}, {"ab", "01", "10"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_hex_bytes(row.bytes), row.texts);
  }
}

TEST(HardwareIdFromAddresses, TakesTheFirstNonZeroAddress) {
  const Address zero{};
  const Address first{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  const Address second{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
  const Address last_byte_only{0, 0, 0, 0, 0, 1};
  struct Row {
    const char* name;
    std::vector<Address> addresses;
    std::optional<std::string> id;
  };
  const Row rows[] = {
      {"no interfaces", {}, std::nullopt},
      {"only zero addresses", {zero, zero}, std::nullopt},
      {"loopback passed over", {zero, first, second}, "00:1a:2b:3c:4d:5e"},
      {"list order decides", {second, first}, "de:ad:be:ef:00:01"},
      {"one non-zero byte is enough", {last_byte_only}, "00:00:00:00:00:01"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hardware_id_from_addresses(row.addresses), row.id);
  }
}

TEST(FormatHardwareId, IsSeventeenCharactersWhenPresent) {
  // The machine's own list: whatever it holds, a present id has the fixed shape.
  const std::optional<std::string> id = format_hardware_id();
  if (!id) GTEST_SKIP() << "no interface with a hardware address here";
  // Six bytes give 12 digits and 5 colons, so 17 characters.
  ASSERT_EQ(id->size(), 17u);
  for (std::size_t i = 0; i < id->size(); ++i) {
    SCOPED_TRACE(i);
    const char c = (*id)[i];
    // Each byte takes three places, so colons fall at 2, 5, 8, 11 and 14, and the last index, 16,
    // is a digit.
    if (i % 3 == 2) {
      EXPECT_EQ(c, ':');
    } else {
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    }
  }
}

}  // namespace
}  // namespace lumora
