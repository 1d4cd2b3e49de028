#!/usr/bin/env bash
# The layer check on small trees: usage check_layers_test.sh [CASE] (every case when none is named).
# Each case builds a tree that keeps its layers, breaks it one way and expects the check's report.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

fresh() {
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/runtime" "$tree/pdf" "$tree/document" "$tree/content" "$tree/text" "$tree/gui/shell"
  cat > "$tree/LAYERS.md" <<'MD'
1. `runtime` the common layer
2. `pdf` objects
3. `document` documents
4. `content` display lists
5. `text` layout
6. `gui/shell` the window

## Upward includes

MD
  echo '#include "runtime/a.h"' > "$tree/pdf/b.cpp"
  # Includes of lower layers only, and no chain of them from the top down, so that a case's one
  # upward include makes no cycle unless the case means it to.
  echo '#include "pdf/b.h"' > "$tree/content/e.cpp"
  echo '#include "document/c.h"' > "$tree/gui/shell/app.cpp"
  python3 "$check" "$tree" >/dev/null || { echo "FAIL: a tree that keeps its layers was refused"; exit 1; }
}
allow() { echo "$1" >> "$tree/LAYERS.md"; }
passes() { out=$(python3 "$check" "$tree" 2>&1) || { echo "FAIL: $1 was refused: $out"; exit 1; }; }
fails_with() {
  if out=$(python3 "$check" "$tree" 2>&1); then echo "FAIL: $1 was not found"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $1: expected '$2' in: $out"; exit 1; }
}

upward() {
  fresh
  echo '#include "document/c.h"' > "$tree/runtime/a.cpp"
  fails_with "an upward include" 'runtime/a.cpp:1: runtime includes document/c.h'
  allow '- `runtime` -> `document/c.h`: `runtime/a.cpp`'
  passes "a listed upward include"
}

unused() {
  fresh
  allow '- `content` -> `text/gone.h`: `content/e.cpp`'
  fails_with "an allowance no file uses" '`content` -> `text/gone.h` is used by no file'
}

unlisted() {
  fresh
  echo '#include "text/t.h"' > "$tree/content/e.cpp"
  echo '#include "text/t.h"' > "$tree/content/f.cpp"
  allow '- `content` -> `text/t.h`: `content/e.cpp`'
  fails_with "an allowance that covers an unlisted file" 'covers content/f.cpp, which it does not list'
  echo '#include "runtime/a.h"' > "$tree/content/f.cpp"
  allow '- `content` -> `text/t.h`: `content/e.cpp`, `content/f.cpp`'
  sed -i '/`content\/e.cpp`$/d' "$tree/LAYERS.md"
  fails_with "an allowance that lists a file that does not use it" 'lists content/f.cpp, which does not use it'
}

passed_on() {
  # runtime/a.cpp includes runtime/a.h of its own layer, which includes the higher text/t.h.
  fresh
  echo '#include "runtime/b.h"' > "$tree/pdf/b.cpp"
  echo '#include "text/t.h"' > "$tree/runtime/a.h"
  echo '#include "runtime/a.h"' > "$tree/runtime/a.cpp"
  echo '#include "runtime/a.h"' > "$tree/content/e.cpp"
  allow '- `runtime/a.h` -> `text/t.h`: `runtime/a.h`'
  fails_with "an upward include passed on through a header" \
    'runtime/a.cpp: runtime gets text/t.h of the higher layer text passed on by runtime/a.h'
  # content/e.cpp gets it too, through the lower layer's header.
  allow '- `runtime/a.cpp` -> `text/t.h`: `runtime/a.h`'
  fails_with "an upward include passed on through a lower layer's header" \
    'content/e.cpp: content gets text/t.h of the higher layer text passed on by runtime/a.h'
  allow '- `content` -> `text/t.h`: `runtime/a.h`'
  passes "an upward include passed on through a listed header"
}

sealed() {
  # The object layer includes nothing above it: no allowance lets it, directly or through a header.
  fresh
  echo '#include "document/c.h"' > "$tree/pdf/b.cpp"
  fails_with "an upward include of the object layer" 'pdf/b.cpp:1: pdf includes document/c.h of the higher layer document (pdf includes nothing above it'
  allow '- `pdf` -> `document/c.h`: `pdf/b.cpp`'
  fails_with "an allowance for the object layer" '`pdf` -> `document/c.h` lets pdf include a higher layer'
  fresh
  echo '#include "content/e.h"' > "$tree/runtime/a.h"
  allow '- `runtime` -> `content/e.h`: `runtime/a.h`'
  allow '- `pdf/b.cpp` -> `content/e.h`: `runtime/a.h`'
  fails_with "an allowance for a file of the object layer" '`pdf/b.cpp` -> `content/e.h` lets pdf include a higher layer'
}

named_cycles() {
  # A cycle of includes stands only when LAYERS.md names it, and a named one must still be there.
  fresh
  echo '#include "content/e.h"' > "$tree/text/t.cpp"
  echo '#include "text/t.h"' > "$tree/content/f.cpp"
  allow '- `content` -> `text/t.h`: `content/f.cpp`'
  fails_with "a cycle that LAYERS.md does not name" 'a cycle of includes that LAYERS.md does not name under "Cycles that remain": content, text'
  sed -i 's/^## Upward includes$/## Cycles that remain\n\n- `content`, `text`: why they reach each other.\n\n## Upward includes/' "$tree/LAYERS.md"
  passes "a named cycle"
  echo '#include "runtime/a.h"' > "$tree/content/f.cpp"
  sed -i '/^- `content` -> `text\/t.h`/d' "$tree/LAYERS.md"
  fails_with "a named cycle that is gone" 'names a cycle of content, text that the includes do not make'
}

engine_to_window() {
  # Engine code never includes the window, not even when LAYERS.md lists it.
  fresh
  echo '#include "gui/shell/app.h"' > "$tree/pdf/b.cpp"
  allow '- `pdf` -> `gui/shell/app.h`: `pdf/b.cpp`'
  fails_with "an allowance for the engine to include the window" '`pdf` -> `gui/shell/app.h` lets the engine include the window'
}

window_globals() {
  # What counts as a mutable file-level variable: not constants, functions, operators or statics
  # inside functions.
  fresh
  cat > "$tree/gui/shell/app.cpp" <<'CPP'
#include "document/c.h"
const int kLimit = 3;
static constexpr int kSizes[] = {1, 2};
int ScreenDpiX = 96, ScreenDpiY = 96;
const char* g_name = "x";
static wxString g_title;
int Twice(int v) { return 2 * v; }
bool Pair::operator==(const Pair& o) const { return true; }
void f() {
  static int calls = 0;
}
CPP
  fails_with "a window variable" 'app.cpp:4: mutable file-level variable ScreenDpiY of the window'
  for name in kLimit kSizes Twice operator calls; do
    if grep -q "app.cpp:[0-9]*: $name\$" <<<"$out"; then echo "FAIL: $name counted as a mutable variable"; exit 1; fi
  done
  grep -q 'check_layers: 4 mutable file-level variable(s) in gui/' <<<"$out" || { echo "FAIL: no listing: $out"; exit 1; }
  grep -c 'mutable file-level variable .* of the window' <<<"$out" | grep -qx 4 || { echo "FAIL: not every variable reported: $out"; exit 1; }
}

window_state_in_objects() {
  # Only the test driver keeps file-level state; anywhere else in the window a variable fails, and
  # no line of LAYERS.md lets it pass.
  fresh
  echo 'static int g_driverState = 0;' > "$tree/gui/shell/orvalounek_teststate.cpp"
  passes "the test driver's state"
  grep -q 'gui/shell/orvalounek_teststate.cpp:1: g_driverState' <<<"$out" || { echo "FAIL: driver state not listed: $out"; exit 1; }
  echo 'Doc* g_pPanesDocument = nullptr;' > "$tree/gui/shell/panes.cpp"
  printf '\n## Mutable file-level variables in the window\n\n- `gui/shell/panes.cpp`: `g_pPanesDocument`\n' >> "$tree/LAYERS.md"
  fails_with "a view's variable" 'gui/shell/panes.cpp:1: mutable file-level variable g_pPanesDocument of the window'
  echo 'Doc* g_pPanesDocument = nullptr;' > "$tree/gui/shell/orvalounek_teststate_more.cpp"
  rm "$tree/gui/shell/panes.cpp"
  fails_with "a variable in a file named like the driver" 'orvalounek_teststate_more.cpp:1: mutable file-level variable'
}

window_statics() {
  # A mutable static inside a window function passes only when LAYERS.md lists it, and a listing
  # outlives no static; constants and static member functions are no state.
  fresh
  cat > "$tree/gui/shell/app.cpp" <<'CPP'
#include "document/c.h"
struct Host {
  static Host* Get();
};
int Next() {
  static const int kFirst = 7;
  static constexpr char kName[] = "x";
  static int counter = kFirst;
  return ++counter;
}
CPP
  fails_with "a static in a function" 'gui/shell/app.cpp:8: function-local static counter keeps state of the whole process'
  if grep -qE 'static (Get|kFirst|kName) ' <<<"$out"; then echo "FAIL: a constant or function counted: $out"; exit 1; fi
  printf '\n## Process-wide state of the window\n\n- `gui/shell/app.cpp`: `counter` the numbering of the process\n' >> "$tree/LAYERS.md"
  passes "a listed static"
  sed -i 's/static int counter = kFirst;/int counter = kFirst;/' "$tree/gui/shell/app.cpp"
  fails_with "a listing of a static that is gone" 'lists counter in gui/shell/app.cpp, which has no such static'
}

if [[ $# -eq 0 ]]; then set -- upward unused unlisted passed_on sealed named_cycles engine_to_window window_globals window_state_in_objects window_statics; fi
for c in "$@"; do "$c"; done
echo "$# passed, 0 failed"
