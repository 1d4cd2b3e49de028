// Stand-ins for the layout functions the reflow driver calls and that are built beside it.
#include "text/pending_reflow.h"

#include "runtime/diag.h"

namespace {
// One set per thread: hooks installed on a test's thread do not change the answers on another.
thread_local ZPReflowPendingHooks hooks{};
}

// The struct is copied, so the caller's may go out of scope afterwards. Each call replaces the
// whole set: passing one with only spaceAfter filled drops an earlier bottomFit, and null clears
// all three.
void zpReflowSetPendingHooks(const ZPReflowPendingHooks* h) { hooks = h ? *h : ZPReflowPendingHooks{}; }

// A hook takes over completely, including the writing of fixed. Without one, fixed is set to 0
// before the error is reported, so the caller never reads an unset value.
float zpTLGetLineLeading(ZPTLine* line, int32_t* fixed) {
  if (hooks.lineLeading) return hooks.lineLeading(line, fixed);
  if (fixed) *fixed = 0;
  dvkErrorNotInVersion(__func__);
  return 0;
}
// Unlike the leading above, the fallback leaves state and spare unwritten; callers need to set
// them beforehand.
int zpTLCheckBottomFit(ZPTLine* line, int32_t* state, float* spare) {
  if (hooks.bottomFit) return hooks.bottomFit(line, state, spare);
  dvkErrorNotInVersion(__func__);
  return 0;
}
float zpTLGetSpaceAfter(ZPTLine* line) {
  if (hooks.spaceAfter) return hooks.spaceAfter(line);
  dvkErrorNotInVersion(__func__);
  return 0;
}
int zpTLMarkLastHyphenSoft(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpTLDetectSpaceAfter(ZPTLine*) { return dvkErrorNotInVersion(__func__); }

int zpGalleyFillLines(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
// Answers 0, that the box cannot grow, and does not write the minimum height.
int zpGalleyCanGrow(ZPTextGalley*, int32_t*) {
  dvkErrorNotInVersion(__func__);
  return 0;
}
int zpGalleyGrow(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int32_t zpGalleyGetAutofitMode(ZPTextGalley*) {
  dvkErrorNotInVersion(__func__);
  return 0;
}
int zpTLAutofitReflow(ZPTLine*, ZPJustifyFontCallback, void*) { return dvkErrorNotInVersion(__func__); }

ZPTLine* zpPageAddTextGalley(ZPPage*, const ZPRect*, ZPFont*, float, void*) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}
ZPTLine* zpGalleyLinkTo(ZPTextGalley*, ZPTextGalley*) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}

int zpTLRecordSnapShot(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpGalleyRestoreContentSizes(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
int zpTLRelayoutFromFirst(ZPTLine*) { return dvkErrorNotInVersion(__func__); }

// The four paragraph layouts return the error call's result and do not move the line pointer they
// are given, so a loop over paragraphs has to stop on the status or it would stay on the same
// line.
int zpTLLayoutParaJustified(ZPTLine**, ZPJustifyFontCallback, void*, int) { return dvkErrorNotInVersion(__func__); }
int zpTLLayoutParaLeft(ZPTLine**, ZPJustifyFontCallback, void*) { return dvkErrorNotInVersion(__func__); }
int zpTLLayoutParaRight(ZPTLine**, ZPJustifyFontCallback, void*) { return dvkErrorNotInVersion(__func__); }
int zpTLLayoutParaCenter(ZPTLine**, ZPJustifyFontCallback, void*) { return dvkErrorNotInVersion(__func__); }
