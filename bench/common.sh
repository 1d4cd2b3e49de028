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
