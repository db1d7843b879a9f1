#pragma once

// The machine identifier sent with a sign-in: the first non-zero hardware address of the
// network interfaces, as "00:1a:2b:3c:4d:5e".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumora {

// Each byte as exactly two lower-case hexadecimal digits, in order.
std::vector<std::string> format_hex_bytes(std::span<const std::uint8_t> bytes);

// The first address, in list order, whose six bytes are not all zero, joined with ":";
// none when there is no such address.
std::optional<std::string> hardware_id_from_addresses(
    std::span<const std::array<std::uint8_t, 6>> addresses);

// Reads the interface list (AF_PACKET entries of getifaddrs) afresh on every call; none
// when it cannot be read or holds no usable address. Blocks briefly.
std::optional<std::string> format_hardware_id();

}  // namespace lumora
