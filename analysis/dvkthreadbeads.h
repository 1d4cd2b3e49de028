// Gathering the beads of article threads: the galleys, tables and pictures of a page that lie in
// a thread's beads, in bead order, linked into one chain and added to the run context's display
// list. The article export gathers whole threads (export/dvkarticleexport.h); page analysis
// gathers the beads that lie on the page it analyses, so their galleys read in article order.
#pragma once
#include <cstdint>

struct DVKGalley;
struct DVKPage;
struct ZPDict;

// Gathers the items of bead and of the beads after it that lie on the same page, linking them
// after *chain (in and out: the galley that ends the chain so far, NULL to start one). With
// analyse the page is analysed and its tables built first (a failure ends the gathering: NULL is
// returned with the error recorded). Returns the first bead on another page, or the bead that
// stops the walk (one outside its thread, or the first bead come round again); NULL when the
// thread ends or the walk fails.
ZPDict* dvkPageGatherBeads(DVKPage* page, ZPDict* bead, ZPDict* firstBead, DVKGalley** chain, bool analyse);
