#!/usr/bin/env bash
# Installs what is missing, builds the release preset, starts the demo fake service on a free
# loopback port and the program against it, and stops the service when the program ends.
#   ./run.sh                    run Lumora
#   ./run.sh --screenshot FILE  save a PNG of the main window once start-up has settled, then quit
#   ./run.sh --build            build what ./run.sh runs and start nothing (CI's release step)
#   ./run.sh --scenarios [DIR]  run the scenario tests of the whole program, a PNG of every
#                               step into DIR (default build/scenarios)
#   ./run.sh --bench            build the release benchmarks, run them and print each figure
#                               beside its bar (tools/bench/run-all)
# Without a display the program runs under Xvfb.
set -euo pipefail

usage() {
  echo "usage: ./run.sh [--screenshot FILE | --build | --scenarios [DIR] | --bench]" >&2
  exit 2
}

# Runs the command on the display, or under Xvfb when there is none.
on_a_display() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$@"
  else
    echo "run.sh: no display, running under Xvfb" >&2
    xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
  fi
}

program_args=()
scenarios=""
build_only=""
case "${1:-}" in
  "") [ $# -eq 0 ] || usage ;;
  --screenshot)
    [ $# -eq 2 ] && [ -n "$2" ] || usage
    # The file is named from the caller's folder, not the repository's.
    program_args=(--screenshot "$(realpath -m -- "$2")")
    ;;
  --build)
    [ $# -eq 1 ] || usage
    build_only=1
    ;;
  --scenarios)
    [ $# -le 2 ] || usage
    if [ $# -eq 2 ]; then
      [ -n "$2" ] || usage
      scenarios=$(realpath -m -- "$2")
    else
      scenarios=$(realpath -m -- "$(dirname "$0")/build/scenarios")
      # Our own folder: the pictures of an earlier run go first.
      rm -f "$scenarios"/*.png
    fi
    ;;
  --bench)
    [ $# -eq 1 ] || usage
    exec "$(dirname "$0")/tools/bench/run-all"
    ;;
  *) usage ;;
esac

cd "$(dirname "$0")"
./scripts/deps
cmake --preset release >/dev/null

if [ -n "$scenarios" ]; then
  cmake --build --preset release --target lumora-scenarios -j "$(nproc)"
  mkdir -p "$scenarios"
  export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"
  status=0
  LUMORA_SCENARIO_SHOTS="$scenarios" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}" \
    on_a_display build/release/tools/scenarios/lumora-scenarios || status=$?
  echo "run.sh: $(find "$scenarios" -maxdepth 1 -name '*.png' | wc -l) pictures in $scenarios" >&2
  exit "$status"
fi

# The desktop icons too, so that `cmake --install build/release` finds all it installs.
cmake --build --preset release --target lumora lumora-desktop-icons fake-service -j "$(nproc)"
[ -z "$build_only" ] || exit 0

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

status=0
on_a_display build/release/lumora-app/lumora "${program_args[@]}" || status=$?
exit "$status"
