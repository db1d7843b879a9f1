// The service's connections seen from the clients' end, as the kernel lists this process's
// TCP sockets. Apart from fake_service.cpp: the kernel's TCP header and the C library's, which
// the server library includes, cannot meet in one unit.

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fake_service/fake_service.hpp"

namespace fake_service {
namespace {

struct TcpSocket {
  std::uint16_t local_port = 0;
  std::uint16_t remote_port = 0;
  bool established = false;
  unsigned long inode = 0;
};

std::uint16_t port_of(const std::string& address) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoul(address.substr(colon + 1), nullptr, 16));
}

// The inodes of this process's IPv4 TCP sockets that `wanted` picks.
template <typename Wanted>
std::set<unsigned long> tcp_sockets(Wanted wanted) {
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
    const TcpSocket socket{.local_port = port_of(local),
                           .remote_port = port_of(remote),
                           .established = state == "01",
                           .inode = inode};
    if (wanted(socket)) inodes.insert(inode);
  }
  return inodes;
}

// The established IPv4 connections whose far end is the port. The port of a test's own
// loopback server has no clients but the test's.
std::set<unsigned long> established_to(std::uint16_t port) {
  return tcp_sockets([port](const TcpSocket& s) { return s.established && s.remote_port == port; });
}

}  // namespace

std::size_t FakeService::client_connections_open() const { return established_to(port()).size(); }

std::size_t FakeService::other_sockets_open() const {
  // Opened once, and read again from its start each time, so that counting takes no
  // descriptor when the process has none left.
  static std::mutex mutex;
  static DIR* const descriptors = ::opendir("/proc/self/fd");
  std::vector<unsigned long> sockets;
  {
    std::lock_guard lock(mutex);
    if (descriptors == nullptr) return 0;
    ::rewinddir(descriptors);
    while (const dirent* entry = ::readdir(descriptors)) {
      char target[64] = {};
      const ssize_t length =
          ::readlinkat(::dirfd(descriptors), entry->d_name, target, sizeof target - 1);
      const std::string_view link(target, length > 0 ? static_cast<std::size_t>(length) : 0);
      if (link.starts_with("socket:[")) sockets.push_back(std::stoul(std::string(link.substr(8))));
    }
  }
  // Listed after the descriptors, so that a connection the server accepted meanwhile is in it.
  const std::set<unsigned long> own =
      tcp_sockets([port = port()](const TcpSocket& s) { return s.local_port == port; });
  return static_cast<std::size_t>(std::count_if(
      sockets.begin(), sockets.end(), [&](unsigned long inode) { return !own.contains(inode); }));
}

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
