#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (the program's code
# optimised as the release, the tests' for debugging), and runs every test.
# The exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps
cmake --preset test >/dev/null
# An optimised, sanitized unit of the app takes up to about 2.5 GB to compile: no more jobs
# than the memory holds.
jobs=$(awk -v cpus="$(nproc)" '/^MemAvailable:/ { n = int($2 / 2500000); if (n < 1) n = 1;
  print (n < cpus ? n : cpus) }' /proc/meminfo)
build_start=$SECONDS
cmake --build --preset test -j "${jobs:-1}"
build_seconds=$((SECONDS - build_start))
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
# Tests talk to servers on loopback; a proxy from the environment must not catch that.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The two wall times are printed last, whatever the tests' outcome, so a slow step shows;
# then ctest's count again, as the closing line.
tests_start=$SECONDS
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --preset test -j "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
printf 'wall time: build %dm%02ds, tests %dm%02ds\n' $((build_seconds / 60)) $((build_seconds % 60)) \
  $(((SECONDS - tests_start) / 60)) $(((SECONDS - tests_start) % 60))
sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\2 \1/p' "$log" |
  { read -r total failed && echo "ctest: $((total - failed)) passed, $failed failed"; } || true
exit "$status"
