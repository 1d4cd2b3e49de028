/*
 * Makes, changes and frees the record of picture settings that the export works with. Creation
 * allocates the block, fills in the non-zero defaults and sets both template texts through the
 * same setter that callers use. The setters do nothing for a null style, and the getters then give
 * a fallback value. The record owns its image list together with the function that releases it, so
 * freeing the record closes the list first.
 */
#include "analysis/dvkpicstyle.h"

#include <cstdlib>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

DVKPicStyle* dvkPicStyleCreate() {
  auto* pic = static_cast<DVKPicStyle*>(dvkCalloc(sizeof(DVKPicStyle), "Picture style"));
  if (!pic) {
    DVKERR(DVK_ERR_NO_MEMORY, "DVKPicStyle object");
    return nullptr;
  }
  pic->flags = 0x3001;
  pic->colourFormat = 4;
  pic->quality = 85;
  pic->writerA = 60;
  pic->writerB = 4;
  pic->minWidth = 2;
  pic->minHeight = 2;
  dvkPicStyleSetTemplates(pic, "Taken from page [PAGENUM] of [TITLE]", "[AUTHOR]");
  return pic;
}

void dvkPicStyleCloseImageList(DVKPicStyle* picStyle) {
  if (!picStyle || !picStyle->imageList) return;
  if (picStyle->freeImageList) picStyle->freeImageList(picStyle->imageList);
  // Both fields are cleared after the release, so a second close, or a later free of the record,
  // does not release the same list twice.
  picStyle->imageList = nullptr;
  picStyle->freeImageList = nullptr;
}

void* dvkPicStyleGetImageList(const DVKPicStyle* picStyle) { return picStyle ? picStyle->imageList : nullptr; }

void dvkPicStyleFree(DVKPicStyle* picStyle) {
  dvkPicStyleCloseImageList(picStyle);
  free(picStyle);
}

void dvkPicStyleSetQuality(DVKPicStyle* picStyle, int32_t quality) {
  if (picStyle) picStyle->quality = quality > 100 ? 100 : quality < 6 ? 5 : quality;
}

int dvkPicStyleSetTemplates(DVKPicStyle* picStyle, const char* first, const char* second) {
  if (!picStyle) return 0;
  auto set = [](ichar* field, const char* text) {
    if (!text) return;
    ichar* wide = utf8toistrAlloc(text);
    size_t n = 0;
    // Stops at 99 units, so the terminator still fits in the last element of the array. When the
    // conversion gives null, n stays 0 and the template becomes empty.
    for (; wide && wide[n] && n < DVK_PICSTYLE_TEMPLATE_SIZE - 1; n++) field[n] = wide[n];
    field[n] = 0;
    free(wide);
  };
  set(picStyle->firstTemplate, first);
  set(picStyle->secondTemplate, second);
  return 0;
}

void dvkPicStyleGetTemplates(const DVKPicStyle* picStyle, char** first, char** second) {
  // A null style still sets the outputs, to null, so the caller never reads an uninitialised
  // pointer and can call free() either way.
  if (first) *first = picStyle ? istrtoUTF8Alloc(picStyle->firstTemplate) : nullptr;
  if (second) *second = picStyle ? istrtoUTF8Alloc(picStyle->secondTemplate) : nullptr;
}

void dvkPicStyleSetFlags(DVKPicStyle* picStyle, uint32_t flags) {
  if (picStyle) picStyle->flags = flags;
}

uint32_t dvkPicStyleGetFlags(const DVKPicStyle* picStyle) { return picStyle ? picStyle->flags : 0; }

int dvkPicStyleSetColourFormat(DVKPicStyle* picStyle, int32_t format) {
  if (!picStyle) return 0;
  picStyle->colourFormat = format;
  if (format >= 1 && format <= 5) return 0;
  DVKERR(19, "Render colour format");
  return 19;
}

int32_t dvkPicStyleGetColourFormat(const DVKPicStyle* picStyle) { return picStyle ? picStyle->colourFormat : -1; }

void dvkPicStyleSetFormatParam(DVKPicStyle* picStyle, int32_t value) {
  if (picStyle) picStyle->formatParam = value;
}

void dvkPicStyleSetResolution(DVKPicStyle* picStyle, float x, float y, int32_t mode) {
  if (!picStyle) return;
  picStyle->resolutionX = x;
  picStyle->resolutionY = y;
  picStyle->mode = mode;
}
