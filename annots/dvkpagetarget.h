// The page targets of a document's links: one record for each place on a page that links lead to,
// so that every link to the same place shares one anchor id. The editor document files them by
// page index; the hyperlink sources (annots/zphypersrc.h) point at them, and they go with the
// document.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKDoc;
struct ZPObj;

// Allocated zero-filled ("Page target").
struct DVKPageTarget {
  int32_t id;         // anchor id, from the run's link counter
  int32_t kind;       // destination kind of the link that made it (2 explicit)
  int32_t fit;        // 1 Fit, 2 XYZ, 3 FitR, 4 FitBH, 5 FitH
  int32_t page;       // page index
  ZPObj* pageObj;     // the destination's page object
  char name[64];      // a named destination's name
  float zoom;
  ZPRect rect;        // the part of the page the destination shows
  DVKPageTarget* next;
};

// The target record of page pageIndex for a view rectangle and fit kind: for fit 1 the page's one
// record of fit 1, for fit 2 the record of fit 2 whose rectangle's top equals viewRect's top, made
// when missing; for any other fit always a new record. A new record gets a new link id of the
// document's run. Its id into idOut (when given). NULL for a page index outside the document, or
// with 4 "No memory for page target".
DVKPageTarget* dvkDocGetPageTarget(DVKDoc* doc, int32_t pageIndex, int32_t* idOut, const ZPRect* viewRect,
                                   int32_t fitKind);
// The rectangle of the target of page with id; NULL when none.
const ZPRect* dvkDocFindPageTarget(DVKDoc* doc, int32_t page, int32_t id);
// Frees the records of every page and the array.
void dvkDocFreePageTargets(DVKDoc* doc);
