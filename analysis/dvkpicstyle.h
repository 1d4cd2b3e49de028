// Picture styles: how the export writes pictures (format and option bits, colour format, quality,
// resolution, the smallest picture listed, the texts written into a picture's information). The
// page object lists a page's pictures through one (analysis/dvkpage.h); the export's styles hold
// one each (export/dvkstyle.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

enum { DVK_PICSTYLE_TEMPLATE_SIZE = 100 };

struct DVKPicStyle {
  uint32_t flags;       // format and option bits (0x3001 when made)
  int32_t colourFormat; // render colour format 1 to 5 (4 when made)
  int32_t quality;      // compression quality 5 to 100 (85)
  int32_t writerA;      // handed to the picture writer as a byte (60)
  int32_t writerB;      // (4)
  float resolutionX;    // resolution values (dots per inch, or pixels in DVK_PICRES_PIXELS mode)
  float resolutionY;
  int32_t minWidth;     // images below either size are not listed (2, 2)
  int32_t minHeight;
  int32_t mode;         // resolution mode
  int32_t formatParam;  // handed to the picture writer
  ichar firstTemplate[DVK_PICSTYLE_TEMPLATE_SIZE];   // macro texts written into a picture's text information
  ichar secondTemplate[DVK_PICSTYLE_TEMPLATE_SIZE];
  void* imageList;                   // a multi-image collection the picture writer opened, owned
  void (*freeImageList)(void* list); // how that collection is released
  int32_t fixedResolution;           // resolution of zone renders; 0: computed
};

// A picture style with the defaults above; NULL with error 4 "DVKPicStyle object".
DVKPicStyle* dvkPicStyleCreate();
// Releases the image list and frees the record; NULL is accepted.
void dvkPicStyleFree(DVKPicStyle* picStyle);
void dvkPicStyleCloseImageList(DVKPicStyle* picStyle);
void* dvkPicStyleGetImageList(const DVKPicStyle* picStyle);
// Above 100 gives 100, below 6 gives 5.
void dvkPicStyleSetQuality(DVKPicStyle* picStyle, int32_t quality);
// Each non-null text replaces its template, cut to 99 characters; 0.
int dvkPicStyleSetTemplates(DVKPicStyle* picStyle, const char* first, const char* second);
// New 8-bit (UTF-8) copies of the templates (free()); an output may be NULL.
void dvkPicStyleGetTemplates(const DVKPicStyle* picStyle, char** first, char** second);
void dvkPicStyleSetFlags(DVKPicStyle* picStyle, uint32_t flags);
uint32_t dvkPicStyleGetFlags(const DVKPicStyle* picStyle);
// 0 for 1 to 5; otherwise error 19 "Render colour format" (the value is stored all the same).
int dvkPicStyleSetColourFormat(DVKPicStyle* picStyle, int32_t format);
// The format; -1 for NULL.
int32_t dvkPicStyleGetColourFormat(const DVKPicStyle* picStyle);
void dvkPicStyleSetResolution(DVKPicStyle* picStyle, float x, float y, int32_t mode);
void dvkPicStyleSetFormatParam(DVKPicStyle* picStyle, int32_t value);
