#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF and runs every test: the normal build, then one clang
# build with AddressSanitizer and UndefinedBehaviorSanitizer (instrumented for libFuzzer too) that
# runs the fuzz targets briefly over their seed corpora and the tests again, less the slow window,
# agreement and hostile-file tests of tests/normal_only.txt, which the normal run has already run.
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
ctest --test-dir build -j "$jobs" --output-on-failure

# One sanitizer build serves the fuzz targets and the test suite.
CC=clang CXX=clang++ tools/build.sh build-asan -DTAVELO_FUZZ=ON
tools/fuzz.sh build-asan "${TAVELO_FUZZ_SECONDS:-15}" "$jobs"

# The sanitizer build's test programs leave out the tests of tests/normal_only.txt themselves.
LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure
