// Text galleys and text lines: the records of laid-out editable text, and the galley services that
// the page and document layers call. A galley is a group visual of kind Text whose children are the
// character visuals of one box; the boxes of one story share one chain of text lines.
//
// A page has no galley list until the layout engine (reflow, justification, tabs, lists) builds
// one, so the services below only do what can be done on the
// records that exist (link cutting, line emptying, flags) and answer "nothing" otherwise.
#pragma once
#include <cstdint>
#include "content/zpvisual.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPTextGalley;
struct ZPVisual;

// One box of text on a page: a group of kind Text with the galley's own fields after it.
struct ZPTextGalley {
  ZPGroup group;
  double rotation;
  int32_t tidyCount;
  uint8_t vAlign;              // 'T', 'M', 'B', 'F'
  uint8_t removed;
  uint32_t galleyId;
  ZPDict* attribs;             // galley attribute dictionary, made on first use
  int32_t restored;
  int32_t nextId;
  int32_t prevId;
  ZPTLine* firstLine;
  ZPTLine* spareLines;         // lines taken out of the chain, kept for reuse
  int32_t spareCount;
  int32_t visited;
  int32_t replaced;
  int32_t unrotateDepth;
  double textScale;
  double leadingFactor;
  float (*runaround)[4];       // run-around profile: four-number entries, owned (dvkMalloc)
  int32_t runaroundCount;
  ZPQuad savedQuad;
  ZPTextGalley* nextGalley;    // next box of the page's galley list
};

// ---- Galley queries ----------------------------------------------------------------------------
// 1 when any line of the box holds characters.
int zpGalleyHasLines(ZPTextGalley* galley);
int zpGalleyIsLocked(ZPTextGalley* galley);
int zpGalleyIsTextPlus(ZPTextGalley* galley);
// Whether the box has lines with characters that do not fit.
int zpGalleyIsOverset(ZPTextGalley* galley);
// The galley attribute dictionary of a text group (created when missing); NULL for other visuals.
ZPDict* zpGalleyGetAttribs(ZPVisual* group);
// The page's galley list (first box), NULL until built.
ZPTextGalley* zpPageGetGalleyList(ZPPage* page);
// The group visual of a text line.
ZPVisual* zpTLGetGroup(ZPTLine* line);

// ---- Chains ------------------------------------------------------------------------------------
// Cuts the previous and next links of a galley chain that lead to galleys of other groups.
void zpTLCutForeignLinks(ZPTLine* first);
// Marks the page edited when needed, the enclosing forms modified, and releases the chain's line
// data. 0.
int zpTLReleaseGalleyChain(ZPTLine* first);
// Page of the galley that the chain's PrevID (else NextID) names; -1 when none, when it is the
// line's own page, or when the document's saved structure is not valid.
int32_t zpTLGetLinkedPage(ZPTLine* line);
// Whether the text engine has marked the line against taking the attributes of a cut-off line.
int zpTLKeepsParaAttribs(ZPTLine* line);

// ---- Layout steps ------------------------------------------------------------------------------
int zpTLFinishNewLines(ZPTLine* first);
int zpTLCreateTabs(ZPTLine* first);
int zpTLDetectLists(ZPTLine* first);
// Splits a text visual at its blank characters.
int zpTextSplitAtBlanks(ZPPage* page, ZPVisual* text);

// ---- Nearest line ------------------------------------------------------------------------------
struct ZPTLNearest {
  ZPTLine* line;
  float distance;
};
void zpTLNearestInit(ZPTLNearest* list);
void zpTLCollectNearest(ZPTLNearest* list, ZPPage* page, ZPTLine* first, ZPPoint point, float distance);
// Whether the line lies within distance of (x, y).
int zpTLLineNearPoint(ZPTLine* line, ZPPage* page, float x, float y, float distance);

// ---- Galleys as groups and character queries the display list uses ---------------------------
// The text rendering matrix of a character, the edit matrix of a path, the image matrix of an
// image or the matrix of a group; NULL for other visuals.
ZPMatrix* zpVisualGetMatrix(ZPVisual* v);
// Calls fn for every character of the galley's lines in text order; a non-zero result stops the
// walk and is returned.
int zpGalleyEnumChars(ZPTextGalley* galley, int (*fn)(ZPVisual* c, void* data), void* data);
// Marks every line of the box for layout.
void zpGalleyMarkDirty(ZPTextGalley* galley);
// Cuts the box out of its text flow (the links of its chain to other boxes). 0.
int zpGalleyUnlink(ZPTextGalley* galley);
