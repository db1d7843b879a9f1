#pragma once

// What the program's benchmarks share: the process's memory figures.

#include <fstream>
#include <string>

namespace lumora::bench {

// A field of /proc/self/status in MiB ("VmRSS": resident now, "VmHWM": its peak); 0 without it.
inline double status_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

}  // namespace lumora::bench
