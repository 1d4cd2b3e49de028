// How a document asks to be shown when opened: the open action (first page, fit and zoom), the
// page mode (side panel), the two-page layout and the hidden toolbar, read from the catalog at
// load and written back when the user changes the document's opening view.
#pragma once
#include <cstdint>
#include "runtime/viewdest.h"

struct ZPDoc;

// The document's view part, made on first use (zpDocView, never NULL for a document).
struct ZPDocView {
  ZPViewDest* openView;             // in the document's pool; NULL: the catalog sets no open view
  int32_t pageMode;
  int32_t hideToolbar;
  int32_t showGrid;
  int32_t showGuides;
  int32_t snapToGrid;
  float gridSpacing;
  int32_t gridDivisions;
  int32_t pageLayout;               // 6: the catalog asks for a two-page layout
};
ZPDocView* zpDocView(ZPDoc* doc);

int zpDocLoadViewSettings(ZPDoc* doc);
int zpDocLoadOpenAction(ZPDoc* doc);
// Page 0, fit 0, zoom 1 and page mode 0 by default. Any output may be NULL.
void zpDocGetOpenView(ZPDoc* doc, int32_t* page, int32_t* fitKind, float* zoom, int32_t* pageMode);
// 0 when something was written, 31 when nothing changed or the document is NULL.
int zpDocSetOpenView(ZPDoc* doc, int32_t page, int32_t fitKind, float zoom, int32_t pageMode);
ZPViewDest* zpDocGetOpenViewRecord(ZPDoc* doc);
int32_t zpDocGetPageLayout(ZPDoc* doc);
int32_t zpDocGetPageMode(ZPDoc* doc);
