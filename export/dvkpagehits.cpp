/*
 * Hit tests for a page point run over two sources: a linked list of annotation items, and the bead
 * rings of a document's article threads. Items are filtered by page, kind and rectangle, and the
 * tightest box wins; the bead search instead stops at its first match. Both compare through the
 * same point test, which works on an ordered copy of the rectangle. Neither changes the list or
 * the rings.
 */
#include "export/dvkpagehits.h"

#include <cstring>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "runtime/range.h"

namespace {

constexpr int32_t kRangePages = 10000;
// Item lists are made by the program, but a damaged link must not make the walk endless.
constexpr int32_t kMaxItems = 1'000'000;

// The edges count as inside, so a point on the border shared by two boxes hits both.
bool holds(const ZPRect& r, float x, float y) {
  ZPRect n = r;
  dvkRectNormalise(&n);
  return x >= n.left && x <= n.right && y >= n.bottom && y <= n.top;
}

bool appliesTo(const DVKAnnot* item, int32_t page) {
  return dvkRangeContains(page, kRangePages, &item->pages) != 0;
}

// An item without a kind matches only when no kind is asked for.
bool kindIs(const DVKAnnot* item, const char* kind) {
  if (!kind) return true;
  return item->kind && strcmp(zpNameGetStr(item->kind), kind) == 0;
}

// The bead's R as a rectangle; false when it is not four numbers.
bool beadRect(ZPDict* bead, ZPRect* out) {
  ZPObj* r = zpDictProbe(bead, "R");
  ZPArray* array = r ? zpObjGetArray(r) : nullptr;
  if (!array || zpArrayGetCount(array) != 4) return false;
  float v[4];
  for (int i = 0; i < 4; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) return false;
    v[i] = zpObjGetReal(item);
  }
  *out = ZPRect{};
  // Two opposite corners may come in either order: [300 700 100 500] becomes left 100, bottom 500,
  // right 300, top 700.
  out->left = v[0];
  out->bottom = v[1];
  out->right = v[2];
  out->top = v[3];
  dvkRectNormalise(out);
  return true;
}

}  // namespace

DVKAnnot* dvkAnnotFindAtPoint(DVKAnnot* first, float x, float y, int32_t page, const char* kind, ZPRect* rect) {
  DVKAnnot* best = nullptr;
  double bestArea = 1e8;
  int32_t guard = 0;
  for (DVKAnnot* item = first; item && guard < kMaxItems; item = item->next, guard++) {
    if (!appliesTo(item, page) || !kindIs(item, kind) || !holds(item->rect, x, y)) continue;
    ZPRect n = item->rect;
    dvkRectNormalise(&n);
    const double area = static_cast<double>(n.right - n.left) * (n.top - n.bottom);
    // With a 20 x 10 box inside a 100 x 100 one, 200 beats 10000 and the inner box wins; at equal
    // areas the earlier item stays.
    if (area < bestArea) {
      bestArea = area;
      best = item;
    }
  }
  // The rectangle goes out as stored, not in the ordered form used for the test.
  if (best && rect) *rect = best->rect;
  return best;
}

DVKAnnot* dvkAnnotFindCropBox(DVKAnnot* first, int32_t page) {
  int32_t guard = 0;
  for (DVKAnnot* item = first; item && guard < kMaxItems; item = item->next, guard++)
    if (kindIs(item, "Dravik Crop Box") && appliesTo(item, page)) return item;
  return nullptr;
}

ZPDict* zpDocFindBeadAtPoint(ZPDoc* doc, float x, float y, int32_t page, ZPRect* rect) {
  if (dvkErrorGetCode() == 34) dvkErrorClear();
  const int32_t threads = zpDocGetThreadCount(doc);
  for (int32_t t = 0; t < threads; t++) {
    ZPDict* thread = zpDocGetThread(doc, t);
    if (!thread) continue;
    // The ring is walked once round, and no further than a sound thread can reach.
    ZPDict* first = zpThreadGetFirstBead(thread);
    ZPDict* bead = first;
    for (int32_t b = 0; bead && b < kZpMaxBeads; b++) {
      ZPRect r;
      if (zpBeadGetPageIndex(doc, bead) == page && beadRect(bead, &r) && holds(r, x, y)) {
        if (rect) *rect = r;
        return bead;
      }
      bead = zpBeadGetNext(bead);
      // A thread of one bead points back to itself and ends here after one test.
      if (zpDictSame(bead, first)) break;
    }
  }
  // Errors recorded while reading the threads are dropped, so a miss leaves none behind.
  dvkErrorClear();
  return nullptr;
}
