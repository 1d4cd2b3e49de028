// Paragraph attributes worked out from the geometry of text lines built from page text: where
// paragraphs break, alignment, indents, leading, space after and the spacing limits of
// justification. Every decision is a threshold test on character and line positions; the results
// are paragraph attributes, so that a reflow reproduces the page.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "text/zptline.h"

struct ZPPage;

// A quarter of the chain's most common font size: the tolerance of the shape tests.
float zpTLGetIndentTolerance(ZPTLine* line);
// Offsets of line a against its successor, on first-piece quads turned upright by a's angle.
float zpTLGetLeftOffset(ZPTLine* a);
float zpTLGetRightOffset(ZPTLine* a);
int32_t zpTLGetLastVisibleIndex(ZPTLine* line);

// Shape tests of the paragraph that starts at p, x the tolerance.
int zpTLIsLeftAligned(ZPTLine* p, float x);
int zpTLIsRightAligned(ZPTLine* p, int32_t* misses, float x);
int zpTLIsJustified(ZPTLine* p, float x);
int zpTLIsCentred(ZPTLine* p, float x);
int zpTLHasUniformWordGaps(ZPTLine* p);
int zpTLHasUniformSpacing(ZPTLine* p);
int32_t zpTLGetDominantSpacing(ZPTLine* line);
int zpTLHasInnerBreak(ZPTLine* p);
int zpTLIsBlank(ZPTLine* line);
int zpTLIsDropCap(ZPTLine* line);
int zpTLIsCentreSymmetric(ZPTLine* line);
ZPTLine* zpTLGetMainBoxRun(ZPTLine* line, ZPRect* rect);
ZPTLine* zpTLGetParaExtent(ZPTLine* line, ZPRect* rect, int32_t code);

// Detection steps: 0 or the error code.
int zpTLDetectAlign(ZPTLine* p);
int zpTLDetectLeading(ZPTLine* p);
// zpTLDetectIndents and zpTLDetectSpaceAfter are declared with the line operations, and
// zpTLComputeIndentParaBreaks with the paragraph breaks.
float zpTLComputeSpaceAfter(ZPTLine* last, ZPTLine* reference);
float zpTLFixNegativeSpaceAfter(ZPTLine* line, float value);
// Corrections over the boxes of a page once they are made: a box's last two-line paragraph ending
// flush right under justified text is justified; a one-line paragraph ending at its box's right edge
// between right-aligned paragraphs is right-aligned, free to grow to the box's left.
void zpPageDetectIndents(ZPPage* page);
void zpTLFixCentredParas(ZPTLine* line);

// Ends the line's paragraph at the line with a paragraph mark: the part up to the line keeps the
// paragraph's dict and the rest gets a child of it, so that what is then set on either part stays
// with that part. 0 or an error code.
int zpTLBreakParaAfter(ZPTLine* line);

// Leading between two lines; mode receives "Auto" or "Exactly" (interned).
float zpTLGetLeading(ZPTLine* line, ZPTLine* next, const char** mode);
float zpTLMeasureLeading(ZPTLine* line, ZPTLine* next, const char** mode);
float zpTLGetParaCommonLeading(ZPTLine* p);
void zpTLRecordSqueeze(ZPTLine* p);
void zpTLAdoptMeasuredSpacing(ZPTLine* p);
