// The character formatting of a translation export: while a paragraph is written character by
// character, tags whose attribute no longer matches the character are closed (with every tag opened
// after them) and tags for attributes the character has and no open tag shows are opened. The tags
// are the markup sections of the translation configuration, expanded with the translation macros.
// Also the character styles of a paragraph: groups of characters of equal formatting, numbered per
// paragraph, which CHARSTYLE_DEFS and the CHARSTYLE_USE tags refer to.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPFont;
struct ZPTLine;
struct ZPTLSelect;
struct ZPTransMacroState;
struct ZPVisual;

// The markup sections the formatting opens and closes (their positions in the 32-section list).
enum {
  ZPTRANS_BOLD = 0,
  ZPTRANS_ITALIC = 1,
  ZPTRANS_COLOUR = 8,
  ZPTRANS_COLOUR_ID = 9,
  ZPTRANS_UNDERLINE = 18,
  ZPTRANS_FONT = 19,
  ZPTRANS_FONT_SIZE = 20,
  ZPTRANS_TEXT_RISE = 22,
  ZPTRANS_TEXT_SCALE = 23,
  ZPTRANS_CHARSTYLE_DEFS = 26,
  ZPTRANS_CHARSTYLE_USE = 27,
  ZPTRANS_RAW_CHAR = 30,
  ZPTRANS_HREF = 31,
};

// One character style of a paragraph.
struct ZPTransCharStyle {
  ichar name[30];       // the first 29 characters of the word where the style was first found
  ZPVisual* sample;     // the first character with this style, its line and index
  ZPTLine* sampleLine;
  int32_t sampleIndex;
  int32_t scale;        // horizontal scale in percent, rounded half up
  float size, rise;     // points, truncated to one decimal
  uint32_t colour;      // 0xRRGGBB on the character's page
  ZPFont* font;
  uint8_t underline, raw;
  char link[256];       // "xref:%x" of the link annotation at the character; empty when none
};

// The formatting state of one export: the open state of each section (0 while closed; the scale's
// is 100 when made), the open font and colour, and the tag stack.
struct ZPTransFormatter {
  ZPTransMacroState* macros = nullptr;
  std::string* out = nullptr;      // where the End and Start texts go
  double open[32] = {};
  ZPFont* openFont = nullptr;
  uint32_t openColour = 0;
  int32_t stack[100] = {};
  int32_t top = -1;
  std::vector<int32_t> closeList, openList;
  ZPTransFormatter() { open[ZPTRANS_TEXT_SCALE] = 100; }
};

// Closes and opens the tags for the macros' current text (its line and index) and writes their texts; white space
// closes only underline and opens only underline. The caller passes no paragraph or line marks. 0 or the failing code (what
// was written stays).
int transFormatChar(ZPTransFormatter* f, bool whiteSpace);
// Closes every open tag from the top of the stack and writes their End texts (a paragraph's end).
int transTagsCloseAll(ZPTransFormatter* f);
// Puts the section, and every section above it on the stack, on the close list (nothing when it is
// not on the stack). transTagOpen pushes a section and puts it on the open list.
void transTagClose(ZPTransFormatter* f, int32_t section);
void transTagOpen(ZPTransFormatter* f, int32_t section);
// Write the close list (End texts; the states become 0) or the open list (Start texts), in list
// order, stopping at the first failure; the list is emptied.
int transTagsWriteEnds(ZPTransFormatter* f);
int transTagsWriteStarts(ZPTransFormatter* f);
void transTagPush(ZPTransFormatter* f, int32_t section);  // ignored when full
int32_t transTagPop(ZPTransFormatter* f);                 // -1 when empty
int32_t transTagTop(const ZPTransFormatter* f);           // -1 when empty
int32_t transTagFind(const ZPTransFormatter* f, int32_t section);  // position from the top, -1

// The character styles of the paragraph and their count (free()); every character's style number
// goes into numbers (white space that continues the style before it takes 0). NULL when the
// paragraph has no characters or memory runs out.
ZPTransCharStyle* zpTLComputeCharStyles(ZPTLSelect* paragraph, int32_t* count,
                                        std::unordered_map<const ZPVisual*, int32_t>* numbers);
// Whether two styles are equal (fonts and colours not looked at with ignoreFontAndColour).
bool zpCharStyleEqual(const ZPTransCharStyle* a, const ZPTransCharStyle* b, bool ignoreFontAndColour);
// A style record of a character: its line gives the page the colour and the link are read on.
void zpCharStyleFill(ZPTransCharStyle* style, ZPVisual* character, ZPTLine* line, int32_t index);

// 1 when the Unicode text of the character's first code holds a surrogate unit, else 0.
int zpTextIsRawChar(ZPVisual* character);
// 1 when the text holds no unit between U+D800 and U+DFFF.
int istrHasNoSurrogate(const ichar* text);
// The tidied name of a font (ZPFONTNAME_SIZE bytes); empty for none.
std::string zpTransFontName(ZPFont* font);
// The bounds of a laid-out character on its page; false when it has none.
bool zpTransCharBounds(ZPTLine* line, int32_t index, ZPRect* box);
// "xref:%x" of the link annotation over a laid-out character; empty when none.
std::string zpTransLinkOf(ZPTLine* line, int32_t index);
// The text rise of a character in points (positive raises).
double zpTransTextRise(ZPVisual* character);
