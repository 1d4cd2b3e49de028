// Picture export: the picture record of one image of a page, the enumeration of a page's images,
// and the four writers that put an image's samples into a BMP, JPEG, PNG or TIFF file through an
// image feed (render/imagefeed.h) and the image streams (render/dvkimagestream.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/zpimage.h"
#include "runtime/zpmatrix.h"

struct DVKProgress;
struct ZPPage;
struct ZPVisual;

// Output flags of a picture style that the writers read.
enum : uint32_t {
  DVK_PICOUT_JPEG = 0x0001,
  DVK_PICOUT_TIFF = 0x0004,
  DVK_PICOUT_PNG = 0x0010,
  DVK_PICOUT_BMP = 0x0020,
  DVK_PICOUT_PROGRESSIVE = 0x0040,
  DVK_PICOUT_TIFF_G3 = 0x0200,
  DVK_PICOUT_TIFF_G4 = 0x0400,
  DVK_PICOUT_JPEG_CMYK_TO_RGB = 0x1000,
  DVK_PICOUT_TIFF_LAB_AS_RGB = 0x2000,
};

// What the writers take of the export's output style (content export sits above this layer and
// hands these down): output flags, JPEG quality (5 to 100), the caption and credit texts already
// expanded (null: none), and whether to leave out an alpha channel.
struct DVKPicWriteOptions {
  uint32_t flags = DVK_PICOUT_PNG;
  int32_t quality = 85;
  const char* caption = nullptr;
  const char* credit = nullptr;
  int noAlpha = 0;
};

// One picture of an export page.
struct DVKPicInfo {
  int32_t runPictureNumber;
  int32_t pagePictureNumber;
  int32_t components;          // of the image's colour space (raised by one while alpha is merged)
  uint8_t* palette;            // Indexed: entries of paletteBaseComponents bytes (dvkMalloc), or null
  const char* paletteBaseName; // colour space of the entries (DeviceRGB after a CMYK table)
  int32_t paletteBaseComponents;
  int32_t paletteEntries;
  int32_t pixelHeight;         // placed size in output pixels, each at least 1
  int32_t pixelWidth;
  uint32_t flipVertical;
  uint32_t flipHorizontal;
  ZPMatrix matrix;             // unit square to page
  ZPImage image;               // copy of the image's record
  float progressShare;
  ZPPage* page;
  ZPVisual* visual;            // the image visual
  DVKPicInfo* next;
};

// The limit of images on one page above which no pictures are made.
constexpr int32_t DVK_PIC_PAGE_COMPLEXITY = 10000;

// A picture record of an image visual (dvkMalloc; free with dvkPicInfoFree). keepOrientation: the
// flips stay 0. Null with the error recorded.
DVKPicInfo* dvkPicInfoCreate(ZPPage* page, ZPVisual* visual, int keepOrientation);
void dvkPicInfoFree(DVKPicInfo* picture);
// The pictures of every visible image of the page (inline images too) in reverse visual order,
// in *out (null when none, or when there are more than DVK_PIC_PAGE_COMPLEXITY images: then
// progress shows "Aborting image scan due to page complexity"). A cancel in progress ends the scan
// with the pictures made so far and 0 (the cancel stays recorded). 0 or the error; the list made
// so far is freed on failure.
int dvkPicEnumPage(ZPPage* page, DVKPicInfo** out, DVKProgress* progress = nullptr);
void dvkPicInfoListFree(DVKPicInfo* list);
// Name of the picture's colour space: DeviceGray, DeviceRGB, DeviceCMYK, CalGray, CalRGB,
// CalCMYK, Lab, ICCBased, Separation, DeviceN, Indexed or Pattern (a stencil mask: DeviceGray).
const char* dvkPicInfoGetColourSpace(const DVKPicInfo* picture);

// The writers: 0 or an error code; the file is written at the output size (the image resampled
// when it differs from the image's own size) and resolution (dots per inch). Progress (may be
// null) shows "Writing image N..." with the percentage of rows written, advances by share over the
// picture's rows, and ends with an empty message; a cancel is recorded there (DVK_ERR_CANCEL) but
// does not stop the picture, which the caller finishes before it acts on the cancel. colourFormat
// (1 to 5, 0 for the picture's own) is what a picture drawn as thin strips is rendered in.
// An Indexed image stays indexed in PNG, TIFF and BMP: its indices with its palette in red, green
// and blue (2-bit indices in 4 in a BMP). A TIFF asked for fax compression (DVK_PICOUT_TIFF_G3 or
// _G4) of a CCITT fax image at its own size and orientation gets the image's fax data as they are
// (Compression 3 for K >= 0, 4 for K < 0), where a TIFF reader can decode them.
int generateBMP(DVKPicInfo* picture, const char* path, DVKProgress* progress, int32_t width, int32_t height,
                double resolution, float share, int32_t colourFormat);
int generateJPEG(DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path, DVKProgress* progress,
                 int32_t width, int32_t height, double resolution, float share, int32_t colourFormat);
int generatePNG(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                DVKProgress* progress, int32_t width, int32_t height, double resolution, float share,
                int32_t colourFormat);
int generateTIFF(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                 DVKProgress* progress, int32_t width, int32_t height, double resolution, float share,
                 int32_t colourFormat);
// The writer the flags choose (JPEG, then TIFF, then BMP, then PNG); 19 "Unknown image output
// format specified" with none. The picture is written under a temporary name in path's folder and
// renamed to path once whole: a failed picture leaves no file of its own (path is not touched).
// Writing spends the page's content work limit (a unit a row, a strip and 16 pixels): a page whose
// pictures would take more stops with DVK_ERR_LIMIT_CHECK "Content work limit exceeded".
int dvkPicWrite(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                int32_t width, int32_t height, double resolution, DVKProgress* progress = nullptr, float share = 0);

// What dvkPicExportPage asks of its caller for each picture, index its place among the page's
// pictures in display order, from 0.
struct DVKPicExportSink {
  // The picture's file into path (size bytes). 0, or an error that skips the picture.
  int (*name)(void* user, const DVKPicInfo* picture, int32_t index, char* path, size_t size);
  // May be null: after each picture, its file, its size in pixels and the writer's result.
  void (*done)(void* user, const DVKPicInfo* picture, int32_t index, const char* path, int32_t width, int32_t height,
               int result);
  void* user;
};
// Writes every picture of the page in display order with dvkPicWrite, at the image's own size in
// samples and orientation (a chain of thin strips at ripThinImagesSize), 72 dots per inch, each
// taking an equal part of what is left of progress. A picture that fails is reported to done and
// the others are still written. A cancel stops the page once the picture being written is whole:
// the pictures written stay; so does the content work limit, once spent (DVK_ERR_LIMIT_CHECK),
// leaving the pictures written before it. 0, DVK_ERR_CANCEL, DVK_ERR_LIMIT_CHECK, the first
// picture's error, or the enumeration's.
int dvkPicExportPage(ZPPage* page, const DVKPicWriteOptions* options, DVKProgress* progress,
                     const DVKPicExportSink* sink);
