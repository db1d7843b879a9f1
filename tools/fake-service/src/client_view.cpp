// The service's connections seen from the clients' end, as the kernel lists this process's
// TCP sockets. Apart from fake_service.cpp: the kernel's TCP header and the C library's, which
// the server library includes, cannot meet in one unit.

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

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

std::uint64_t FakeService::bytes_read_by_clients() const {
  const std::set<unsigned long> inodes = established_to(port());
  std::uint64_t taken = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
    if (unreadable || !target.starts_with("socket:[")) continue;
    const unsigned long inode = std::stoul(target.substr(8));
    if (!inodes.contains(inode)) continue;
    const int fd = std::stoi(it->path().filename().string());
    tcp_info info{};
    socklen_t length = sizeof info;
    int unread = 0;
    struct stat status {};
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        ::ioctl(fd, FIONREAD, &unread) != 0 || ::fstat(fd, &status) != 0 ||
        status.st_ino != inode) {
      continue;  // closed, or the number taken by another file meanwhile
    }
    taken += info.tcpi_bytes_received - static_cast<std::uint64_t>(unread);
  }
  return taken;
}

}  // namespace fake_service
