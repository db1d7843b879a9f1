/*
 * Builds a machine identifier from the network interfaces. The link-layer addresses are gathered
 * in the order the system lists them, and the first one that is not all zeros becomes lowercase
 * hex pairs joined by colons. Nothing is cached, so a change in the interfaces or their order can
 * change the id.
 */
#include "lumora/core/effects/hardware_id.hpp"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace lumora {

std::vector<std::string> format_hex_bytes(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    // High half first: 0x0a gives "0a", so every byte keeps two digits.
    texts.push_back(std::string{digits[byte >> 4], digits[byte & 0x0f]});
  }
  return texts;
}

std::optional<std::string> hardware_id_from_addresses(
    std::span<const std::array<std::uint8_t, 6>> addresses) {
  for (const auto& address : addresses) {
    if (std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    std::string id;
    for (const std::string& piece : format_hex_bytes(address)) {
      if (!id.empty()) id += ':';
      id += piece;
    }
    return id;
  }
  return std::nullopt;
}

std::optional<std::string> format_hardware_id() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<std::array<std::uint8_t, 6>> addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    sockaddr_ll link{};
    std::memcpy(&link, entry->ifa_addr, sizeof link);
    // The stated address length is not consulted: the first six bytes decide, as on the
    // other platforms (the loopback interface has six zero bytes and is passed over).
    std::array<std::uint8_t, 6> address{};
    std::memcpy(address.data(), link.sll_addr, address.size());
    addresses.push_back(address);
  }
  freeifaddrs(list);
  return hardware_id_from_addresses(addresses);
}

}  // namespace lumora
