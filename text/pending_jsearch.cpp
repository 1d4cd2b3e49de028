/*
 * Answers the calls of paragraph line breaking without laying anything out: each function reports
 * its name as not available and returns a fixed neutral value, a null pointer or the error call's
 * own result. Callers of the neutral kind cannot tell from the value that nothing was done, only
 * from the error record.
 */
#include "text/pending_jsearch.h"

#include "runtime/diag.h"
#include "text/zptljustify.h"
#include "text/zptljustify_internal.h"

// The comma operator drops the error call's result, so the caller reads 0, the answer for a line
// with no run-around.
int zpTLApplyRunaround(ZPTLine*, float, int) { return dvkErrorNotInVersion("zpTLApplyRunaround"), 0; }
void zpTLRelayoutFromFirst(ZPTLine*) { dvkErrorNotInVersion("zpTLRelayoutFromFirst"); }
ZPTLine* zpGalleyAddLine(ZPTextGalley*) { return dvkErrorNotInVersion("zpGalleyAddLine"), nullptr; }
int zpTLRecordSnapShot(ZPTLine*) { return dvkErrorNotInVersion("zpTLRecordSnapShot"); }
int zpTLChainHasRTL(ZPTLine*) { return dvkErrorNotInVersion("zpTLChainHasRTL"), 0; }
int zpGetReflowLineMode() { return dvkErrorNotInVersion("zpGetReflowLineMode"), 0; }
int zpGalleyIsTallEnough(ZPTextGalley*) { return dvkErrorNotInVersion("zpGalleyIsTallEnough"), 0; }
ZPDict* zpStyleGetNextTab(ZPDict*, float) { return dvkErrorNotInVersion("zpStyleGetNextTab"), nullptr; }
// Gives a valid kind code even on failure, so a switch on the kind sees 'L' and not an error
// number.
int zpTabGetType(ZPDict*) { return dvkErrorNotInVersion("zpTabGetType"), 'L'; }
// Multiplying by 0 turns whatever code the error call returns into position 0, which keeps the
// function to one expression.
float zpTabGetPos(ZPDict*) { return float(dvkErrorNotInVersion("zpTabGetPos")) * 0; }
int32_t zpStyleGetTabLeader(ZPDict*) { return dvkErrorNotInVersion("zpStyleGetTabLeader"), 0; }
// The fixed -1 stands apart from 0, whatever the error call returns.
int32_t zpTLCollapseLeaders(ZPTLine*) { return dvkErrorNotInVersion("zpTLCollapseLeaders"), -1; }
int zpTLApplyTabLeaders(ZPTLine*) { return dvkErrorNotInVersion("zpTLApplyTabLeaders"); }

// The writing side of line breaking.
float zpTextGetAdvance(ZPText*, float, ZPFont*, int32_t) { return float(dvkErrorNotInVersion("zpTextGetAdvance")) * 0; }
ZPTLSnapshot* zpTLLayoutSnapshot(DVKChain*, ZPTLine*) { return dvkErrorNotInVersion("zpTLLayoutSnapshot"), nullptr; }
int zpTLLayoutParaAligned(ZPJustify*, ZPTLine**) { return dvkErrorNotInVersion("zpTLLayoutParaAligned"); }
int zpJustifyBindLines(ZPJustify*) { return dvkErrorNotInVersion("zpJustifyBindLines"); }
int zpJustifyWriteLine(ZPJustify*, JLine*) { return dvkErrorNotInVersion("zpJustifyWriteLine"); }
ZPTLine* zpJustifyFinishPara(ZPJustify*) { return dvkErrorNotInVersion("zpJustifyFinishPara"), nullptr; }
ZPTLine* zpTLParaLayoutStart(ZPTLine*) { return dvkErrorNotInVersion("zpTLParaLayoutStart"), nullptr; }
