// Output styles, picture styles and output character maps of the export.
//
// An output map turns characters into the target format: a case mapping first, then each
// character's replacement text; characters without an entry are written as themselves.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer;

enum { DVK_OUTPUT_CASE_NONE = 0, DVK_OUTPUT_CASE_UPPER = 1, DVK_OUTPUT_CASE_LOWER = 2 };

struct DVKOutputMapEntry {
  ichar c;
  ichar* text;          // owned replacement text
};

struct DVKOutputMap {
  int32_t caseMode;     // DVK_OUTPUT_CASE_*
  DVKOutputMapEntry* entries;   // sorted by c
  int32_t count;
  int32_t capacity;
};

struct DVKPicStyle {
  uint32_t flags;       // format bits
  int32_t colourFormat;
  float resolutionX;    // dots per inch; 0 for none fixed
  float resolutionY;
  int32_t mode;
};

struct DVKStyle {
  DVKOutputMap* outputMap;     // not owned; required for output
  int32_t ownsPicStyle;        // 1: picStyle is freed with the style
  DVKPicStyle* picStyle;
};

// ---- Output maps --------------------------------------------------------------------------
// An empty map (no case change, no entries); NULL with error 4 "Output map".
DVKOutputMap* dvkOutputMapCreate();
void dvkOutputMapFree(DVKOutputMap* map);
// Sets (text non-NULL) or removes (NULL) the replacement of one character. 0 or 4.
int dvkOutputMapSetEntry(DVKOutputMap* map, ichar c, const ichar* text);
// The replacement of c, or NULL when it has none.
const ichar* dvkOutputMapFind(const DVKOutputMap* map, ichar c);
// Appends text to the buffer through the map (NULL map: as it is). 0 or the buffer's error code.
int dvkOutputMapAppend(const DVKOutputMap* map, DVKBuffer* buffer, const ichar* text);

// ---- Styles -------------------------------------------------------------------------------
// NULL with error 4 "Output style" / "Picture style" when memory runs out.
DVKStyle* dvkStyleCreate();
// Frees the style and the picture style it owns; NULL is accepted.
void dvkStyleFree(DVKStyle* style);
// Attaches a picture style; own: the style frees it. A picture style owned before is freed.
void dvkStyleSetPicStyle(DVKStyle* style, DVKPicStyle* picStyle, int own);
DVKPicStyle* dvkStyleGetPicStyle(const DVKStyle* style);
void dvkStyleSetOutputMap(DVKStyle* style, DVKOutputMap* map);
DVKOutputMap* dvkStyleGetOutputMap(const DVKStyle* style);

DVKPicStyle* dvkPicStyleCreate();
void dvkPicStyleFree(DVKPicStyle* picStyle);
void dvkPicStyleSetFlags(DVKPicStyle* picStyle, uint32_t flags);
void dvkPicStyleSetColourFormat(DVKPicStyle* picStyle, int32_t format);
void dvkPicStyleSetResolution(DVKPicStyle* picStyle, float x, float y, int32_t mode);
