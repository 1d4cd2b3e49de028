// The document's colour catalogue ("swatches"): the numbered list of distinct colours the document
// uses, in order of first use. It is built from the display lists of the first pages on first use
// (or page by page as pages load while colour collection is on), and colours chosen while editing
// join it. Entries hold private copies of their colours, freed with the catalogue.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"

struct DVKBuffer;
struct ZPDoc;
struct ZPStream;
struct ZPPage;
struct ZPParseContext;
struct ZPVisual;

struct ZPColourEntry {
  ZPColour* colour;   // private deep copy (its base chain too, without tint transforms)
  int32_t textFlag;   // 1: taken from text or one of the defaults; 0: from a path only
  int32_t index;      // the index offset plus the entries before it when it was added
};
static_assert(sizeof(ZPColourEntry) == 16);

// Pages read when the catalogue is built in one go; later pages join only page by page.
constexpr int32_t ZP_CATALOGUE_MAX_PAGES = 100;
// Distinct colours kept: a page of countless colours costs a bounded walk and a list a person can
// still read; colours beyond it are not entered.
constexpr int32_t ZP_CATALOGUE_MAX_ENTRIES = 4096;

// The entries and their count, built on first use ("Building swatches catalogue..."). NULL with
// count 0 when there is none (no colours, cancelled, switched off, or in the page-by-page mode
// before any page added its colours).
ZPColourEntry* zpDocGetColourCatalogue(ZPDoc* doc, int32_t* count);
// The builder: an existing catalogue is returned as it is; message goes to the calling thread's
// progress object with each page. A cancellation leaves no catalogue (DVK_ERR_CANCEL recorded).
ZPColourEntry* zpDocBuildColourCatalogue(ZPDoc* doc, int32_t* count, const char* message);
// zpDocGetColourCatalogue with the page-by-page mode off for the call.
ZPColourEntry* zpDocGetColourCatalogueNow(ZPDoc* doc, int32_t* count);
// Drops the catalogue and builds it again (after edits that changed the document's colours).
ZPColourEntry* zpDocRebuildColourCatalogue(ZPDoc* doc, int32_t* count);
int zpDocHasColourCatalogue(ZPDoc* doc);
// Frees every entry's colour copies and the entries; count 0.
void zpDocFreeColourCatalogue(ZPDoc* doc);
// The catalogue and the per-page record of pages whose colours were added (on closing).
void zpDocFreeColourList(ZPDoc* doc);

// Page-by-page mode (colour collection on): adds a loaded page's colours once. 0 or an error code.
int zpDocAddPageColours(ZPDoc* doc, ZPPage* page);
// A colour chosen while editing joins an existing catalogue unless it is there already or paints
// nothing (use mark -1). 0 or DVK_ERR_NO_MEMORY.
int zpDocAddCatalogueColour(ZPDoc* doc, const ZPColour* colour, int fromPath);
// The index of the first equal entry; -2 without a catalogue, -1 for a colour that paints
// nothing. When none is equal: with fallback the index of the first near-black entry (the first
// entry's when none is), without it -2.
int32_t zpDocFindCatalogueColour(ZPDoc* doc, const ZPColour* colour, int fallback);
// The index the text layer records for a character's colour: a find with the fallback.
inline int32_t zpDocColourIndex(ZPDoc* doc, const ZPColour* colour) { return zpDocFindCatalogueColour(doc, colour, 1); }
// Copies out the entry with that index (-1: the first entry, marked as painting nothing). 1 when
// found, 0 when there is no such entry or no catalogue.
int zpDocGetCatalogueColour(ZPColour* out, ZPDoc* doc, int32_t index);
// The index the next entry gets; 0 for no document.
int32_t zpDocCatalogueNextIndex(ZPDoc* doc);

// Offers the colours of the visuals from first on (the page's first when NULL), in display order,
// then black and red, to the entries in buffer. 0 or an error code.
int zpPageCollectColours(ZPPage* page, ZPVisual* first, int32_t offset, DVKBuffer* buffer, int32_t* count);
// The colour-space kind (ZP_CS_*) the page's text and path visuals use most, each visual counted
// once: by its stroke colour when it strokes, else by its fill colour. The lowest kind wins a tie;
// -1 when no visual paints with a colour space (also for no page).
int32_t zpPageGetMainColourSpace(ZPPage* page);
// Adds one offered colour unless an equal one is there (whose text flag an offer from text sets).
// Pattern and shading colours are refused. 0 or DVK_ERR_NO_MEMORY.
int zpCatalogueAddColour(ZPParseContext* context, DVKBuffer* buffer, int32_t* count, const ZPColour* colour,
                         int fromPath, int32_t offset);

// The catalogue the document carries as the form XObject ICA_AP of its catalog (its integer
// ICA_OFFSET the index offset), read once into the document's catalogue when it has none; ICA_AP
// then leaves the catalog. 0 (also when there is none) or the error.
int zpDocLoadStoredCatalogue(ZPDoc* doc);
// The colours the form paints, read on page 0 of its document into a chain of their own (the page's
// display list stays as it is), then black and red, added to the entries in buffer from offset
// (ICA_OFFSET, also given back in *offset when not null). 0, DVK_ERR_TYPE_CHECK for a stream that is
// no form, or the error of reading it.
int zpDocCatalogueFromForm(ZPStream* form, DVKBuffer* buffer, int32_t* count, int32_t* offset);

// A heap copy of a colour and its base chain, without tint transforms ("zpColourCopy"); NULL with
// DVK_ERR_NO_MEMORY. zpColourFreeCopy frees such a chain.
ZPColour* zpColourCopy(const ZPColour* colour);
void zpColourFreeCopy(ZPColour* colour);
// 1 when a path paints a shading or a clip made from a paint, or its fill (fill set) or stroke
// colour is a pattern or shading.
int zpPathColourIsSpecial(const ZPVisual* path, int fill);
