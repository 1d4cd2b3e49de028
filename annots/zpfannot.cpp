// Parsed annotations of a page.
#include "annots/zpfannot.h"

// Annotation lists are made by the annotation layer when it reads a page's Annots; a page that
// holds none has nothing to free.
void zpAnnotListFree(ZPAnnot* list) { (void)list; }
