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

source "$ROOT/bench/common.sh"
need_session_bus "$@"
require_tools Xvfb python3
start_window_bench

start_xvfb "$WORK"

times=()
for ((round = 1; round <= ROUNDS; round++)); do
  user="$WORK/user$round"
  make_window_user "$user"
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
median=$(printf '%s\n' "${times[@]}" | median)
printf 'TaveloPDF start to first painted frame: median %.0f ms over %d rounds (target under 1000 ms)\n' "$median" "$ROUNDS"
