// A resolved destination: which page to show and how to fit it.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPObj;

// The page of a destination whose page object is not in the document's page map.
enum { ZPVIEW_PAGE_NOT_IN_MAP = 65535 };

// Fit kinds of an open view.
enum {
  ZPVIEW_FIT = 1,
  ZPVIEW_XYZ = 2,
  ZPVIEW_FITR = 3,
  ZPVIEW_FITBH = 4,
  ZPVIEW_FITH = 5,
  ZPVIEW_TWO_PAGE = 6,
};

// A resolved destination: a place in a document to show (the open view of a document, a position
// of the navigation history, a link's target).
struct ZPViewDest {
  int32_t destKind;  // 2: an explicit destination
  int32_t fitKind;   // ZPVIEW_*
  int32_t page;      // 0-based page index
  float zoom;        // XYZ zoom; 0 when the destination leaves it unchanged
  ZPRect rect;       // the part of the page to show; -1 in a component keeps the view's current value
  ZPObj* pageObj;    // the destination's page dictionary (the document's value); NULL: none named
  char name[64];     // a named destination's name, kept by the hyperlink sources; resolving leaves it
};
