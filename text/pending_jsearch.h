// Functions of other modules that paragraph line breaking calls and that are not built yet; each
// answers "not available in this version".
#pragma once
#include <cstdint>

struct ZPDict;
struct ZPTextGalley;
struct ZPTLine;

// Run-around: sets the line's free span at baseline y; 1 when the line runs around.
int zpTLApplyRunaround(ZPTLine* line, float y, int flag);
// Places the line's characters again from its first character and lays it out, unbroken.
void zpTLRelayoutFromFirst(ZPTLine* line);
// A line appended to the box (a spare one when it has any); NULL when none can be had.
ZPTLine* zpGalleyAddLine(ZPTextGalley* galley);
// Undo snapshot of the text lines of the line's chain.
int zpTLRecordSnapShot(ZPTLine* line);
// 1 when any character of this line or a later line of the chain runs right to left.
int zpTLChainHasRTL(ZPTLine* line);
// Whether one existing line is being laid out again on its own.
int zpGetReflowLineMode();
// 1 when the box is tall enough for two lines.
int zpGalleyIsTallEnough(ZPTextGalley* galley);
// Tab stops: the stop after x; its kind code, position and leader.
ZPDict* zpStyleGetNextTab(ZPDict* dict, float x);
int zpTabGetType(ZPDict* tab);
float zpTabGetPos(ZPDict* tab);
int32_t zpStyleGetTabLeader(ZPDict* tab);
// Taking tab leaders out before layout and laying them out again after it.
int32_t zpTLCollapseLeaders(ZPTLine* line);
int zpTLApplyTabLeaders(ZPTLine* line);
