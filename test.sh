#!/usr/bin/env bash
# Installs what is missing, builds optimised as the release with AddressSanitizer and UBSan,
# and runs every test.
# The exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps
cmake --preset test >/dev/null
# An optimised, sanitized unit of the app takes up to about 2.5 GB to compile: no more jobs
# than the memory holds.
jobs=$(awk -v cpus="$(nproc)" '/^MemAvailable:/ { n = int($2 / 2500000); if (n < 1) n = 1;
  print (n < cpus ? n : cpus) }' /proc/meminfo)
cmake --build --preset test -j "${jobs:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
# Tests talk to servers on loopback; a proxy from the environment must not catch that.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --preset test -j "$(nproc)" "$@"
