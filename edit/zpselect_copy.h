// Copies of chains of visuals that live apart from any page (the selection's in-memory copy), and
// freeing them.
#pragma once
#include <cstdint>

struct ZPPage;
struct ZPVisual;

// Copies the non-null entries of array from *index up to count into a new chain; with a parent clip
// group, an entry outside it ends the run and *index is left there. A clipping path is copied as its
// clip group holding the path and the entries that follow inside it. NULL when a copy fails (the
// chain made so far freed).
ZPVisual* zpVisualsCopy(ZPVisual** array, ZPVisual* parent, int32_t* index, int32_t count);
// A copy of a chain for the page (guides left out).
ZPVisual* zpPageCopyVisuals(ZPPage* page, ZPVisual* chain);
// Frees a chain made by the copies above.
void zpVisualChainFree(ZPVisual* chain);
