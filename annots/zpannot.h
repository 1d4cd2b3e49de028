// Annotations of a page.
#pragma once

struct ZPAnnot;

// Frees a page's annotation list; NULL is ignored.
void zpAnnotListFree(ZPAnnot* list);

struct ZPPage;
struct ZPVisual;

// The arrow heads of a line path of an Arrows group. Arrow geometry comes with the annotation
// tools: until then both return 69 "not available in this version".
int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path);
int zpArrowAddHeads(ZPPage* page, ZPVisual* path);
