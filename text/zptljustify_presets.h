// The starting parameters of a paragraph's line-break search, chosen by its alignment letter, and
// the repair of parent links in the search's chain of break candidates.
#pragma once
#include <cstdint>

struct JLine;

// Spacing and penalty parameters in the order the search reads them: word ratios (p1, p2), letter
// ratios (p3, p4), hyphen limits (p5, p6), the penalty weight (p7) and the line penalty (p8).
struct ZPJustifyPreset {
  float p1, p2, p3, p4;
  int32_t p5, p6;
  float p7, p8;
};

// Fills the preset for 'A', 'F', 'f' (justified), 'C' (centred), 'L' and 'R'; any other letter
// leaves p1..p7 as they were and sets p8. While the tight-spacing switch is on (the per-thread
// reflow-line mode) p1 and p3 are lowered. Returns that switch, 0 or 1.
int zpJustifyPresets(int letter, ZPJustifyPreset* preset);

// Walks the chain from chain along its next links (once round at most) and hangs every node
// whose parent is chain from replacement instead. Returns chain.
JLine* zpJustifyReplaceParent(JLine* chain, JLine* replacement);
