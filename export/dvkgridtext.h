// Gridded text: a region of an analysed page written as plain text that keeps the page's layout.
// Every text line of the region is put on a character grid whose column width and row height come
// from the region's dominant font, so that columns, tables without rules and indented blocks line
// up in a fixed-pitch text. Lines are written through the output driver, so the style's markup and
// output map apply; blanks that pad a line's text are written as nothing.
//
// The column width measured on a page is remembered for its document: a later page of the same
// document whose width lies within 20 per cent of it is gridded with the remembered width, so that
// consecutive pages share one grid. The memory is the process's (gridded text is made on the
// export's thread only).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKPage;
struct DVKStyle;

enum { DVK_GRID_MAX_ROWS = 1024 };

// The text of the region (in the export's order: top, bottom, left, right in the record's four
// fields) or, for NULL, of the page's own box, inside the start and end markup of the style's text
// kind 1 ("PAGE"). A new text (free()) and its length in *outLength; NULL on failure (the error
// recorded): 4 "Gridded Text Elements" or "Gridded output Left edges", or the analysis' or the
// output's error. A region without text lines gives the markup alone.
ichar* dvkPageGriddedText(DVKPage* page, DVKStyle* style, const ZPRect* region, int64_t* outLength);

// Forgets the remembered column width.
void dvkGriddedForget();
