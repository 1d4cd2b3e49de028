// Annotation lists of pages.
#include "annots/zpannot.h"

// Annotation lists are made by the annotation layer when it reads a page's Annots; until it does,
// no page holds one and there is nothing to free.
void zpAnnotListFree(void* list) { (void)list; }
