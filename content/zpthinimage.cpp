// Joining thin image strips after a page's display list is built.
#include "content/zpthinimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Strips further apart than this are separate pictures.
constexpr float kStripDistance = 72.0f;
// Visuals a strip search looks at past its last join: strips of one picture follow each other
// closely, and a page of many scattered images must not make the search quadratic.
constexpr int kStripLookAhead = 1024;

ZPImageVisual* asImage(ZPVisual* v) { return zpVisualIsImage(v) ? reinterpret_cast<ZPImageVisual*>(v) : nullptr; }

bool coloursCompatible(ZPPage* page, ZPVisual* a, ZPVisual* b) {
  ZPImageDetails* da = asImage(a)->image.details;
  ZPImageDetails* db = asImage(b)->image.details;
  return da && db && zpImageColoursCompatible(page, &da->colourSpace, &db->colourSpace);
}

bool isThin(ZPVisual* v) {
  ZPImageVisual* iv = asImage(v);
  return iv->image.height < 2 || std::fabs(v->bbox.top - v->bbox.bottom) < 2.0f;
}

ZPRect normalised(const ZPRect& r) {
  ZPRect out = r;
  dvkRectNormalise(&out);
  return out;
}

void unite(ZPRect* acc, const ZPRect& r) {
  ZPRect b = normalised(r);
  acc->left = std::min(acc->left, b.left);
  acc->right = std::max(acc->right, b.right);
  acc->bottom = std::min(acc->bottom, b.bottom);
  acc->top = std::max(acc->top, b.top);
}

// A joined size in whole units, at least 1: the united boxes may lie anywhere, wider than any size
// a record holds, or not be finite.
uint32_t extentOf(float low, float high) {
  double e = std::round(static_cast<double>(high) - low);
  if (!(e >= 1)) return 1;
  return e >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(e);
}

// Takes strip out of the display list and hangs it after last in the chain.
void chain(ZPPage* page, ZPVisual* last, ZPVisual* strip) {
  zpPageUnlinkVisual(page, strip);
  zpVisualClearNext(strip);
  zpVisualSetPrev(strip, nullptr);
  asImage(strip)->nextStrip = nullptr;
  asImage(last)->nextStrip = strip;
}

}  // namespace

int zpRectsStacked(const ZPRect* a, const ZPRect* b) {
  if (!a || !b) return 0;
  // std::round takes halves away from zero.
  return std::round(a->top) == std::round(b->bottom) || std::round(a->bottom) == std::round(b->top) ? 1 : 0;
}

int zpRectsNear(const ZPRect* a, const ZPRect* b, float distance) {
  if (!a || !b) return 0;
  ZPRect p = normalised(*a), q = normalised(*b);
  float dx = std::max(q.left - p.right, p.left - q.right);  // gap across; <= 0 when they overlap
  float dy = std::max(q.bottom - p.top, p.bottom - q.top);
  if (dx <= 0 && dy <= 0) return 1;
  if (dx <= 0) return dy <= distance ? 1 : 0;
  if (dy <= 0) return dx <= distance ? 1 : 0;
  return std::sqrt(dx * dx + dy * dy) <= distance ? 1 : 0;
}

int zpImageColoursCompatible(ZPPage* page, ZPColour* a, ZPColour* b) {
  if (!a || !b) return 0;
  if (a->kind == b->kind) return 1;
  auto indexedOver = [&](ZPColour* indexed, ZPColour* other) {
    if (indexed->kind != ZP_CS_INDEXED) return false;
    if (zpColourLoadLookup(page, indexed) != 0) {
      dvkErrorClear();
      return false;
    }
    return indexed->base && indexed->base->kind == other->kind;
  };
  return indexedOver(a, b) || indexedOver(b, a) ? 1 : 0;
}

int zpJoinStackedImages(ZPPage* page, ZPVisual* image, ZPImage* record) {
  if (!page || !asImage(image) || !record) return 0;
  ZPRect acc = normalised(image->bbox);
  ZPVisual* last = image;
  uint64_t height = record->height;
  bool joined = false;
  // The visuals after the head are passed over up to each next image; the first image that does
  // not fit ends the run.
  ZPVisual* cursor = image;
  for (ZPVisual* v = zpVisualWalkNext(cursor); v; v = zpVisualWalkNext(cursor)) {
    ZPImageVisual* iv = asImage(v);
    if (!iv) {
      cursor = v;
      continue;
    }
    ZPImageVisual* lv = asImage(last);
    ZPRect box = normalised(v->bbox);
    // The chain's strips have left the list; their clip is the head's.
    if (iv->image.width != lv->image.width || !coloursCompatible(page, last, v) || !zpRectsStacked(&acc, &box) ||
        zpVisualsDifferInClip(image, v))
      break;
    chain(page, last, v);
    unite(&acc, box);
    height += iv->image.height;
    last = v;
    joined = true;
  }
  if (!joined) return 0;
  asImage(image)->savedBox = image->bbox;
  image->bbox = acc;
  record->savedHeight = record->height;
  record->savedWidth = record->width;
  record->height = static_cast<uint32_t>(std::min<uint64_t>(height, UINT32_MAX));
  return 0;
}

int zpJoinThinStrips(ZPPage* page, ZPVisual* image, ZPImage* record) {
  if (!page || !asImage(image) || !record) return 0;
  ZPRect acc = normalised(image->bbox);
  ZPVisual* last = image;
  bool joined = false;
  for (int pass = 0; pass < 2; pass++) {
    ZPVisual* v = zpVisualWalkNext(image);
    for (int looked = 0; v && looked < kStripLookAhead; looked++) {
      ZPImageVisual* iv = asImage(v);
      ZPImageVisual* lv = asImage(last);
      ZPRect box = normalised(v->bbox);
      bool fits = iv && coloursCompatible(page, last, v) && zpRectsNear(&acc, &box, kStripDistance) &&
                  !zpVisualsDifferInClip(image, v);
      if (fits)
        fits = pass == 0 ? iv->image.height == lv->image.height : iv->image.height <= 4 || iv->image.width <= 4;
      if (!fits) {
        v = zpVisualWalkNext(v);
        continue;
      }
      // The visual that followed the joined strip is passed over.
      ZPVisual* follower = zpVisualWalkNext(v);
      chain(page, last, v);
      unite(&acc, box);
      last = v;
      joined = true;
      looked = 0;
      v = follower ? zpVisualWalkNext(follower) : nullptr;
    }
  }
  if (!joined) return 0;
  asImage(image)->savedBox = image->bbox;
  image->bbox = acc;
  record->savedHeight = record->height;
  record->savedWidth = record->width;
  record->height = extentOf(acc.bottom, acc.top);
  record->width = extentOf(acc.left, acc.right);
  return 0;
}

int CombineThinImages(ZPPage* page) {
  if (!page) return 0;
  ZPVisual* first = page->head->next;
  int64_t count = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (!zpVisualIsRemoved(v)) count++;
  if (count > zpGetComplexityLimit()) return 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPImageVisual* iv = asImage(v);
    if (!iv) continue;
    int rc = isThin(v) ? zpJoinThinStrips(page, v, &iv->image) : zpJoinStackedImages(page, v, &iv->image);
    if (rc) return rc;
  }
  return 0;
}
