// The character input map and the output maps of fonts.
//
// An output map holds, per 16-bit character value, an owned replacement text. The input map holds
// one output map per font name: the text of each code that editing added to that font, which the
// font code reads back when it turns the font's codes into Unicode.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer;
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

// One font of the input map.
struct DVKInputMapFont {
  char* fontName;        // owned
  DVKOutputMap* map;     // owned
};

struct DVKInputMap {
  DVKInputMapFont* fonts;  // owned, in the order the fonts were first added
  int32_t count;
  int32_t capacity;
};

// Gives a replacement text (heap; the caller frees it) for a character an output map has no text
// for, or NULL to keep the character as it is.
typedef ichar* (*DVKOutputMapCallback)(uint32_t code, void* context);

// ---- Input map -------------------------------------------------------------------------------
// An empty input map; NULL with DVK_ERR_NO_MEMORY when memory runs out.
DVKInputMap* dvkInputMapCreate();
// Frees the map with every output map it holds; NULL is accepted.
void dvkInputMapFree(DVKInputMap* map);
// Sets the text of a code (0-65535) in the font's output map, making that map when the font has
// none yet (created, when given, says whether it was made). 0, or DVK_ERR_INVALID_ARG for a NULL
// map, font name or text or a code beyond 16 bits, or DVK_ERR_NO_MEMORY when memory runs out.
int dvkInputMapAddChar(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                       int* created);
// The output map of a font name (compared byte for byte), or NULL.
DVKOutputMap* dvkInputMapGetOutputMap(const DVKInputMap* map, const char* fontName);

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
