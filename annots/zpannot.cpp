// Annotation lists of pages.
#include "annots/zpannot.h"
#include "annots/zparrow.h"
#include "runtime/diag.h"

// Annotation lists are made by the annotation layer when it reads a page's Annots; a page that
// holds none has nothing to free.
void zpAnnotListFree(ZPAnnot* list) { (void)list; }

int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path) {
  zpPathRemoveArrowHeads(page, path);
  return 0;
}

int zpArrowAddHeads(ZPPage* page, ZPVisual* path) {
  zpPathAddArrowHeads(page, path);
  return 0;
}
