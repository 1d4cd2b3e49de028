// The text primitives of the output driver: macro texts expanded and written to the run
// context's nozzles, plain texts mapped character by character.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKGalley;
struct DVKPage;
struct DVKOutputMap;
struct DVKStyle;
struct Runway;

// The text's macros expanded for the document by its run context's engine, the output of buffered
// macros through the output map, as a new text (free with free()) with its length in *length.
// The text is expanded once, in room for the largest result a buffer doubled from MinBuffSize
// up to 8,388,607 characters holds. A NULL text clears the error and gives NULL with length 0.
// Without a document there is no run context and no macro: the text is only mapped. A run
// context without an engine: DVK_ERR_NOT_READY.
ichar* expandMacroText(DVKDoc* doc, DVKOutputMap* map, const ichar* text, int64_t* length);
// Expands the text with the style's output map and writes it to the nozzles. 0, or DVK_ERR_SYNTAX
// "No output map set in style", or the error of the expansion or the nozzles.
int outputMacroText(DVKDoc* doc, DVKStyle* style, const ichar* text);
int outputMacroTextC(DVKDoc* doc, DVKStyle* style, const char* text);
// Writes the text to the nozzles of the document's run context from the top down, through the
// output map when mapIt is set (never expanded: it is the document's text), as far as the first nozzle whose stop flag is set. With no nozzle
// on the stack nothing is written. 0 or the first write error.
int outputToNozzles(DVKDoc* doc, DVKOutputMap* map, const ichar* text, int mapIt);
int outputText(DVKDoc* doc, DVKOutputMap* map, const ichar* text);

// A page through a style, expanded with the page as the current page and the run context given its
// state back afterwards. dvkPageExpandStyle writes the analysed page through the output driver
// (outputZone) into memory: a new text (free) of the page as the style writes it; NULL on failure.
ichar* dvkPageExpandStyle(DVKPage* page, DVKStyle* style, int32_t* outLength);
ichar* dvkPageExpandMacros(DVKPage* page, DVKStyle* style, const ichar* text, int32_t* outLength);
ichar* dvkPageExpandMacrosC(DVKPage* page, DVKStyle* style, const char* text8, int32_t* outLength);

// Writes the outline titles through the style's output map, one line each. 0 or an error code.
int dvkDocExportOutline(DVKDoc* doc, DVKStyle* style);
// Writes the synthetic bookmark list through the style. 0.
int dvkDocExportSynthBookmarks(DVKDoc* doc, DVKStyle* style);

// Gives every paragraph of the boxes its style: writes them through the output driver into a
// nozzle of the run context that swallows the text, so that only the styles stay. Beginning an
// edit asks it through its hooks (edit/dvkbeginedit.h). 0 or the error.
int outputStyleGalleys(Runway* runway, DVKGalley** boxes, int32_t count);
