#!/bin/bash
# Window start-up benchmark: wall time from starting TaveloPDF (optimised build) to its first
# painted, idle frame, on an X server started once for all rounds (Xvfb's own start is not
# counted). Each round starts with a fresh HOME, so it is a first start (folders and profile made).
# The frame reports itself drawn by writing its test state (TAVELO_TEST_STATE); the round then
# quits it with the quit command. Prints every round and the median; nothing here asserts a time
# (the target is under one second).
#
# usage: bench/bench_startup_window.sh [ROUNDS]
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-7}

# A desktop session has a session bus; without one GTK's accessibility bridge spends about half a
# second looking for it at every start, which no user sees.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi

source "$ROOT/bench/common.sh"
require_tools Xvfb python3
PROGRAM=$(dirname "$TVTOOL")/TaveloPDF
[ -x "$PROGRAM" ] || { echo "bench_startup_window: $PROGRAM not found" >&2; exit 2; }

WORK=$(mktemp -d)
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb "$WORK"

times=()
for ((round = 1; round <= ROUNDS; round++)); do
  user="$WORK/user$round"
  mkdir -p "$user/home" "$user/state"
  mkdir -m 0700 "$user/run"
  start=$(now)
  HOME="$user/home" XDG_RUNTIME_DIR="$user/run" TAVELO_TEST_STATE="$user/state" TAVELO_TEST_COMMANDS=57665 \
    "$PROGRAM" >"$user/log" 2>&1 &
  pid=$!
  while [ ! -s "$user/state/state.json" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  shown=$(now)
  if ! wait "$pid"; then echo "bench_startup_window: round $round did not end cleanly" >&2; cat "$user/log" >&2; fi
  [ -s "$user/state/state.json" ] || { echo "bench_startup_window: round $round drew no frame" >&2; exit 1; }
  ms=$(calc "($shown - $start) * 1000")
  times+=("$ms")
  printf 'round %d: first painted frame after %.0f ms\n' "$round" "$ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}')
printf 'TaveloPDF start to first painted frame: median %.0f ms over %d rounds (target under 1000 ms)\n' "$median" "$ROUNDS"
