// Presets of the line-break search and the parent links of its candidate chain.
#include "text/zptljustify_presets.h"

#include "pdf/zpsettings.h"
#include "text/zptljustify_internal.h"

namespace {

// Supplies fixed starting parameters by alignment letter, with tight spacing laid over them, and
// separately re-hangs parent links in a candidate chain.
constexpr ZPJustifyPreset kJustified{0.95f, 1.5f, 0.925f, 1.1f, 8, 3, 110, 0.5f};
constexpr ZPJustifyPreset kCentred{1, 1, 1, 2, 0, 100, 200, 0.5f};
constexpr ZPJustifyPreset kStartOrEnd{1, 100, 1, 100, 1, 3, 200, 0.5f};

}  // namespace

int zpJustifyPresets(int letter, ZPJustifyPreset* preset) {
  int tight = zpGetReflowLineMode() ? 1 : 0;
  // A null preset just queries the switch.
  if (!preset) return tight;
  switch (letter) {
    case 'A':
    case 'F':
    case 'f': *preset = kJustified; break;
    case 'C': *preset = kCentred; break;
    case 'L':
    case 'R': *preset = kStartOrEnd; break;
    default: preset->p8 = 0.5f; break;
  }
  // Runs after the switch so it overrides every letter's values: justified p1 drops from 0.95 to
  // 0.6.
  if (tight) {
    preset->p1 = 0.6f;
    preset->p3 = 0.5f;
  }
  return tight;
}

JLine* zpJustifyReplaceParent(JLine* chain, JLine* replacement) {
  if (!chain) return chain;
  JLine* n = chain;
  do {
    // Chain itself is tested too, so a self-owned head also moves to replacement.
    if (n->owner == chain) n->owner = replacement;
    n = n->next;
  } while (n && n != chain);
  return chain;
}
