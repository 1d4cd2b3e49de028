// Calls of the reflow driver and `tvtool flow` into text layout work built beside it: line
// measuring, galley geometry and growth, auto-fit, galleys, chain editing and the editing services.
// Each answers "not available in this version" here; the real functions replace these.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"
#include "text/zptljustify.h"

struct ZPFont;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;

// Line layout and spacing.
float zpTLGetLineLeading(ZPTLine* line, int32_t* fixed);
int zpTLCheckBottomFit(ZPTLine* line, int32_t* state, float* spare);
float zpTLGetSpaceAfter(ZPTLine* line);
int zpTLMarkLastHyphenSoft(ZPTLine* line);
int zpTLDetectSpaceAfter(ZPTLine* line);

// Galley geometry, growth and auto-fit.
int zpGalleyFillLines(ZPTextGalley* galley);
int zpGalleyCanGrow(ZPTextGalley* galley, int32_t* minHeight);
int zpGalleyGrow(ZPTLine* line);
int32_t zpGalleyGetAutofitMode(ZPTextGalley* galley);
int zpTLAutofitReflow(ZPTLine* line, ZPJustifyFontCallback callback, void* context);

// Galleys and chain editing.
ZPTLine* zpPageAddTextGalley(ZPPage* page, const ZPRect* rect, ZPFont* font, float size, void* owner);
ZPTLine* zpGalleyLinkTo(ZPTextGalley* first, ZPTextGalley* second);

// Editing services.
int zpTLRecordSnapShot(ZPTLine* line);
int zpGalleyRestoreContentSizes(ZPTextGalley* galley);
int zpTLRelayoutFromFirst(ZPTLine* line);

// Test seam until the measuring functions are merged: a test may answer the bottom fit test, the
// line leading and the space after itself. Null functions leave the stubs' answers.
struct ZPReflowPendingHooks {
  int (*bottomFit)(ZPTLine* line, int32_t* state, float* spare);
  float (*lineLeading)(ZPTLine* line, int32_t* fixed);
  float (*spaceAfter)(ZPTLine* line);
};
void zpReflowSetPendingHooks(const ZPReflowPendingHooks* hooks);
