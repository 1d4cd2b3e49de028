/*
 * Both entry points end in extract, which checks the image, makes a picture record from the
 * visual, hands it to the picture writer and frees it again. One passes the visual straight on
 * with default options; the other first finds the page and visual from its argument record and
 * adds a caption, a credit and a lower quality. Missing input is an error for the first and a
 * silent 0 for the second.
 */
#include "export/dvkimageextract.h"

#include <cstdio>
#include <string>

#include "analysis/dvkpage.h"
#include "content/zpimage.h"
#include "document/zppage.h"
#include "pdf/zpfobject.h"
#include "render/picexport.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The defaults are those of dvkImageExtractVisual: no texts, quality 100, the soft mask kept. The
// pointers are borrowed and must stay valid until extract returns.
struct Texts {
  const char* caption = nullptr;
  const char* credit = nullptr;
  int32_t quality = 100;
  int noAlpha = 0;
};

int extract(ZPPage* page, ZPVisual* visual, const char* path, int format, const Texts& texts) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!page || !path || !*path || !image || format < DVK_EXTRACT_JPEG || format > DVK_EXTRACT_BMP) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkImageExtractVisual");
    return DVK_ERR_INVALID_ARG;
  }
  if (!image->details || image->details->stencil || image->width == 0 || image->height == 0) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "%s", "dvkImageExtractVisual");
    return DVK_ERR_INVALID_IMAGE;
  }
  DVKPicInfo* picture = dvkPicInfoCreate(page, visual, 1);
  if (!picture) {
    // The message is copied before the new error is recorded, because recording may replace the
    // text it is built from.
    std::string why = dvkErrorGetMessage();
    DVKERR(DVK_ERR_INVALID_IMAGE, "dvkImageExtractVisual: %s", why.c_str());
    return DVK_ERR_INVALID_IMAGE;
  }
  DVKPicWriteOptions options;
  options.flags = format == DVK_EXTRACT_JPEG   ? DVK_PICOUT_JPEG
                  : format == DVK_EXTRACT_TIFF ? DVK_PICOUT_TIFF
                  : format == DVK_EXTRACT_BMP  ? DVK_PICOUT_BMP
                                               : DVK_PICOUT_PNG;
  options.quality = texts.quality;
  options.caption = texts.caption;
  options.credit = texts.credit;
  options.noAlpha = texts.noAlpha;
  // A soft mask goes along as the picture's alpha (PNG and TIFF), so that an image put back from
  // the picture keeps its transparency.
  const auto width = static_cast<int32_t>(image->width), height = static_cast<int32_t>(image->height);
  int rc = dvkPicWrite(page, picture, &options, path, width, height, 72.0);
  // The record is freed whether or not the writing succeeded; only then is the writer's result
  // turned into an error code.
  dvkPicInfoFree(picture);
  return rc ? dvkErrorCodeOr(rc) : 0;
}

// A text cut to 99 bytes at a whole UTF-8 character.
std::string cut99(std::string text) {
  // Continuation bytes are stepped back over: if a three-byte character fills bytes 98 to 100, n
  // goes from 99 to 98 and the character is dropped whole.
  if (text.size() <= 99) return text;
  size_t n = 99;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  return text.substr(0, n);
}

}  // namespace

int dvkImageExtractVisual(ZPPage* page, ZPVisual* visual, const char* path, int format) {
  return extract(page, visual, path, format, Texts{});
}

int dvkImageExtract(const DVKImageExtractArgs* args) {
  if (!args || !args->path || !*args->path) return 0;
  ZPPage* page = args->page ? args->page : args->exportPage ? args->exportPage->corePage : nullptr;
  if (!args->image && !args->exportPage && !args->visual) return 0;
  if (!page) return 0;
  // A visual takes precedence over the image stream, which is only turned into a visual when none
  // was given.
  ZPVisual* visual = args->visual;
  if (!visual && args->image) {
    ZPStream* stream = zpObjGetStream(args->image);
    if (!stream) return 0;
    visual = zpImageCreateVisual(page, stream);
    if (!visual) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  }
  if (!visual) return 0;
  if (args->maskRefusal == -1 && zpImageGetSMask(visual)) return DVK_ERR_INVALID_IMAGE;
  // Unknown numbers become PNG here, so the range check in extract does not reject them.
  const int format = args->format == 0   ? DVK_EXTRACT_JPEG
                     : args->format == 1 ? DVK_EXTRACT_TIFF
                     : args->format == 3 ? DVK_EXTRACT_BMP
                                         : DVK_EXTRACT_PNG;
  char first[512];
  snprintf(first, sizeof first, zpGStrTr("Taken from page %d of %s"), zpPageGetIndex(page) + 1,
           args->title ? args->title : "");
  // These strings own the bytes that texts points into, so they must live until extract has
  // returned. The page number is written counting from 1.
  const std::string caption = cut99(first), credit = cut99(args->comment ? args->comment : "");
  Texts texts;
  texts.caption = caption.c_str();
  texts.credit = credit.c_str();
  texts.quality = 85;
  texts.noAlpha = args->noAlpha ? 1 : 0;
  return extract(page, visual, args->path, format, texts);
}
