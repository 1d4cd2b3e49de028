// Formatted text (a small HTML-like XML fragment: strong, em, u, span with a style, p, ul, li)
// applied to a text selection: the fragment is flattened into plain UTF-8 text and a list of
// format records, each a character range with the properties found for it, and each record is
// applied to the sub-selection of its range. Fragments come from outside (translation, the
// clipboard): nesting is bounded and every text is cut to its field.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct EZXml;
struct ZPDoc;
struct ZPFont;
struct ZPTLSelect;
struct ZPTLCopy;
struct ZPTLine;
struct ZPVisual;
struct ZPCharArray;

// Pending-property bits of a record: set at first, cleared when the property is found.
enum : uint32_t {
  ZPFORMAT_BOLD = 0x01,
  ZPFORMAT_UNDERLINE = 0x02,
  ZPFORMAT_SIZE = 0x04,
  ZPFORMAT_RISE = 0x08,
  ZPFORMAT_COLOUR = 0x10,
  ZPFORMAT_FAMILY = 0x20,
  ZPFORMAT_SCALE = 0x40,
  ZPFORMAT_ALIGN = 0x80,
  ZPFORMAT_ITALIC = 0x100,
  ZPFORMAT_LINK = 0x200,
  ZPFORMAT_ALL = 0x3FF,
};

// Deepest element nesting the flattening walks; a deeper fragment is refused.
enum { ZPFORMAT_MAX_DEPTH = 64 };

// One format record; the records of a fragment lie one after another in a DVKBuffer.
struct ZPFormatSpec {
  uint32_t pending;
  int32_t first;          // first character of the range
  int32_t last;           // last character (inclusive); first - 1 for an empty range
  float size;             // points, 0 when not given
  float relativeSize;     // factor of the base size, -1 when not given
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  int32_t alignment;      // alignment code, 0 when not given
  int32_t listLevel;
  int32_t elementId;      // the id attribute of p or li
  int32_t colourGiven;
  int32_t colour;         // 0xRRGGBB
  int32_t colourIndex;    // colour catalogue index, -1 when not given
  int32_t rawChars;
  char family[512];
  char link[201];
  float rise;
  float scale;            // percent, -1 when not given
  char elementName[30];
  EZXml* element;
};

// The element's content as new UTF-8 text (malloc, free()), its format records appended to
// records. NULL with DVK_ERR_LIMIT_CHECK for nesting deeper than ZPFORMAT_MAX_DEPTH, or with
// DVK_ERR_NO_MEMORY.
char* zpFormatTextFromXML(EZXml* element, DVKBuffer* records);
// The properties of a style attribute's text, each taken only while its bit is pending.
void zpFormatSpecParseStyle(ZPFormatSpec* spec, const char* style);
// The "font:" shorthand (the text after it): style word, weight word, size, family.
void zpFormatSpecParseFont(ZPFormatSpec* spec, const char* font);
// "colid:" and a number sets the colour catalogue index when none is set yet.
void zpFormatSpecParseClass(ZPFormatSpec* spec, const char* classText);
// The code of the longest alignment name the text begins with (case ignored): left 'L', center
// 'C', right 'R', justify 'F', justifyAll 'A', justifyRight 'f'; 'L' when none.
int32_t zpAlignFromName(const char* text);
// Relative size factor of a CSS size word the text begins with (case ignored); -1 for none.
float zpFormatRelativeSize(const char* text);

// The sub-selection of the record's range, counted from the selection's start over characters
// that are not list labels. 0, or 32 "Applying format to tokenised replace failed" when the range
// runs past the text.
int zpTLSelectFormatRange(ZPTLSelect* selection, const ZPFormatSpec* spec, ZPTLSelect** out);
// Applies the records to the selection: with list support on, the paragraphs of the selection
// leave their lists first; with alignments, the chain is reflowed first. Per record: the family
// through the document's replacement records ("(ignore)" keeps the codes), the font (the old
// characters' codes where they fit), bold and italic, colour (a catalogue index from the document's
// colour catalogue), rise, scale, underline, size, link and alignment; a p or li record starts a
// paragraph of its own (a mark inserted, later ranges shifted) and sets its list level. While the
// thread enters Unicode values, the font audit runs over the selection last (mode 1: the full
// audit, else the short one). 0 or the failing code (records before it stay applied).
int zpTLSelectReplaceFromXML(ZPDoc* doc, DVKBuffer* records, ZPTLSelect* selection, void* fontAudit,
                             ZPTLCopy* oldChars, int mode, const char* missingFont, int keepFont);

// At the first selected character for which the old characters hold one in font with the same
// code (a symbol family) or the same Unicode value, the character takes that one's font and codes
// and stops holding Unicode values; the walk ends there. 0 or an error code.
int zpTLSelectMapFontChars(ZPTLSelect* selection, ZPTLCopy* oldChars, ZPFont* font, const char* family);

// What the font audit runs with.
struct ZPFontAuditArgs {
  ZPDoc* doc;
  int mode;                 // 1: the full audit
  const char* missingFont;  // NULL: the document's default font
  int rawChars;             // the Unicode values are the font's own codes
  int keepFont;
};
// A character walk callback (ZPTLCharFn, data: ZPFontAuditArgs) for a character holding Unicode
// values. Full audit: values the font has become its codes; a space it lacks becomes the blank
// marker; any other takes the family's replacement font (its uid kept in step, its use recorded) or
// else the missing font, shown in red and still holding its values. Short audit: with keepFont a
// value the font lacks takes the missing font when that shows it, else the values become codes of
// the character's font. "Unable to locate MissingFont: %s" when no missing font loads.
int zpTLFontAuditChar(ZPVisual* character, ZPTLine* line, int32_t index, void* data);
// Unicode values re-mapped into the font's codes: the blank marker and 0 stay, a value the font
// types takes its code, a control value below 0x20 (but tab and return) the font cannot type is
// dropped, other values stay; the count follows.
void zpCharArrayRemapCodes(ZPCharArray* codes, ZPFont* font);
