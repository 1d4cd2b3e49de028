// Copies of chains of visuals that live apart from any page (the selection's in-memory copy), and
// freeing them.
#pragma once
#include <cstdint>

struct ZPPage;
struct ZPVisual;

// Copies the non-null entries of array from *index up to count into a new chain; with a parent clip
// group, an entry outside it ends the run and *index is left there. A clipping path is copied as its
// clip group holding the path and the entries that follow inside it. The chain has memory of its
// own (it shares nothing with the page's pool and outlives the page). NULL when nothing is copied
// or a copy fails (the chain made so far freed; a Text group is not copied here).
ZPVisual* zpVisualsCopy(ZPVisual** array, ZPVisual* parent, int32_t* index, int32_t count);
// A copy of a chain for the page (guides left out), in the page's pool with fresh ids, not yet
// linked into its list. NULL on failure.
ZPVisual* zpPageCopyVisuals(ZPPage* page, ZPVisual* chain);
// Frees a chain made by zpVisualsCopy (its first visual); any other chain (a page's) is left to
// its page.
void zpVisualChainFree(ZPVisual* chain);
