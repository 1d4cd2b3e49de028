// Output styles and picture styles of the export. A style writes its text through an output map
// (fonts/dvkcharmap.h).
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKOutputMap;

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

// ---- Styles -------------------------------------------------------------------------------
// NULL with DVK_ERR_NO_MEMORY "Output style" / "Picture style" when memory runs out.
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
