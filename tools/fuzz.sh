#!/usr/bin/env bash
# Runs every fuzz target of a TAVELO_FUZZ build over its seed corpus, JOBS targets at a time
# (default 1), within SECONDS in all: each target gets an equal share of SECONDS x JOBS (at least
# 5 seconds), so the run's length does not grow with the number of targets. Each target is one
# process, so JOBS up to the core count keeps them all busy.
#   tools/fuzz.sh BUILD_DIR SECONDS [JOBS]
# The corpus is copied to a scratch folder, so runs never write into the repository. Exits 1 when
# any target crashes, leaks, times out or prints a sanitizer report (the reproducer is kept in
# BUILD_DIR/fuzz-artifacts/), 2 on a usage error.
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || ! [[ "${3:-1}" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS [JOBS]" >&2
  exit 2
fi
build=$(cd "$1" 2>/dev/null && pwd) || { echo "no build folder '$1'" >&2; exit 2; }
seconds=$2
jobs=${3:-1}
# Each target may grow to its 2 GB limit (-rss_limit_mb below): run no more at once than memory holds.
available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null)
if [[ "$available_kb" =~ ^[0-9]+$ ]]; then
  fit=$((available_kb / (2048 * 1024)))
  [ "$fit" -lt 1 ] && fit=1
  [ "$jobs" -gt "$fit" ] && jobs=$fit
fi
src=$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz (configure with CC=clang CXX=clang++ -DTAVELO_FUZZ=ON)" >&2
  exit 2
fi

runnable=0
for bin in "${targets[@]}"; do [ -x "$bin" ] && runnable=$((runnable + 1)); done
# Whole rounds of JOBS targets: the last round may be part empty.
rounds=$(( (runnable + jobs - 1) / jobs ))
[ "$rounds" -lt 1 ] && rounds=1
per_target=$(( seconds / rounds ))
[ "$per_target" -lt 5 ] && per_target=5
echo "fuzzing $runnable targets, $jobs at a time, ${per_target}s each"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tvfuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz-artifacts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# One target's run; its verdict goes to $scratch/NAME.verdict and its report to $scratch/NAME.report,
# so that parallel runs print one after the other.
run_target() {
  local bin=$1 target name corpus log status
  target=$(basename "$bin")
  name=${target#fuzz_}
  corpus="$scratch/$name-corpus"
  mkdir -p "$corpus" "$scratch/$name-artifacts"
  if [ -d "$src/corpus/$name" ]; then
    cp -r "$src/corpus/$name/." "$corpus/"
  fi
  local args=(-max_total_time="$per_target" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$scratch/$name-artifacts/")
  [ -f "$src/$name.dict" ] && args+=(-dict="$src/$name.dict")
  log="$scratch/$name.log"
  "$bin" "${args[@]}" "$corpus" >"$log" 2>&1
  status=$?
  {
    echo "== $target: ${per_target}s"
    # A sanitizer report without a non-zero exit still counts.
    if [ $status -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
      echo "!! $target failed (exit $status)"
      grep -E 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$log" | head -20
      mkdir -p "$artifacts"
      cp "$scratch/$name-artifacts/"* "$artifacts/" 2>/dev/null && echo "   reproducers in $artifacts"
      cp "$log" "$artifacts/$name.log"
      echo failed >"$scratch/$name.verdict"
    else
      grep -E '^stat::number_of_executed_units|^Done ' "$log" | tail -2 | sed 's/^/   /'
      echo passed >"$scratch/$name.verdict"
    fi
  } >"$scratch/$name.report"
}

running=0
for bin in "${targets[@]}"; do
  [ -x "$bin" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$bin" &
  running=$((running + 1))
done
wait

failed=0
for bin in "${targets[@]}"; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  name=${name#fuzz_}
  cat "$scratch/$name.report" 2>/dev/null
  # A target whose run left no verdict was killed before it could judge: that is a failure too.
  [ "$(cat "$scratch/$name.verdict" 2>/dev/null)" = passed ] || failed=1
done
exit $failed
