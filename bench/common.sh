# Shared by the benchmark scripts: sourced after ROOT (and PAGES, where the script makes files) is set.
#
# Benchmarks time the optimised build that users run, never the debug test build: TVTOOL is
# build-release/bin/tvtool unless the environment names another (TVTOOL=path bench/...), and
# require_tools (or require_optimised_build alone) builds it when needed and refuses a debug build.

# A TVTOOL that a script set before sourcing this file (its own default) gives way to the optimised
# build; only one from the environment is kept.
if ! printenv TVTOOL >/dev/null; then
  TVTOOL=$ROOT/build-release/bin/tvtool
fi

# Builds the optimised build (when TVTOOL is its tvtool) and checks that TVTOOL is optimised; prints
# "optimised build: TYPE (TVTOOL)", or refuses with exit status 2.
require_optimised_build() {
  local name
  name=$(basename "$0")
  if [ "$TVTOOL" = "$ROOT/build-release/bin/tvtool" ]; then
    CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 \
      "$ROOT/tools/build.sh" build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2 ||
      { echo "$name: the optimised build failed" >&2; exit 2; }
  fi
  [ -x "$TVTOOL" ] || { echo "$name: $TVTOOL not found (build first)" >&2; exit 2; }
  local type
  type=$("$TVTOOL" version 2>/dev/null | sed -n 's/^build: //p')
  case "$type" in
    RelWithDebInfo | Release) echo "optimised build: $type ($TVTOOL)" ;;
    *)
      echo "$name: $TVTOOL is a ${type:-unknown} build; benchmarks run on the optimised build" \
        "(leave TVTOOL unset to use build-release/)" >&2
      exit 2
      ;;
  esac
}

# Checks that the outside programs are installed, then the optimised build.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is not installed" >&2; exit 2; }
  done
  require_optimised_build
}

now() { date +%s.%N; }
# The median of the numbers on standard input, one a line; "nan" when there are none.
median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# A desktop session has a session bus; without one GTK's accessibility bridge spends about half a
# second looking for it at every start, which no user sees. A window benchmark calls this with its
# arguments first thing after sourcing this file: it runs the script again inside a session bus.
need_session_bus() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
  fi
}

# The set-up of a window benchmark, after require_tools: PROGRAM is the window program beside
# TVTOOL, WORK a fresh folder; at exit the window (PROGRAM_PID) and the display (XVFB_PID), when
# still running, are ended and WORK goes.
start_window_bench() {
  PROGRAM=$(dirname "$TVTOOL")/TaveloPDF
  [ -x "$PROGRAM" ] || { echo "$(basename "$0"): $PROGRAM not found" >&2; exit 2; }
  WORK=$(mktemp -d)
  XVFB_PID=
  PROGRAM_PID=
  trap end_window_bench EXIT
}
end_window_bench() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}

# A first-start user for one window under folder $1: its home, test-state folder and a private
# runtime folder.
make_window_user() {
  mkdir -p "$1/home" "$1/state"
  mkdir -m 0700 "$1/run"
}

# A display of our own for the window benchmarks: Xvfb picks a free number and writes it to the
# descriptor (its log and that number go to folder $1). Sets DISPLAY and XVFB_PID (the caller's
# cleanup kills it); exits 2 when it does not start.
start_xvfb() {
  local work=$1
  exec 3> >(cat >"$work/display")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$(head -1 "$work/display")"
}

# Starts the window ($PROGRAM) on file $1 at actual size (command 3394) with the page-turn driver
# for $TURNS turns, its home and state under folder $2 and the password answers $3 (may be empty),
# and waits until the driver reports. Leaves the window running as PROGRAM_PID, its state file in
# WINDOW_STATE and the driver's end in WINDOW_DONE ("page turns done", "timed out ...", or empty when
# the window ended first).
start_window_turns() {
  local file=$1 user=$2 answers=$3
  make_window_user "$user"
  HOME="$user/home" XDG_RUNTIME_DIR="$user/run" TAVELO_TEST_STATE="$user/state" TAVELO_TEST_VIEW_COMMANDS=3394 \
    TAVELO_TEST_ANSWERS="$answers" TAVELO_TEST_PAGETURNS="$TURNS" "$PROGRAM" "$file" >"$user/log" 2>&1 &
  PROGRAM_PID=$!
  WINDOW_STATE="$user/state/state.json"
  WINDOW_DONE=
  for _ in $(seq 1200); do
    if [ -s "$WINDOW_STATE" ]; then
      WINDOW_DONE=$("$PYTHON" -c 'import json,sys; s=json.load(open(sys.argv[1])); d=s.get("driver",""); print(d if d in ("page turns done",) or d.startswith("timed out") else "")' "$WINDOW_STATE" 2>/dev/null || true)
      [ -n "$WINDOW_DONE" ] && break
    fi
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.25
  done
}

# Starts the window ($PROGRAM) on file $1 in the tool of command $2, its home and state under
# folder $3, and waits until the page is drawn in mouse mode $4. Leaves the window running as
# PROGRAM_PID and its state file in STATE (for wait_state and query); false when the page did not
# show, after printing the window's last log lines.
start_window_tool() {
  local file=$1 command=$2 user=$3 mode=$4
  make_window_user "$user"
  HOME="$user/home" XDG_RUNTIME_DIR="$user/run" TAVELO_TEST_STATE="$user/state" TAVELO_TEST_VIEW_COMMANDS="$command" \
    "$PROGRAM" "$file" >"$user/log" 2>&1 &
  PROGRAM_PID=$!
  STATE="$user/state/state.json"
  if ! wait_state "s.get('view') and s['view']['fullyDrawn'] and s['view']['visiblePages'] and s['driver'] == 'drawn' and s['view']['mouseMode'] == $mode" 120; then
    tail -5 "$user/log" >&2
    return 1
  fi
}

# Ends the window start_window_turns left running.
stop_window() {
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=
}
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
elapsed() { calc "$2 - $1"; }

# Prints the seconds that ROUNDS runs of a command take, its output discarded:
#   time_rounds ROUNDS CMD...     stops at a failing run, prints its first error lines, fails
#   time_rounds -k ROUNDS CMD...  times every run whatever it returns (the peer tools)
time_rounds() {
  local keep=0
  if [ "$1" = -k ]; then keep=1; shift; fi
  local rounds=$1; shift
  local err start i
  err=$(mktemp)
  start=$(now)
  for ((i = 0; i < rounds; i++)); do
    if ! "$@" >/dev/null 2>"$err" && [ $keep = 0 ]; then
      head -3 "$err" >&2
      rm -f "$err"
      return 1
    fi
  done
  rm -f "$err"
  elapsed "$start" "$(now)"
}

# A text-heavy document from PostScript: PAGES pages of 60 lines each, written to $1.
make_text_pdf() {
  local ps="$WORK/text.ps"
  cat > "$ps" <<PS
/Times-Roman findfont 9 scalefont setfont
1 1 $PAGES {
  /p exch def
  1 1 60 {
    /l exch def
    40 800 l 12 mul sub moveto
    (Page ) show p 10 string cvs show ( line ) show l 10 string cvs show
    (: the quick brown fox jumps over the lazy dog 0123456789) show
  } for
  newpath 30 30 moveto 565 30 lineto 565 812 lineto 30 812 lineto closepath stroke
  showpage
} for
PS
  gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$1" "$ps"
}

# Waits up to $2 seconds until the Python expression $1 over the window's state file $STATE (s)
# holds, while $PROGRAM_PID runs; prints nothing.
wait_state() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    if [ -s "$STATE" ] && "$PYTHON" -c 'import json,sys; s=json.load(open(sys.argv[1])); sys.exit(0 if ('"$1"') else 1)' \
      "$STATE" 2>/dev/null; then
      return 0
    fi
    kill -0 "$PROGRAM_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# The value of the Python expression $1 over the state file $STATE.
query() { "$PYTHON" -c 'import json,sys; s=json.load(open(sys.argv[1])); print('"$1"')' "$STATE"; }
