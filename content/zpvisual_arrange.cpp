// Display-list services for arranging visuals.
#include "content/zpvisual_arrange.h"

#include <cstdlib>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zppattern.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"

namespace {

// Deeper nesting than the page's group stack allows cannot come from a page.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;
// Clip chains are as deep as the Clip groups around a visual.
constexpr int kMaxClipChain = ZP_GROUP_STACK_SIZE;

// Pre-order walk: a group G holding A and a group H holding B is put as G, A, H, B. The first
// error ends the whole walk, and the pointers put before it stay in the buffer.
int flatten(ZPVisual* v, DVKBuffer* buffer, int depth) {
  if (depth > kMaxDepth) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "zpVisualFlattenInto: groups nested too deep");
    return DVK_ERR_LIMIT_CHECK;
  }
  if (int rc = dvkBufferPutPointer(buffer, v)) return rc;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = zpVisualGetNext(c))
    if (int rc = flatten(c, buffer, depth + 1)) return rc;
  return 0;
}

// Stores the layer pointer itself at every level, with no copy, so the dictionary has to outlive
// the visuals.
void setLayer(ZPVisual* v, ZPDict* layer, int depth) {
  if (depth > kMaxDepth) return;
  v->ocMembership = layer;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = zpVisualGetNext(c)) setLayer(c, layer, depth + 1);
}

// The clipping path after clip in the chain: that of the Clip group around clip's own group.
ZPVisual* outerClip(ZPVisual* clip) { return zpVisualGetClipPath(clip); }

}  // namespace

void zpPathMakePlain(ZPVisual* path) {
  if (!path || path->type != ZPVISUAL_PATH) return;
  auto* p = reinterpret_cast<ZPPath*>(path);
  // The path is changed in place, and its fill colour is left as it was.
  zpPathSetPaintType(path, ZPPAINT_STROKE);
  p->lineWidth = 0;
  p->effectiveWidth = 0;
  p->widthSet = 1;
  // The width it was read with no longer holds.
  p->userStroke = 0;
  zpColourSetRGB(&p->strokeColour, 0, 0, 0);
}

ZPVisual* zpGroupCopyShell(ZPPage* page, ZPVisual* g) {
  if (!zpVisualIsGroup(g)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpGroupCopyShell: no group");
    return nullptr;
  }
  uint8_t kind = zpGroupGetKind(g);
  // The form kinds are the larger struct; copying only a ZPGroup would lose form fields such as
  // formMatrix.
  size_t size = kind == ZPGROUP_FORM || kind == ZPGROUP_FORM_CONTROL ? sizeof(ZPFormGroup) : sizeof(ZPGroup);
  auto* shell = static_cast<ZPVisual*>(dvkChainAlloc(page ? page->visPool : nullptr, size));
  if (!shell) return nullptr;
  memcpy(shell, g, size);
  // The memcpy also brought over g's links, which would tie the shell to g's neighbours, parent
  // and members.
  shell->next = nullptr;
  shell->prev = nullptr;
  shell->parent = nullptr;
  shell->parentStamp = 0;
  shell->id = zpNewVisualId();
  shell->pageIndex = -1;
  auto* group = reinterpret_cast<ZPGroup*>(shell);
  group->firstChild = nullptr;
  // Until this point the shell shares g's dictionary. If the copy fails, g keeps its own, and the
  // shell is freed only when it did not come from a page's pool.
  if (group->attributes && !(group->attributes = zpDictCopy(group->attributes))) {
    if (!page) free(shell);
    return nullptr;
  }
  return shell;
}

void zpGroupTakeMembers(ZPPage* page, ZPVisual* shell, ZPVisual* old) {
  if (!zpVisualIsGroup(shell) || !zpVisualIsGroup(old)) return;
  // This has to come first: old must still be linked for the shell to take its place. Only then is
  // old emptied and unlinked.
  zpVisualTakePlace(shell, old);
  zpGroupSetFirstChild(old, nullptr);
  zpVisualUnlinkBoth(old);
  if (page && page->lastVisual == old) page->lastVisual = shell;
}

int zpVisualFlattenInto(ZPVisual* v, DVKBuffer* buffer) {
  if (!v || !buffer) return 0;
  return flatten(v, buffer, 0);
}

// Duplicates are not filtered: a group listed together with one of its members puts that member
// twice.
int zpVisualsFlatten(ZPVisual** array, int32_t count, DVKBuffer* buffer) {
  for (int32_t i = 0; array && i < count; i++)
    if (array[i])
      if (int rc = zpVisualFlattenInto(array[i], buffer)) return rc;
  return 0;
}

void zpVisualSetLayer(ZPVisual* v, ZPDict* layer) {
  if (v) setLayer(v, layer, 0);
}

// The walk starts at the clip around v, not at v itself, and the count ends it even if the chain
// loops.
int zpVisualClipChainHas(ZPVisual* v, ZPVisual* clipPath) {
  if (!v || !clipPath) return 0;
  int n = 0;
  for (ZPVisual* c = zpVisualGetClipPath(v); c && n < kMaxClipChain; c = outerClip(c), n++)
    if (c == clipPath) return 1;
  return 0;
}

// Null array entries never match, because c is non-null inside the loop.
int zpVisualIsClippedByAny(ZPVisual* v, ZPVisual** array, int32_t count) {
  if (!v || !array) return 0;
  int n = 0;
  for (ZPVisual* c = zpVisualGetClipPath(v); c && n < kMaxClipChain; c = outerClip(c), n++)
    for (int32_t i = 0; i < count; i++)
      if (array[i] == c) return 1;
  return 0;
}

// The form's matrix is not reset, so a second call would move the patterns again.
int zpFormDetachResources(ZPPage* page, ZPVisual* form) {
  if (!page || !zpVisualIsFormGroup(form)) return 0;
  const ZPMatrix& m = reinterpret_cast<ZPFormGroup*>(form)->formMatrix;
  if (zpMatrixIsIdentity(&m)) return 0;
  ZPVisual* end = zpVisualGetNext(form);
  // Every path inside the form, at any depth (the walk leaves the form where its next sibling is).
  for (ZPVisual* v = zpGroupGetFirstChild(form); v && v != end; v = zpVisualWalkNext(v)) {
    // When the form is last in its list, end is null and the walk can come out beyond an enclosing
    // group; this test stops it there.
    if (!zpVisualIsInside(v, form)) break;
    if (v->type == ZPVISUAL_PATH)
      if (int rc = zpPathTransformPattern(v, &m, 1)) return rc;
  }
  return 0;
}
