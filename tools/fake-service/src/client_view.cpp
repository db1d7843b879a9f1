// The service's connections seen from the clients' end, as the kernel lists this process's
// TCP sockets.

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fake_service/fake_service.hpp"

namespace fake_service {
namespace {

// The socket inodes of the established IPv4 connections whose far end is the port. The port
// of a test's own loopback server has no clients but the test's.
std::set<unsigned long> established_to(std::uint16_t port) {
  std::set<unsigned long> inodes;
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const auto colon = remote.find(':');
    if (colon == std::string::npos || state != "01") continue;  // 01: established
    if (std::stoul(remote.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
  }
  return inodes;
}

}  // namespace

std::size_t FakeService::client_connections_open() const { return established_to(port()).size(); }

}  // namespace fake_service
