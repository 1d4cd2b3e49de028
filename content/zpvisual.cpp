/*
 * Builds and edits a page's display list, a tree of visual records taken from a pool. Siblings
 * hang together by next and previous links, and a first child's previous link names its group, so
 * order and nesting both follow from the links. Walks forwards, backwards and upwards rest on that
 * one rule, as do insertion, unlinking, copying and grouping. Link changes raise a change counter,
 * and a parent cached in a record holds good while its stamp equals that counter. While contents
 * are read, a group and its members stand side by side until zpPageEndGroup turns what follows the
 * group into its children.
 */
#include "content/zpvisual.h"
#include <atomic>
#include <cstring>
#include <cmath>
#include <cstdio>
#include "content/zpcontentstate.h"
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zplayer.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "content/zptextvisual.h"
#include "content/zptextvisualhooks.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/dvkmalloc.h"
#include "runtime/utils.h"
#include "runtime/quad.h"
#include "content/zpdoccontent.h"

// Link changes bump the thread's display-list change counter, which invalidates every cached
// parent at once; the setters below are the only place where links change.
namespace {

// Code that writes next, prev or firstChild directly must call this itself afterwards, as
// zpPageUnlinkVisual, copyChildren and zpPageResetVisList do. Otherwise zpVisualGetParent goes on
// answering from stamps taken before the change.
void bump() { zpBumpChangeCounter(); }

// Whether any form group was ever made in the process (any thread: pages may be read in one thread
// and edited in another). Until then no visual has a form group above it, and marking forms
// modified need not walk up from every inserted character.
std::atomic<bool> formGroupsMade{false};

// Writing a link it already has changes nothing, and keeps the cached parents.
void setNext(ZPVisual* v, ZPVisual* next) {
  if (!v || v->next == next) return;
  v->next = next;
  bump();
}

void setPrev(ZPVisual* v, ZPVisual* prev) {
  if (!v || v->prev == prev) return;
  v->prev = prev;
  bump();
}

// The cast relies on a group record beginning with its ZPVisual header. Forms and text galleys
// pass this test too, because zpVisualCreate stores them with type ZPVISUAL_GROUP.
ZPGroup* asGroup(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_GROUP ? reinterpret_cast<ZPGroup*>(const_cast<ZPVisual*>(v)) : nullptr;
}

const ZPPath* asPath(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<const ZPPath*>(v) : nullptr;
}

// Whether g is a group whose first child is v (v's previous link then names its parent).
bool isFirstChildOf(const ZPVisual* v, const ZPVisual* g) {
  const ZPGroup* group = asGroup(g);
  return group && group->firstChild == v && v;
}

// Writes one direction alone: the child's previous link stays as it was, and the caller sets it.
// Unlike setNext it bumps even when the child is unchanged.
void setFirstChild(ZPVisual* g, ZPVisual* child) {
  if (ZPGroup* group = asGroup(g)) {
    group->firstChild = child;
    bump();
  }
}

// Puts v where old stood in old's list: the previous link's next (or its first child) becomes v.
void replaceInPrev(ZPVisual* old, ZPVisual* v) {
  // The old visual keeps its own links, and whatever should follow v must be hooked on by the
  // caller. With v null the list ends at the previous link, or the parent group becomes empty.
  ZPVisual* p = old->prev;
  if (isFirstChildOf(old, p)) {
    setFirstChild(p, v);
  } else if (p) {
    setNext(p, v);
  }
  if (v) setPrev(v, p);
}

// The test is a numeric range with both ends included, so it depends on the order of the paint
// type constants.
bool pathHasPaint(const ZPVisual* v, uint16_t lo, uint16_t hi) {
  const ZPPath* path = asPath(v);
  return path && path->paintType >= lo && path->paintType <= hi;
}

}  // namespace

namespace {
// The release store pairs with the acquire load, so a thread that sees the pointer also sees the
// table's contents as written before the store.
std::atomic<const ZPTextVisualHooks*> textVisualHooks{nullptr};
}  // namespace

void zpVisualInstallTextHooks(const ZPTextVisualHooks* hooks) {
  // The pointer alone is kept, not a copy of the table, so the table has to stay alive and in
  // place for as long as it is installed.
  textVisualHooks.store(hooks, std::memory_order_release);
}

const ZPTextVisualHooks* zpVisualTextHooks() { return textVisualHooks.load(std::memory_order_acquire); }

// ---- Creation and description -------------------------------------------------------------------

size_t zpVisualSizeOfType(uint8_t type) {
  // A result of 0 means that no record can be made, which zpVisualCreate reports as an error. A
  // text galley has this result until the text layer's table is installed, since its record is not
  // known here.
  switch (type) {
    case ZPVISUAL_PATH: return sizeof(ZPPath);
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: return sizeof(ZPImageVisual);
    case ZPVISUAL_FORM_START:
    case ZPVISUAL_INTERACTIVE_FORM: return sizeof(ZPFormGroup);
    case ZPVISUAL_FORM_END:
    case ZPVISUAL_EMC: return sizeof(ZPVisual);
    case ZPVISUAL_BDC:
    case ZPVISUAL_BMC:
    case ZPVISUAL_MP:
    case ZPVISUAL_DP: return sizeof(ZPMarkVisual);
    case ZPVISUAL_GROUP: return sizeof(ZPGroup);
    case ZPVISUAL_TEXT_GALLEY: {
      const ZPTextVisualHooks* hooks = zpVisualTextHooks();
      return hooks ? hooks->galleySize : 0;
    }
    case ZPVISUAL_TEXT: return sizeof(ZPText);
    default: return 0;  // 4, 5, 14, 15 have none
  }
}

ZPVisual* zpVisualCreate(DVKChain* pool, uint8_t type, ZPDict* ocMembership) {
  size_t size = zpVisualSizeOfType(type);
  if (size == 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "No visual record of type %d", type);
    return nullptr;
  }
  auto* v = static_cast<ZPVisual*>(dvkChainAlloc(pool, size));
  if (!v) return nullptr;  // error 4 recorded by the pool
  memset(v, 0, size);
  // These three types serve to choose the record size and are then stored as plain groups. What
  // tells them apart later is the group's kind, which the caller has to set, since clearing the
  // record leaves it 0.
  bool grouped = type == ZPVISUAL_FORM_START || type == ZPVISUAL_TEXT_GALLEY || type == ZPVISUAL_INTERACTIVE_FORM;
  if (type == ZPVISUAL_FORM_START || type == ZPVISUAL_INTERACTIVE_FORM) formGroupsMade.store(true, std::memory_order_relaxed);
  v->type = grouped ? static_cast<uint8_t>(ZPVISUAL_GROUP) : type;
  v->pageIndex = -1;
  v->alpha = 1.0f;
  v->extGStateTop = -1;
  v->ocMembership = ocMembership;
  v->id = zpNewVisualId();
  // The cleared record holds an all-zero matrix, which would map every point to the origin, so a
  // group starts with the identity instead.
  if (v->type == ZPVISUAL_GROUP) zpMatrixSetIdentity(&reinterpret_cast<ZPGroup*>(v)->matrix);
  return v;
}

// The result points into the record, so writing through it changes the visual. Marks have no
// matrix and give null, as does a null visual, whose type reads as 0.
ZPMatrix* zpVisualGetMatrix(ZPVisual* v) {
  switch (zpVisualGetType(v)) {
    case ZPVISUAL_PATH: return &reinterpret_cast<ZPPath*>(v)->editMatrix;
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: return &reinterpret_cast<ZPImageVisual*>(v)->image.matrix;
    case ZPVISUAL_GROUP: return zpGroupGetMatrix(v);
    case ZPVISUAL_TEXT: return &reinterpret_cast<ZPText*>(v)->matrix;
    default: return nullptr;
  }
}

const char* zpVisualTypeName(const ZPVisual* v) {
  if (!v) return "(null)";
  switch (v->type) {
    case ZPVISUAL_TEXT: return "Text";
    case ZPVISUAL_PATH: return "Path";
    case ZPVISUAL_IMAGE: return "Image";
    case ZPVISUAL_INLINE_IMAGE: return "InlineImage";
    case ZPVISUAL_FORM_START: return "FormStart";
    case ZPVISUAL_FORM_END: return "FormEnd";
    case ZPVISUAL_BDC: return "BDC";
    case ZPVISUAL_BMC: return "BMC";
    case ZPVISUAL_MP: return "MP";
    case ZPVISUAL_DP: return "DP";
    case ZPVISUAL_EMC: return "EMC";
    case ZPVISUAL_GROUP: return "Group";
    case ZPVISUAL_TEXT_GALLEY: return "TextGalley";
    case ZPVISUAL_INTERACTIVE_FORM: return "Interactive Form";
    default: return "Unknown";
  }
}

uint8_t zpVisualGetType(const ZPVisual* v) { return v ? v->type : 0; }

// A tag of kind 0 counts as no tag. The pointer leads into the record and lives as long as the
// visual does.
ZPObj* zpVisualGetTag(ZPVisual* v) { return v && v->tag.kind != 0 ? &v->tag : nullptr; }

char* zpVisualDescribe(const ZPVisual* v, char* buffer) {
  // The buffer must have room for ZP_VISUAL_DESCRIBE_SIZE characters, since that size and not the
  // caller's is passed to snprintf. A group is described by its kind, so a form gives "Form
  // Group".
  if (!buffer) return nullptr;
  if (asGroup(v)) {
    snprintf(buffer, ZP_VISUAL_DESCRIBE_SIZE, "%s Group", zpGroupKindName(v));
  } else if (v && v->type == ZPVISUAL_MP) {
    // Bounded here: a tag's printed form can be as long as the value allows.
    snprintf(buffer, ZP_VISUAL_DESCRIBE_SIZE, "MP %.300s", zpObjSprintStatic(&v->tag));
  } else {
    snprintf(buffer, ZP_VISUAL_DESCRIBE_SIZE, "%s", zpVisualTypeName(v));
  }
  return buffer;
}

// ---- Links and walks ----------------------------------------------------------------------------

ZPVisual* zpVisualGetNext(const ZPVisual* v) { return v ? v->next : nullptr; }
ZPVisual* zpVisualGetPrev(const ZPVisual* v) { return v ? v->prev : nullptr; }
void zpVisualSetNext(ZPVisual* v, ZPVisual* next) { setNext(v, next); }
void zpVisualSetPrev(ZPVisual* v, ZPVisual* prev) { setPrev(v, prev); }

void zpVisualLink(ZPVisual* a, ZPVisual* b) {
  // Either side may be null, and then the other side's link is cleared. The former neighbours of a
  // and b are not touched: a's old next still names a as its previous until the caller relinks it.
  setNext(a, b);
  setPrev(b, a);
}

// Clears the visual's own two links and nothing else. Neighbours that still point at it must be
// relinked separately, which zpPageUnlinkVisual does before calling this.
void zpVisualUnlinkBoth(ZPVisual* v) {
  setNext(v, nullptr);
  setPrev(v, nullptr);
}

void zpVisualClearNext(ZPVisual* v) { setNext(v, nullptr); }

int zpVisualIsLinked(const ZPVisual* v) {
  // A link counts only when the neighbour points back. After B is taken out of A, B, C it may
  // still hold links to A and C for undo, but A's next is C and C's previous is A, so the answer
  // for B is 0.
  if (!v) return 0;
  ZPVisual* p = v->prev;
  if (p && (p->next == v || isFirstChildOf(v, p))) return 1;
  return v->next && v->next->prev == v ? 1 : 0;
}

ZPVisual* zpVisualGetParent(ZPVisual* v) {
  if (!v) return nullptr;
  int64_t counter = zpGetChangeCounter();
  // A counter of 0 switches the cache off, because fresh records carry stamp 0 and would otherwise
  // pass as cached. A matching stamp with a null parent is a real answer: the visual is known to
  // stand at the top level.
  if (counter != 0 && v->parentStamp == static_cast<uint64_t>(counter)) return v->parent;
  ZPVisual* cur = v;
  ZPVisual* parent = nullptr;
  for (ZPVisual* p = v->prev; p; cur = p, p = p->prev) {
    // This test has to come before the stamp test below. When cur is the first child, p is the
    // parent itself, and p's cached parent would be the grandparent. For children a, b, c of G,
    // starting at c, the walk passes b and a and then meets G, whose first child is a.
    if (isFirstChildOf(cur, p)) {
      parent = p;
      break;
    }
    // A sibling whose parent is known answers for the whole list, so walking a list forwards
    // costs one step per visual instead of a walk back to its start.
    if (counter != 0 && p->parentStamp == static_cast<uint64_t>(counter)) {
      parent = p->parent;
      break;
    }
  }
  if (counter != 0) {
    v->parentStamp = static_cast<uint64_t>(counter);
    v->parent = parent;
  }
  return parent;
}

ZPVisual* zpVisualNextUp(ZPVisual* v) {
  // Climbs until some ancestor has a next sibling. Null means that nothing follows v's enclosing
  // groups, which ends a forward walk.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p))
    if (p->next) return p->next;
  return nullptr;
}

ZPVisual* zpVisualWalkNext(ZPVisual* v) {
  // Visits a group before its members, and an empty group is followed by its sibling. For G
  // holding a and b, followed by c, the order is G, a, b, c. The walk does not stop at the end of
  // a subtree, so a caller interested in one group has to test zpVisualIsInside, as
  // zpPageUnlinkVisual does.
  if (!v) return nullptr;
  if (ZPGroup* g = asGroup(v); g && g->firstChild) return g->firstChild;
  if (v->next) return v->next;
  return zpVisualNextUp(v);
}

ZPVisual* zpVisualGetLast(ZPVisual* v) {
  // Stays on one level: the last sibling may be a group, and its members are not entered.
  if (!v) return nullptr;
  while (v->next) v = v->next;
  return v;
}

ZPVisual* zpVisualListGetLast(ZPVisual* v) { return zpVisualGetLast(v); }

ZPVisual* zpVisualArrayLink(ZPVisual** array, int32_t count) {
  // A gap in the array ends the linking with null, but the pairs before the gap stay linked. The
  // first visual's previous link is left as it was, while the last one's next link is cleared so
  // that no old chain trails behind.
  if (!array || count <= 0 || !array[0]) return nullptr;
  for (int32_t i = 1; i < count; i++) {
    if (!array[i]) return nullptr;
    zpVisualLink(array[i - 1], array[i]);
  }
  setNext(array[count - 1], nullptr);
  return array[0];
}

ZPVisual* zpVisualWalkPrev(ZPVisual* v) {
  if (!v) return nullptr;
  // The exact reverse of zpVisualWalkNext: a first child is preceded by its group, and a sibling
  // by the last thing inside what stands before it. From the first visual of a page this returns
  // the page's head, so callers that want real visuals must check for type 0.
  ZPVisual* p = v->prev;
  if (!p || isFirstChildOf(v, p)) return p;
  // The deepest last descendant of a preceding group; an empty group (at any depth) is itself the
  // predecessor.
  while (ZPGroup* g = asGroup(p)) {
    if (!g->firstChild) return p;
    p = zpVisualGetLast(g->firstChild);
  }
  return p;
}

ZPVisual* zpVisualPrevNonGuide(ZPVisual* v) {
  for (ZPVisual* p = zpVisualWalkPrev(v); p; p = zpVisualWalkPrev(p)) {
    // The page's head visual ends the walk: it is no visual of the page.
    if (p->type == 0) return nullptr;
    if (!zpVisualGetGuideFlags(p)) return p;
  }
  return nullptr;
}

void zpVisualListCacheParents(ZPVisual* v, ZPVisual* parent) {
  // The stamps are written one ahead of the counter, so they do not match yet. They become valid
  // when the caller bumps the counter once after the walk, as zpPageCacheParents does, with no
  // link change in between.
  uint64_t stamp = static_cast<uint64_t>(zpGetChangeCounter()) + 1;
  for (; v; v = v->next) {
    v->parent = parent;
    v->parentStamp = stamp;
    if (ZPGroup* g = asGroup(v)) zpVisualListCacheParents(g->firstChild, v);
  }
}

void zpPageCacheParents(ZPPage* page) {
  if (!page) return;
  zpVisualListCacheParents(page->head->next, nullptr);
  bump();
}

// ---- Page-level linking -------------------------------------------------------------------------

ZPVisual* zpPageGetFirstVisual(ZPPage* page) { return page && page->head ? page->head->next : nullptr; }

ZPVisual* zpPageGetLastVisual(ZPPage* page) { return page ? page->lastVisual : nullptr; }

void zpPageSetVisList(ZPPage* page, ZPVisual* first, ZPVisual* last) {
  if (!page) return;
  // The chain from first to last must already be linked, because only its joint with the head is
  // made here and last is taken on trust as its end.
  setNext(page->head, first);
  if (first) setPrev(first, page->head);
  if (last) page->lastVisual = last;
}

void zpPageJoinVisuals(ZPPage* page, ZPVisual* a, ZPVisual* b) {
  if (a) setNext(a, b);
  if (b) {
    setPrev(b, a);
    // Restores the back link of b's follower, so b may arrive with a chain of which only the
    // forward link is set. Whatever stood after a before the call is not linked in again.
    if (b->next) setPrev(b->next, b);
  }
  // When a was the end of the page, the new end is the last sibling of the chain that b brings
  // along, not b itself.
  if (page && a && b && page->lastVisual == a) page->lastVisual = zpVisualGetLast(b);
}

void zpPageInsertVisualAfter(ZPPage* page, ZPVisual* after, ZPVisual* v) {
  if (!page) return;
  // The new sibling shares after's parent: when that is known it stays known for both, so text
  // typed one character after another never walks back through its line to find its box.
  int64_t counter = zpGetChangeCounter();
  // This has to be read before the first link is set, since every change below raises the counter
  // and makes after's stamp look stale.
  bool parentKnown = after && v && counter != 0 && after->parentStamp == static_cast<uint64_t>(counter);
  ZPVisual* parent = parentKnown ? after->parent : nullptr;
  ZPVisual* old = after ? after->next : nullptr;
  // Nothing here takes v out of an earlier place, so it must be free before the call. A null v
  // cuts the list behind after.
  if (after) setNext(after, v);
  if (!v) return;
  setPrev(v, after);
  if (old) {
    // In the middle of a list the visual takes the old next: a stale chain of an unlinked visual
    // is never spliced in.
    setNext(v, old);
    setPrev(old, v);
  }
  // At the end of the list v keeps its own next link, so a whole chain can be appended at once,
  // and the page's end is then the last sibling of that chain.
  if (after && page->lastVisual == after) page->lastVisual = zpVisualGetLast(v);
  if (parentKnown) {
    // The stamp is taken from the counter as it stands after all the link changes. Only after and
    // v are known again; the other siblings find their parent through them on the next query.
    const auto now = static_cast<uint64_t>(zpGetChangeCounter());
    after->parentStamp = v->parentStamp = now;
    v->parent = parent;
  }
}

void zpPageInsertVisualBetween(ZPPage* page, ZPVisual* after, ZPVisual* v, ZPVisual* before) {
  if (!page) return;
  if (after) {
    zpPageInsertVisualAfter(page, after, v);
    return;
  }
  if (!before || !v) return;
  ZPVisual* p = before->prev;
  // A plain insertion after the preceding visual would put the character behind the line's group
  // instead of inside it, because the thing before a first child is the group itself.
  if (v->type == ZPVISUAL_TEXT && zpGroupIsText(p) && isFirstChildOf(before, p)) {
    // Before the first character of a text line: the character opens the line.
    zpGroupSetFirstChild(p, v);
    zpVisualLink(v, before);
    return;
  }
  zpPageInsertVisualAfter(page, zpVisualWalkPrev(before), v);
}

void zpPageMoveVisualsAfter(ZPPage* page, ZPVisual* after, ZPVisual* first, ZPVisual* last) {
  if (!page || !after || !first || !last) return;
  if (first == last) {
    zpPageInsertVisualAfter(page, after, first);
    return;
  }
  // The run must be linked forwards from first to last and already be out of its old place. The
  // old follower is read before after's next link is overwritten, or the rest of the list would be
  // lost.
  ZPVisual* old = after->next;
  setNext(last, old);
  setNext(after, first);
  if (old) setPrev(old, last);
  if (page->lastVisual == after) page->lastVisual = last;
  ZPVisual* prev = after;
  // The previous links are rebuilt for the whole run, so those it came with do not matter. The
  // loop ends at last, whose next link already leads into the rest of the list.
  for (ZPVisual* v = first; v; v = v->next) {
    setPrev(v, prev);
    if (v == last) break;
    prev = v;
  }
  zpVisualListMarkGalleysDirty(page, first, last);
}

void zpPageUpdateLastVisual(ZPPage* page) {
  if (!page) return;
  // Counts from the head, so an empty page has the head itself as its last visual. Insertion code
  // can therefore use lastVisual as the place to insert after, even with no visuals.
  page->lastVisual = zpVisualGetLast(page->head);
}

void zpPageUnlinkVisual(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return;
  ZPVisual* g = v->prev;
  // Without its clip path a clip group has nothing left to clip with, so removing the path removes
  // the group too. With A, G(clip, x, y), B the result is A, x, y, B; the clip path and G keep
  // their own links.
  if (zpVisualIsClipPath(v) && zpGroupIsClip(g) && isFirstChildOf(v, g)) {
    // The clip's group dissolves: its other children (or, without them, its next) take its place.
    ZPVisual* after = g->next;
    ZPVisual* rest = v->next;
    if (rest) {
      ZPVisual* last = zpVisualGetLast(rest);
      replaceInPrev(g, rest);
      setNext(last, after);
      if (after) setPrev(after, last);
    } else {
      replaceInPrev(g, after);
    }
    if (page->lastVisual == g || page->lastVisual == v) zpPageUpdateLastVisual(page);
    return;
  }
  // The galleys are told before any link of v changes, so the text layer still finds them in their
  // old place.
  const ZPTextVisualHooks* textHooks = zpVisualTextHooks();
  if (asGroup(v) && zpPageGetGroupUnlink(page)) {
    // Text galleys leave their text flow with the group that holds them.
    // The walk leaves v's subtree before the check: what follows v stays in its flow.
    for (ZPVisual* x = v; x; x = zpVisualWalkNext(x)) {
      if (x != v && !zpVisualIsInside(x, v)) break;
      if (zpGroupIsText(x) && textHooks && textHooks->galleyLeaving) textHooks->galleyLeaving(x);
    }
  }
  ZPVisual* p = v->prev;
  ZPVisual* n = v->next;
  if (isFirstChildOf(v, p)) {
    setFirstChild(p, n);
  } else if (p) {
    setNext(p, n);
  }
  if (n) setPrev(n, p);
  // The first visual's previous link is the page's head, so removing the sole visual leaves the
  // head as the last one.
  if (page->lastVisual == v) page->lastVisual = p ? p : page->head;
  // A character loses its links when it leaves, while other visuals keep theirs. Code that goes on
  // from a removed visual must therefore have read its neighbours beforehand.
  if (v->type == ZPVISUAL_TEXT) {
    zpVisualUnlinkBoth(v);
    return;
  }
  // A guide leaving the page sets the number it is tied to back to 0, keeping the number's kind,
  // real or integer.
  if (const ZPPath* path = asPath(v); path && path->guideFlags && path->guideValue) {
    ZPObj* value = path->guideValue;
    if (value->kind == ZPOBJ_REAL) zpObjSetReal(0, value);
    else zpObjSetInt(0, value);
  }
  // Release decoded pixels of the subtree alone; the visual keeps its links for undo.
  v->next = nullptr;
  v->prev = nullptr;
  // The two links were cleared without the setters, so the counter is raised by hand. Otherwise a
  // cached parent could still lead from v back into the page while the pixels are released.
  bump();
  zpVisualListFreePixels(page->doc, v);
  v->next = n;
  v->prev = p;
  bump();
}

void zpPageUnlinkVisualRange(ZPPage* page, ZPVisual* from, ZPVisual* to) {
  if (!page || !from) return;
  // Both ends stay in the list: from and to mark the borders, and a null to means everything after
  // from.
  ZPVisual* v = from->next;
  while (v && v != to) {
    // The follower is read first, because zpPageUnlinkVisual clears the links of a text visual.
    ZPVisual* next = v->next;
    zpPageUnlinkVisual(page, v);
    v = next;
  }
}

void zpPageDeleteVisual(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return;
  // The predecessor in walk order is taken while v is still linked. For a v that follows a group
  // this is the last visual inside the group, so lastVisual can name a nested visual afterwards;
  // zpPageAddVisual climbs out of it on a parsed page.
  ZPVisual* prev = zpVisualWalkPrev(v);
  if (prev) {
    bool wasLast = page->lastVisual == v;
    zpPageUnlinkVisual(page, v);
    if (wasLast) page->lastVisual = prev;
  }
  zpPageSetEdited(page);
}

void zpPageAddVisual(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return;
  setNext(v, nullptr);
  ZPVisual* at = page->lastVisual ? page->lastVisual : page->head;
  // On a parsed page lastVisual may lie inside a group, and the new visual has to go to the top
  // level. During reading no climb is made, since the members of a group still being read are its
  // siblings.
  if (page->parsed) {
    while (ZPVisual* parent = zpVisualGetParent(at)) at = parent;
  }
  zpPageInsertVisualAfter(page, at, v);
  page->lastVisual = v;
}

int zpPageHasVisual(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  // The pointer v is compared and not read, so the question can be asked of a pointer whose visual
  // may no longer exist. The cost is a walk over the whole page.
  for (ZPVisual* x = page->head->next; x; x = zpVisualWalkNext(x))
    if (x == v) return 1;
  return 0;
}

ZPVisual* zpPageGetVisList(ZPPage* page, int* outStatus) {
  if (outStatus) *outStatus = 0;
  if (!page) return nullptr;
  if (!page->parsed) {
    // Contents are read on the first request. After a failure the status tells of it while the
    // list is still returned, so callers who need a complete list must look at the status and not
    // at the pointer. After success, errors recorded along the way are dropped.
    int rc = zpPageLoadContents(page);
    if (outStatus) *outStatus = rc;
    if (rc == 0) dvkErrorClear();
  }
  return page->head->next;
}

int zpPageGetContentBox(ZPPage* page, ZPRect* out) {
  if (!page || !out) {
    DVKERR(DVK_ERR_MISSING_ARGS, "no page or rectangle");
    return DVK_ERR_MISSING_ARGS;
  }
  *out = ZPRect{};
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  // Every visual, groups and their members alike: a group's box may not cover what it holds.
  ZPRect content{};
  bool any = false;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPRect box = zpVisualGetBBox(v);
    // One infinite or undefined edge would spoil the union for the whole page, so such boxes are
    // left out.
    if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.top) || !std::isfinite(box.bottom))
      continue;
    dvkRectNormalise(&box);
    // Only a box without width and without height is dropped. A horizontal line of 100 by 0 units
    // still counts.
    if (box.right - box.left <= 0 && box.top - box.bottom <= 0) continue;
    if (any) dvkRectUnion(&content, &content, &box);
    else content = box;
    any = true;
  }
  // A page on which nothing counts succeeds with the empty rectangle set at the start. Otherwise
  // the result is cut to the crop box, so content lying outside the page does not widen it.
  if (!any) return 0;
  ZPRect crop;
  zpPageGetCropBox(page, &crop);
  dvkRectNormalise(&crop);
  dvkRectIntersect(out, &content, &crop);
  return 0;
}

int zpPageResetVisList(ZPPage* page, int releasePool) {
  if (!page) return 0;
  page->run->gstateDepth = 0;
  page->run->clipTextCount = 0;
  zpContentStateInitGState(page);
  zpMatrixSetIdentity(&page->run->cmMatrix);
  if (releasePool) {
    // The graphics states must let go of clips that live in the pool before the pool is reset, or
    // they would point into memory given out again. The work pointers below are cleared for the
    // same reason.
    zpGStateForgetClips(page, page->visPool);
    if (page->visPool) dvkChainReset(page->visPool);
    page->run->pathWork = nullptr;
    page->run->clipWork = nullptr;
    page->head->next = nullptr;
    page->lastVisual = page->head;
    // The next question for an id numbers the page's visuals afresh.
    if (page->contentPart) page->contentPart->idsAssigned = 0;
    bump();
  }
  // A value of -1 means that no group is open; zpPageBeginGroup turns it into 0 for the first one.
  page->run->groupTop = -1;
  page->run->dravikGroupLevel = -1;
  return 0;
}

int zpPageOwnsMemory(ZPPage* page, const void* pointer) {
  return page && page->visPool && pointer ? dvkChainContains(page->visPool, pointer) : 0;
}

void zpPageClearVisualIndexes(ZPPage* page) {
  if (!page) return;
  for (ZPVisual* v = page->head; v; v = zpVisualWalkNext(v)) v->pageIndex = -1;
}

int32_t zpVisualListRenumberIds(ZPVisual* v, int32_t count) {
  // Covers v, its later siblings and everything below them. The count is passed through the
  // recursion, so the result is the total added to the count given.
  for (; v; v = v->next) {
    v->id = zpNewVisualId();
    count++;
    if (ZPGroup* g = asGroup(v)) count = zpVisualListRenumberIds(g->firstChild, count);
  }
  return count;
}

int32_t zpPageRenumberVisualIds(ZPPage* page) {
  if (!page) return 0;
  int32_t n = zpVisualListRenumberIds(page->head, 0);
  if (ZPPageContent* part = zpPageContent(page)) part->idsAssigned = 1;
  return n;
}

uint32_t zpVisualGetPageId(ZPPage* page, ZPVisual* v) {
  if (!v) return 0;
  // The first question for an id renumbers the whole page, replacing the ids given at creation.
  // Code that needs an id which stays the same should therefore ask here instead of reading the
  // field.
  if (page && !(page->contentPart && page->contentPart->idsAssigned)) zpPageRenumberVisualIds(page);
  return v->id;
}

char* zpPageMakeObjectKey(char* buffer, ZPPage* page, uint32_t id) {
  if (!buffer) return nullptr;
  // The key is the page index and the visual's id in base 62 with a dash between them. An id of 0,
  // which is what a null visual has, leaves the key ending at the dash.
  int n = dvkBase62(buffer, static_cast<uint32_t>(zpPageGetIndex(page)));
  buffer[n++] = '-';
  buffer[n] = 0;
  if (id) dvkBase62(buffer + n, id);
  return buffer;
}

char* zpVisualMakeObjectKey(char* buffer, ZPPage* page, ZPVisual* v) {
  return zpPageMakeObjectKey(buffer, page, zpVisualGetPageId(page, v));
}

int32_t zpPageNumberVisuals(ZPPage* page) {
  if (!page) return 0;
  int32_t n = 0;
  // The head is numbered too and gets 0, so the first real visual has index 1 and the returned
  // count includes the head.
  for (ZPVisual* v = page->head; v; v = zpVisualWalkNext(v)) v->pageIndex = static_cast<int16_t>(n++);
  return n;
}

int zpPageMarkTextChanged(ZPVisual* first) {
  int found = 0;
  // Covers the given visual, its later siblings and their groups, except shading groups. The
  // result says whether any text was met, which zpDocMarkAllTextChanged uses to leave pages
  // without text unedited.
  for (ZPVisual* v = first; v; v = v->next) {
    if (ZPText* text = zpVisualAsText(v)) {
      text->flags |= ZPTEXT_CHANGED;
      found = 1;
    }
    else if (ZPGroup* g = asGroup(v); g && g->kind != ZPGROUP_SHADE && zpPageMarkTextChanged(g->firstChild))
      found = 1;
  }
  return found;
}

// The mode mark is a mark of its own: using the removed mark here would hide (and drop from the
// next save) every visual of the page when the mode is left.
static void markVisualTree(ZPVisual* v, uint8_t flag) {
  for (; v; v = v->next) {
    v->modeMark = flag;
    if (ZPGroup* group = asGroup(v)) markVisualTree(group->firstChild, flag);
  }
}

void zpPageMarkVisuals(ZPPage* page, int flag) {
  if (page) markVisualTree(page->head->next, flag ? 1 : 0);
}

// ---- Marks --------------------------------------------------------------------------------------

int zpVisualIsRemoved(const ZPVisual* v) {
  if (!v) return 0;
  // Text that is clipped away counts as removed although its mark is not set, so this answer can
  // differ from the removed field that the setters write.
  return v->removed || (v->type == ZPVISUAL_TEXT && zpTextIsClipped(v)) ? 1 : 0;
}

void zpVisualSetRemoved(ZPVisual* v, int on) {
  if (!v) return;
  v->removed = on ? 1 : 0;
  if (ZPGroup* g = asGroup(v))
    for (ZPVisual* c = g->firstChild; c; c = c->next) zpVisualSetRemoved(c, on);
}

void zpVisualSetRemovedX(ZPVisual* v, int on, int alsoAncestors) {
  zpVisualSetRemoved(v, on);
  if (alsoAncestors)
    for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p)) zpVisualSetRemoved(p, on);
}

void zpVisualListSetRemoved(ZPVisual* v, int on) {
  // Follows the walk order, so it runs past the end of v's group to the end of the page.
  // zpVisualSetRemoved, in contrast, stays within one visual and what it holds.
  for (; v; v = zpVisualWalkNext(v)) v->removed = on ? 1 : 0;
}

void zpVisualSaveRemoved(ZPVisual* v) {
  // There is one saved value per visual, so a second save overwrites the first. Members of a group
  // are not saved along with it.
  if (v) v->savedRemoved = static_cast<uint8_t>(v->removed);
}

void zpVisualRestoreRemoved(ZPVisual* v) {
  if (v) v->removed = static_cast<int8_t>(v->savedRemoved);
}

int zpVisualIsHidden(ZPPage* page, const ZPVisual* v) {
  if (!page || !v || v->type == 0) return 0;
  // A visual on a layer that is off is hidden, and so is everything inside a group on one (a form
  // drawn under an optional-content mark). The layer answer is cached per page keyed by the
  // document's layer-state counter, so switching a layer is seen at once.
  for (ZPVisual* x = const_cast<ZPVisual*>(v); x; x = zpVisualGetParent(x))
    if (x->ocMembership && !zpLayerIsVisible(page, x->ocMembership)) return 1;
  // The hidden mark of an enclosing group is not looked at, in contrast to its layer. This works
  // because zpVisualSetHidden passes the mark down to the members.
  return v->hidden ? 1 : 0;
}

void zpVisualSetHidden(ZPVisual* v, int on) {
  if (!v) return;
  if (ZPGroup* g = asGroup(v)) {
    // Kinds such as clip groups hand the mark on to their members without taking it themselves.
    if (zpVisualIsObjectGroup(v)) v->hidden = on ? 1 : 0;
    for (ZPVisual* c = g->firstChild; c; c = c->next) zpVisualSetHidden(c, on);
    return;
  }
  v->hidden = on ? 1 : 0;
}

int zpVisualIsLocked(const ZPVisual* v) { return v && v->locked ? 1 : 0; }

void zpVisualSetLocked(ZPVisual* v, int on) {
  if (!v) return;
  if (ZPGroup* g = asGroup(v)) {
    if (zpVisualIsObjectGroup(v)) v->locked = on ? 1 : 0;
    // A text group is locked as a whole, and its lines and characters do not get the mark.
    if (g->kind == ZPGROUP_TEXT) return;
    for (ZPVisual* c = g->firstChild; c; c = c->next) zpVisualSetLocked(c, on);
    return;
  }
  // A margin box stays locked: a request to unlock it is ignored.
  if (!on && zpVisualIsMarginBox(v)) return;
  v->locked = on ? 1 : 0;
  zpFormMarkModified(nullptr, v);
}

void zpFormMarkModified(ZPPage*, ZPVisual* v) {
  if (!v || !formGroupsMade.load(std::memory_order_relaxed) || zpGetNoFormMarks()) return;
  // Every form around v is marked, so a change in a nested form also reaches the outer ones.
  // Groups of kind ZPGROUP_FORM_CONTROL are passed over, since zpVisualIsFormGroup does not accept
  // them.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p))
    if (zpVisualIsFormGroup(p)) reinterpret_cast<ZPFormGroup*>(p)->modified = 1;
}

int32_t zpVisualListCount(ZPVisual* v) {
  int32_t n = 0;
  // Counts to the end of the page, while zpVisualListCountAll stays with v, its later siblings and
  // their contents. With G holding a and b, followed by c, this gives 3 from a, and the other
  // gives 2.
  for (; v; v = zpVisualWalkNext(v)) n++;
  return n;
}

int32_t zpVisualListCountAll(ZPVisual* v) {
  int32_t n = 0;
  for (; v; v = v->next) {
    n++;
    if (ZPGroup* g = asGroup(v)) n += zpVisualListCountAll(g->firstChild);
  }
  return n;
}

// ---- Kind tests ---------------------------------------------------------------------------------

int zpVisualIsImage(const ZPVisual* v) {
  return v && (v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE) ? 1 : 0;
}

ZPVisual* zpVisualAsImage(ZPVisual* v) { return zpVisualIsImage(v) ? v : nullptr; }

int zpVisualIsPlainFilled(const ZPVisual* v) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_TEXT) return zpTextIsFilled(v);
  return v->type == ZPVISUAL_PATH && zpPathFillsPlain(v) ? 1 : 0;
}

int zpVisualIsCharIdSpan(const ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_BDC) return 0;
  // Looks for a BDC mark tagged Span whose property dictionary holds an integer CI. Properties
  // that are not given as a dictionary, or a CI of another kind, give 0.
  if (v->tag.kind != ZPOBJ_NAME || !v->tag.payload.name || strcmp(zpNameGetStr(v->tag.payload.name), "Span") != 0)
    return 0;
  const ZPObj& properties = reinterpret_cast<const ZPMarkVisual*>(v)->properties;
  if (properties.kind != ZPOBJ_DICT || !properties.payload.dict) return 0;
  ZPDictEntry* ci = zpDictFind(properties.payload.dict, zpNameIntern("CI"));
  return ci && ci->value.kind == ZPOBJ_INT ? 1 : 0;
}

int zpVisualIsInList(ZPVisual* v, ZPVisual** array, int32_t count) {
  if (!v || !array) return 0;
  for (int32_t i = 0; i < count; i++) {
    if (array[i] == v) return 1;
    // A visual also counts as listed when an object group in the array holds it at any depth. Clip
    // groups in the array match only themselves.
    if (zpVisualIsObjectGroup(array[i]) && zpVisualIsInside(v, array[i])) return 1;
  }
  return 0;
}

int zpTextIsSpecialFontChar(const ZPVisual* v) {
  const ZPTextVisualHooks* hooks = zpVisualTextHooks();
  return zpVisualAsText(v) && hooks && hooks->isControlChar && hooks->isControlChar(v) ? 1 : 0;
}

// A yes/no query, so it cannot answer "not available": until the undo stack exists no undo range
// does, and "no" is the true answer for every character.
int zpTextIsInUndoRange(ZPPage*, const ZPVisual*) { return 0; }

namespace {

bool countsAsObject(const ZPVisual* v) {
  return zpVisualIsSelectable(v) && !zpVisualGetGuideFlags(v) && !zpVisualIsUnpaintedPath(v);
}

}  // namespace

int zpPageIsFirstObject(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  for (ZPVisual* x = page->head->next; x; x = zpVisualWalkNext(x))
    if (countsAsObject(x)) return x == v ? 1 : 0;
  return 0;
}

int zpPageIsLastObject(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  // Asks just whether something that counts as an object comes later in walk order; v itself is
  // not tested. The walk enters v when it is a group, so its own members count as coming later.
  for (ZPVisual* x = zpVisualWalkNext(v); x; x = zpVisualWalkNext(x))
    if (countsAsObject(x)) return 0;
  return 1;
}

// Depends on the mark types being numbered in one run from BDC to EMC.
int zpVisualIsMark(const ZPVisual* v) { return v && v->type >= ZPVISUAL_BDC && v->type <= ZPVISUAL_EMC ? 1 : 0; }

int zpMarkHasMCID(const ZPVisual* mark) {
  if (!mark || mark->type != ZPVISUAL_BDC) return 0;
  const ZPObj& props = reinterpret_cast<const ZPMarkVisual*>(mark)->properties;
  if (props.kind != ZPOBJ_DICT || !props.payload.dict) return 0;
  ZPDictEntry* mcid = zpDictFind(props.payload.dict, zpNameIntern("MCID"));
  return mcid && mcid->value.kind == ZPOBJ_INT ? 1 : 0;
}

// A clip path may also fill, and this test accepts those as well. zpVisualIsClipOnlyPath below has
// the narrower range, without the filling ones.
int zpVisualIsClipPath(const ZPVisual* v) { return pathHasPaint(v, ZPPAINT_CLIP, ZPPAINT_CLIP_FILL_EO) ? 1 : 0; }
int zpVisualIsClipOnlyPath(const ZPVisual* v) { return pathHasPaint(v, ZPPAINT_CLIP, ZPPAINT_CLIP_EO) ? 1 : 0; }
int zpVisualIsUnpaintedPath(const ZPVisual* v) { return pathHasPaint(v, ZPPAINT_NONE, ZPPAINT_NONE) ? 1 : 0; }

int zpVisualIsSelectable(const ZPVisual* v) {
  if (!v) return 0;
  switch (v->type) {
    case ZPVISUAL_TEXT:
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: return 1;
    case ZPVISUAL_PATH: {
      uint16_t t = zpPathGetPaintType(v);
      // Clip paths fall in the last range, ZPPAINT_CLIP being 18, so a selectable visual is not
      // necessarily a drawn object. Callers that mean drawn objects must exclude clip paths
      // themselves, as zpVisualIsPageObject does.
      return t == 1 || t == 3 || t == 5 || t == 6 || t == 10 || t == 15 || (t >= 17 && t <= 23);
    }
    case ZPVISUAL_GROUP: return zpVisualIsObjectGroup(v);
    default: return 0;
  }
}

ZPVisual* zpVisualDrawnBetween(const ZPRect* box, ZPVisual* earlier, ZPVisual* later) {
  if (!earlier || !later || earlier == later) return nullptr;
  // Display lists come from files: a walk that does not meet earlier gives up.
  constexpr int32_t kMaxSteps = 1000000;
  int32_t steps = 0;
  // Walks back from later, so the visual returned is the one drawn nearest before it. Groups are
  // passed over as such, but the walk visits their members one by one. A null box accepts any
  // position.
  for (ZPVisual* v = zpVisualWalkPrev(later); v && v != earlier; v = zpVisualWalkPrev(v)) {
    if (++steps > kMaxSteps) return nullptr;
    if (v->removed || !zpVisualIsSelectable(v)) continue;
    const uint8_t type = v->type;
    if (type == ZPVISUAL_TEXT || type == ZPVISUAL_GROUP || zpVisualIsClipPath(v) || zpVisualIsUnpaintedPath(v))
      continue;
    if (!box || dvkRectIntersects(&v->bbox, box)) return v;
  }
  return nullptr;
}

int zpVisualIsPageObject(const ZPVisual* v) {
  if (!zpVisualIsSelectable(v) || zpVisualIsClipPath(v) || zpVisualGetGuideFlags(v)) return 0;
  return v->type == ZPVISUAL_PATH && zpPathGetPaintType(v) == ZPPAINT_NONE ? 0 : 1;
}

int zpVisualIsFilled(const ZPVisual* v) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_PATH) return zpPathIsFilled(v);
  // A group counts as filled as soon as one member at any depth is filled; an empty group is not.
  if (ZPGroup* g = asGroup(v))
    for (ZPVisual* c = g->firstChild; c; c = c->next)
      if (zpVisualIsFilled(c)) return 1;
  return v->type == ZPVISUAL_TEXT ? zpTextIsFilled(v) : 0;
}

int zpVisualIsStroked(const ZPVisual* v) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_PATH) return zpPathIsStroked(v, 1);
  if (ZPGroup* g = asGroup(v))
    for (ZPVisual* c = g->firstChild; c; c = c->next)
      if (zpVisualIsStroked(c)) return 1;
  return v->type == ZPVISUAL_TEXT ? zpTextIsStroked(v) : 0;
}

uint8_t zpVisualGetGuideFlags(const ZPVisual* v) {
  // Other visuals than paths give 0, so callers can test any visual without looking at its type
  // first.
  const ZPPath* path = asPath(v);
  return path ? path->guideFlags : 0;
}

int zpVisualIsMarginBox(const ZPVisual* v) {
  // All bits of the margin mask must be set; sharing some of them with another guide is not
  // enough.
  return (zpVisualGetGuideFlags(v) & ZPGUIDE_MARGIN) == ZPGUIDE_MARGIN ? 1 : 0;
}

int zpPathIsMarginGuide(const ZPVisual* v) { return zpVisualIsMarginBox(v); }

ZPRect zpVisualGetBBox(const ZPVisual* v) { return v ? v->bbox : ZPRect{}; }
ZPQuad zpVisualGetQuad(const ZPVisual* v) { return v ? v->quad : ZPQuad{}; }
int16_t zpVisualGetIndex(const ZPVisual* v) { return v ? v->pageIndex : 0; }

void zpVisualSetIndex(ZPVisual* v, int16_t n) {
  if (v) v->pageIndex = n;
}

// ---- Copies -------------------------------------------------------------------------------------

namespace {

// Copies g's children deep under copy; a failing child ends the copying.
void copyChildren(ZPPage* page, DVKChain* pool, const ZPGroup* g, ZPGroup* copy) {
  // The copied record still points at the source's children, so this is cleared first. Should the
  // first child fail to copy, the new group is empty instead of sharing the source's members.
  copy->firstChild = nullptr;
  ZPVisual* prev = nullptr;
  for (ZPVisual* c = g->firstChild; c; c = c->next) {
    ZPVisual* cc = zpVisualCopy(page, pool, c, 1, 0);
    if (!cc) break;
    if (prev) {
      prev->next = cc;
      cc->prev = prev;
    } else {
      copy->firstChild = cc;
      // The first copied child names its new group as its previous link, as the walks require. The
      // links are written directly here, and one bump after the loop covers them all.
      cc->prev = &copy->header;
    }
    prev = cc;
  }
  bump();
}

ZPPathSeg* copySegments(DVKChain* pool, const ZPPathSeg* s) {
  ZPPathSeg* first = nullptr;
  ZPPathSeg* tail = nullptr;
  for (; s; s = s->next) {
    // Segments differ in length with the number of values they hold, so the size is worked out for
    // every one. Null stands for a failed allocation as well as for an empty list, which is why
    // zpVisualCopy calls this only for a path with segments.
    size_t size = zpPathSegSize(zpPathSegCount(s));
    auto* n = static_cast<ZPPathSeg*>(dvkChainAlloc(pool, size));
    if (!n) return nullptr;
    memcpy(n, s, size);
    n->next = nullptr;
    if (tail) tail->next = n;
    else first = n;
    tail = n;
  }
  return first;
}

}  // namespace

ZPVisual* zpVisualCopy(ZPPage* page, DVKChain* pool, ZPVisual* v, int deep, int link) {
  if (!v) return nullptr;
  size_t size = 0;
  ZPGroup* g = asGroup(v);
  if (g) {
    if (g->kind == ZPGROUP_TEXT) {
      DVKERR(DVK_ERR_NOT_AVAILABLE, "zpVisualCopy: text groups are copied by the text layer");
      return nullptr;
    }
    // The stored type of every group is the same, so the kind has to tell how large the record is.
    // Copying a form at the size of a plain group would lose the fields that only a form has.
    size = (g->kind == ZPGROUP_FORM || g->kind == ZPGROUP_FORM_CONTROL) ? sizeof(ZPFormGroup) : sizeof(ZPGroup);
  } else {
    size = zpVisualSizeOfType(v->type);
  }
  if (size == 0) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "zpVisualCopy: no record for visual type %d", v->type);
    return nullptr;
  }
  auto* copy = static_cast<ZPVisual*>(dvkChainAlloc(pool, size));
  if (!copy) return nullptr;
  // Pointers in the record, such as the optional-content dictionary, are shared with the source
  // unless replaced below. The id is copied as well, so source and copy have the same one until
  // the list is renumbered.
  memcpy(copy, v, size);
  copy->parent = nullptr;
  // Stamp 0 matches no counter in use, so the copy looks up its own parent instead of trusting the
  // source's cached one.
  copy->parentStamp = 0;
  bool alone = false;
  if (v->type == ZPVISUAL_PATH) {
    auto* path = reinterpret_cast<ZPPath*>(copy);
    const auto* src = reinterpret_cast<const ZPPath*>(v);
    if (src->segments) {
      path->segments = copySegments(pool, src->segments);
      if (!path->segments) return nullptr;
    }
  } else if (v->type == ZPVISUAL_TEXT) {
    // The copy gets its own characters: layout writes their positions in place.
    auto* text = reinterpret_cast<ZPText*>(copy);
    // The copy belongs to no text line until it is placed in one.
    text->line = nullptr;
    if (text->chars) {
      text->chars = zpCharArrayCreateFrom(pool, text->chars->chars, text->chars->count);
      if (!text->chars) return nullptr;
    }
  } else if (g) {
    auto* cg = reinterpret_cast<ZPGroup*>(copy);
    // Object groups and forms are copied with their members even when deep is 0. A clip group
    // copied without deep takes the other branch and gets a copy of its attributes but no copied
    // members.
    if (g->kind == ZPGROUP_FORM || g->kind == ZPGROUP_FORM_CONTROL || deep || zpVisualIsObjectGroup(v)) {
      copyChildren(page, pool, g, cg);
    } else {
      alone = true;
      if (g->attributes) cg->attributes = zpDictCopy(g->attributes);
    }
  }
  if (link && page) {
    // With link set, the copy keeps the source's previous link and, when copied alone, still
    // refers to the source's first child. The neighbours are not changed, so they go on pointing
    // at the source.
    copy->next = nullptr;
  } else {
    copy->next = nullptr;
    copy->prev = nullptr;
    if (alone) reinterpret_cast<ZPGroup*>(copy)->firstChild = nullptr;
  }
  bump();
  return copy;
}

ZPVisual* zpVisualListCopy(ZPPage* page, DVKChain* pool, ZPVisual* first) {
  ZPVisual* head = nullptr;
  ZPVisual* tail = nullptr;
  for (ZPVisual* v = first; v; v = v->next) {
    ZPVisual* c = zpVisualCopy(page, pool, v, 1, 0);
    // A failure gives null for the whole list; the copies made so far stay behind in the pool.
    if (!c) return nullptr;
    if (tail) zpVisualLink(tail, c);
    else head = c;
    tail = c;
  }
  return head;
}

void zpVisualListSetOC(ZPVisual* v, ZPDict* ocMembership) {
  for (; v; v = v->next) {
    v->ocMembership = ocMembership;
    if (ZPGroup* g = asGroup(v)) zpVisualListSetOC(g->firstChild, ocMembership);
  }
}

// ---- Groups -------------------------------------------------------------------------------------

int zpVisualIsGroup(const ZPVisual* v) { return v && v->type == ZPVISUAL_GROUP ? 1 : 0; }

uint8_t zpGroupGetKind(const ZPVisual* g) {
  // The type is not checked before the cast, so g must be a group or null. Null reads as a Select
  // group.
  return g ? reinterpret_cast<const ZPGroup*>(g)->kind : static_cast<uint8_t>(ZPGROUP_SELECT);
}

void zpGroupSetKind(ZPVisual* g, uint8_t kind) {
  if (ZPGroup* group = asGroup(g)) group->kind = kind;
}

const char* zpGroupKindName(const ZPVisual* g) {
  switch (asGroup(g) ? asGroup(g)->kind : 0) {
    case ZPGROUP_SELECT: return "Select";
    case ZPGROUP_CLIP: return "Clip";
    case ZPGROUP_SHADE: return "Shade";
    case ZPGROUP_FORM: return "Form";
    case ZPGROUP_TEXT: return "Text";
    case ZPGROUP_FORM_CONTROL: return "Interactive Form (Control)";
    case ZPGROUP_ARROWS: return "Arrows";
    case ZPGROUP_BORDER: return "Border";
    case ZPGROUP_SIGNATURE: return "Signature";
    default: return "*** Unknown ***\n";
  }
}

int zpGroupIsClip(const ZPVisual* g) { return asGroup(g) && asGroup(g)->kind == ZPGROUP_CLIP ? 1 : 0; }
int zpGroupIsShade(const ZPVisual* g) { return asGroup(g) && asGroup(g)->kind == ZPGROUP_SHADE ? 1 : 0; }
int zpVisualRunHasText(ZPVisual* first, ZPVisual* stop) {
  // The visual stop is left out of the run. It is compared on this level alone, and groups inside
  // the run are searched completely.
  for (ZPVisual* v = first; v && v != stop; v = v->next) {
    if (v->type == ZPVISUAL_TEXT || zpGroupIsText(v)) return 1;
    if (ZPGroup* g = asGroup(v); g && zpVisualRunHasText(g->firstChild, nullptr)) return 1;
  }
  return 0;
}

int zpGroupIsText(const ZPVisual* g) { return asGroup(g) && asGroup(g)->kind == ZPGROUP_TEXT ? 1 : 0; }
int zpVisualIsFormGroup(const ZPVisual* v) { return asGroup(v) && asGroup(v)->kind == ZPGROUP_FORM ? 1 : 0; }

int zpVisualIsObjectGroup(const ZPVisual* v) {
  const ZPGroup* g = asGroup(v);
  // Clip groups, groups still open and interactive form controls do not count as objects. Hiding,
  // locking and selection rely on this choice.
  if (!g) return 0;
  switch (g->kind) {
    case ZPGROUP_SELECT:
    case ZPGROUP_SHADE:
    case ZPGROUP_FORM:
    case ZPGROUP_TEXT:
    case ZPGROUP_ARROWS:
    case ZPGROUP_BORDER:
    case ZPGROUP_SIGNATURE: return 1;
    default: return 0;
  }
}

ZPVisual* zpGroupGetFirstChild(const ZPVisual* g) { return asGroup(g) ? asGroup(g)->firstChild : nullptr; }
ZPVisual* zpGroupGetLastChild(const ZPVisual* g) { return zpVisualGetLast(zpGroupGetFirstChild(g)); }
ZPMatrix* zpGroupGetMatrix(ZPVisual* g) { return asGroup(g) ? &asGroup(g)->matrix : nullptr; }

void zpGroupSetFirstChild(ZPVisual* g, ZPVisual* v) {
  if (!asGroup(g)) return;
  // Later siblings of v become members along with it. The former members are dropped unless v
  // leads to them, so zpPageInsertVisualBetween links v to the old first child right afterwards.
  setFirstChild(g, v);
  if (v) setPrev(v, g);
}

void zpGroupAppendChild(ZPVisual* g, ZPVisual* v) {
  ZPGroup* group = asGroup(g);
  if (!group || !v) return;
  // Clearing the next link makes sure that exactly one visual is appended, even if v still carries
  // an old chain.
  setNext(v, nullptr);
  if (!group->firstChild) {
    zpGroupSetFirstChild(g, v);
    return;
  }
  zpVisualLink(zpVisualGetLast(group->firstChild), v);
}

ZPVisual* zpGroupDissolve(ZPVisual* g) {
  ZPGroup* group = asGroup(g);
  if (!group || !group->firstChild) return nullptr;
  // The members take the group's place, while the group keeps its own links. Null comes back for
  // an empty group and also when nothing followed it. No page is passed, so a caller whose
  // lastVisual was g must update that itself.
  ZPVisual* after = g->next;
  ZPVisual* first = group->firstChild;
  ZPVisual* last = zpVisualGetLast(first);
  replaceInPrev(g, first);
  setNext(last, after);
  if (after) setPrev(after, last);
  return after;
}

int zpVisualIsInside(ZPVisual* v, ZPVisual* g) {
  if (!v || !g) return 0;
  // A visual is not inside itself: the search starts at its parent.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p))
    if (p == g) return 1;
  return 0;
}

ZPVisual* zpGroupCreate(ZPPage* page, uint8_t kind, ZPVisual* first, const ZPMatrix* matrix) {
  DVKChain* pool = page ? page->visPool : nullptr;
  ZPDict* layer = page ? static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext))
                       : (first ? first->ocMembership : nullptr);
  ZPVisual* v = zpVisualCreate(pool, ZPVISUAL_GROUP, layer);
  if (!v) return nullptr;
  auto* g = reinterpret_cast<ZPGroup*>(v);
  g->kind = kind;
  if (matrix) g->matrix = *matrix;
  if (first) {
    // All later siblings of first become members with it. The new group itself is not placed in
    // any list; that is left to the caller.
    zpGroupSetFirstChild(v, first);
    zpGroupComputeQuad(v, 0);
  }
  return v;
}

ZPFormGroup* zpGroupCreateFormGroup(ZPPage* page, ZPVisual* first, ZPVisual* after, int keepLinked) {
  DVKChain* pool = page ? page->visPool : nullptr;
  ZPDict* layer = page ? static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext)) : nullptr;
  ZPVisual* runLast = nullptr;
  if (first) {
    // The run ends before after; after must follow first.
    for (ZPVisual* v = first; v && v != after; v = v->next) runLast = v;
    if (after && (!runLast || runLast->next != after)) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpGroupCreateFormGroup: end of the run not found");
      return nullptr;
    }
  }
  ZPVisual* v = zpVisualCreate(pool, ZPVISUAL_FORM_START, layer);
  // Asking for the form start type gives a record of form size that is stored as a group, so its
  // kind still has to be set.
  if (!v) return nullptr;
  auto* form = reinterpret_cast<ZPFormGroup*>(v);
  form->group.kind = ZPGROUP_FORM;
  form->factor = 1.0f;
  zpMatrixSetIdentity(&form->formMatrix);
  if (first) {
    zpGroupWrapRun(page, v, nullptr, first, runLast);
    if (!keepLinked && page) {
      zpPageUnlinkVisual(page, v);
      // Unlinking leaves a group's own links in place, so they are cleared here to make the form
      // stand free of the page.
      zpVisualUnlinkBoth(v);
      zpGroupSetFirstChild(v, first);
      zpPageUpdateLastVisual(page);
    }
    zpGroupComputeQuad(v, 0);
  } else if (keepLinked && page) {
    zpPageInsertVisualAfter(page, page->lastVisual ? page->lastVisual : page->head, v);
    page->lastVisual = v;
  }
  return form;
}

ZPFormGroup* zpGroupCreateForm(ZPPage* page, ZPVisual* first, ZPAcroForm* owner, int fromDo) {
  if (!first) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpGroupCreateForm: no visuals");
    return nullptr;
  }
  // A null end of the run takes first and everything after it on its level into the form.
  ZPFormGroup* form = zpGroupCreateFormGroup(page, first, nullptr, 1);
  if (!form) return nullptr;
  if (owner && !fromDo) {
    // From here on zpVisualIsFormGroup no longer matches the record, although it keeps its form
    // size, which zpVisualCopy takes into account.
    form->group.kind = ZPGROUP_FORM_CONTROL;
    form->fields = owner;
  }
  return form;
}

namespace {

// The reference angle of a child: its quad's direction, turned into [0, 180).
double childAngle(const ZPVisual* c) {
  double a = dvkQuadAngle(&c->quad);
  // Boxes turned half round from each other get the same angle: -90 and 90 both give 90. Their
  // quads can then be united in one frame.
  return a < 0 ? a + 180 : a;
}

}  // namespace

void zpGroupComputeQuad(ZPVisual* v, int clipAsChildren) {
  ZPGroup* g = asGroup(v);
  if (!g) return;
  // Nothing shows outside a clip path, so a clip group is as large as its first child, however far
  // the other members reach. Shading groups are measured in the same way.
  if (g->kind == ZPGROUP_SHADE || (g->kind == ZPGROUP_CLIP && !clipAsChildren)) {
    if (!g->firstChild) return;
    v->bbox = g->firstChild->bbox;
    dvkRectNormalise(&v->bbox);
    dvkRectToQuad(&v->quad, &v->bbox);
    return;
  }
  bool textClip = zpGroupIsTextClip(v) != 0;
  ZPQuad quad{};
  bool any = false;
  bool sameAngle = true;
  double reference = 0;
  for (ZPVisual* c = g->firstChild; c; c = c->next) {
    bool counts = zpVisualIsSelectable(c) || zpGroupIsClip(c) ||
                  (asGroup(c) && asGroup(c)->kind == ZPGROUP_FORM_CONTROL);
    if (!counts || (c->type == ZPVISUAL_PATH && zpPathGetPaintType(c) == ZPPAINT_NONE)) continue;
    if (textClip && c->type != ZPVISUAL_TEXT && !(asGroup(c) && asGroup(c)->kind != ZPGROUP_TEXT)) continue;
    // The quad of a nested group is read right below, so it is brought up to date first. Text
    // groups are used with the box they already have.
    if (asGroup(c) && asGroup(c)->kind != ZPGROUP_TEXT) zpGroupComputeQuad(c, 0);
    if (!any) {
      quad = c->quad;
      reference = childAngle(c);
      any = true;
      continue;
    }
    double angle = childAngle(c);
    if (sameAngle && std::fabs(angle - reference) <= 0.05) {
      // Equally rotated children keep a rotated quad: unite them in their own frame.
      ZPQuad other = c->quad;
      // Two boxes turned by 30 degrees are both turned back by 30, united while upright, and the
      // result is turned by 30 again. Uniting them as they stand would lose the common direction.
      zpQuadRotate(&quad, -angle, 0, 0);
      zpQuadRotate(&other, -angle, 0, 0);
      dvkQuadUnionX(&quad, &quad, &other);
      zpQuadRotate(&quad, angle, 0, 0);
    } else {
      // One differing child settles it for the rest, even if later children match the first again.
      sameAngle = false;
      dvkQuadUnionX(&quad, &quad, &c->quad);
    }
  }
  // With no member that counts, the group keeps the box it had.
  if (!any) return;
  v->quad = quad;
  dvkQuadBounds(&v->bbox, &quad);
  dvkRectNormalise(&v->bbox);
}

void zpGroupUpdateQuad(ZPVisual* g) { zpGroupComputeQuad(g, 0); }

// ---- Parsing groups -----------------------------------------------------------------------------

ZPVisual* zpPageBeginGroup(ZPPage* page, uint8_t kind, const ZPObj* properties) {
  if (!page) return nullptr;
  ZPVisual* v = zpGroupCreate(page, 0, nullptr, nullptr);
  if (!v) return nullptr;
  zpGStateSetVisualExtGState(page, v);
  // The group goes into the list as an ordinary visual and what is read next follows it as a
  // sibling. zpPageEndGroup later makes these followers its members.
  zpPageInsertVisualAfter(page, page->lastVisual ? page->lastVisual : page->head, v);
  page->lastVisual = v;
  // The level goes on counting past the stack's room so that beginnings and ends stay paired. A
  // group beyond the room gets no entry, and its kind stays 0.
  page->run->groupTop = page->run->groupTop < 0 ? 0 : page->run->groupTop + 1;
  if (page->run->groupTop < ZP_GROUP_STACK_SIZE) {
    page->run->groupStack[page->run->groupTop].group = reinterpret_cast<ZPGroup*>(v);
    // The depth recorded is one below the current one. A group begun at depth 3 records 2: closing
    // to depth 3 leaves it open because 2 is less than 3, and closing to depth 2 ends it.
    page->run->groupStack[page->run->groupTop].gstateDepth = page->run->gstateDepth - 1;
    reinterpret_cast<ZPGroup*>(v)->kind = kind;
  }
  if (properties && properties->kind == ZPOBJ_DICT && zpGroupSetAttributes(page->doc, v, properties->payload.dict))
    dvkErrorClear();  // the group stands without its private attributes
  return v;
}

namespace {

// A clip path of the unit rectangle (paint type 18) that closes a Clip group without one.
ZPVisual* unitClip(ZPPage* page) {
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext)));
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->paintType = ZPPAINT_CLIP;
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  const float unit[4] = {0, 0, 1, 1};
  path->segments = zpPathAllocSegment(page, ZPSEG_RECT, unit, 4);
  if (!path->segments) return nullptr;
  path->fillColour.kind = ZP_CS_DEVICE_GRAY;
  path->fillColour.count = 1;
  path->strokeColour = path->fillColour;
  zpPathComputeQuad(v);
  return v;
}

}  // namespace

int zpPageEndGroup(ZPPage* page, ZPVisual* group) {
  ZPGroup* g = asGroup(group);
  if (!page || !g) return 0;
  // A group without followers stays in the list as an empty group. The level still drops, because
  // zpPageCloseGroupsToDepth loops until it falls and would not finish otherwise.
  if (!group->next) {
    if (page->run->groupTop >= 0) page->run->groupTop--;
    return 0;
  }
  if (g->kind == ZPGROUP_OPEN) g->kind = ZPGROUP_SELECT;
  ZPVisual* first = group->next;
  // The next link is cleared before the followers become members; otherwise they would be reached
  // twice, as members and as siblings.
  setNext(group, nullptr);
  zpGroupSetFirstChild(group, first);
  // The next visual read is inserted after lastVisual, so this makes it follow the closed group
  // instead of joining its last member.
  page->lastVisual = group;
  bool keepsKind = g->kind == ZPGROUP_SELECT || g->kind == ZPGROUP_ARROWS || g->kind == ZPGROUP_BORDER ||
                   g->kind == ZPGROUP_SIGNATURE;
  if (!zpVisualIsClipPath(first) && !zpVisualIsTextClip(first) && !keepsKind) {
    ZPVisual* clip = unitClip(page);
    if (!clip) {
      if (page->run->groupTop >= 0) page->run->groupTop--;
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    zpGroupSetFirstChild(group, clip);
    zpVisualLink(clip, first);
  }
  zpGroupComputeQuad(group, 0);
  if (page->run->groupTop >= 0) page->run->groupTop--;
  ZPVisual* clipPath = g->firstChild;
  if (!zpVisualIsClipPath(clipPath)) return 0;
  ZPVisual* x = clipPath->next;
  while (x && x->type == ZPVISUAL_PATH && reinterpret_cast<ZPPath*>(x)->paintType == ZPPAINT_NONE) x = x->next;
  // The wrapping applies only when the image is the last object in the clip group, with unpainted
  // paths between clip and image ignored. A second object that counts after the image leaves the
  // group as it is.
  if (!zpVisualIsImage(x) || zpPageHasObjectAfter(page, x)) return 0;
  // A clipped image: a Select group wraps the Clip group, taking its place.
  ZPVisual* select = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
  if (!select) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpGroupWrapRun(page, select, nullptr, group, group);
  reinterpret_cast<ZPGroup*>(select)->clippedImage = 1;
  zpGroupComputeQuad(select, 0);
  return 0;
}

int zpPageHasObjectAfter(ZPPage* page, ZPVisual* v) {
  ZPDoc* doc = page ? page->doc : nullptr;
  bool ocr = doc && zpDocInOCRCorrectionMode(doc);
  bool guides = doc && zpDocGetShowGuides(doc);
  // Looks at later siblings on the same level only. Locked and hidden visuals do not count, nor do
  // images in OCR correction mode, and guides count only while they are shown.
  for (ZPVisual* x = v ? v->next : nullptr; x; x = x->next) {
    if (!zpVisualIsSelectable(x) || x->locked || zpVisualIsHidden(page, x) || zpVisualIsUnpaintedPath(x)) continue;
    if (x->type == ZPVISUAL_PATH && !zpPathPaints(x)) continue;
    if (ocr && zpVisualIsImage(x)) continue;
    if (zpVisualGetGuideFlags(x) && !guides) continue;
    return 1;
  }
  return 0;
}

int zpPageCloseGroupsToDepth(ZPPage* page, int32_t depth) {
  if (!page) return 0;
  while (page->run->groupTop >= 0) {
    if (page->run->groupTop >= ZP_GROUP_STACK_SIZE) {
      // Groups past the stack's room were never entered: only the top drops.
      page->run->groupTop--;
      continue;
    }
    ZPGroupStackEntry& top = page->run->groupStack[page->run->groupTop];
    if (top.gstateDepth < depth) break;
    // An open group stops the closing whatever its depth, and so protects the groups below it on
    // the stack.
    if (top.group->kind == ZPGROUP_OPEN) break;
    int rc = zpPageEndGroup(page, &top.group->header);
    if (rc) return rc;
  }
  return 0;
}

int zpPageWrapInClipGroup(ZPPage* page, ZPVisual* path) {
  if (!page || !path || path->type != ZPVISUAL_PATH) return 0;
  // The path's former paint type is overwritten, so from here on it clips and no longer draws.
  reinterpret_cast<ZPPath*>(path)->paintType = ZPPAINT_CLIP_EO;
  ZPVisual* g = zpGroupCreate(page, ZPGROUP_CLIP, nullptr, nullptr);
  if (!g) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpGroupWrapRun(page, g, nullptr, path, path);
  zpGroupComputeQuad(g, 0);
  return 0;
}

void zpDocSetOCRCorrectionMode(ZPDoc* doc, int on) {
  if (!doc) return;
  // Any non-zero value is brought to 1 first, so that the comparison below recognises a mode that
  // is already set.
  on = on ? 1 : 0;
  if (zpDocContent(doc)->ocrCorrection == on) return;
  zpDocContent(doc)->ocrCorrection = on;
  // Pages not parsed yet are read with the mode in force when they are parsed.
  forLoadedPages(doc, [on](ZPPage* page) {
    // Entering the mode clears the mode marks of the pages already read, and leaving it sets them.
    if (page->parsed) zpPageMarkVisuals(page, on ? 0 : 1);
  });
}

int zpDocMarkAllTextChanged(ZPDoc* doc) {
  if (!doc) return 0;
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < doc->pageCount; i++) {
    if (progress) {
      dvkProgressSetPosition(progress, 0, i, doc->pageCount);
      // Cancelling leaves the pages handled so far marked and edited; nothing is taken back.
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    }
    // Every page obtained here is given back with zpPageRelease at the end of the round. A page
    // that cannot be had is skipped and its error dropped, so one bad page does not end the run.
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      dvkErrorClear();
      continue;
    }
    int status = 0;
    ZPVisual* first = zpPageGetVisList(page, &status);
    // A page whose contents could not be read completely is still marked as far as its list goes.
    if (status) dvkErrorClear();
    if (zpPageMarkTextChanged(first)) zpPageSetEdited(page);
    zpPageRelease(page);
  }
  return 0;
}

