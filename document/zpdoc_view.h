// How a document asks to be shown when opened: the open action (first page, fit and zoom), the
// page mode (side panel), the two-page layout and the hidden toolbar, read from the catalog at
// load and written back when the user changes the document's opening view.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPDoc;

// Fit kinds of an open view.
enum {
  ZPVIEW_FIT = 1,
  ZPVIEW_XYZ = 2,
  ZPVIEW_FITR = 3,
  ZPVIEW_FITBH = 4,
  ZPVIEW_FITH = 5,
  ZPVIEW_TWO_PAGE = 6,
};

// A resolved destination: the open-view record of a document (kept in ZPDoc openView, allocated
// from the document's pool).
struct ZPViewDest {
  int32_t destKind;  // 2: an explicit destination
  int32_t fitKind;   // ZPVIEW_*
  int32_t page;      // 0-based page index
  float zoom;        // XYZ zoom; 0 when the destination leaves it unchanged
  ZPRect rect;       // FitR rectangle; top for FitH/FitBH and XYZ
};

int zpDocLoadViewSettings(ZPDoc* doc);
int zpDocLoadOpenAction(ZPDoc* doc);
// Page 0, fit 0, zoom 1 and page mode 0 by default. Any output may be NULL.
void zpDocGetOpenView(ZPDoc* doc, int32_t* page, int32_t* fitKind, float* zoom, int32_t* pageMode);
// 0 when something was written, 31 when nothing changed or the document is NULL.
int zpDocSetOpenView(ZPDoc* doc, int32_t page, int32_t fitKind, float zoom, int32_t pageMode);
ZPViewDest* zpDocGetOpenViewRecord(ZPDoc* doc);
int32_t zpDocGetPageLayout(ZPDoc* doc);
int32_t zpDocGetPageMode(ZPDoc* doc);
