// The info-table and index macros: definition tables ahead of the content, one row per font,
// colour, galley, picture or distinct paragraph style, each row the expansion of a row template of
// the style's definitions (FontDef, ColorDef, GalleyDef, PictureDef, ParaDef), and the indexes
// through which content refers to its definition row. To list each paragraph style once, a page's
// paragraphs whose ParaDef expansions are equal share the row of the first of them.
#pragma once
#include <cstdint>

struct DVKPage;
struct DVKStyle;
struct Runway;

// Registers INFOTABLE, GALLEYINDEX, IMAGEINDEX, PARAINDEX, the IGIS tests (IGISBOLD, IGISITALIC,
// IGISMONOSPC, IGISBASECOL, IGISSUPSCR, IGISSUBSCR), GENSETINDEX, FONTINDEX and FONTBASEINDEX, and
// IINDEX, in this order. 0 or the engine's error.
int registerInfoTableMacros(Runway* runway);

// Builds the page's paragraph statistics once (analysis/dvkparastats.h): one record per paragraph
// item in the order they were found, with indents and leading; with a style whose ParaDef template
// is not empty, paragraphs whose expansions are equal share the first one's representative index.
// The count in *count (-1 after a failure). 0 or the error: 4 "No Memory for Para Stat", or the
// expansion's.
int createParaStatList(Runway* runway, DVKPage* page, DVKStyle* style, int32_t* count);
