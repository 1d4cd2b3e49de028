#include "content/pictures/dvkdownsampleimg.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/pictures/dvkwand.h"
#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "platform/tempfiles.h"
#include "render/dvkimagestream.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Pictures smaller than this in either direction are never resampled.
constexpr uint32_t kMinResamplePixels = 50;
// A cut keeps this many pixels around what is visible.
constexpr float kCropMarginPixels = 10;

const char kSourceName[] = "tvcore/dvkdownsampleimg";

ZPRect normalisedBox(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}

ZPRect cropBoxOf(ZPPage* page) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  return normalisedBox(crop);
}

bool reachesOutside(const ZPRect& box, const ZPRect& crop) {
  return box.left < crop.left || box.right > crop.right || box.bottom < crop.bottom || box.top > crop.top;
}

ZPQuad quadOfRect(const ZPRect& r) {
  return ZPQuad{{{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}}};
}

int recordWand(MagickWand* wand, int line) {
  char text[768];
  dvkWandTakeException(wand, text, sizeof text);
  dvkErrorSet(__FILE__, line, DVK_ERR_WAND, zpGStrTr("%s %s %lu %s\n"), kSourceName, "ThrowWandException",
              static_cast<unsigned long>(line), text);
  return DVK_ERR_WAND;
}

// Replaces an error that dvkWandRead or dvkWandWrite recorded for the library's failure by the
// library-failure code, keeping its message.
int asWandError(int rc, int libraryCode, int line) {
  if (rc != libraryCode) return rc;
  std::string message = dvkErrorGetMessage();
  dvkErrorSet(__FILE__, line, DVK_ERR_WAND, zpGStrTr("%s %s %lu %s\n"), kSourceName, "ThrowWandException",
              static_cast<unsigned long>(line), message.c_str());
  return DVK_ERR_WAND;
}

// The name of the image's first decoding filter and whether CCITT data is Group 4 (K < 0).
struct SourceFilter {
  bool jpeg = false;
  bool group4 = false;
};

SourceFilter sourceFilterOf(ZPVisual* visual) {
  SourceFilter out;
  ZPName* filter = zpImageGetFilter(visual);
  const char* name = filter ? zpNameGetStr(filter) : nullptr;
  if (!name) return out;
  out.jpeg = strcmp(name, "DCTDecode") == 0 || strcmp(name, "DCT") == 0 || strcmp(name, "JPXDecode") == 0;
  if (strcmp(name, "CCITTFaxDecode") == 0 || strcmp(name, "CCF") == 0) {
    ZPDict* dict = zpImageGetDict(visual);
    ZPObj* parms = dict ? zpDictProbe(dict, "DecodeParms") : nullptr;
    if (!parms && dict && zpVisualIsInlineImage(visual)) parms = zpDictProbe(dict, "DP");
    if (parms && parms->kind == ZPOBJ_ARRAY)
      parms = zpArrayGetCount(parms->payload.array) > 0 ? zpArrayGet(parms->payload.array, 0) : nullptr;
    if (parms && parms->kind == ZPOBJ_REF) parms = zpDocGetObj(zpDictGetDoc(dict), parms->payload.ref);
    if (parms && parms->kind == ZPOBJ_DICT) {
      ZPObj* k = zpDictProbe(parms->payload.dict, "K");
      out.group4 = k && zpObjGetInt(k) < 0;
    }
  }
  dvkErrorClear();
  return out;
}

// The file extension, ImageMagick compression and JPEG quality (0: none set) of a class.
struct OutputChoice {
  const char* extension;
  CompressionType compression;
  size_t quality;
};

OutputChoice outputChoice(int32_t imageClass, const DVKImageOptimise* o, const SourceFilter& source) {
  switch (imageClass) {
    case ZPIMAGE_CLASS_COLOUR:
      switch (o->colourCompression) {
        case DVK_RESAMPLE_AUTO:
          return source.jpeg ? OutputChoice{".jpg", JPEGCompression, 75} : OutputChoice{".tif", ZipCompression, 0};
        case DVK_RESAMPLE_JPEG: return {".jpg", JPEGCompression, static_cast<size_t>(o->colourQuality)};
        case DVK_RESAMPLE_PNG: return {".png", ZipCompression, 0};
        case DVK_RESAMPLE_JPEG2000: return {".jpg", JPEG2000Compression, 0};
        default: break;
      }
      break;
    case ZPIMAGE_CLASS_GREY:
      switch (o->greyCompression) {
        case DVK_RESAMPLE_AUTO:
          return source.jpeg ? OutputChoice{".jpg", JPEGCompression, 75} : OutputChoice{".png", ZipCompression, 0};
        case DVK_RESAMPLE_JPEG: return {".jpg", JPEGCompression, static_cast<size_t>(o->greyQuality)};
        case DVK_RESAMPLE_PNG: return {".png", ZipCompression, 0};
        case DVK_RESAMPLE_JPEG2000: return {".jpg", JPEG2000Compression, 0};
        default: break;
      }
      break;
    case ZPIMAGE_CLASS_MONO:
      switch (o->monoCompression) {
        case DVK_RESAMPLE_AUTO:
          return source.group4 ? OutputChoice{".tif", Group4Compression, 0} : OutputChoice{".tif", FaxCompression, 0};
        case DVK_RESAMPLE_MONO_G3: return {".tif", FaxCompression, 0};
        case DVK_RESAMPLE_MONO_G4: return {".tif", Group4Compression, 0};
        case DVK_RESAMPLE_MONO_ZIP: return {".tif", ZipCompression, 0};
        default: break;
      }
      break;
    default: break;
  }
  return {"", JPEGCompression, 0};
}

}  // namespace

// ---- Choosing the images -------------------------------------------------------------------------

int32_t zpImageClass(ZPPage* page, ZPVisual* visual) {
  if (!zpVisualIsGreyOnly(page, visual)) return ZPIMAGE_CLASS_COLOUR;
  return zpImageGetBitsPerComponent(visual) == 1 ? ZPIMAGE_CLASS_MONO : ZPIMAGE_CLASS_GREY;
}

int zpImageNeedsResample(ZPVisual* visual, int32_t threshold, float ppiX, float ppiY) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!image || image->width < kMinResamplePixels || image->height < kMinResamplePixels) return 0;
  // Images above the threshold in either direction need work.
  if (threshold > 0 && static_cast<float>(threshold) >= ppiX && static_cast<float>(threshold) >= ppiY) return 0;
  return 1;
}

int zpImageNeedsCrop(ZPPage* page, ZPVisual* visual) {
  if (zpVisualGetClipPath(visual)) return 1;
  return reachesOutside(normalisedBox(visual->bbox), cropBoxOf(page)) ? 1 : 0;
}

DVKImageEntry* loadImageArrayWithDPI(ZPPage* page, const DVKImageOptimise* options, ZPVisual** visuals,
                                     int32_t count, int32_t* outCount, int32_t* outError,
                                     DVKImageOptimiseStats* stats) {
  if (outCount) *outCount = 0;
  if (outError) *outError = 0;
  if (!page || !options || !outCount || (count > 0 && !visuals)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "loadImageArrayWithDPI");
    if (outError) *outError = DVK_ERR_INVALID_ARG;
    return nullptr;
  }
  if (count <= 0) return nullptr;
  auto* entries = static_cast<DVKImageEntry*>(
      dvkCalloc(static_cast<size_t>(count) * sizeof(DVKImageEntry), "loadImageArrayWithDPI"));
  if (!entries) {
    if (outError) *outError = DVK_ERR_NO_MEMORY;
    return nullptr;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = visuals[i];
    ZPImage* image = zpVisualGetImage(v);
    if (!image || !image->details) continue;
    const ZPImageDetails* d = image->details;
    const uint8_t kind = d->colourSpace.kind;
    int skippedKind = d->stencil ? 1 : kind == ZP_CS_INDEXED ? 2 : (kind == ZP_CS_DEVICE_CMYK && d->bitsPerComponent == 1) ? 3 : 0;
    if (skippedKind) {
      if (stats) {
        stats->skipped++;
        if (skippedKind == 1) stats->stencil++;
        else if (skippedKind == 2) stats->indexed++;
        else stats->cmykOneBit++;
      }
      continue;
    }
    float ppiX = 0, ppiY = 0;
    if (zpImageGetResolution(page, v, &ppiX, &ppiY, nullptr, nullptr) != 0) {
      dvkErrorClear();
      continue;
    }
    // An image placed without width or height shows nothing and has no resolution to work from.
    if (!std::isfinite(ppiX) || !std::isfinite(ppiY) || ppiX <= 0 || ppiY <= 0) continue;
    const int32_t imageClass = zpImageClass(page, v);
    const bool crop = options->crop && zpImageNeedsCrop(page, v);
    bool work = crop;
    switch (imageClass) {
      case ZPIMAGE_CLASS_COLOUR:
        work = work || options->toGrey || zpImageNeedsResample(v, options->colourThreshold, ppiX, ppiY);
        break;
      case ZPIMAGE_CLASS_GREY: work = work || zpImageNeedsResample(v, options->greyThreshold, ppiX, ppiY); break;
      default: work = work || zpImageNeedsResample(v, options->monoThreshold, ppiX, ppiY); break;
    }
    if (!work) continue;
    entries[n++] = DVKImageEntry{v, imageClass, std::max(ppiX, ppiY)};
  }
  if (n == 0) {
    free(entries);
    return nullptr;
  }
  *outCount = n;
  return entries;
}

// ---- The picture library -------------------------------------------------------------------------

MagickWand* zpWandOpen(const char* path, int start) {
  MagickWand* wand = dvkWandRead(path, start);
  if (!wand) asWandError(dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE), DVK_ERR_INVALID_IMAGE, __LINE__);
  return wand;
}

void zpWandClose(MagickWand* wand, int end) { dvkWandFree(wand, end); }

int zpWandWrite(MagickWand* wand, const char* path, int compression) {
  int rc = dvkWandWrite(wand, path, compression);
  return rc ? asWandError(rc, DVK_ERR_WRITE_FAILED, __LINE__) : 0;
}

int ThrowWandException(MagickWand* wand) { return recordWand(wand, __LINE__); }

// ---- Work on one exported picture ----------------------------------------------------------------

int zpImageCropToVisible(ZPPage* page, MagickWand* wand, ZPVisual* visual, ZPQuad* outQuad) {
  if (!page || !wand || !outQuad || !zpVisualGetImage(visual)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageCropToVisible");
    return DVK_ERR_INVALID_ARG;
  }
  *outQuad = ZPQuad{};
  const ZPImage* image = zpVisualGetImage(visual);
  const ZPRect crop = cropBoxOf(page);
  const ZPRect imageBox = normalisedBox(visual->bbox);

  // What the page shows: the governing clipping path, cut to the crop box when it reaches past it;
  // without one, the part of the image inside the crop box.
  ZPQuad visible{};
  ZPVisual* clip = zpVisualGetClipPath(visual);
  ZPRect area = imageBox;
  if (clip) {
    const ZPRect clipBox = normalisedBox(clip->bbox);
    if (!reachesOutside(clipBox, crop)) {
      visible = clip->quad;
    } else {
      if (!dvkRectIntersect(&area, &crop, &imageBox) || !dvkRectIntersect(&area, &area, &clipBox)) return 0;
      visible = quadOfRect(area);
    }
  } else {
    if (!reachesOutside(imageBox, crop)) return 0;
    if (!dvkRectIntersect(&area, &crop, &imageBox)) return 0;
    visible = quadOfRect(area);
  }

  // Into the unit square of the image, widened by the margin and held to the square.
  ZPMatrix inverse{};
  if (calcInverseMatrix(&inverse, &image->matrix) != 0) {
    dvkErrorClear();
    return 0;
  }
  float x0 = 2, y0 = 2, x1 = -1, y1 = -1;
  for (const ZPPoint& p : visible.pt) {
    ZPPoint u{};
    zpMatrixTransformPoint(&u, &inverse, &p);
    x0 = std::min(x0, u.x);
    x1 = std::max(x1, u.x);
    y0 = std::min(y0, u.y);
    y1 = std::max(y1, u.y);
  }
  const float width = static_cast<float>(MagickGetImageWidth(wand));
  const float height = static_cast<float>(MagickGetImageHeight(wand));
  if (width < 1 || height < 1) return 0;
  x0 = std::clamp(x0 - kCropMarginPixels / width, 0.0f, 1.0f);
  x1 = std::clamp(x1 + kCropMarginPixels / width, 0.0f, 1.0f);
  y0 = std::clamp(y0 - kCropMarginPixels / height, 0.0f, 1.0f);
  y1 = std::clamp(y1 + kCropMarginPixels / height, 0.0f, 1.0f);
  if (!(x1 > x0) || !(y1 > y0)) return 0;                   // nothing visible
  if (x0 <= 0 && y0 <= 0 && x1 >= 1 && y1 >= 1) return 0;   // all of it visible

  // Rows count from the top of the picture, which is the top (y = 1) of the unit square.
  const double cropWidth = std::round((x1 - x0) * width);
  const double cropHeight = std::round((y1 - y0) * height);
  if (cropWidth < 2 || cropHeight < 2) return 0;
  const double left = std::round(x0 * width);
  const double top = std::round((1 - y1) * height);
  if (MagickCropImage(wand, static_cast<size_t>(cropWidth), static_cast<size_t>(cropHeight),
                      static_cast<ssize_t>(left), static_cast<ssize_t>(top)) != MagickTrue)
    return recordWand(wand, __LINE__);
  // The cut picture starts at its own origin; a page offset would follow it into PNG files.
  MagickResetImagePage(wand, "0x0+0+0");
  ZPQuad unit = quadOfRect(ZPRect{y1, x0, y0, x1});
  zpMatrixTransformQuad(outQuad, &image->matrix, &unit);
  return 0;
}

int zpImageResampleFile(ZPPage* page, const DVKImageEntry* entry, const char* sourcePath, char* outputPath,
                        size_t outputSize, const DVKImageOptimise* options, int* outWritten, ZPQuad* outCropQuad,
                        int lowDepth) {
  (void)lowDepth;  // kept for callers; see below why a low-depth grey picture is not inverted
  if (outWritten) *outWritten = 0;
  if (outCropQuad) *outCropQuad = ZPQuad{};
  if (!page || !entry || !entry->visual || !sourcePath || !outputPath || outputSize == 0 || !options) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageResampleFile");
    return DVK_ERR_INVALID_ARG;
  }
  MagickWand* wand = zpWandOpen(sourcePath, 1);
  if (!wand) return dvkErrorCodeOr(DVK_ERR_WAND);
  auto fail = [&](int rc) {
    zpWandClose(wand, 1);
    return rc;
  };
  ZPQuad cropQuad{};
  if (options->crop) {
    if (int rc = zpImageCropToVisible(page, wand, entry->visual, &cropQuad)) return fail(rc);
    if (outCropQuad) *outCropQuad = cropQuad;
  }

  int32_t target = entry->imageClass == ZPIMAGE_CLASS_COLOUR ? options->colourTarget
                   : entry->imageClass == ZPIMAGE_CLASS_GREY ? options->greyTarget
                                                             : options->monoTarget;
  if (target > 0 && entry->resolution > static_cast<float>(target) &&
      MagickGetImageWidth(wand) >= kMinResamplePixels && MagickGetImageHeight(wand) >= kMinResamplePixels) {
    // The picture's own resolution is the image's placed one, so that the library resamples it by
    // target / placed in each direction. (Our export writes a low-depth grey image's samples as the
    // page shows them, so they are not inverted before resampling.)
    float ppiX = entry->resolution, ppiY = entry->resolution;
    if (zpImageGetResolution(page, entry->visual, &ppiX, &ppiY, nullptr, nullptr) != 0) dvkErrorClear();
    MagickSetImageUnits(wand, PixelsPerInchResolution);
    if (MagickSetImageResolution(wand, ppiX, ppiY) != MagickTrue ||
        MagickResampleImage(wand, target, target, LanczosFilter, 1.0) != MagickTrue)
      return fail(recordWand(wand, __LINE__));
  }
  if (options->toGrey && entry->imageClass == ZPIMAGE_CLASS_COLOUR) {
    if (MagickQuantizeImage(wand, MagickGetImageColors(wand), GRAYColorspace, 0, MagickFalse, MagickTrue) !=
            MagickTrue ||
        MagickSetImageDepth(wand, 8) != MagickTrue || MagickSetImageColorspace(wand, GRAYColorspace) != MagickTrue ||
        MagickSetImageType(wand, GrayscaleType) != MagickTrue)
      return fail(recordWand(wand, __LINE__));
  }

  OutputChoice choice = outputChoice(entry->imageClass, options, sourceFilterOf(entry->visual));
  if ((choice.compression == JPEGCompression || choice.compression == JPEG2000Compression) && *choice.extension &&
      MagickGetImageAlphaChannel(wand) == MagickTrue) {
    // A JPEG file has no room for the soft mask the picture carries as alpha: PNG keeps it, so the
    // image put back shows what it showed.
    choice = OutputChoice{".png", ZipCompression, 0};
  }
  if (entry->imageClass == ZPIMAGE_CLASS_MONO && choice.compression != JPEGCompression) {
    // Resampling gives grey levels; a 1-bit image stays 1-bit, as the fax codings need.
    if (MagickSetImageType(wand, BilevelType) != MagickTrue) return fail(recordWand(wand, __LINE__));
  }
  if (choice.quality > 0)
    MagickSetImageCompressionQuality(wand, std::clamp<size_t>(choice.quality, 1, 100));
  if (strlen(outputPath) + strlen(choice.extension) + 1 > outputSize) {
    DVKERR(DVK_ERR_NAME_TOO_LONG, "%s", "zpImageResampleFile");
    return fail(DVK_ERR_NAME_TOO_LONG);
  }
  strcat(outputPath, choice.extension);
  if (int rc = zpWandWrite(wand, outputPath, choice.compression)) return fail(rc);
  if (outWritten) *outWritten = 1;
  zpWandClose(wand, 1);
  return 0;
}

// ---- Picture-file conversions --------------------------------------------------------------------

int zpPictureFileToPNG(const char* path) {
  MagickWand* wand = zpWandOpen(path, 1);
  if (!wand) return dvkErrorCodeOr(DVK_ERR_WAND);
  char temp[512];
  if (int e = platTempFileCreate(".png", temp, sizeof temp, nullptr)) {
    zpWandClose(wand, 1);
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("%s: %s"), strerror(e), "zpPictureFileToPNG");
    return DVK_ERR_CREATE_FAILED;
  }
  int rc = zpWandWrite(wand, temp, ZipCompression);
  zpWandClose(wand, 1);
  if (rc) {
    dvkUnlink(temp);
    return rc;
  }
  // The new file takes the old one's name; it is no longer ours to delete at exit.
  dvkUnlink(path);
  if (dvkRename(path, temp) != 0) {
    dvkUnlink(temp);
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  platTempFileForget(temp);
  return 0;
}

int zpPictureFileToPDF(const char* path, char* outPath, size_t outSize) {
  if (!path || !outPath || outSize == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPictureFileToPDF");
    return DVK_ERR_INVALID_ARG;
  }
  outPath[0] = 0;
  // Written by the engine itself, as a picture inserted into a new page of its size: the picture
  // library's PDF writer is commonly forbidden by the system's policy, and the engine's own image
  // objects keep JPEG data as it is.
  ZPDoc* doc = zpDocCreate();
  if (!doc) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  DVKImageStream* picture = zpImageFileOpen(doc, path);
  if (!picture) rc = dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  if (!rc) {
    // One point a pixel, within the sizes a page may have.
    const float width = std::clamp(static_cast<float>(picture->width), 3.0f, 14400.0f);
    const float height = std::clamp(static_cast<float>(picture->height), 3.0f, 14400.0f);
    zpImageStreamRelease(picture);
    rc = zpDocInsertBlankPage(doc, 0, 1, 0, width, height);
  }
  if (!rc) rc = zpPageInsertImageFile(doc, path);
  if (!rc) {
    if (int e = platTempFileCreate(".pdf", outPath, outSize, nullptr)) {
      DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("%s: %s"), strerror(e), "zpPictureFileToPDF");
      rc = DVK_ERR_CREATE_FAILED;
      outPath[0] = 0;
    }
  }
  if (!rc && (rc = zpSerialise(outPath, doc, 0, 0, 0, 0, 0, nullptr, 0)) != 0) {
    dvkUnlink(outPath);
    outPath[0] = 0;
  }
  zpDocClose(doc);
  return rc;
}

int zpPictureFileConvert(const char* source, const char* destination) {
  MagickWand* wand = zpWandOpen(source, 1);
  if (!wand) return 0;
  int rc = zpWandWrite(wand, destination, NoCompression);
  zpWandClose(wand, 1);
  return rc == 0 ? 1 : 0;
}
