#!/usr/bin/env bash
# The build's compiler launcher: runs a compile through the compiler cache.
#   tools/compile_launcher.sh CCACHE COMPILER ARGS...
# The cache takes objects built over a precompiled header when told that the header's macros and
# time stamps may be trusted to its hash; its inode cache keeps the hash of each precompiled header
# (100 to 250 MB) instead of reading it again for every module.
#
# Clang's precompiled headers record the build folder's paths, so a module compiled over one would
# miss the cache in every clean clone in another folder (as CI builds). Clang's precompiled headers
# are therefore made without the cache, each with a checksum beside it (FILE.pch.sum) of what went
# into it: the compiler's version, the command line with the checkout's folder left out, and the
# header as preprocessed, less its line markers. The cache hashes that checksum instead of the
# header, so two clones with the same sources and system headers share their modules.
set -euo pipefail
ccache=$1
shift
export CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_INODECACHE=true

emits_pch=0
for arg in "$@"; do
  if [ "$arg" = -emit-pch ]; then emits_pch=1; fi
done
if [ "$emits_pch" = 0 ]; then
  case "${1##*/}" in
    clang*) export CCACHE_PCH_EXTSUM=true ;;
  esac
  exec "$ccache" "$@"
fi

"$@"
# The output, and the same command preprocessing to standard output instead.
output=
preprocess=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    -o) output=${args[$((i + 1))]}; i=$((i + 1)); continue ;;
    -MD | -MMD) continue ;;
    -MF | -MT | -MQ) i=$((i + 1)); continue ;;
  esac
  # -Xclang -emit-pch becomes -E.
  if [ "${args[$i]}" = -Xclang ] && [ "${args[$((i + 1))]:-}" = -emit-pch ]; then
    preprocess+=(-E)
    i=$((i + 1))
    continue
  fi
  preprocess+=("${args[$i]}")
done
[ -n "$output" ] || { echo "compile_launcher.sh: no -o in a precompiled header's command" >&2; exit 1; }
# The checkout: the folder above the build folder the compile runs in.
checkout=$(dirname "$PWD")
{
  "$1" --version
  printf '%s\n' "$@" | sed -e "s|$checkout|@|g" -e '/^-o$/,+1d'
  "${preprocess[@]}" -o - | sed -e '/^# [0-9]/d'
} | sha256sum >"$output.sum.tmp"
mv "$output.sum.tmp" "$output.sum"
