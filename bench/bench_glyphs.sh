#!/bin/bash
# Glyph outline extraction benchmark: every glyph of a few Debian fonts outlined by our readers
# (bench_glyphs of the optimised build) and loaded unscaled by FreeType (ftbench's glyph-load test,
# FT_LOAD_NO_SCALE, the font preloaded) in the same run; glyphs per second and the ratio printed
# per font and over all. A font that is not installed, or whose program our readers do not take
# yet, is left out with a message.
#
# usage: bench/bench_glyphs.sh [REPEATS] [FONT...]    (BENCH_GLYPHS=path overrides the driver)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
REPEATS=${1:-5}
shift || true
FONTS=("$@")
if [ ${#FONTS[@]} -eq 0 ]; then
  FONTS=(
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf
    /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf
    /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  )
fi

source "$ROOT/bench/common.sh"
require_tools ftbench
DRIVER=${BENCH_GLYPHS:-$ROOT/build-release/bin/bench_glyphs}
[ -x "$DRIVER" ] || { echo "bench_glyphs: $DRIVER not found" >&2; exit 2; }

present=()
for font in "${FONTS[@]}"; do
  if [ -f "$font" ]; then present+=("$font"); else echo "bench_glyphs: $font is not installed; left out" >&2; fi
done
[ ${#present[@]} -gt 0 ] || { echo "bench_glyphs: no font to time" >&2; exit 1; }

# FreeType's rate: ftbench's "Load" line gives microseconds per glyph load.
ft_rate() {
  local us
  us=$(ftbench -b a -s 0 -f 1 -p -t 1 "$1" 2>/dev/null | awk '$1 == "Load" { print $2; exit }')
  [ -n "$us" ] && calc "1000000 / $us"
}

ours_total=0
peer_total=0
counted=0
printf '%-34s %-9s %7s %14s %14s %7s\n' font kind glyphs 'ours glyph/s' 'ftbench g/s' ratio
while read -r name kind glyphs seconds rate rest; do
  if [ "$kind" = - ]; then
    echo "bench_glyphs: $name left out ($glyphs $seconds $rate $rest)" >&2
    continue
  fi
  if [ "$glyphs" = 0 ]; then
    echo "bench_glyphs: $name left out (our readers drew none of its glyphs)" >&2
    continue
  fi
  font=
  for f in "${present[@]}"; do [ "$(basename "$f")" = "$name" ] && font=$f; done
  peer=$(ft_rate "$font") || peer=
  if [ -z "$peer" ]; then
    echo "bench_glyphs: ftbench gave no rate for $name" >&2
    continue
  fi
  printf '%-34s %-9s %7s %14.0f %14.0f %7.2f\n' "$name" "$kind" "$glyphs" "$rate" "$peer" "$(calc "$rate / $peer")"
  ours_total=$(calc "$ours_total + $glyphs / $rate")
  peer_total=$(calc "$peer_total + $glyphs / $peer")
  counted=$((counted + 1))
done < <("$DRIVER" "$REPEATS" "${present[@]}")

if [ $counted = 0 ]; then
  echo "bench_glyphs: no font was timed" >&2
  exit 1
fi
# Over all fonts: the time FreeType needs for the same glyphs over the time we need.
printf 'ratio (our rate / ftbench rate, all glyphs): %.2f\n' "$(calc "$peer_total / $ours_total")"
