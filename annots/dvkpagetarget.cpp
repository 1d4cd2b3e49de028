#include "annots/dvkpagetarget.h"

#include <cstdlib>

#include "document/dvkdoc.h"
#include "document/zprecordhooks.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// Pages hold a handful of targets; a damaged chain must not make a walk endless.
constexpr int32_t kMaxTargetsPerPage = 10000000;

bool validPage(const DVKDoc* doc, int32_t page) {
  return doc && doc->pageTargets && page >= 0 && static_cast<uint32_t>(page) < doc->pageCount;
}

}  // namespace

DVKPageTarget* dvkDocGetPageTarget(DVKDoc* doc, int32_t pageIndex, int32_t* idOut, const ZPRect* viewRect,
                                   int32_t fitKind) {
  if (!validPage(doc, pageIndex)) return nullptr;
  const ZPRect view = viewRect ? *viewRect : ZPRect{-1, -1, -1, -1};
  if (fitKind == 1 || fitKind == 2) {
    int32_t walked = 0;
    for (DVKPageTarget* t = doc->pageTargets[pageIndex]; t && walked < kMaxTargetsPerPage; t = t->next, walked++) {
      if (t->fit != fitKind || (fitKind == 2 && t->rect.top != view.top)) continue;
      if (idOut) *idOut = t->id;
      return t;
    }
  }
  auto* made = static_cast<DVKPageTarget*>(dvkCalloc(sizeof(DVKPageTarget), "Page target"));
  if (!made) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for page target"));
    return nullptr;
  }
  made->id = zpRunHooksNewLinkID(doc->runway);
  made->fit = fitKind;
  made->page = pageIndex;
  made->rect = view;
  made->next = doc->pageTargets[pageIndex];
  doc->pageTargets[pageIndex] = made;
  if (idOut) *idOut = made->id;
  return made;
}

const ZPRect* dvkDocFindPageTarget(DVKDoc* doc, int32_t page, int32_t id) {
  if (!validPage(doc, page)) return nullptr;
  int32_t walked = 0;
  for (DVKPageTarget* t = doc->pageTargets[page]; t && walked < kMaxTargetsPerPage; t = t->next, walked++)
    if (t->id == id) return &t->rect;
  return nullptr;
}

void dvkDocFreePageTargets(DVKDoc* doc) {
  if (!doc || !doc->pageTargets) return;
  for (uint32_t i = 0; i < doc->pageCount; i++) {
    for (DVKPageTarget* t = doc->pageTargets[i]; t;) {
      DVKPageTarget* next = t->next;
      free(t);
      t = next;
    }
  }
  free(doc->pageTargets);
  doc->pageTargets = nullptr;
}
