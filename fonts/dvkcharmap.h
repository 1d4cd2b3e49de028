// The character input map and the output maps of fonts.
//
// An output map holds, per 16-bit character value, an owned replacement text. The input map holds
// one output map per font name: the text of each code that editing added to that font, which the
// font code reads back when it turns the font's codes into Unicode.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKPrefs;
struct ZPCharArray;

enum { DVK_OUTPUT_MAP_SLOTS = 65536 };
enum { DVK_OUTPUT_CASE_NONE = 0, DVK_OUTPUT_CASE_UPPER = 1, DVK_OUTPUT_CASE_LOWER = 2 };

// One heap block. The font code reads `entries` directly, so the table comes first. A new map has
// one entry: the blank marker U+E001 reads as a space.
struct DVKOutputMap {
  ichar* entries[DVK_OUTPUT_MAP_SLOTS];  // owned text of each value; NULL: none
  int32_t caseMode;                      // 0 off, 1 upper, 2 lower, 3 title case
  uint32_t caseState;                    // title case: 1 a word begins next, 2 inside a word
  char dblByteEscStart[20];
  char dblByteEscEnd[20];
  uint8_t flags;                         // 8: double-byte numbers in decimal; 0x10: UTF-8 output
  char encoding[103];
  uint32_t usedFirst, usedEnd;           // entries outside [usedFirst, usedEnd) are all NULL
};

// One font map of the input map: how the codes of the fonts whose names match `name` read.
struct DVKFontMap {
  int8_t ignore;
  int8_t preserveLineBreaks;
  int8_t symbol;       // 1 yes, 0 no, -1 unknown
  int8_t monospace;    // the same
  int8_t serif;        // the same
  int8_t superscript;
  int8_t subscript;
  int8_t glyphNames;
  ichar* glyphStart;   // owned or NULL
  ichar* glyphEnd;     // owned or NULL
  ichar* glyphFormat;  // owned or NULL; when set, start and end are NULL
  uint16_t hyphen;     // the code that is this font's hyphen (45 when none)
  char* name;          // owned pattern: '*' any run, '?' one character, matched ignoring case
  DVKOutputMap* map;   // owned code-to-text table
  DVKFontMap* next;
};

struct DVKInputMap {
  DVKFontMap* fonts;       // newest first
  ichar glyphStart[50];    // "[" at creation
  ichar glyphEnd[50];      // "]" at creation
};

// Gives a replacement text (heap; the caller frees it) for a character an output map has no text
// for, or NULL to keep the character as it is.
typedef ichar* (*DVKOutputMapCallback)(uint32_t code, void* context);

// ---- Input map -------------------------------------------------------------------------------
// An empty input map; NULL with DVK_ERR_NO_MEMORY "dvkInputMapCreate" when memory runs out.
DVKInputMap* dvkInputMapCreate();
// Frees the map with every font map it holds; NULL is accepted.
void dvkInputMapFree(DVKInputMap* map);
// Sets the text of a code (0-65535) in the table of the font map that the name selects, making
// one for the name when none matches (created, when given, says whether it was made). 0, or
// DVK_ERR_INVALID_ARG for a NULL map, font name or text or a code beyond 16 bits, or
// DVK_ERR_NO_MEMORY when memory runs out.
int dvkInputMapAddChar(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                       int* created);
// The same; a NULL text empties the code.
int dvkInputMapSetEntry(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                        int* created);
// The table of the font map the name selects, or NULL.
DVKOutputMap* dvkInputMapGetOutputMap(const DVKInputMap* map, const char* fontName);
DVKOutputMap* dvkInputMapGetFontTable(const DVKInputMap* map, const char* fontName);
// A new font map for the pattern, first in the list; NULL with DVK_ERR_NO_MEMORY
// "dvkInputMapSetTable" (nothing added).
DVKFontMap* dvkInputMapSetTable(DVKInputMap* map, const char* name);
// The font map whose pattern matches the whole name ignoring case: the longest pattern, and among
// equal lengths the newest. NULL when none (or for a NULL map or name).
DVKFontMap* dvkInputMapFindFont(const DVKInputMap* map, const char* name);
// The font map before font in the list; NULL for the first or an unknown one.
DVKFontMap* dvkInputMapPrevFont(const DVKInputMap* map, const DVKFontMap* font);
void dvkInputMapRemoveFont(DVKInputMap* map, const char* name);
int dvkInputMapHasFont(const DVKInputMap* map, const char* name);
// Copies the code's text (at most 29 characters and a zero; buffer of 30) and returns its length;
// -1 when no font map matches or the code has none.
int32_t dvkInputMapGetEntryText(const DVKInputMap* map, const char* name, uint32_t code, ichar* buffer);
// Codes 0-255 from the array of 256 texts (NULL empties a code). 0 or the error code.
int dvkInputMapSetLowTable(DVKInputMap* map, const char* name, const ichar* const* texts);
// Flag setters: select or create the font map, store the value. 0 or the error code.
int dvkInputMapSetIgnore(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetPreserveLineBreaks(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetSymbol(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetMonospace(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetSerif(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetSuperscript(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetSubscript(DVKInputMap* map, const char* name, int value);
int dvkInputMapSetGlyphNames(DVKInputMap* map, const char* name, int value);
// With a format: start and end become NULL and the format is copied; without: start and end are
// copied (NULL stays NULL) and the format becomes NULL.
int dvkInputMapSetGlyphFormat(DVKInputMap* map, const char* name, const ichar* start, const ichar* end,
                              const ichar* format);
// The hyphen becomes code (45 for 0); DVK_ERR_NO_SUCH_OBJECT "Font Map: '%s'" when no font map
// matches (this setter does not create one).
int dvkInputMapSetHyphen(DVKInputMap* map, const char* name, uint32_t code);
// Every font map of source, in list order, into destination (flags, hyphen, glyph start and end,
// non-empty table entries). 0 or the error code.
int dvkInputMapMerge(DVKInputMap* destination, const DVKInputMap* source);
// Section kind "FONT MAP:" of a preference file: every section whose name begins with it, in
// file order. 0 or the error code (what was read before stays).
int dvkInputMapLoad(DVKInputMap* map, const DVKPrefs* prefs);
// One "FONT MAP:" section per font map, oldest first, so a load gives the same list back.
int dvkInputMapSave(const DVKInputMap* map, DVKPrefs* prefs);
// The picture scan asks these for a font name alone; no input map is consulted: 0.
int dvkInputMapIsSuperscriptFont(const char* name);
int dvkInputMapIsSubscriptFont(const char* name);
// 1 when the name is exactly "EditControl" (the pseudo font of form-field text), else 0.
int isEditControlFontName(const char* name);
// 1 when name matches the whole pattern ('*' any run, '?' one character) ignoring case.
int dvkFontPatternMatch(const char* pattern, const char* name);

// ---- Output map ------------------------------------------------------------------------------
// A map whose only text is the blank marker's space; NULL with DVK_ERR_NO_MEMORY when memory runs
// out.
DVKOutputMap* dvkOutputMapCreate();
// Frees the map and its texts; NULL is accepted.
void dvkOutputMapFree(DVKOutputMap* map);
// Sets (text non-NULL, copied) or removes (NULL) the text of one value. 0, or DVK_ERR_NO_MEMORY
// when memory runs out.
int dvkOutputMapSetEntry(DVKOutputMap* map, ichar c, const ichar* text);
// The text of c, or NULL when it has none (or for a NULL map).
const ichar* dvkOutputMapFind(const DVKOutputMap* map, ichar c);
// Appends text to the buffer through the map: the map's case change first, then each character's
// text, characters without one as themselves (NULL map: as it is). 0 or the buffer's error code.
int dvkOutputMapAppend(const DVKOutputMap* map, DVKBuffer* buffer, const ichar* text);
// The lowest code whose text equals text exactly; -1 when none (or for a NULL map or text).
int32_t dvkOutputMapFindEntry(const DVKOutputMap* map, const ichar* text);
// Copies at most size - 1 units of the code's text into buffer, terminated; the length copied, or
// -1 when the code has no text (or the map, buffer or size is missing).
int32_t dvkOutputMapGetEntryText(const DVKOutputMap* map, uint32_t code, ichar* buffer, int32_t size);
// Fills result (its capacity is the room) from source: each character whose first 16-bit value
// has a text gives one character per unit of it, only that first value differing (the code stays
// in the second); a code without text takes the callback's text, or is copied unchanged
// when the callback gives NULL, or is dropped when there is no callback. A text that does not fit
// is cut. 0, or DVK_ERR_BUFFER_TOO_SMALL "Output mapping ran out of space" when the result is full
// before every source character was taken (result->count then holds what was written).
int dvkOutputMapMapChars(const DVKOutputMap* map, ZPCharArray* result, const ZPCharArray* source,
                         DVKOutputMapCallback callback, void* context);
// Sequence mappings do not exist: count 0 and NULL.
void* dvkOutputMapGetExtraList(const DVKOutputMap* map, int32_t* count);
void* dvkOutputMapGetSequenceMappings(const DVKOutputMap* map, int32_t* count);

// Widens the 8-bit text byte by byte and sets it; DVK_ERR_LIMIT_CHECK "CHAR MAP entry too long"
// for 100 bytes or more.
int dvkOutputMapSetEntryC(DVKOutputMap* map, ichar c, const char* text);
// Every non-empty slot of source replaces the destination's; 0 or the error code.
int dvkOutputMapCopy(DVKOutputMap* destination, const DVKOutputMap* source);
// The slot's text (not a copy) or NULL; U+E002 reads slot 0.
const ichar* dvkOutputMapGetEntry(const DVKOutputMap* map, uint32_t c);
// The lowest character whose text begins with "-"; 0 when none.
int32_t dvkOutputMapFindHyphen(const DVKOutputMap* map);
// Mode 0-3 (the case state becomes 1); else DVK_ERR_INVALID_ARG "Case mode invalid".
int dvkOutputMapSetCaseMode(DVKOutputMap* map, int32_t mode);
void dvkOutputMapResetCase(DVKOutputMap* map);
// Maps text into [out, end): the characters written, terminated; -1 with DVK_ERR_BUFFER_TOO_SMALL
// "Output mapping ran out of space" when the text (and its terminator) does not fit.
int64_t dvkOutputMapApply(DVKOutputMap* map, ichar* out, ichar* end, const ichar* text);
// Appends the mapped text to the buffer; 0 or the buffer's error code.
int dvkOutputMapApplyToBuffer(DVKOutputMap* map, DVKBuffer* buffer, const ichar* text);
// (Sending mapped text to a nozzle, dvkOutputMapApplyToNozzle, is the nozzles': export/dvknozzle.h.)
// A new text: each character with a text is replaced by at most its first 11 characters.
ichar* dvkOutputMapApplyAlloc(DVKOutputMap* map, const ichar* text);
// Section "CHAR MAP" of a preference file. 0, DVK_ERR_PARSING "Duplicate definition in [CHAR MAP]
// of char %o (octal) - \"%s\"" for a second definition of a character below 255, or the error code.
int dvkOutputMapLoad(DVKOutputMap* map, const DVKPrefs* prefs);
int dvkOutputMapSave(const DVKOutputMap* map, DVKPrefs* prefs);
