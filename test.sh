#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF and runs every test: the normal build, then one clang
# build with AddressSanitizer and UndefinedBehaviorSanitizer (instrumented for libFuzzer too) that
# runs the fuzz targets over their seed corpora (TAVELO_FUZZ_SECONDS in all) and the engine's tests
# again, less the slow agreement and hostile-file tests of tests/normal_only.txt, which the normal
# run has already run. That build has the window too, for the few window tests it runs (a long
# editing session and the real program's dialogs: tests/CMakeLists.txt lists them); the window's
# other tests are the normal build's alone.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# No include reaches up a layer outside the ones LAYERS.md lists.
python3 tools/check_layers.py

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

tools/build.sh build

# One sanitizer build serves the fuzz targets and the test suite. It compiles at the lowest
# priority while the normal build's tests run: the window's tests wait on the display more than
# they compute, and the compiler takes the cores they leave idle (a shard of them ran 5 % longer).
asan_log=build/sanitizer-build.log
CC=clang CXX=clang++ setsid nice -n 19 tools/build.sh build-asan -DTAVELO_FUZZ=ON -DTAVELO_GUI=ON \
  >"$asan_log" 2>&1 </dev/null &
asan_build=$!
trap 'kill -- -"$asan_build" 2>/dev/null || true' EXIT
tests=0
ctest --test-dir build -j "$jobs" --output-on-failure || tests=$?
if [ "$tests" -ne 0 ]; then
  exit "$tests"
fi
if ! wait "$asan_build"; then
  cat "$asan_log"
  echo "test.sh: the sanitizer build failed" >&2
  exit 1
fi
trap - EXIT
tail -n 1 "$asan_log"

tools/fuzz.sh build-asan "${TAVELO_FUZZ_SECONDS:-30}" "$jobs"

# The sanitizer build's test programs leave out the tests of tests/normal_only.txt themselves.
LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure
