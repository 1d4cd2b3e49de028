// The state of the content interpreter and the page writer while they read or write a page's
// content: the graphics state and its stack, the open groups and form resources, the working
// records of the path and clip being made. It is the content layer's record, not the page's: the
// page reaches it through its handle (ZPPage's run), made with the page by the content layer's
// page hook (content/zpcontenthooks.h) and freed last with the page record, since the pools freed
// before it clear the working-record slots it holds (it owns nothing). An empty display list resets it; nested
// runs (forms, Type 3 glyphs, a stream read into a separate chain) save and restore what they change.
#pragma once
#include <cstdint>
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "runtime/zpmatrix.h"

struct ZPClipWork;
struct ZPDict;
struct ZPExtGStateCache;
struct ZPPage;
struct ZPPathWork;

enum { ZPPAGE_FORM_RESOURCE_STACK = 50 };

struct ZPContentState {
  ZPDict* formResources[ZPPAGE_FORM_RESOURCE_STACK];  // borrowed: forms being interpreted, innermost last
  int32_t formResourceTop;            // -1 when none
  ZPGState gstate;
  int32_t gstateDepth;                // saved states
  ZPMatrix cmMatrix;                  // the cm operators' matrices in the order they ran
  int32_t clipTextCount;
  int32_t gstateMark;                 // -1 after allocation
  // Working records of the interpreter, in the page's visual pool: a reset of the display list
  // clears them.
  ZPExtGStateCache* gstateWork;       // shared ExtGState array of the visuals being made
  ZPPathWork* pathWork;               // path under construction
  ZPClipWork* clipWork;               // clip working list
  int32_t redactionCount;             // paths read inside Redact marked content
  int32_t groupTop;                   // -1 when empty
  int32_t dravikGroupLevel;           // -1 when none
  uint16_t currentCharId;
  float privateWordSpacing;
  int32_t writerCounters[4];          // the page writer's counts (content/zppagestream.h ZPWRITER_...)
  int32_t dravikGroupCounts[ZP_DRAVIK_GROUP_LEVELS];
  // Last: most of the record, and only the entries up to their tops are ever read, so their memory
  // is touched only as a page nests groups and q (and is not cleared when the record is made).
  ZPGroupStackEntry groupStack[ZP_GROUP_STACK_SIZE];
  ZPGState gstateStack[ZP_GSTATE_STACK_SIZE];
};

// Makes the page's record (everything but the saved states cleared, no form or group open).
// 0, or DVK_ERR_NO_MEMORY.
int zpContentStateMake(ZPPage* page);
// The display list was emptied: no saved states, open groups, clip texts or working records, the
// initial graphics state.
void zpContentStateListReset(ZPPage* page);
// Sets the current graphics state to the initial one, from the page's base matrix.
void zpContentStateInitGState(ZPPage* page);
