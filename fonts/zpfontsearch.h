// Searches for a font that can show what another cannot: the substitute for one character or a
// whole text, the CJK fallback program of a CID font that is not embedded, a bold or italic
// sibling, the look-up by name with its Times fallback and the document's default font; and the
// style codes these searches compare.
#pragma once
#include <cstdint>

#include <cstddef>

#include "runtime/dvktypes.h"

struct ZPDoc;
struct ZPFont;
struct ZPRawFont;
struct ZPFontListEntry;

// ---- Style codes: 0 regular, 1 bold, 2 italic, 3 bold italic ---------------------------------------
enum : int32_t {
  ZPFONT_STYLE_REGULAR = 0,
  ZPFONT_STYLE_BOLD = 1,
  ZPFONT_STYLE_ITALIC = 2,
  ZPFONT_STYLE_BOLD_ITALIC = 3,
};

// The style of name (NULL: the font's own name) by the bold-name and italic tests.
int32_t zpFontGetStyleCode(const char* name, ZPFont* font);
// The same, the font's name tidied first when no name is given.
int32_t zpFontNameGetStyleCode(const char* name, ZPFont* font);
// 1 when the bold and italic tests of name (or the font) give exactly style.
int zpFontHasStyle(const char* name, ZPFont* font, int32_t style);
int zpFontStyleIsBold(int32_t style);
int zpFontStyleIsItalic(int32_t style);
int zpFontIsBoldOnly(const char* name, ZPFont* font);
int zpFontIsItalicOnly(const char* name, ZPFont* font);
int zpFontIsBoldItalic(const char* name, ZPFont* font);
// "Normal", "Bold", "Italic", "Bold Italic"; "Unknown" for any other code.
const char* zpFontStyleName(int32_t style);

// The generic (Arial, Times New Roman or Courier) name of the font's class in its style, into out
// (at least 32 bytes); an empty text without a font. Returns out.
char* zpFontGenericName(ZPFont* font, const char* name, char* out);

// ---- CJK programs ----------------------------------------------------------------------------------
// The installed program that draws a CID font whose own program is missing: the Noto CJK face of
// the font's character collection (Japan1, GB1, CNS1, Korea1), serif or sans by the font's name and
// descriptor. It becomes the font's program (fontFilePath the file, fontFileKept 1) with a
// CIDToGIDMap through the collection's UCS2 CMap. Files of sizeLimit bytes or more (0: no limit)
// are passed over. NULL when none fits.
ZPRawFont* zpFontGetCJKFallback(ZPDoc* doc, ZPFont* font, int64_t sizeLimit);
// The system program of a Type 0 font without a usable program of its own: the best-guess installed
// font for its name, else the CJK fallback. NULL when neither is found.
ZPRawFont* zpType0RawFontFromSystem(ZPDoc* doc, ZPFont* font, const char* name);
// For a CID font drawn by a program that is not its own: a CIDToGIDMap from each CID through the
// font's UCS2 CMap to the program's Unicode cmap. 0 (nothing to do for other fonts) or the error.
int zpFontBuildSubstituteCidToGid(ZPDoc* doc, ZPFont* font);
// The name of the document's CJK default font (cached in the document), or NULL.
const char* zpDocGetCJKDefaultFontName(ZPDoc* doc);
ZPFont* zpDocLoadCJKDefaultFont(ZPDoc* doc);

// ---- Searches over the font lists ------------------------------------------------------------------
ZPFont* zpFontListFindCharFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name, ichar ch,
                               int editorOnly, int* directMatch);
ZPFont* zpFontListFindTextFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                               const ichar* text, int editorOnly, int* allShown);
// 1 when the font's codes are glyph numbers of a program the file does not carry (a CID font on
// an Identity CMap without its program): what another reader draws and extracts for them is its
// own guess, so typed text takes a substitute instead.
int zpFontCodesNeedMissingProgram(ZPFont* font);
// 1 when the file carries the font's program, or the save will (a font taken from the system).
int zpFontCarriesProgram(ZPFont* font);
// 1 when the file does not carry what shows the character in the font, whatever program this
// machine stands in for it: the font's program is not in the file and its codes are glyph numbers
// of that program, or (a simple text font) its encoding does not code the character under a name
// of the standard Latin set, which every reader's stand-in has, nor does its ToUnicode map give a
// code the character (drawn as the page's own text in that code is). Typed text takes an embedded
// substitute then.
int zpFontFileLacksChar(ZPFont* font, ichar ch);
ZPFont* zpFontFindSubstituteX(ZPDoc* doc, ZPFont* font, const char* name, ichar ch);
ZPFont* zpFontFindSubstitute(ZPDoc* doc, ZPFont* font, ichar ch);
// Any installed font that draws the character, for a typed character that no font of its
// family has (a rare or private-use one): NULL when no installed font has it.
ZPFont* zpFontFindAnyForChar(ZPDoc* doc, ichar ch);
ZPFont* zpFontFindForTextX(ZPDoc* doc, ZPFont* font, const char* name, const ichar* text, int* allShown);
ZPFont* zpFontFindForText(ZPDoc* doc, ZPFont* font, const ichar* text);
ZPFont* zpDocFindStyleVariant(ZPDoc* doc, ZPFont* font, int32_t style, int* found);
ZPFont* zpDocGetFontByName(ZPDoc* doc, const char* name, int tidy, int keepSimple);
ZPFont* zpDocGetDefaultFont(ZPDoc* doc);

// The renaming of the substitute search: TimesRoman and Times to TimesNewRoman, Courier to
// CourierNew, and (renameHelvetica) HelveticaNeue and Helvetica to Arial. withCourierAndNeue clear
// gives the text search's three rules. 1 with out (size bytes) filled, else 0.
// The switch that lets the searches fall back on generic names (off from the start; a document's
// translation turns it on while it substitutes fonts). Per thread.
void zpSetGenericFontNames(int32_t on);
int32_t zpGetGenericFontNames();

int zpFontSubstituteRename(const char* name, int renameHelvetica, int withCourierAndNeue, char* out, size_t size);
