// Arrays made from the selection: its visuals, their leaves, the top-level visuals holding them,
// galleys and images, and the sort into display order.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppattern.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "runtime/utils.h"
#include "text/zptlgalley.h"

namespace {

// Groups nest no deeper than the page's group stack allows.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;

// A caller-owned copy of the visuals; NULL with code 0 when empty, 4 when memory ran out.
ZPVisual** toArray(const std::vector<ZPVisual*>& list, int32_t* count, const char* tag) {
  // The count is zeroed first, so each early return leaves it at 0. On an empty list the error is
  // cleared so that a caller can tell "nothing selected" from a failed allocation, both of which
  // give NULL.
  if (count) *count = 0;
  if (list.empty()) {
    dvkErrorClear();
    return nullptr;
  }
  auto* out = static_cast<ZPVisual**>(dvkMalloc(list.size() * sizeof(ZPVisual*), tag));
  if (!out) return nullptr;
  std::memcpy(out, list.data(), list.size() * sizeof(ZPVisual*));
  if (count) *count = static_cast<int32_t>(list.size());
  return out;
}

// Appends v itself when it is no group, else its members depth first in list order. Groups are
// never appended: A, a group of B and C, then D gives A, B, C, D, and an empty group gives
// nothing.
void collectLeaves(ZPVisual* v, std::vector<ZPVisual*>& out, int depth) {
  if (!zpVisualIsGroup(v)) {
    out.push_back(v);
    return;
  }
  // A group at the depth limit is dropped with its members and without an error.
  if (depth >= kMaxDepth) return;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next) collectLeaves(c, out, depth + 1);
}

// Enters groups of every other kind to look for text groups, unlike countInUserGroup, which enters
// Select and Form groups only. A text group found is listed but not searched further.
void collectGalleysDeep(ZPVisual* g, std::vector<ZPVisual*>& out, int depth) {
  if (depth >= kMaxDepth) return;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (!zpVisualIsGroup(c)) continue;
    if (zpGroupIsText(c)) out.push_back(c);
    else collectGalleysDeep(c, out, depth + 1);
  }
}

// Call it only after zpGroupIsText has said yes: the cast holds for text groups alone.
bool countsAsGalley(ZPVisual* g, int textPlusOnly) {
  return !textPlusOnly || zpGalleyIsTextPlus(reinterpret_cast<ZPTextGalley*>(g));
}

// Galleys inside a Select or Form group: every one counts (Select and Form groups searched on).
void countInUserGroup(ZPVisual* g, int textPlusOnly, std::vector<ZPVisual*>& out, int depth) {
  // Empty galleys count in here; zpVisualsCountGalleys asks for lines only of text groups passed
  // to it directly.
  if (depth >= kMaxDepth) return;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (!zpVisualIsGroup(c)) continue;
    if (zpGroupIsText(c)) {
      if (countsAsGalley(c, textPlusOnly)) out.push_back(c);
    } else if (zpGroupIsSelectOrForm(c)) {
      countInUserGroup(c, textPlusOnly, out, depth + 1);
    }
  }
}

void collectImages(ZPPage* page, ZPVisual* v, int patternImages, std::vector<ZPVisual*>& out, int depth) {
  if (zpVisualIsImage(v)) {
    out.push_back(v);
  } else if (zpVisualIsGroup(v)) {
    if (depth >= kMaxDepth) return;
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next) collectImages(page, c, patternImages, out, depth + 1);
  } else if (patternImages && page && v->type == ZPVISUAL_PATH && zpPathHasImagePattern(page, v)) {
    // A pattern that yields no image is passed over. Its error is cleared so that the caller does
    // not read it as a failure of the whole collection.
    if (ZPVisual* image = zpPathImagePatternToImage(page, v)) out.push_back(image);
    else dvkErrorClear();
  }
}

// Reading order: visuals on one row (either lies vertically within the other) by their left
// edges, rows from the top down.
int compareReading(const void* a, const void* b) {
  // Normalising makes the tests independent of how a box's corners are stored. Example: a box from
  // 680 to 700 at left 100 and one from 685 to 698 at left 50 share a row, so the second comes
  // first although its top is lower.
  ZPRect ra = zpVisualGetBBox(*static_cast<ZPVisual* const*>(a));
  ZPRect rb = zpVisualGetBBox(*static_cast<ZPVisual* const*>(b));
  dvkRectNormalise(&ra);
  dvkRectNormalise(&rb);
  if (dvkRectVertWithin(&ra, &rb) || dvkRectVertWithin(&rb, &ra)) return ra.left < rb.left ? -1 : ra.left > rb.left;
  return ra.top > rb.top ? -1 : ra.top < rb.top;
}

}  // namespace

// Slots may be NULL and are squeezed out, so the count can be below the number of slots: A, NULL,
// B gives 2.
ZPVisual** zpSelectGetVisArray(ZPSelect* select, int32_t* count) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) list.push_back(slots[i]);
  return toArray(list, count, "zpSelectGetVisArray");
}

// Nothing is merged: a member selected beside its own group would be listed twice.
ZPVisual** zpSelectGetLeafArray(ZPSelect* select, int32_t* count) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) collectLeaves(slots[i], list, 0);
  return toArray(list, count, "zpSelectGetLeafArray");
}

DVKBuffer* zpSelectGetTopVisuals(ZPSelect* select, int32_t* count) {
  if (count) *count = 0;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; i < n; i++) {
    ZPVisual* v = slots[i];
    if (!v) continue;
    // Climbs to the outermost group; the bound ends the climb after kMaxDepth steps.
    for (int depth = 0; depth < kMaxDepth; depth++) {
      ZPVisual* parent = zpVisualGetParent(v);
      if (!parent) break;
      v = parent;
    }
    list.push_back(v);
  }
  if (list.empty()) {
    dvkErrorClear();
    return nullptr;
  }
  // Sorting by address only brings equal pointers together for unique, as several slots may share
  // one top-level group. The result is therefore not in page order; zpPageSortVisuals gives that.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  // A non-zero answer is a failure, and the buffer is freed here because the caller never receives
  // it.
  if (dvkBufferAppend(buffer, list.data(), list.size() * sizeof(ZPVisual*))) {
    dvkBufferFree(buffer);
    return nullptr;
  }
  if (count) *count = static_cast<int32_t>(list.size());
  return buffer;
}

ZPVisual** zpSelectGetTextGroups(ZPSelect* select, int32_t* count) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; i < n; i++) {
    ZPVisual* v = slots[i];
    if (!zpVisualIsGroup(v)) continue;
    if (zpGroupIsText(v)) list.push_back(v);
    else collectGalleysDeep(v, list, 0);
  }
  return toArray(list, count, "zpSelectGetTextGroups");
}

// With array NULL it only counts; otherwise array must have room for every galley found, so call
// it once for the number and again to fill, as zpSelectGetGalleys does.
int32_t zpVisualsCountGalleys(ZPVisual** visuals, int32_t count, int textPlusOnly, ZPVisual** array) {
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; visuals && i < count; i++) {
    ZPVisual* v = visuals[i];
    if (!zpVisualIsGroup(v)) continue;
    if (zpGroupIsText(v)) {
      if (zpGalleyHasLines(reinterpret_cast<ZPTextGalley*>(v)) && countsAsGalley(v, textPlusOnly)) list.push_back(v);
    } else if (zpGroupIsSelectOrForm(v)) {
      countInUserGroup(v, textPlusOnly, list, 0);
    }
  }
  if (array) std::copy(list.begin(), list.end(), array);
  return static_cast<int32_t>(list.size());
}

ZPVisual** zpSelectGetGalleys(ZPSelect* select, int textPlusOnly, int32_t* count) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> list(static_cast<size_t>(zpVisualsCountGalleys(slots, n, textPlusOnly, nullptr)));
  zpVisualsCountGalleys(slots, n, textPlusOnly, list.data());
  return toArray(list, count, "zpSelectGetGalleys");
}

// The page is needed only for pattern images. When it is not loaded, the paths are left out and
// plain images are still returned.
ZPVisual** zpSelectGetExpandedVisArray(ZPSelect* select, int patternImages, int32_t* count) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  ZPPage* page = nullptr;
  if (patternImages && select && select->doc && n > 0) {
    page = zpDocGetLoadedPage(select->doc, select->pageNum);
    if (!page) dvkErrorClear();
  }
  std::vector<ZPVisual*> list;
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) collectImages(page, slots[i], patternImages, list, 0);
  ZPVisual** out = toArray(list, count, "zpSelectGetVisArray");
  // The size comes from the list because count may be NULL.
  if (out) shell_sort(out, list.size(), sizeof(ZPVisual*), compareReading);
  return out;
}

void zpPageSortVisuals(ZPPage* page, ZPVisual** array, int32_t count) {
  if (!page || !array || count < 2) return;
  zpPageNumberVisuals(page);
  // The page's 16-bit indexes wrap on long pages: the order is taken from the walk itself.
  std::unordered_map<const ZPVisual*, int64_t> order;
  int64_t n = 0;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) order.emplace(v, n++);
  // A visual the walk did not meet gets n, one past the last position, so it sorts to the end, and
  // the stable sort keeps such visuals in their given order. With A, B, C on the page, the array
  // X, C, A becomes A, C, X.
  auto key = [&](const ZPVisual* v) {
    auto it = order.find(v);
    return it == order.end() ? n : it->second;
  };
  std::stable_sort(array, array + count, [&](const ZPVisual* a, const ZPVisual* b) { return key(a) < key(b); });
}

// The result is a copy of the pointers, so a caller can loop over it without relying on the slot
// array.
std::vector<ZPVisual*> zpSelectHeldVisuals(ZPSelect* select) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  std::vector<ZPVisual*> out;
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) out.push_back(slots[i]);
  return out;
}
