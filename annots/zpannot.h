// Annotations of a page.
#pragma once

struct ZPAnnot;

// Frees a page's annotation list; NULL is ignored.
void zpAnnotListFree(ZPAnnot* list);
