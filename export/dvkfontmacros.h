// The font and colour macros of export templates: the size, family and name of the font being
// written and its colour, in the notation of the target format (points, RTF half-points, HTML
// font sizes, percentages, generic family names, hexadecimal colours). They read the output
// style's open character formatting and the document's font statistics. Unbuffered.
#pragma once
#include <cstdint>

struct DVKDoc;
struct DVKFontStat;
struct DVKStyle;
struct Runway;

// The font-statistics entry of the band the style has open, or NULL.
const DVKFontStat* fontMacroCurrentEntry(DVKDoc* doc, const DVKStyle* style);
// The family class (DVK_FONT_CLASS_*, or another number for unknown ones) of the entry's name in
// the document's family table; -1 when the name is not there or there is no entry.
int32_t fontMacroFamilyClass(DVKDoc* doc, const DVKFontStat* entry);

// FONTSIZE and FONTBASESIZE.
int addFontSizeMacros(Runway* runway);
// FONTFAMILY and FONTBASEFAMILY.
int addFontFamilyMacros(Runway* runway);
// FONTNAME, FONTBASENAME and FULLFONTNAME.
int addFontNameMacros(Runway* runway);
// COLOR and COLOUR.
int addColourMacro(Runway* runway);
// COLORINDEX and COLOURINDEX.
int addColourIndexMacro(Runway* runway);
// All of the above in this order. 0 or the first failure.
int registerFontMacros(Runway* runway);
