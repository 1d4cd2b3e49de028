// What a caller asks of COrvaloUnekView::PlacePage: which page of which PDF goes onto which page of
// the view's document, how, and what the engine reports back. Filled by the caller, zeroed first.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;

struct PagePlaceRequest {
  ZPDoc* doc;               // the target document
  const char* sourcePath;   // PDF file of the source page (UTF-8), or null with sourceDoc
  int32_t sourcePage;       // from 0
  ZPRect* placementRect;    // where on the target page (page coordinates), or null: its CropBox
  int32_t option;           // the watermark dialog's option: the placement goes behind the content
  int32_t watermark;        // 1 a watermark (nothing is selected afterwards), 0 content
  int32_t mode;             // ZPPLACE_* (2 for the place-page dialog)
  int32_t targetPage;       // from 0
  ZPDoc* sourceDoc;         // a loaded source document, kept by the caller for further placements
  ichar description[258];   // the source's StampURL or Subject, filled by the engine
  ZPRect rect;              // out: the box the source was placed in
  int32_t value;            // in and out: set when a small source was placed at its own size
  float opacity;            // 0 to 1 (0 counts as opaque)
};
