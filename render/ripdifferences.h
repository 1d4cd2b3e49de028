// The places a comparison of two documents found different on a page, which the rasteriser marks
// over the page when its job shows differences (Rip::showDifferences). The comparison is a layer
// above the rasteriser: it installs its question here at the engine's set-up
// (zpAnalysisInstallHooks); without it no page has differences.
#pragma once
#include <vector>

#include "runtime/quad.h"

struct ZPPage;

struct ZPRipDifferenceHooks {
  // The rectangles (page space) of the differences of page, a page of a comparison document, in
  // the comparison's order; none when the page has none.
  std::vector<ZPRect> (*rects)(ZPPage* page);
};

// Installs the question for the whole process (NULL: none).
void zpRipInstallDifferenceHooks(const ZPRipDifferenceHooks* hooks);
// The installed question's answer, or none without one.
std::vector<ZPRect> zpRipDifferenceRects(ZPPage* page);
