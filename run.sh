#!/usr/bin/env bash
# Installs what is missing, builds the release preset, starts the demo fake service on a free
# loopback port and the program against it, and stops the service when the program ends.
#   ./run.sh                    run Lumora
#   ./run.sh --screenshot FILE  save a PNG of the main window once start-up has settled, then quit
# Without a display the program runs under Xvfb.
set -euo pipefail

usage() {
  echo "usage: ./run.sh [--screenshot FILE]" >&2
  exit 2
}

program_args=()
case $# in
  0) ;;
  2)
    [ "$1" = --screenshot ] && [ -n "$2" ] || usage
    # The file is named from the caller's folder, not the repository's.
    program_args=(--screenshot "$(realpath -m -- "$2")")
    ;;
  *) usage ;;
esac

cd "$(dirname "$0")"
./scripts/deps
cmake --preset release >/dev/null
cmake --build --preset release --target lumora fake-service -j "$(nproc)"

logs=$(mktemp -d)
service_pid=""
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$logs"
}
trap stop_service EXIT

# A free port: try a few random ones until the service says it listens (bounded).
port=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  build/release/tools/fake-service/demo/fake-service --port "$candidate" >"$logs/service.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 1 50); do
    if grep -q "listening on" "$logs/service.log"; then
      port=$candidate
      break 2
    fi
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  service_pid=""
done
if [ -z "$port" ]; then
  echo "run.sh: the demo service did not start" >&2
  cat "$logs/service.log" >&2
  exit 1
fi
grep -E "listening on|account" "$logs/service.log" >&2

export LUMORA_SERVICE_URL="http://127.0.0.1:$port"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"

program=(build/release/lumora-app/lumora "${program_args[@]}")
status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "${program[@]}" || status=$?
else
  echo "run.sh: no display, running under Xvfb" >&2
  xvfb-run -a -s "-screen 0 1600x1000x24" "${program[@]}" || status=$?
fi
exit "$status"
