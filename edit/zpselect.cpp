// The selection's membership: slots of selected visuals, appending, toggling and dropping guides
// (the undo stack is edit/zpselectundo.cpp, picking edit/zpselect_pick.cpp, arranging
// edit/zpselect_arrange.cpp).
#include "edit/zpselect.h"

#include <cmath>
#include <cstdlib>

#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "content/zplayer.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/zpselect_internal.h"
#include "runtime/dvkbuffer.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "content/zpdoccontent.h"

// The slots buffer and select->count are kept in step: appending adds a slot and raises the count,
// while removal nulls the slot and lowers the count, so the buffer can hold more slots than there
// are selected visuals. Every walk over the slots therefore has to allow for null ones.
void zpSelectClear(ZPSelect* select) {
  if (!select || select->count <= 0) return;
  dvkBufferClear(select->visuals);
  select->count = 0;
}

// The returned pointer leads into the buffer itself, so a write through it changes the selection;
// select->count must then be adjusted separately.
ZPVisual** zpSelectGetSlots(ZPSelect* select, int32_t* slotCount) {
  int64_t n = select && select->visuals ? dvkBufferGetLength(select->visuals) / int64_t(sizeof(ZPVisual*)) : 0;
  if (slotCount) *slotCount = static_cast<int32_t>(n);
  return n > 0 ? reinterpret_cast<ZPVisual**>(select->visuals->data) : nullptr;
}

uint32_t zpSelectCount(ZPSelect* select) {
  if (!select || select->count <= 0) return 0;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  uint32_t count = 0;
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) count++;
  return count;
}

int32_t zpSelectGetPageNum(ZPSelect* select) { return select ? select->pageNum : 0; }

ZPVisual* zpSelectGetFirst(ZPSelect* select) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) return slots[i];
  return nullptr;
}

int zpSelectContains(ZPSelect* select, ZPVisual* v) {
  if (!v) return 0;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; i < n; i++) {
    ZPVisual* s = slots[i];
    // A visual inside a selected group counts as selected: with group G in a slot, appending a
    // member of G adds nothing.
    if (s && (s == v || (zpVisualIsGroup(s) && zpGroupContains(s, v)))) return 1;
  }
  return 0;
}

int zpSelectAppend(ZPSelect* select, ZPPage* page, ZPVisual* v) {
  if (!select || !v || zpSelectContains(select, v)) return 0;
  // The count rises only after the put succeeded, so a failed append leaves it matching the slots.
  if (int rc = dvkBufferPutPointer(select->visuals, v)) return rc;
  select->count++;
  if (page) select->pageNum = page->index;
  return 0;
}

int zpSelectAddVisualEx(ZPSelect* select, ZPPage* page, ZPVisual* v, int keep) {
  if (!select || !v) return 0;
  // The swap to the outer group comes before the append, so the duplicate check runs on the group
  // and not on the member.
  if (!keep)
    if (ZPVisual* outer = zpVisualGetOutermostObjectGroup(v)) v = outer;
  return zpSelectAppend(select, page, v);
}

int zpSelectAddVisual(ZPSelect* select, ZPPage* page, ZPVisual* v) { return zpSelectAddVisualEx(select, page, v, 0); }

void zpSelectRemoveSlot(ZPSelect* select, ZPVisual** slots, int32_t index) {
  // The caller keeps index below the slot count. An already empty slot is left alone, so removing
  // it twice lowers the count once.
  if (!select || !slots || index < 0 || !slots[index]) return;
  // Nulling instead of compacting keeps the other indices valid for a caller that is still looping
  // over the slots.
  slots[index] = nullptr;
  if (select->count > 0) select->count--;
}

int zpSelectToggleVisualEx(ZPSelect* select, ZPVisual* v, ZPPage* page, int* removed, int keep) {
  if (!select || !v || zpVisualIsLocked(v)) return 0;
  ZPDoc* doc = page && page->doc ? page->doc : select->doc;
  if (v->type == ZPVISUAL_IMAGE && zpDocInOCRCorrectionMode(doc)) return 0;
  if (zpVisualGetGuideFlags(v) && !zpDocGetShowGuides(doc)) return 0;
  if (v->ocMembership && !(page ? zpLayerIsVisible(page, v->ocMembership) : zpLayerIsVisible(v->ocMembership)))
    return 0;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; i < n; i++) {
    // Only an exact match is taken out. Toggling a member of a selected outermost group with keep
    // 0 falls through to the add, which finds the group present and changes nothing.
    if (slots[i] != v) continue;
    zpSelectRemoveSlot(select, slots, i);
    // With the last visual gone, only null slots remain, and they are dropped here; slots is not
    // used afterwards.
    if (select->count == 0) dvkBufferClear(select->visuals);
    if (removed) *removed = 1;
    return 0;
  }
  if (removed) *removed = 0;
  return zpSelectAddVisualEx(select, page, v, keep);
}

int zpSelectToggleVisual(ZPSelect* select, ZPVisual* v, ZPPage* page, int* removed) {
  return zpSelectToggleVisualEx(select, v, page, removed, 0);
}

int zpSelectReplaceVisual(ZPDoc* doc, ZPVisual* oldVisual, ZPVisual* newVisual) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(doc ? doc->select : nullptr, &n);
  // The check on oldVisual stops a null one from matching an empty slot.
  for (int32_t i = 0; oldVisual && i < n; i++) {
    if (slots[i] != oldVisual) continue;
    slots[i] = newVisual;
    // Replacing with null empties the slot, so the count drops as in a removal; otherwise one
    // visual takes another's place and the count stays.
    if (!newVisual) doc->select->count--;
    break;
  }
  return 0;
}

void zpDocSelectLiftToGrandparent(ZPDoc* doc, ZPVisual* v) {
  ZPVisual* parent = zpVisualGetParent(v);
  ZPVisual* grand = zpVisualGetParent(parent);
  if (!grand) return;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(doc ? doc->select : nullptr, &n);
  for (int32_t i = 0; i < n; i++) {
    if (slots[i] != v) continue;
    slots[i] = grand;
    return;
  }
}

void zpSelectDropGuides(ZPSelect* select) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  int32_t guides = 0, others = 0;
  for (int32_t i = 0; i < n; i++) {
    if (!slots[i]) continue;
    if (zpVisualGetGuideFlags(slots[i])) guides++;
    else others++;
  }
  // A selection of guides alone is kept. With two guides and one path, the count goes from 3 to 1
  // and two of the three slots become null.
  if (!guides || !others) return;
  for (int32_t i = 0; i < n; i++)
    if (slots[i] && zpVisualGetGuideFlags(slots[i])) zpSelectRemoveSlot(select, slots, i);
}

ZPVisual* zpPageFindPickableAt(ZPPage* page, ZPVisual* first, void* reserved, ZPPoint point, int option) {
  (void)reserved;
  (void)option;
  ZPVisual* found = nullptr;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    uint8_t type = zpVisualGetType(v);
    if (type != ZPVISUAL_TEXT && type != ZPVISUAL_PATH) continue;
    // Each later hit overwrites the earlier one, so the walk runs to its end and the last hit in
    // list order wins.
    if (zpPageIsPickable(page, v) && zpVisualHitsQuad(v, point)) found = v;
  }
  return found;
}

ZPVisual* zpPageFindSelectableAt(ZPPage* page, float x, float y, int option) {
  if (!page) return nullptr;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  // A failure to get the list is not reported to the caller: its error is cleared and the search
  // runs on whatever list came back, a null one giving NULL.
  if (status) dvkErrorClear();
  return zpPageFindPickableAt(page, first, nullptr, ZPPoint{x, y}, option);
}
