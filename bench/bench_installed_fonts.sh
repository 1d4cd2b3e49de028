#!/bin/bash
# Installed-font list benchmark: "tvtool installed-fonts" building the list from the font files
# (cold: no cache file) and reading it from the cache file (warm), each beside "fc-list" listing the
# same outline fonts from fontconfig's own cache, with the ratios. Then the same for a folder of
# FONTS font files (default 1000) made here: links to the installed TrueType and OpenType files under
# distinct names, listed by "tvtool installed-fonts --folder" and by fc-list through a configuration
# that names only that folder. Nothing here asserts a time.
#
# usage: bench/bench_installed_fonts.sh [ROUNDS [FONTS]]   (TVTOOL=path overrides build-release/bin/tvtool)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-10}
FONTS=${2:-1000}

source "$ROOT/bench/common.sh"
require_tools fc-list fc-cache

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CACHE=$WORK/fontcache

faces=$("$TVTOOL" installed-fonts --cache "$CACHE" | wc -l)
files=$(sed -n 2p "$CACHE")
echo "installed list: $faces faces of $files font files"

# Milliseconds per run over ROUNDS runs; the cache file is removed before each cold run.
per_run() {
  local cold=$1 start total=0 t
  shift
  for ((i = 0; i < ROUNDS; i++)); do
    [ "$cold" = 1 ] && rm -f "$CACHE"
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "bench_installed_fonts: $* failed" >&2; exit 1; }
    t=$(elapsed "$start" "$(now)")
    total=$(calc "$total + $t")
  done
  calc "$total * 1000 / $ROUNDS"
}

peer=$(per_run 0 fc-list :outline=true family style file index)
cold=$(per_run 1 "$TVTOOL" installed-fonts --cache "$CACHE")
"$TVTOOL" installed-fonts --cache "$CACHE" >/dev/null
warm=$(per_run 0 "$TVTOOL" installed-fonts --cache "$CACHE")

printf '%-40s %10s %8s\n' command "ms/run" "ratio"
printf '%-40s %10.2f %8s\n' "fc-list :outline=true family style file" "$peer" "1.00"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (cold, no cache)" "$cold" "$(calc "$cold / $peer")"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (warm, cache)" "$warm" "$(calc "$warm / $peer")"

# ---- A folder of FONTS font files ------------------------------------------------------------------
FOLDER=$WORK/fonts
mkdir -p "$FOLDER"
mapfile -t sources < <(fc-list :outline=true file | sed 's/: *$//' | grep -iE '\.(ttf|otf|ttc)$' | sort -u)
[ ${#sources[@]} -gt 0 ] || { echo "bench_installed_fonts: no installed TrueType or OpenType files" >&2; exit 2; }
for ((i = 0; i < FONTS; i++)); do
  src=${sources[$((i % ${#sources[@]}))]}
  ln -s "$src" "$FOLDER/$(printf 'font%05d' "$i").${src##*.}"
done
# fontconfig with this folder alone, its cache beside it (made once, as the system's is).
cat >"$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$FOLDER</dir>
  <cachedir>$WORK/fc-cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$WORK/fonts.conf
fc-cache "$FOLDER" >/dev/null 2>&1 || true
CACHE=$WORK/folder-fontcache
faces=$("$TVTOOL" installed-fonts --folder "$FOLDER" --cache "$CACHE" | wc -l)
echo
echo "folder of $FONTS font files: $faces faces"

peer=$(per_run 0 fc-list :outline=true family style file index)
cold=$(per_run 1 "$TVTOOL" installed-fonts --folder "$FOLDER" --cache "$CACHE")
"$TVTOOL" installed-fonts --folder "$FOLDER" --cache "$CACHE" >/dev/null
warm=$(per_run 0 "$TVTOOL" installed-fonts --folder "$FOLDER" --cache "$CACHE")

printf '%-40s %10s %8s\n' command "ms/run" "ratio"
printf '%-40s %10.2f %8s\n' "fc-list (the folder)" "$peer" "1.00"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (cold, no cache)" "$cold" "$(calc "$cold / $peer")"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (warm, cache)" "$warm" "$(calc "$warm / $peer")"
