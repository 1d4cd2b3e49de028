/*
 * Builds, rearranges and queries the tree of visuals on a page. A group's firstChild heads a list
 * linked by prev and next, and the prev of a first child holds the group itself, so edits that
 * replace or remove a visual go through replaceInPrev. Most questions about content run through
 * forLeaves, which descends into groups and hands on only what is not a group. Edits relink first
 * and repair page->lastVisual afterwards. Galleys are text groups whose characters are gathered
 * from the places where the page drew them; marks left there and each character's drawnAt let
 * ZPGalleyPlaces tell which characters belong to which place.
 */
#include "content/zpgroup.h"
#include "content/zptextvisualhooks.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>
#include "content/zpbezier.h"
#include "content/zpgstate.h"
#include "content/zppattern.h"
#include "content/zpform.h"
#include "content/zpopacitygroup.h"
#include "content/zpvisual_style.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"

namespace {

// Null when v is null or not a group, so it serves as test and accessor in one. The const of v is
// dropped: the record returned is writable.
ZPGroup* asGroup(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_GROUP ? reinterpret_cast<ZPGroup*>(const_cast<ZPVisual*>(v)) : nullptr;
}

bool isKind(const ZPVisual* v, uint8_t kind) { return asGroup(v) && asGroup(v)->kind == kind; }

// Tells the two meanings of prev apart: a group found there is the parent when its firstChild is
// v, and otherwise just a previous sibling that happens to be a group.
bool isFirstChildOf(const ZPVisual* v, const ZPVisual* g) {
  const ZPGroup* group = asGroup(g);
  return v && group && group->firstChild == v;
}

// Puts v where old stood in old's list (as first child of old's group when old was one).
void replaceInPrev(ZPVisual* old, ZPVisual* v) {
  // Sets only the links between v and what came before old. The links between v and what follows
  // are the caller's part. Passing old's next as v cuts old out and joins its neighbours.
  ZPVisual* p = old->prev;
  if (isFirstChildOf(old, p)) {
    zpGroupSetFirstChild(p, v);
    return;
  }
  if (p) zpVisualSetNext(p, v);
  if (v) zpVisualSetPrev(v, p);
}

// Each thread has its own pair of hooks, both null at first: a hook set on one thread is not seen
// by work on another.
thread_local ZPTextGroupTransformHook textGroupHook = nullptr;
thread_local ZPImageTransformHook imageHook = nullptr;

// The group stack of a subtree walk is bounded by the visuals themselves: a child list never holds
// its own ancestor, since every link change goes through the list operations.
template <typename Fn>
void forLeaves(const ZPVisual* g, Fn&& fn) {
  // Depth first in list order. Groups themselves are not handed to fn, and an empty one adds
  // nothing. c->next is read after fn returns, so fn must not unlink the visual it is given.
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (asGroup(c)) forLeaves(c, fn);
    else fn(c);
  }
}

bool pathHitsPoint(ZPVisual* path, ZPPoint point) {
  // Tolerance 1: the scale at which the path test's tolerance of 5 / scale is 1.
  return zpPathHitPoint(path, &point, 5.0f) != 0;
}

}  // namespace

// ---- Kind tests and accessors -------------------------------------------------------------------

int zpVisualIsShadeGroup(const ZPVisual* v) { return zpGroupIsShade(v); }
int zpVisualIsTextGroup(const ZPVisual* v) { return zpGroupIsText(v); }
int zpGroupIsSignature(const ZPVisual* g) { return isKind(g, ZPGROUP_SIGNATURE) ? 1 : 0; }
int zpGroupIsSelectOrForm(const ZPVisual* g) { return isKind(g, ZPGROUP_SELECT) || isKind(g, ZPGROUP_FORM) ? 1 : 0; }

int zpVisualIsTextClip(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && zpTextModeClips(t->renderMode) ? 1 : 0;
}

// Recognised by the first child alone: a Select group that opens with text in a clipping render
// mode.
int zpGroupIsTextClip(const ZPVisual* g) {
  return isKind(g, ZPGROUP_SELECT) && zpVisualIsTextClip(zpGroupGetFirstChild(g)) ? 1 : 0;
}

// Text clips are Select groups too and have to be excluded by name, or a clip would pass for a
// group of the user's. Text, Clip, Shade and Form groups give 0.
int zpGroupIsUserGroup(const ZPVisual* g) {
  if (isKind(g, ZPGROUP_ARROWS) || isKind(g, ZPGROUP_BORDER) || isKind(g, ZPGROUP_SIGNATURE)) return 1;
  return isKind(g, ZPGROUP_SELECT) && !zpGroupIsTextClip(g) ? 1 : 0;
}

// A null visual counts as opaque.
float zpVisualGetOpacity(const ZPVisual* v) { return v ? v->alpha : 1.0f; }

// ---- Child lists --------------------------------------------------------------------------------

void zpGroupInsertFirstChild(ZPVisual* g, ZPVisual* v) {
  if (!asGroup(g) || !v) return;
  zpGroupInsertChainFirst(g, v, v);
}

// The run from first to last must already be linked together; only its ends are joined here.
// Children A B with the run X Y become X Y A B. In an empty group last ends the list, which cuts
// it off from whatever followed it before.
void zpGroupInsertChainFirst(ZPVisual* g, ZPVisual* first, ZPVisual* last) {
  if (!asGroup(g) || !first || !last) return;
  ZPVisual* old = zpGroupGetFirstChild(g);
  zpGroupSetFirstChild(g, first);
  zpVisualSetNext(last, old);
  if (old) zpVisualSetPrev(old, last);
}

// Puts g where the run stood and hangs the run below it, behind head when there is one. A B C D
// wrapped from B to C becomes A g D, with g holding B C, or head B C.
void zpGroupWrapRun(ZPPage* page, ZPVisual* g, ZPVisual* head, ZPVisual* first, ZPVisual* last) {
  if (!asGroup(g) || !first || !last) return;
  // Has to be found out before relinking, while next still leads through the run. Without a page
  // lastVisual is not looked after, and the caller must update it.
  bool holdsLast = false;
  for (ZPVisual* v = first; page && v; v = v->next) {
    holdsLast = holdsLast || v == page->lastVisual;
    if (v == last) break;
  }
  ZPVisual* after = last->next;
  // Comes before the run is hung below g, because it needs first's old prev to find the place.
  replaceInPrev(first, g);
  zpVisualSetNext(g, after);
  if (after) zpVisualSetPrev(after, g);
  // Without this cut the visuals after the run would be siblings of g and children of g at once.
  zpVisualSetNext(last, nullptr);
  if (head) {
    zpVisualLink(head, first);
    first = head;
  }
  zpGroupSetFirstChild(g, first);
  if (holdsLast) page->lastVisual = g;
}

// Either gives an existing group a new kind or wraps visual in a new group; one of the two must be
// passed. Kind and attributes are assigned only once the dictionary is complete, so a failure
// leaves those of an existing group as they were.
ZPVisual* zpGroupCreateTyped(ZPPage* page, ZPVisual* group, uint8_t kind, ZPVisual* visual, const char* typeName) {
  if (!page || !typeName || (!group && !visual) || (group && !asGroup(group))) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpGroupCreateTyped: no page, type name or group");
    return nullptr;
  }
  bool made = false;
  if (!group) {
    const ZPMatrix* own = zpVisualGetMatrix(visual);
    group = zpGroupCreate(page, kind, visual, own);
    if (!group) return nullptr;
    group->ocMembership = visual->ocMembership;  // the group stands in the layer of what it holds
    made = true;
  }
  ZPDict* attributes = zpDictCreate(page->doc);
  int rc = attributes ? zpDictPutName(attributes, "Type", typeName) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (rc) {
    // Only a group made here is taken apart again, so that visual keeps no link to a group that is
    // being abandoned.
    if (made) {
      zpGroupSetFirstChild(group, nullptr);
      zpVisualSetPrev(visual, nullptr);
    }
    return nullptr;
  }
  asGroup(group)->kind = kind;
  asGroup(group)->attributes = attributes;
  return group;
}

// The children are moved one at a time from the list g stood in to the end of dest, which keeps
// their order.
int zpGroupMoveChildrenTo(ZPPage* page, ZPVisual* dest, ZPVisual* g) {
  if (!page || !asGroup(dest) || !asGroup(g)) return 0;
  ZPVisual* first = zpGroupGetFirstChild(g);
  // Read before g is dissolved: it marks where g's children end and its former siblings begin, and
  // without it the loop would move the siblings too.
  ZPVisual* stop = g->next;
  zpGroupDissolve(g);
  zpGroupSetFirstChild(g, nullptr);
  for (ZPVisual* c = first; c && c != stop;) {
    // Saved first, since appending c to dest rewrites its links.
    ZPVisual* next = c->next;
    // Joining the neighbours by hand: zpPageUnlinkVisual would dissolve a clip's group.
    replaceInPrev(c, next);
    if (page->lastVisual == c) page->lastVisual = c->prev ? c->prev : page->head;
    zpGroupAppendChild(dest, c);
    c = next;
  }
  // The step by step update can leave lastVisual on g itself or on a visual that now lies inside
  // dest; only then is it worked out anew.
  if (page->lastVisual == g || zpGroupContains(dest, page->lastVisual)) zpPageUpdateLastVisual(page);
  return 0;
}

// v takes over both old's position in its list and old's children. Children that v held before are
// no longer attached to it.
void zpVisualTakePlace(ZPVisual* v, ZPVisual* old) {
  if (!asGroup(v) || !old) return;
  ZPVisual* first = zpGroupGetFirstChild(old);
  ZPVisual* next = old->next;
  replaceInPrev(old, v);
  zpVisualSetNext(v, next);
  if (next) zpVisualSetPrev(next, v);
  zpGroupSetFirstChild(v, first);
}

// Looks for another visual with v's pageIndex in the list and, through Clip groups only, in the
// lists below, and puts v in its place. Returns the visual replaced, which the caller may still
// need, or null when there is none.
ZPVisual* zpVisualListReplaceByIndex(ZPVisual* list, ZPVisual* v) {
  if (!v) return nullptr;
  for (ZPVisual* x = list; x; x = x->next) {
    // The test against v matters when v already stands in the list: it would otherwise replace
    // itself.
    if (x->pageIndex == v->pageIndex && x != v) {
      ZPVisual* next = x->next;
      replaceInPrev(x, v);
      zpVisualSetNext(v, next);
      if (next) zpVisualSetPrev(next, v);
      // Start and end are both v, so the walk looks at v alone and needs no page.
      zpVisualListMarkGalleysDirty(nullptr, v, v);
      return x;
    }
    if (zpGroupIsClip(x))
      if (ZPVisual* found = zpVisualListReplaceByIndex(zpGroupGetFirstChild(x), v)) return found;
  }
  return nullptr;
}

// ---- Parents and containment --------------------------------------------------------------------

ZPVisual* zpVisualGetParentForm(ZPVisual* v) {
  // The nearest form above v. v itself is not tested, even when it is a form.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p))
    if (zpVisualIsFormGroup(p)) return p;
  return nullptr;
}

ZPVisual* zpVisualGetOutermostObjectGroup(ZPVisual* v) {
  ZPVisual* found = nullptr;
  // Goes on to the top and overwrites found on the way, so the last match is the outermost one.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p))
    if (zpVisualIsObjectGroup(p)) found = p;
  return found;
}

int zpVisualIsInShadeGroup(ZPVisual* v) { return zpGroupIsShade(zpVisualGetParent(v)); }

// Two visuals at the top level share the null parent and so count as having the same one; a null
// visual gives 0.
int zpVisualSameParent(ZPVisual* a, ZPVisual* b) {
  return a && b && zpVisualGetParent(a) == zpVisualGetParent(b) ? 1 : 0;
}

int zpGroupContains(ZPVisual* g, ZPVisual* v) { return asGroup(g) && zpVisualIsInside(v, g) ? 1 : 0; }

int zpVisualIsClipped(ZPVisual* v) {
  if (!v) return 0;
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p)) {
    // The nearest Clip group decides. Its first child is the clipping path, which is not itself
    // clipped by that group.
    if (zpGroupIsClip(p)) return zpGroupGetFirstChild(p) != v ? 1 : 0;
  }
  return zpGroupIsTextClip(v);
}

// Gives 0 only for the same parent, or for two Clip groups whose first children are both paths
// with equal bounding boxes. The boxes are compared, not the outlines.
int zpVisualsDifferInClip(ZPVisual* a, ZPVisual* b) {
  ZPVisual* pa = zpVisualGetParent(a);
  ZPVisual* pb = zpVisualGetParent(b);
  if (pa == pb) return 0;
  if (!zpGroupIsClip(pa) || !zpGroupIsClip(pb)) return 1;
  ZPVisual* ca = zpGroupGetFirstChild(pa);
  ZPVisual* cb = zpGroupGetFirstChild(pb);
  if (zpVisualGetType(ca) != ZPVISUAL_PATH || zpVisualGetType(cb) != ZPVISUAL_PATH) return 1;
  ZPRect ra = zpVisualGetBBox(ca);
  ZPRect rb = zpVisualGetBBox(cb);
  return dvkRectEqual(&ra, &rb) ? 0 : 1;
}

// ---- Traversals ---------------------------------------------------------------------------------

int32_t zpGroupCountLeaves(const ZPVisual* g, int skipUnpainted) {
  // Leaves at every depth are counted, the groups around them are not.
  int32_t n = 0;
  forLeaves(g, [&](ZPVisual* c) {
    if (!(skipUnpainted && zpVisualIsUnpaintedPath(c))) n++;
  });
  return n;
}

// Adds to counter rather than setting it, so that several groups can be summed; the caller sets
// the starting value.
void zpGroupCountLeavesAll(const ZPVisual* g, int32_t* counter) {
  if (counter) *counter += zpGroupCountLeaves(g, 0);
}

int zpGroupCollectLeaves(const ZPVisual* g, DVKBuffer* buffer) {
  if (!buffer) return 0;
  int rc = 0;
  forLeaves(g, [&](ZPVisual* c) {
    // The walk cannot be broken off, so once an append has failed the remaining leaves are passed
    // over and the first error code is kept.
    if (!rc && dvkBufferPutPointer(buffer, c) != 0) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  });
  return rc;
}

// Works in two passes: with array null it only counts, and with the counter back at 0 a second
// call fills an array of that size. Entries are written from *counter on, so several groups can be
// collected one after another.
void zpGroupCollectImages(const ZPVisual* g, ZPVisual** array, int32_t* counter, int withInline) {
  if (!counter) return;
  forLeaves(g, [&](ZPVisual* c) {
    if (c->type == ZPVISUAL_IMAGE || (withInline && c->type == ZPVISUAL_INLINE_IMAGE)) {
      if (array) array[*counter] = c;
      (*counter)++;
    }
  });
}

// The text groups themselves are wanted, which forLeaves would descend into and not report. Only
// Select and Form groups are searched, so text groups inside Clip or Shade groups are not found.
void zpGroupCollectTextGroups(const ZPVisual* g, ZPVisual** array, int32_t* counter) {
  if (!counter) return;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (zpGroupIsText(c)) {
      if (array) array[*counter] = c;
      (*counter)++;
    } else if (zpGroupIsSelectOrForm(c)) {
      zpGroupCollectTextGroups(c, array, counter);
    }
  }
}

void zpGroupCountTextGroups(const ZPVisual* g, int32_t* counter) { zpGroupCollectTextGroups(g, nullptr, counter); }

// Text counts in any render mode, a path only when it is filled or stroked and has no guide flags.
// Images do not count.
int zpGroupHasPaintedLeaf(const ZPVisual* g) {
  int found = 0;
  forLeaves(g, [&](ZPVisual* c) {
    if (c->type == ZPVISUAL_TEXT) found = 1;
    else if (c->type == ZPVISUAL_PATH && !zpVisualGetGuideFlags(c) && (zpPathIsFilled(c) || zpPathIsStroked(c, 1)))
      found = 1;
  });
  return found;
}

int zpGroupIsFilled(const ZPVisual* g) {
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next)
    if (zpVisualIsFilled(c)) return 1;
  return 0;
}

int zpGroupIsStroked(const ZPVisual* g) {
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next)
    if (zpVisualIsStroked(c)) return 1;
  return 0;
}

int zpGroupContainsImage(const ZPVisual* g) {
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (zpVisualIsImage(c)) return 1;
    // Groups of other kinds, such as Shade or Text, are not entered, so an image in one of them is
    // not reported.
    if ((isKind(c, ZPGROUP_SELECT) || isKind(c, ZPGROUP_CLIP) || isKind(c, ZPGROUP_FORM)) && zpGroupContainsImage(c))
      return 1;
  }
  return 0;
}

void zpGroupGetPaintBounds(const ZPVisual* g, ZPRect* out) {
  if (!out) return;
  // The union starts from the zero rectangle, which is also the result when no leaf is selectable.
  dvkRectZero(out);
  forLeaves(g, [&](ZPVisual* c) {
    if (!zpVisualIsSelectable(c)) return;
    ZPRect box = zpVisualGetBBox(c);
    dvkRectNormalise(&box);
    if (c->type == ZPVISUAL_PATH) {
      // A stroke reaches half its width beyond the path on either side: a box from 10 to 20 with a
      // lineWidth of 4 becomes 8 to 22. The width is added without asking whether the path is
      // stroked.
      float half = reinterpret_cast<ZPPath*>(c)->lineWidth / 2;
      if (half > 0) dvkRectGrow(&box, half, half);
    }
    dvkRectUnionNonEmpty(out, out, &box);
  });
}

int zpVisualHitsQuad(ZPVisual* v, ZPPoint point) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_PATH) return pathHitsPoint(v, point) ? 1 : 0;
  // Images and groups: inside their quad (edges included).
  ZPRect box = zpVisualGetBBox(v);
  dvkRectNormalise(&box);
  if (point.x < box.left || point.x > box.right || point.y < box.bottom || point.y > box.top) return 0;
  ZPQuad quad = zpVisualGetQuad(v);
  // The box alone would accept too much for a rotated visual: a square turned by 45 degrees covers
  // only half of its bounding box. When the quad is all zero the box test decides.
  return dvkQuadIsZero(&quad) || dvkQuadContainsPoint(&quad, &point) ? 1 : 0;
}

// A text group is hit anywhere in its quad, gaps between characters included. Other groups are hit
// only where a selectable leaf is, and clip paths do not count.
int zpGroupHitsPoint(ZPVisual* g, ZPPoint point) {
  if (!asGroup(g)) return 0;
  if (zpGroupIsText(g)) return dvkQuadContainsPoint(&g->quad, &point) ? 1 : 0;
  int hit = 0;
  forLeaves(g, [&](ZPVisual* c) {
    if (!hit && !zpVisualIsClipPath(c) && zpVisualIsSelectable(c) && zpVisualHitsQuad(c, point)) hit = 1;
  });
  return hit;
}

// The corners of rect may come in any order; a normalised copy is used, so the caller's rectangle
// stays as it is. Apart from paths only bounding boxes are compared, so a rotated image also meets
// a rectangle that touches just an empty corner of its box.
int zpVisualMeetsRect(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  if (v->type == ZPVISUAL_PATH) return zpPathHitRect(v, &r) ? 1 : 0;
  ZPRect box = zpVisualGetBBox(v);
  dvkRectNormalise(&box);
  return dvkRectIntersects(&box, &r) ? 1 : 0;
}

void zpGroupSetLocked(ZPVisual* g, int on) { zpVisualSetLocked(g, on); }
void zpGroupSetHidden(ZPVisual* g, int on) { zpVisualSetHidden(g, on); }

// ---- Private attributes and signatures ----------------------------------------------------------

int zpGroupSetAttributes(ZPDoc* doc, ZPVisual* g, ZPDict* properties) {
  // The group gets a new dictionary, attached only after its entries have been copied, so a failed
  // copy leaves the old attributes and kind in place. A visual that is not a group, or null
  // properties, is no error.
  ZPGroup* group = asGroup(g);
  if (!group || !properties) return 0;
  ZPDict* attributes = zpDictCreate(doc);
  if (!attributes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPName* mark = zpNameIntern("DravikGroup");
  for (ZPDictEntry* e = zpDictFirstEntry(properties); e; e = zpDictNextEntry(e)) {
    ZPName* key = zpNameIntern(e->key);
    // Interned names with equal text share one pointer, so comparing pointers is enough. The
    // marker entry itself is not kept among the attributes.
    if (key == mark) continue;
    int rc = zpDictPut(attributes, key, &e->value);
    if (rc) return rc;
  }
  group->attributes = attributes;
  // Only the three names below change the kind. With another Type, or none, the group keeps the
  // kind it had.
  ZPDictEntry* type = zpDictFind(attributes, zpNameIntern("Type"));
  if (type && type->value.kind == ZPOBJ_NAME) {
    const char* t = zpNameGetStr(type->value.payload.name);
    if (!strcmp(t, "Arrow")) group->kind = ZPGROUP_ARROWS;
    else if (!strcmp(t, "Border")) group->kind = ZPGROUP_BORDER;
    else if (!strcmp(t, "Signature")) group->kind = ZPGROUP_SIGNATURE;
  }
  return 0;
}

namespace {

// The fallback covers every miss: no group, no attributes, no entry, or a value that is not a
// usable number.
int32_t attributeInt(const ZPVisual* g, const char* key, int32_t fallback) {
  ZPGroup* group = asGroup(g);
  if (!group || !group->attributes) return fallback;
  ZPDictEntry* e = zpDictFind(group->attributes, zpNameIntern(key));
  if (!e) return fallback;
  if (e->value.kind == ZPOBJ_INT) return static_cast<int32_t>(e->value.payload.i);
  // Converting a NaN or a value outside the int32_t range is undefined in C++, hence the check
  // before the cast; the limit of 2e9 lies just under 2147483647. The fraction is cut off, so 2.9
  // gives 2.
  if (e->value.kind == ZPOBJ_REAL && std::isfinite(e->value.payload.f) && std::fabs(e->value.payload.f) < 2e9f)
    return static_cast<int32_t>(e->value.payload.f);
  return fallback;
}

}  // namespace

int32_t zpGroupGetScale(const ZPVisual* g) { return attributeInt(g, "DravikScale", 1); }
// Alignments are character codes held as integers: without an entry the vertical one is 'M' (77)
// and the horizontal one 'C' (67).
int32_t zpGroupGetAlignV(const ZPVisual* g) { return attributeInt(g, "DravikAlignV", 'M'); }
int32_t zpGroupGetAlignH(const ZPVisual* g) { return attributeInt(g, "DravikAlignH", 'C'); }

// Only a name object counts as the ID; a value of another kind under the key gives null, as if
// there were none.
const char* zpGroupGetSignatureID(const ZPVisual* g) {
  if (!zpGroupIsSignature(g) || !asGroup(g)->attributes) return nullptr;
  ZPDictEntry* e = zpDictFind(asGroup(g)->attributes, zpNameIntern("SignatureID"));
  return e && e->value.kind == ZPOBJ_NAME ? zpNameGetStr(e->value.payload.name) : nullptr;
}

// Depth first, g itself included. A null id accepts any signature group, even one without an ID;
// otherwise the ID must be equal.
ZPVisual* zpGroupFindSignature(ZPVisual* g, const char* id) {
  if (!asGroup(g)) return nullptr;
  if (zpGroupIsSignature(g)) {
    const char* own = zpGroupGetSignatureID(g);
    if (!id || (own && !strcmp(own, id))) return g;
  }
  // Signatures are looked for only through Clip and Select groups, so a signature group that did
  // not match ends the search in that branch.
  if (!zpGroupIsClip(g) && !isKind(g, ZPGROUP_SELECT)) return nullptr;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next)
    if (ZPVisual* found = zpGroupFindSignature(c, id)) return found;
  return nullptr;
}

// Takes the head of a list and counts its siblings as well, by the same rules as
// zpGroupFindSignature. What lies inside a signature group is not counted.
int32_t zpVisualListCountSignatures(ZPVisual* v, const char* id) {
  int32_t n = 0;
  for (; v; v = v->next) {
    if (zpGroupIsSignature(v)) {
      const char* own = zpGroupGetSignatureID(v);
      if (!id || (own && !strcmp(own, id))) n++;
    } else if (zpGroupIsClip(v) || isKind(v, ZPGROUP_SELECT)) {
      n += zpVisualListCountSignatures(zpGroupGetFirstChild(v), id);
    }
  }
  return n;
}

int zpPageHasSingleSignature(ZPPage* page, const char* id) {
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  // The result has no room for an error, so a failed read is cleared and whatever list came back
  // is counted. No visuals means 0.
  if (status) dvkErrorClear();
  return zpVisualListCountSignatures(first, id) == 1 ? 1 : 0;
}

// ---- Shade groups, forms, galleys ---------------------------------------------------------------

int zpPageMakeShadeGroup(ZPPage* page, ZPVisual* v, ZPVisual* stop) {
  // Encloses the run from v up to, but not including, stop in a Clip group within a new Shade
  // group; a null stop takes the run to the end of the list. v becomes the clip's first child and
  // so its clipping path.
  if (!page || !v) return 0;
  ZPVisual* last = v;
  while (last->next && last->next != stop) last = last->next;
  // The loop ran off the list without meeting stop. This is found out before anything is created
  // or relinked.
  if (stop && last->next != stop) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpPageMakeShadeGroup: end of the run not found");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  const ZPMatrix* matrix = zpVisualGetMatrix(v);
  ZPVisual* shade = zpGroupCreate(page, ZPGROUP_SHADE, nullptr, matrix);
  ZPVisual* clip = shade ? zpGroupCreate(page, ZPGROUP_CLIP, nullptr, nullptr) : nullptr;
  ZPVisual* stroke = nullptr;
  // As a clipping path v no longer shows its own stroke, so a copy that only strokes is made to
  // carry it. It is taken before v is relinked, and a failed copy clears clip to reach the common
  // error exit below.
  if (clip && v->type == ZPVISUAL_PATH && zpPathIsStroked(v, 0)) {
    stroke = zpVisualCopy(page, page->visPool, v, 0, 0);
    if (stroke) zpPathSetPaintType(stroke, ZPPAINT_STROKE);
    else clip = nullptr;
  }
  if (!clip) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The run becomes the clip's content, then the shade group takes the clip's place.
  zpGroupWrapRun(nullptr, clip, nullptr, v, last);
  // Clip is both ends of the run, so it is wrapped alone. Neither call gets the page, which leaves
  // lastVisual to the update at the end.
  zpGroupWrapRun(nullptr, shade, nullptr, clip, clip);
  // Linked behind the clip and not inside it, so the stroke is drawn after the content and is not
  // cut at the path.
  if (stroke) zpVisualLink(clip, stroke);
  // The ExtGState stack moves from v to the shade group, where it applies to the group as a whole,
  // and v lets go of it.
  shade->extGStateStack = v->extGStateStack;
  shade->extGStateTop = v->extGStateTop;
  v->extGStateStack = nullptr;
  v->extGStateTop = 0;
  // From the inside out, since the shade group encloses the clip.
  zpGroupComputeQuad(clip, 0);
  zpGroupComputeQuad(shade, 0);
  zpPageUpdateLastVisual(page);
  return 0;
}

int zpVisualUngroupForms(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  // Innermost first, so the outermost is dissolved last.
  ZPVisual* form = zpVisualGetParentForm(v);
  while (form) {
    // Has to be read while form is still in the tree, since dissolving it takes it out.
    ZPVisual* outer = zpVisualGetParentForm(form);
    // The form's placement (its Matrix in the CTM at its Do) moves onto the patterns its own
    // shapes are painted with: they are drawn from the enclosing content afterwards. The shapes of
    // forms nested in it keep the space of their own form.
    ZPMatrix m;
    if (int rc = zpPatternFormPlacement(page, form, 0, &m)) return rc;
    if (!zpMatrixIsIdentity(&m)) {
      int rc = 0;
      forLeaves(form, [&](ZPVisual* c) {
        // Shapes of an inner form dissolved in an earlier round now have this form as their
        // parent, so they take its placement too, and the placements add up level by level.
        if (!rc && c->type == ZPVISUAL_PATH && zpVisualGetParentForm(c) == form) rc = zpPathTransformPattern(c, &m, 1);
      });
      // This form and those around it stay in place on failure, while the ones inside it are
      // already dissolved.
      if (rc) return rc;
    }
    zpGroupDissolve(form);
    form = outer;
  }
  zpPageUpdateLastVisual(page);
  return 0;
}

// Walks from the visual given, or the page's first one, up to and including to. A null end, or one
// that is not met, lets the walk run to its end.
void zpVisualListMarkGalleysDirty(ZPPage* page, ZPVisual* from, ZPVisual* to) {
  const ZPTextVisualHooks* hooks = zpVisualTextHooks();
  ZPVisual* v = from ? from : zpPageGetFirstVisual(page);
  for (; v; v = zpVisualWalkNext(v)) {
    if (zpGroupIsText(v) && hooks && hooks->galleyChanged) hooks->galleyChanged(v);
    if (v == to) break;
  }
}

namespace {

// A galley's record begins with its group record (content/zptextvisualhooks.h).
ZPGroup* galleyGroup(ZPTextGalley* galley) { return reinterpret_cast<ZPGroup*>(galley); }

// The galley's characters in text order, as the text layer walks them.
int galleyChars(ZPTextGalley* galley, std::vector<ZPVisual*>* out) {
  const ZPTextVisualHooks* hooks = zpVisualTextHooks();
  if (!hooks || !hooks->galleyChars) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "zpGalleyCollectChars: no text layer walks the galley's characters");
    return DVK_ERR_NOT_AVAILABLE;
  }
  return hooks->galleyChars(&galleyGroup(galley)->header,
                            [](ZPVisual* c, void* data) {
                              // The lambda captures nothing; the vector reaches it through the
                              // data pointer.
                              static_cast<std::vector<ZPVisual*>*>(data)->push_back(c);
                              return 0;
                            },
                            out);
}

// The first character in text order sets the galley's matrix. Without characters, or without a
// matrix on the first, it is the identity.
void setGalleyMatrix(ZPTextGalley* galley, const std::vector<ZPVisual*>& chars) {
  const ZPMatrix* m = chars.empty() ? nullptr : zpVisualGetMatrix(chars.front());
  if (m) galleyGroup(galley)->matrix = *m;
  else zpMatrixSetIdentity(&galleyGroup(galley)->matrix);
}

}  // namespace

// Moves the characters into one list under the galley in text order and notes where each was
// drawn. With A x B on the page, x being a fill, the page becomes g x part: A and B hang under g,
// A's drawnAt is g and B's is the part mark.
int zpGalleyCollectChars(ZPPage* page, ZPTextGalley* galley) {
  if (!galley) return 0;
  ZPVisual* g = &galleyGroup(galley)->header;
  g->type = ZPVISUAL_GROUP;
  galleyGroup(galley)->kind = ZPGROUP_TEXT;
  std::vector<ZPVisual*> chars;
  int rc = galleyChars(galley, &chars);
  if (rc) return rc;
  // What stood before each character as the page drew it: a character drawn after anything but
  // another of the galley's characters (a fill, a mark, a clip) starts a stretch of its own.
  std::vector<ZPVisual*> drawnAfter(chars.size());
  // Taken for all characters before the first one moves, since each move rewrites the links of its
  // neighbours.
  for (size_t i = 0; i < chars.size(); i++) drawnAfter[i] = zpVisualIsLinked(chars[i]) ? chars[i]->prev : nullptr;
  // The characters by address, each with its index: whether a visual is one of them, and the place
  // of the last of them collected before index i that it is (a page's galley holds thousands of
  // characters, too many for a hash node each).
  std::vector<std::pair<uintptr_t, size_t>> byAddress(chars.size());
  for (size_t i = 0; i < chars.size(); i++) byAddress[i] = {reinterpret_cast<uintptr_t>(chars[i]), i};
  std::sort(byAddress.begin(), byAddress.end());
  // Pairs sort by address and then by index, so this finds the first record at or after (v, i);
  // callers must still check that its address is v's.
  auto firstAt = [&](const ZPVisual* v, size_t i) {
    return std::lower_bound(byAddress.begin(), byAddress.end(), std::pair{reinterpret_cast<uintptr_t>(v), i});
  };
  auto own = [&](const ZPVisual* v) {
    auto it = firstAt(v, 0);
    return it != byAddress.end() && it->first == reinterpret_cast<uintptr_t>(v);
  };
  std::vector<ZPVisual*> placeOf(chars.size());  // the place each character was collected into
  // One step back from firstAt lies the latest record with an index below i, if it still has v's
  // address. With records (v, 2) and (v, 7) and i = 5 the search lands on (v, 7), and the step
  // back gives placeOf[2].
  auto placedBefore = [&](const ZPVisual* v, size_t i) -> ZPVisual** {
    auto it = firstAt(v, i);
    if (it == byAddress.begin() || (--it)->first != reinterpret_cast<uintptr_t>(v)) return nullptr;
    return &placeOf[it->second];
  };
  ZPVisual* prev = nullptr;
  ZPVisual* place = g;
  for (size_t i = 0; i < chars.size(); i++) {
    ZPVisual* c = chars[i];
    if (!prev) {
      // The galley takes the first character's place.
      zpGroupWrapRun(nullptr, g, nullptr, c, c);
    } else {
      ZPVisual* next = c->next;
      ZPVisual* part = nullptr;
      // A mark is needed only where something foreign was drawn before the character. A character
      // with nothing before it stays in the current stretch, and without a page no marks are made.
      if (page && drawnAfter[i] && !own(drawnAfter[i])) {
        part = zpVisualCreate(page->visPool, ZPVISUAL_MP, c->ocMembership);
        if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        zpObjSetName("GalleyPart", &part->tag);
        // The mark's properties serve as the link back to the galley: a raw pointer under the kind
        // ZPOBJ_OPERATOR, which is what zpVisualIsGalleyPart looks for.
        ZPObj& link = reinterpret_cast<ZPMarkVisual*>(part)->properties;
        link.kind = ZPOBJ_OPERATOR;
        link.payload.p = g;
      }
      if (part) {
        // The part mark stands where the stretch was drawn.
        replaceInPrev(c, part);
        zpVisualSetNext(part, next);
        if (next) zpVisualSetPrev(next, part);
        if (page->lastVisual == c) page->lastVisual = part;
        place = part;
      } else {
        // No mark here: c is cut out and its neighbours are joined. When nothing stood before it,
        // only the back link of its successor has to go.
        if (c->prev) replaceInPrev(c, next);
        else if (next) zpVisualSetPrev(next, nullptr);
        if (page && page->lastVisual == c) page->lastVisual = c->prev ? c->prev : page->head;
        // Drawn right after another of the galley's characters: in that one's stretch.
        if (ZPVisual** before = drawnAfter[i] ? placedBefore(drawnAfter[i], i) : nullptr) place = *before;
      }
      // Text order decides the list under the galley, whatever order the page drew the characters
      // in. The next link still names the old neighbour and must be cleared.
      zpVisualLink(prev, c);
      zpVisualSetNext(c, nullptr);
    }
    if (ZPText* t = zpVisualAsText(c)) t->drawnAt = place;
    placeOf[i] = place;
    prev = c;
  }
  setGalleyMatrix(galley, chars);
  if (page && !g->next && !zpVisualGetParent(g) && g->prev) page->lastVisual = g;
  // Characters exist only with the text layer, which also places galleys in the flow's order.
  if (page) zpPageUpdateLastVisual(page);
  return 0;
}

// A plainer way than zpGalleyCollectChars: the characters are appended to the group in text order,
// with no part marks, and neither drawnAt nor the page's lastVisual is set.
int zpGalleyAdoptChars(ZPPage* page, ZPTextGalley* galley, int link) {
  if (!galley) return 0;
  ZPVisual* g = &galleyGroup(galley)->header;
  g->type = ZPVISUAL_GROUP;
  galleyGroup(galley)->kind = ZPGROUP_TEXT;
  // With link set and a page given the group keeps its prev and loses only its next; otherwise it
  // is detached on both sides and emptied.
  if (link && page) {
    zpVisualSetNext(g, nullptr);
  } else {
    zpVisualUnlinkBoth(g);
    zpGroupSetFirstChild(g, nullptr);
  }
  std::vector<ZPVisual*> chars;
  int rc = galleyChars(galley, &chars);
  if (rc) return rc;
  // Emptied only after the walk has succeeded, so a linked galley keeps its children when the walk
  // fails.
  zpGroupSetFirstChild(g, nullptr);
  for (ZPVisual* c : chars) zpGroupAppendChild(g, c);
  setGalleyMatrix(galley, chars);
  return 0;
}

// The tag alone does not decide, because an MP mark in page content could use the same name. Only
// with the link kind ZPOBJ_OPERATOR and a pointer set is the payload read as a galley.
int zpVisualIsGalleyPart(const ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_MP || v->tag.kind != ZPOBJ_NAME || !v->tag.payload.name) return 0;
  const ZPObj& link = reinterpret_cast<const ZPMarkVisual*>(v)->properties;
  return link.kind == ZPOBJ_OPERATOR && link.payload.p && !strcmp(zpNameGetStr(v->tag.payload.name), "GalleyPart");
}

ZPVisual* zpGalleyPartGetGalley(const ZPVisual* part) {
  return zpVisualIsGalleyPart(part) ? static_cast<ZPVisual*>(reinterpret_cast<const ZPMarkVisual*>(part)->properties.payload.p)
                                    : nullptr;
}

// Finds the galleys split into stretches and sorts their children by place, a place being the
// galley itself or one of its part marks. Galleys without a part mark that counts get no entry, so
// both lookups give null for them.
ZPGalleyPlaces::ZPGalleyPlaces(ZPVisual* first, const ZPVisual* stop) {
  std::unordered_map<const ZPVisual*, ZPVisual*> galleys;  // galley -> its parent form
  std::vector<ZPVisual*> parts;
  // The list from first to stop and the lists of its groups: what a write of it writes.
  int64_t guard = int64_t{1} << 26;  // a looping list ends the walk
  std::vector<ZPVisual*> lists{first};
  while (!lists.empty() && guard > 0) {
    ZPVisual* v = lists.back();
    lists.pop_back();
    for (; v && v != stop && guard-- > 0; v = v->next) {
      if (zpGroupIsText(v)) galleys.emplace(v, zpVisualGetParentForm(v));
      else if (!v->removed && zpVisualIsGalleyPart(v)) parts.push_back(v);
      if (ZPVisual* child = zpGroupGetFirstChild(v)) lists.push_back(child);
    }
  }
  // A part counts only beside its galley: in the same list of forms, so that both are written.
  for (ZPVisual* part : parts) {
    ZPVisual* galley = zpGalleyPartGetGalley(part);
    auto found = galleys.find(galley);
    if (found != galleys.end() && found->second == zpVisualGetParentForm(part)) galleyOf_.emplace(part, galley);
  }
  if (galleyOf_.empty()) return;
  // The galleys of the parts are entered once the walk over the parts is done: entering them
  // while it went on could make the map grow under it, which passed over some of them (as the
  // addresses fell), so that their galleys were written in one stretch and lost their marks.
  std::vector<ZPVisual*> owners;
  owners.reserve(galleyOf_.size());
  for (auto& [part, galley] : galleyOf_) owners.push_back(galley);
  // A galley with three parts stands in owners three times; emplace succeeds only the first time,
  // so it is listed here once. Entering the galley under itself makes it a place of its own.
  std::vector<ZPVisual*> split;
  for (ZPVisual* galley : owners)
    if (galleyOf_.emplace(galley, galley).second) split.push_back(galley);
  for (ZPVisual* galley : split) {
    const ZPVisual* place = galley;
    int64_t steps = int64_t{1} << 26;
    for (ZPVisual* c = zpGroupGetFirstChild(galley); c && steps-- > 0; c = c->next) {
      const ZPText* t = zpVisualAsText(c);
      if (t && t->drawnAt) {
        auto own = galleyOf_.find(t->drawnAt);
        // A drawnAt counts only when it names the galley or one of its accepted marks. Otherwise
        // the child stays with the one before it: drawnAt values g, part and null for A, B and C
        // give A at g, and B and C at part.
        if (own != galleyOf_.end() && own->second == galley) place = t->drawnAt;
      }
      childrenAt_[place].push_back(c);
    }
  }
}

ZPVisual* ZPGalleyPlaces::galleyAt(ZPVisual* v) const {
  auto found = v ? galleyOf_.find(v) : galleyOf_.end();
  return found == galleyOf_.end() ? nullptr : found->second;
}

// Null stands for no entry as well as for an empty list. The vector belongs to this object and
// must not be used after it is gone.
const std::vector<ZPVisual*>* ZPGalleyPlaces::childrenAt(const ZPVisual* place) const {
  auto found = childrenAt_.find(place);
  return found == childrenAt_.end() || found->second.empty() ? nullptr : &found->second;
}

// Cuts the galley out of its list by hand and inserts it again behind after, which must not be the
// galley itself or lie inside it.
void zpPageMoveGalleyAfter(ZPPage* page, ZPVisual* after, ZPTextGalley* galley) {
  if (!page || !after || !galley) return;
  ZPVisual* g = &galleyGroup(galley)->header;
  // As a Select group for the move, so that unlinking leaves its children attached.
  galleyGroup(galley)->kind = ZPGROUP_SELECT;
  ZPVisual* p = g->prev;
  ZPVisual* n = g->next;
  if (p) replaceInPrev(g, n);
  else if (n) zpVisualSetPrev(n, nullptr);
  if (page->lastVisual == g) page->lastVisual = p ? p : page->head;
  zpVisualSetNext(g, nullptr);
  zpPageInsertVisualAfter(page, after, g);
  // Has to be put back, or the galley would go on as a Select group and zpGroupIsText would no
  // longer find it.
  galleyGroup(galley)->kind = ZPGROUP_TEXT;
}

// ---- Transform hooks ----------------------------------------------------------------------------

ZPTextGroupTransformHook zpGetTextGroupTransformHook() { return textGroupHook; }

// Hands back the hook it replaces, so that a caller can restore it when done; null switches the
// hook off.
ZPTextGroupTransformHook zpSetTextGroupTransformHook(ZPTextGroupTransformHook hook) {
  ZPTextGroupTransformHook old = textGroupHook;
  textGroupHook = hook;
  return old;
}

ZPImageTransformHook zpGetImageTransformHook() { return imageHook; }

ZPImageTransformHook zpSetImageTransformHook(ZPImageTransformHook hook) {
  ZPImageTransformHook old = imageHook;
  imageHook = hook;
  return old;
}

// Encloses the run in a Select group when it would look no different, otherwise in a form with an
// ExtGState. A null last means first alone.
ZPVisual* zpPageCreateTransparencyGroup(ZPPage* page, ZPVisual* first, ZPVisual* last, float opacity,
                                        int32_t blendIndex, int32_t options) {
  (void)options;  // no soft mask is attached to the groups made here
  if (!page || !first) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageCreateTransparencyGroup");
    return nullptr;
  }
  // A NaN compares false with everything and would slip through the range tests, hence the check
  // for a finite value.
  if (!std::isfinite(opacity) || opacity < 0 || opacity > 1 || blendIndex < 0 || blendIndex >= ZP_BLEND_MODE_COUNT) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpPageCreateTransparencyGroup: opacity %g or blend mode %d out of range",
           static_cast<double>(opacity), static_cast<int>(blendIndex));
    return nullptr;
  }
  if (!last) last = first;
  ZPVisual* runEnd = first;
  while (runEnd != last && runEnd->next) runEnd = runEnd->next;
  // The walk reached the end of the list without meeting last. This is checked before anything is
  // relinked.
  if (runEnd != last) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageCreateTransparencyGroup: last does not follow first");
    return nullptr;
  }
  // A group drawn opaque in Normal mode composites as its visuals drawn one after another: a Select
  // group, which leaves the content as it was written.
  bool plain = std::fabs(opacity - 1.0f) < 5e-4f && blendIndex == 0;
  // The tolerance takes 0.9996 as opaque but not 0.999.
  if (plain) {
    ZPVisual* group = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
    if (!group) return nullptr;
    zpGroupWrapRun(page, group, nullptr, first, last);
    zpGroupComputeQuad(group, 0);
    zpPageSetEdited(page);
    return group;
  }
  // Otherwise the run becomes a form of its own, composited as one piece (a transparency group)
  // and drawn through an ExtGState of the opacity and blend mode.
  if (!page->doc || !page->resources) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpPageCreateTransparencyGroup: the page has no resources");
    return nullptr;
  }
  // ExtGState and stack are made before the form, so a failure of either leaves the run where it
  // stands.
  ZPDict* gs = zpDocCreateOpacityExtGState(page, opacity, blendIndex);
  auto** stack = gs ? static_cast<ZPDict**>(dvkChainAlloc(page->visPool, sizeof(ZPDict*))) : nullptr;
  // Tested apart from the stack, because only the failed allocation of the stack is recorded here.
  if (!gs) return nullptr;
  if (!stack) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpPageCreateTransparencyGroup");
    return nullptr;
  }
  ZPVisual* form = zpFormCreateFromVisuals(page->doc, page, page->resources, first, last, nullptr, 0);
  if (!form) return nullptr;
  ZPStream* stream = reinterpret_cast<ZPFormGroup*>(form)->stream;
  if (int rc = stream && stream->dict ? zpFormMakeTransparencyGroup(stream->dict) : DVK_ERR_INTERNAL) {
    if (rc == DVK_ERR_INTERNAL) DVKERR(DVK_ERR_INTERNAL, "%s", "zpPageCreateTransparencyGroup: the form has no stream");
    return nullptr;
  }
  stack[0] = gs;
  form->extGStateStack = stack;
  // extGStateTop is the index of the top entry and not a count, so it is 0 for a stack of one.
  form->extGStateTop = 0;
  // Follows the stack assignment, so that the alpha takes in the new opacity.
  form->alpha = zpVisualComputeAlpha(form);
  zpPageSetEdited(page);
  return form;
}
