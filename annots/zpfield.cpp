// Form-field records of pages.
#include "annots/zpfield.h"

#include "annots/zpacroform.h"
#include "annots/zppageannots.h"
#include "content/zpgroup.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

// Frees a page's form-field records, and gives visual groups the kind and attributes dictionary
// that say what they stand for. The signature helper runs through the general group setup, which
// can also wrap a lone visual in a new group.
void zpPageFreeFieldList(ZPPage* page, ZPAcroForm* first) {
  zpAcroFormFreeList(page, first);
  if (ZPPageAnnots* part = page ? page->annotsPart : nullptr) {
    if (part->fields == first) part->fields = nullptr;
    part->fieldsRead = 0;
  }
}

int zpGroupSetupField(ZPPage* page, ZPVisual* group, uint8_t kind, ZPVisual* visual, const char* typeName) {
  if (!page || !typeName) return 0;
  if (!group) {
    if (!visual) return 0;
    // Neighbours, parent and end position are noted before any relinking, because the steps below
    // cut these links.
    ZPVisual* prev = zpVisualGetPrev(visual);
    ZPVisual* next = zpVisualGetNext(visual);
    ZPVisual* parent = zpVisualGetParent(visual);
    bool wasFirst = parent && zpGroupGetFirstChild(parent) == visual;
    bool wasLast = zpPageGetLastVisual(page) == visual;
    group = zpGroupCreate(page, kind, nullptr, nullptr);
    if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (wasFirst) zpGroupSetFirstChild(parent, group);
    else if (prev) zpVisualLink(prev, group);
    zpVisualSetNext(group, next);
    if (next) zpVisualSetPrev(next, group);
    // Cut before the visual becomes a child; otherwise its old followers would hang inside the
    // group as well as after it.
    zpVisualSetNext(visual, nullptr);
    zpGroupSetFirstChild(group, visual);
    zpGroupComputeQuad(group, 0);
    if (wasLast) page->lastVisual = group;
  }
  if (!zpVisualIsGroup(group)) return 0;
  zpGroupSetKind(group, kind);
  auto* g = reinterpret_cast<ZPGroup*>(group);
  // An existing dictionary keeps its other entries; just Type is overwritten.
  if (!g->attributes) {
    g->attributes = zpDictCreate(page->doc);
    if (!g->attributes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return zpDictPutName(g->attributes, "Type", typeName);
}

int zpGroupMakeSignature(ZPPage* page, ZPVisual* g, const char* id) {
  if (!page || !zpVisualIsGroup(g)) return 0;
  zpGroupSetKind(g, ZPGROUP_SIGNATURE);
  // The group is passed as given, so the wrapping branch is never taken here.
  int rc = zpGroupSetupField(page, g, ZPGROUP_SIGNATURE, g, "Signature");
  if (rc) return rc;
  if (!id) return 0;
  return zpDictPutName(reinterpret_cast<ZPGroup*>(g)->attributes, "SignatureID", id);
}
