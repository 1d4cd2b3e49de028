// Form-field records of pages.
#include "annots/zpfield.h"

#include "document/zppage.h"

// Field records are made by the form layer when it reads a page's widgets; a page without them has
// an empty list.
void zpPageFreeFieldList(ZPPage* page, ZPAcroForm* first) {
  (void)first;
  if (page) page->fields = nullptr;
}
