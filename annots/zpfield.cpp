// Form-field records of pages.
#include "annots/zpfield.h"

#include "document/zppage.h"

// Field records are made by the form layer when it reads a page's widgets; until it does, a page's
// list is always empty.
void zpPageFreeFieldList(ZPPage* page, void* first) {
  (void)first;
  if (page) page->fields = nullptr;
}
