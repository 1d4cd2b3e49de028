#!/bin/bash
# Page turns of the real window on an encrypted file beside the same file unencrypted: TaveloPDF
# (optimised build) shows the page-turn text file under Xvfb at 100 % zoom and turns 50 pages with
# the next-page command, each turn timed inside the program from the command to the page view's
# report that every visible page is drawn (TAVELO_TEST_PAGETURNS, as bench_pageturn_window.sh
# does); then the same with an AES-256 copy of the file (qpdf --encrypt user owner 256), opened
# with its user password through the password dialog (TAVELO_TEST_ANSWERS). Prints each median and
# the encrypted file's ratio to the plain one (the target is within 1.5), and the processor time
# each window takes when left alone afterwards. Nothing here asserts a time.
#
# usage: bench/bench_pageturn_encrypted.sh [TURNS]
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TURNS=${1:-50}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
need_session_bus "$@"
require_tools Xvfb qpdf gs "$PYTHON"
start_window_bench

# TURNS + 1 pages, so that every turn goes to a page not drawn before.
PAGES=$((TURNS + 1))
make_text_pdf "$WORK/plain.pdf"
qpdf --encrypt user owner 256 -- "$WORK/plain.pdf" "$WORK/aes256.pdf"

start_xvfb "$WORK"

IDLE_SECONDS=3
TICKS=$(getconf CLK_TCK)
# User and system seconds a process has used.
cpu_seconds() { awk -v hz="$TICKS" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"; }

# The median turn of the window on a file (the password answer in $2, empty for none); empty when
# the window did not finish.
turn_median() {
  local kind=$1 answers=$2
  start_window_turns "$WORK/$kind.pdf" "$WORK/user-$kind" "$answers"
  local done=$WINDOW_DONE user="$WORK/user-$kind"
  # The window left alone after its turns: the processor time it takes then (all its threads), as a
  # share of the time that passed. An idle window takes next to nothing; work redone on every
  # update of the commands shows here first.
  if [ "$done" = "page turns done" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    local before after
    before=$(cpu_seconds "$PROGRAM_PID")
    sleep "$IDLE_SECONDS"
    after=$(cpu_seconds "$PROGRAM_PID")
    calc "($after - $before) * 100 / $IDLE_SECONDS" >"$WORK/idle-$kind"
  fi
  stop_window
  if [ "$done" != "page turns done" ]; then
    echo "$kind: the window did not finish its page turns (${done:-no report}); log:" >&2
    tail -5 "$user/log" >&2
    return 0
  fi
  "$PYTHON" -c 'import json,sys; print("\n".join(str(t) for t in json.load(open(sys.argv[1]))["pageTurns"]))' "$WINDOW_STATE" | median
}

plain=$(turn_median plain "")
encrypted=$(turn_median aes256 "password=user")
[ -n "$plain" ] && [ -n "$encrypted" ] || exit 1
printf 'page turn in the window over %d turns: plain %.1f ms, AES-256 %.1f ms; ratio %.2f (target within 1.5)\n' \
  "$TURNS" "$plain" "$encrypted" "$(calc "$encrypted / $plain")"
printf 'processor time of the idle window afterwards: plain %.1f %%, AES-256 %.1f %%\n' \
  "$(cat "$WORK/idle-plain" 2>/dev/null || echo nan)" "$(cat "$WORK/idle-aes256" 2>/dev/null || echo nan)"
