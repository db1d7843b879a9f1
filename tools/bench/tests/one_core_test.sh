#!/usr/bin/env bash
# The core one-core picks lies inside the mask it runs under, for masks made of the cores
# this test may use: the last alone, the first alone, the first and the last.
set -euo pipefail
one_core=$(dirname "$0")/../one-core
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
# Every allowed core, one a line.
cores=$(tr ',' '\n' <<<"$allowed" | while IFS=- read -r from to; do seq "$from" "${to:-$from}"; done)
first=$(head -n 1 <<<"$cores")
last=$(tail -n 1 <<<"$cores")
failed=0
for mask in "$last" "$first" "$first,$last"; do
  picked=$(taskset -c "$mask" "$one_core")
  if ! tr ',' '\n' <<<"$mask" | grep -qx "$picked"; then
    echo "under taskset -c $mask one-core picked $picked" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "one-core stays inside the mask"
exit "$failed"
