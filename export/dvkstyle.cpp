#include "export/dvkstyle.h"

#include <cstdlib>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

DVKStyle* dvkStyleCreate() { return static_cast<DVKStyle*>(dvkCalloc(sizeof(DVKStyle), "Output style")); }

void dvkStyleFree(DVKStyle* style) {
  if (!style) return;
  if (style->ownsPicStyle) dvkPicStyleFree(style->picStyle);
  free(style);
}

void dvkStyleSetPicStyle(DVKStyle* style, DVKPicStyle* picStyle, int own) {
  if (!style) return;
  if (style->ownsPicStyle && style->picStyle != picStyle) dvkPicStyleFree(style->picStyle);
  style->picStyle = picStyle;
  style->ownsPicStyle = own ? 1 : 0;
}

DVKPicStyle* dvkStyleGetPicStyle(const DVKStyle* style) { return style ? style->picStyle : nullptr; }

void dvkStyleSetOutputMap(DVKStyle* style, DVKOutputMap* map) {
  if (style) style->outputMap = map;
}

DVKOutputMap* dvkStyleGetOutputMap(const DVKStyle* style) { return style ? style->outputMap : nullptr; }

DVKPicStyle* dvkPicStyleCreate() {
  return static_cast<DVKPicStyle*>(dvkCalloc(sizeof(DVKPicStyle), "Picture style"));
}

void dvkPicStyleFree(DVKPicStyle* picStyle) { free(picStyle); }

void dvkPicStyleSetFlags(DVKPicStyle* picStyle, uint32_t flags) {
  if (picStyle) picStyle->flags = flags;
}

void dvkPicStyleSetColourFormat(DVKPicStyle* picStyle, int32_t format) {
  if (picStyle) picStyle->colourFormat = format;
}

void dvkPicStyleSetResolution(DVKPicStyle* picStyle, float x, float y, int32_t mode) {
  if (!picStyle) return;
  picStyle->resolutionX = x;
  picStyle->resolutionY = y;
  picStyle->mode = mode;
}
