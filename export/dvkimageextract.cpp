#include "export/dvkimageextract.h"

#include <string>

#include "content/zpimage.h"
#include "render/picexport.h"
#include "runtime/diag.h"

int dvkImageExtractVisual(ZPPage* page, ZPVisual* visual, const char* path, int format) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!page || !path || !*path || !image || format < DVK_EXTRACT_JPEG || format > DVK_EXTRACT_PNG) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkImageExtractVisual");
    return DVK_ERR_INVALID_ARG;
  }
  if (!image->details || image->details->stencil || image->width == 0 || image->height == 0) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "%s", "dvkImageExtractVisual");
    return DVK_ERR_INVALID_IMAGE;
  }
  DVKPicInfo* picture = dvkPicInfoCreate(page, visual, 1);
  if (!picture) {
    std::string why = dvkErrorGetMessage();
    DVKERR(DVK_ERR_INVALID_IMAGE, "dvkImageExtractVisual: %s", why.c_str());
    return DVK_ERR_INVALID_IMAGE;
  }
  DVKPicWriteOptions options;
  options.flags = format == DVK_EXTRACT_JPEG ? DVK_PICOUT_JPEG : format == DVK_EXTRACT_TIFF ? DVK_PICOUT_TIFF
                                                                                            : DVK_PICOUT_PNG;
  options.quality = 100;
  // A soft mask goes along as the picture's alpha (PNG and TIFF), so that an image put back from
  // the picture keeps its transparency.
  const auto width = static_cast<int32_t>(image->width), height = static_cast<int32_t>(image->height);
  int rc = dvkPicWrite(page, picture, &options, path, width, height, 72.0);
  dvkPicInfoFree(picture);
  return rc ? dvkErrorCodeOr(rc) : 0;
}
