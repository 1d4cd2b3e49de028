// Document font subsetting: on a save with the Subset Fonts preference on, the fonts that the
// changed pages use (every page in whole-document mode) are subset to the values their text shows;
// fonts on the built-in metrics of the standard fonts only get a complete Widths array.
#pragma once
#include <cstdint>

#include "fonts/zpttsubset.h"

struct ZPDoc;

// An array of count requests, each with a zeroed flag per page; the first records the count. NULL
// with DVK_ERR_NO_MEMORY recorded.
ZPSubSetFontData* zpSubSetFontDataCreate(int32_t count, int32_t pageCount);
void zpSubSetFontDataFree(ZPSubSetFontData* requests);

// The fonts to subset, one request each (NULL and *count 0 when none qualifies, or with the error
// recorded when memory runs out).
ZPSubSetFontData* zpDocCollectSubsetFonts(ZPDoc* doc, int32_t* count, int wholeDocument);
// Fills each request's values and codes from the text of its flagged pages; loadPages reads pages
// that are not loaded (and takes raw codes as the values). 0.
int zpDocCollectSubsetValues(ZPDoc* doc, int32_t count, ZPSubSetFontData* requests, int loadPages);
// Collects, gathers and subsets; wholeDocument considers every page and subsets the TrueType and
// CID TrueType fonts that came with the document too. 0 or the first failing subset's error.
int zpDocSubsetFonts(ZPDoc* doc, int wholeDocument);
