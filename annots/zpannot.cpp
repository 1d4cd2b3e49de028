// Annotation dictionaries of a page.
#include "annots/zpannot.h"
#include "annots/zparrow.h"
#include "runtime/diag.h"

int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path) {
  zpPathRemoveArrowHeads(page, path);
  return 0;
}

int zpArrowAddHeads(ZPPage* page, ZPVisual* path) {
  zpPathAddArrowHeads(page, path);
  return 0;
}
