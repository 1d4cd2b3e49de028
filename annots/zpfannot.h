// Parsed annotations of a page: the records the view, the renderer and the save path work on.
#pragma once

struct ZPAnnot;

// Frees a page's annotation list; NULL is ignored.
void zpAnnotListFree(ZPAnnot* list);
