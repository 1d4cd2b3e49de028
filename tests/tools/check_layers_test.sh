#!/usr/bin/env bash
# The layer check passes on a tree that keeps its layers and fails on a deliberate upward include,
# unless LAYERS.md lists it.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/runtime" "$tree/pdf" "$tree/document"
cat > "$tree/LAYERS.md" <<'MD'
1. `runtime` the common layer
2. `pdf` objects
3. `document` documents
MD
echo '#include "runtime/a.h"' > "$tree/pdf/b.cpp"
echo '#include "pdf/b.h"' > "$tree/document/c.cpp"
python3 "$check" "$tree" || { echo "FAIL: a tree that keeps its layers was refused"; exit 1; }

echo '#include "document/c.h"' > "$tree/runtime/a.cpp"
if out=$(python3 "$check" "$tree"); then
  echo "FAIL: an upward include was not found"; exit 1
fi
grep -q 'runtime/a.cpp:1: runtime includes document/c.h' <<<"$out" || { echo "FAIL: unexpected report: $out"; exit 1; }

echo '- `runtime/a.cpp` -> `document/c.h`: listed on purpose' >> "$tree/LAYERS.md"
python3 "$check" "$tree" || { echo "FAIL: a listed upward include was refused"; exit 1; }
echo "1 passed, 0 failed"
