// Annotation dictionaries of a page.
#pragma once

struct ZPPage;
struct ZPVisual;

// The arrow heads of a line path of an Arrows group, taken off before its geometry changes and
// made again after it (annots/zparrow). Both give 0.
int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path);
int zpArrowAddHeads(ZPPage* page, ZPVisual* path);
