// Inserting picture files into pages: opening a picture file as an image record, making an image
// XObject of it (JPEG data kept as DCTDecode, other pictures as deflated 8-bit samples, alpha as a
// soft mask), and placing it on a page inside a rectangle or in a free position.
//
// Until the content writer rewrites a page from its display list, a placement is written straight
// into the page: the XObject goes into the page's resources under a fresh name and a small content
// stream that draws it is appended to the page's Contents (the existing contents are kept, wrapped
// in q/Q so that their graphics state cannot leak into the new drawing).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// Format codes of an opened picture file.
enum : uint32_t {
  DVKIMAGE_JPEG = 1,
  DVKIMAGE_TIFF = 4,
  DVKIMAGE_PNG = 16,
  DVKIMAGE_BMP = 32,
  DVKIMAGE_GIF = 64,
};

// An opened picture file as insertion reads it (the picture layer's reading and writing record is
// DVKImageStream). JPEG files keep their bytes (passed through as DCTDecode); every other picture
// holds its decoded samples, 8 bits per component, rows top first, with its alpha channel apart
// when it has one.
struct ZPPictureFile {
  uint32_t format;               // DVKIMAGE_*
  char convertedPath[512];       // JPEG: a converted copy of the file; empty when none was made
  uint8_t* alpha;                // one byte per pixel, or NULL
  uint32_t bitsPerComponent;
  uint32_t height;
  uint32_t width;
  uint32_t components;           // 1, 3 or 4
  uint32_t photometric;          // TIFF photometric interpretation (2 RGB, 1 grey, 5 CMYK)
  uint32_t alphaFlag;            // an alpha channel was present
  uint8_t* iccProfile;           // embedded profile, or NULL
  uint32_t iccLength;
  uint8_t* data;                 // JPEG: the file's bytes; others: the samples
  int64_t dataLength;
};

// The image-insert request. Fields are those the callers fill; the rest stay zero.
struct ZPImageInsert {
  ZPDoc* doc;
  uint32_t pageIndex;            // from 0
  ZPVisual* visual;              // image to replace; NULL for a new image
  const char* path;              // the picture file (UTF-8)
  ZPRect* limitRect;             // free placement: limits the frame (or NULL)
  ZPRect* placementRect;         // placement in a rectangle
  ZPRect* changedArea;           // receives the box of the new image (or NULL)
  void* targetQuad;              // replacement with a given quad (not used by new images)
  int32_t inRect;                // non-zero: place inside placementRect
  ZPVisual* result;              // the new image visual; NULL while the page is not parsed
  uint8_t scaleMode;             // 0 natural size, 1 fill (cover), 2 fit (contain), 3 stretch
  uint8_t alignV;                // 'T', 'M' (or 'C', 0), 'B'
  uint8_t alignH;                // 'L', 'C' (or 'M', 0), 'R'
  int32_t noUndo;
  int32_t keepOrientation;
  int32_t noClip;                // no clipping to the placement rectangle
  int32_t insertAfter;
  int32_t useOwnQuad;
  int32_t keepExtGState;
  int (*cancel)(void* user);     // asked before a PDF page is placed; non-zero cancels
  void* cancelUser;
  ZPGState* graphicsState;       // state the image is placed with (or NULL)
};

// Opens a picture file (JPEG, PNG, TIFF, BMP, GIF). NULL with the error recorded:
// DVK_ERR_OPEN_FAILED when the file cannot be opened, DVK_ERR_UNEXPECTED_FORMAT "The file: \"%s\"
// is not a valid/supported format" for other files, DVK_ERR_INVALID_ARG for a NULL document or
// path. Free with dvkImageStreamFree.
ZPPictureFile* zpImageFileOpen(ZPDoc* doc, const char* path);
void dvkImageStreamFree(ZPPictureFile* image);

// A new image XObject stream of the page's document from the opened picture (Type, Subtype,
// Width, Height, BitsPerComponent, ColorSpace by component count; a 4-component JPEG gets the
// inverted Decode array) registered as a new object; its dictionary goes to outDict when given.
// path names the file in messages. NULL with the error recorded.
ZPStream* zpImageCreateXObjectFromFile(ZPPage* page, ZPPictureFile* image, const char* path, ZPDict** outDict);

// Puts the picture's alpha channel under SMask of the image dictionary as a deflated 8-bit grey
// image object. Nothing (0) when the picture has no alpha. 0 or an error code.
int zpImageAddSoftmask(ZPDoc* doc, ZPPictureFile* image, ZPDict* imageDict);

// The placement matrix [w 0 0 h x y] of an image of the given pixel size inside a rectangle by
// scale mode and alignment, or, when rect is NULL, centred in frame and scaled down to fit it.
ZPMatrix zpImagePlacementMatrix(float width, float height, const ZPRect* rect, int scaleMode, int alignV,
                                int alignH, const ZPRect* frame);

// Places the picture file on the request's page. 0 or an error code: DVK_ERR_INVALID_ARG for a NULL
// request, document or path, DVK_ERR_OUT_OF_RANGE for a page index past the end,
// DVK_ERR_NOT_AVAILABLE for replacing an image or placing a PDF file, and the errors of opening the
// picture and building its XObject.
int zpImageInsert(ZPImageInsert* request);
