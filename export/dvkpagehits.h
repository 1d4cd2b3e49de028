// What lies under a point of the page view: the export box (table, area, image, link or crop box)
// of the annotation items, the crop box item of a page, and the article bead.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKAnnot;
struct ZPDict;
struct ZPDoc;

// Of the items from first on that apply to the 0-based page (their range read for at most 10000
// pages), whose kind is kind (any kind for NULL) and whose rectangle holds the point (x, y in page
// units), the one of the smallest area, its rectangle in *rect (may be NULL); NULL when none.
DVKAnnot* dvkAnnotFindAtPoint(DVKAnnot* first, float x, float y, int32_t page, const char* kind, ZPRect* rect);
// The first "Dravik Crop Box" item that applies to the 0-based page, or NULL.
DVKAnnot* dvkAnnotFindCropBox(DVKAnnot* first, int32_t page);
// The first bead of the document's article threads on the 0-based page whose rectangle holds the
// point, its rectangle in *rect (may be NULL); NULL when none. A damaged thread is passed over.
ZPDict* zpDocFindBeadAtPoint(ZPDoc* doc, float x, float y, int32_t page, ZPRect* rect);
