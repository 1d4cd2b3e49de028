// A font's family member of another style, for Bold and Italic on text: the document's own fonts
// of the family first, then a standard font's sibling among the standard 14 (Times-Roman's
// Times-Italic, which needs no program in the file, like the font itself), then the installed
// fonts of the family as fontconfig names it (through the alias table: Times is drawn by Nimbus
// Roman, Arial by Liberation Sans).
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPFont;

// The standard 14 name of name's family in style (1 bold, 2 italic, 3 both): name is one of the
// twelve standard text fonts (Times, Helvetica, Courier and their styles; a subset tag is
// allowed). NULL for any other name.
const char* zpStandardFontSiblingName(const char* name, int32_t style);
// The document's standard text font of that name without a program of its own, made (Type 1,
// WinAnsiEncoding) when the document has none. NULL (recorded) when name is not a standard text
// font or memory runs out.
ZPFont* zpDocGetStandardFont(ZPDoc* doc, const char* name);
// The style's family member of the font, in the order above; NULL when the family has none.
ZPFont* zpDocFindStyledFont(ZPDoc* doc, ZPFont* font, int32_t style);
