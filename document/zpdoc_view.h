// How a document asks to be shown when opened: the open action (first page, fit and zoom), the
// page mode (side panel), the two-page layout and the hidden toolbar, read from the catalog at
// load and written back when the user changes the document's opening view.
#pragma once
#include <cstdint>
#include "runtime/viewdest.h"

struct ZPDoc;

int zpDocLoadViewSettings(ZPDoc* doc);
int zpDocLoadOpenAction(ZPDoc* doc);
// Page 0, fit 0, zoom 1 and page mode 0 by default. Any output may be NULL.
void zpDocGetOpenView(ZPDoc* doc, int32_t* page, int32_t* fitKind, float* zoom, int32_t* pageMode);
// 0 when something was written, 31 when nothing changed or the document is NULL.
int zpDocSetOpenView(ZPDoc* doc, int32_t page, int32_t fitKind, float zoom, int32_t pageMode);
ZPViewDest* zpDocGetOpenViewRecord(ZPDoc* doc);
int32_t zpDocGetPageLayout(ZPDoc* doc);
int32_t zpDocGetPageMode(ZPDoc* doc);
