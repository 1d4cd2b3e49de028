#!/usr/bin/env bash
# Times the README's test command as CI runs it: `.ci/run` in a clean clone of this checkout's HEAD,
# pinned to a few cores (two by default, the smallest machine the project lands on). It runs once
# with an empty compiler cache, then in a second clean clone with the cache that run filled, and
# prints the wall and CPU minutes of each. A benchmark: it asserts nothing, but fails when the test
# command does.
#   bench/ci_time.sh [--cores LIST] [--empty | --warm] [--keep]
# --cores LIST   the cores to pin to, as taskset takes them (default 0,1)
# --empty        only the run with an empty cache
# --warm         only the run with a warm cache: the user's own cache ($HOME/.cache/ccache or
#                CCACHE_DIR), as a developer's machine has it
# --keep         keeps the clones and their logs (their folder is printed)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
legs=(empty warm)
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=${2:?--cores needs a list}; shift 2 ;;
    --cores=*) cores=${1#--cores=}; shift ;;
    --empty) legs=(empty); shift ;;
    --warm) legs=(warm); shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--cores LIST] [--empty | --warm] [--keep]" >&2; exit 2 ;;
  esac
done
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tvcitime-XXXXXX")
if [ "$keep" = 1 ]; then echo "clones and logs in $work"; else trap 'rm -rf "$work"' EXIT; fi
# The empty leg's cache is its own, so that it neither reads nor spoils the user's; the warm leg
# after it uses that cache when both legs run.
cache="$work/ccache"
if [ "${legs[*]}" = warm ]; then cache=${CCACHE_DIR:-$HOME/.cache/ccache}; fi

status=0
for leg in "${legs[@]}"; do
  clone="$work/$leg"
  git clone -q --no-hardlinks "$src" "$clone"
  log="$work/$leg.log"
  start=$(date +%s)
  # GNU time counts every process the command waited for: the compilers, tests and fuzz targets.
  if (cd "$clone" && CCACHE_DIR="$cache" CI=true /usr/bin/time -f '%U %S' -o "$work/$leg.cpu" \
        taskset -c "$cores" bash .ci/run </dev/null >"$log" 2>&1); then
    verdict=passed
  else
    verdict="FAILED (see $log)"
    status=1
    keep=1
    trap - EXIT
  fi
  end=$(date +%s)
  read -r user sys < <(tail -1 "$work/$leg.cpu")
  awk -v leg="$leg" -v cores="$cores" -v wall=$((end - start)) -v user="$user" -v sys="$sys" -v verdict="$verdict" \
      'BEGIN { printf "%-5s cache, cores %s: %.1f min wall, %.1f CPU-min: %s\n", leg, cores, wall / 60, (user + sys) / 60, verdict }'
  # The next leg starts from a clean clone with this leg's cache.
  [ "$keep" = 1 ] || rm -rf "$clone"
done
[ "$keep" = 1 ] && echo "logs kept in $work"
exit $status
