#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF and runs every test: the normal build, the fuzz
# targets (clang, libFuzzer) briefly over their seed corpora, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

tools/build.sh build
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

CC=clang CXX=clang++ tools/build.sh build-fuzz -DTAVELO_FUZZ=ON -DBUILD_TESTING=OFF
tools/fuzz.sh build-fuzz "${TAVELO_FUZZ_SECONDS:-30}"

tools/build.sh build-asan -DTAVELO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
