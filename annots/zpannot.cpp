// Annotation lists of pages.
#include "annots/zpannot.h"
#include "runtime/diag.h"

// Annotation lists are made by the annotation layer when it reads a page's Annots; a page that
// holds none has nothing to free.
void zpAnnotListFree(ZPAnnot* list) { (void)list; }

int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path) {
  (void)page;
  (void)path;
  return dvkErrorNotInVersion("zpArrowRemoveHeads");
}

int zpArrowAddHeads(ZPPage* page, ZPVisual* path) {
  (void)page;
  (void)path;
  return dvkErrorNotInVersion("zpArrowAddHeads");
}
