// Inserting picture files into pages: a picture file is opened through the picture layer's readers
// (JPEG, PNG, TIFF, BMP, tried in that order; GIF through MagickWand as a PNG copy), turned into an
// image XObject of the document (JPEG data kept as DCTDecode, other pixel data deflated, alpha as a
// soft mask, a TIFF's ICC profile as an ICCBased colour space), wrapped in an image visual and
// linked into the page's display list: on a free position, inside a placement rectangle by scale
// mode and alignment, or in the frame or quad of the image it replaces. The page is marked edited,
// so that the content writer writes its content again when the document is saved.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKImageStream;
struct ZPDict;
struct ZPDoc;
struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// The image-insert request. Fields are those the callers fill; the rest stay zero.
struct ZPImageInsert {
  ZPDoc* doc;
  uint32_t pageIndex;            // from 0
  ZPVisual* visual;              // image to replace; NULL for a new image
  const char* path;              // the picture file (UTF-8)
  ZPRect* limitRect;             // free placement: limits the frame (or NULL)
  ZPRect* placementRect;         // placement in a rectangle
  ZPRect* changedArea;           // receives the area to redraw (or NULL)
  ZPQuad* targetQuad;            // replacement: the quad the new image takes unless useOwnQuad
  int32_t inRect;                // non-zero: place inside placementRect
  ZPVisual* result;              // the new image visual (a PDF page placed as a form: that form, or NULL)
  uint8_t scaleMode;             // 0 natural size, 1 fill (cover), 2 fit (contain), 3 stretch
  uint8_t alignV;                // 'T', 'M' (or 'C', 0), 'B'
  uint8_t alignH;                // 'L', 'C' (or 'M', 0), 'R'
  int32_t noUndo;                // non-zero: nothing is recorded on the undo stack
  int32_t keepOrientation;       // replacement: the new image takes the old quad (turn kept)
  int32_t noClip;                // no clipping to the placement rectangle
  int32_t insertAfter;           // 1: the new image goes after the old one, which stays
  int32_t useOwnQuad;            // replacement: the old visual's own quad and box, no clip limit
  int32_t keepExtGState;         // the new visual keeps its own ExtGState stack
  int (*cancel)(void* user);     // asked before a PDF page is placed; non-zero cancels
  void* cancelUser;
  ZPGState* graphicsState;       // new image: takes this state's ExtGState stack (or NULL)
};

// Opens a picture file through the readers in turn. NULL with the error recorded:
// DVK_ERR_OPEN_FAILED when the file cannot be opened, DVK_ERR_UNEXPECTED_FORMAT "The file: \"%s\"
// is not a valid/supported format" when no reader takes it (unless the BMP reader's own verdict,
// DVK_ERR_PICTURE_UNSUPPORTED, stands), DVK_ERR_INVALID_ARG for a NULL document or path. A
// temporary file a reader makes is registered with the document. Release with zpImageStreamRelease.
DVKImageStream* zpImageFileOpen(ZPDoc* doc, const char* path);
// Releases the stream with its reader's own release operation (by format code). NULL allowed.
void zpImageStreamRelease(DVKImageStream* image);

// A new image XObject stream of the page's document from the opened picture (Type, Subtype, Width,
// Height, BitsPerComponent, ColorSpace by component count; JPEG data as DCTDecode, other data
// deflated through a temporary file registered with the document; a TIFF's ICC profile), a new
// object; its dictionary goes to outDict when given. path names the JPEG file whose bytes are
// kept. NULL with the error recorded.
ZPStream* zpImageCreateXObjectFromFile(ZPPage* page, DVKImageStream* image, const char* path, ZPDict** outDict);

// Puts the picture's alpha plane under SMask of the image visual's dictionary as a deflated 8-bit
// grey image object. Nothing (0) when the picture has no alpha. 0 or an error code.
int zpImageAddSoftmask(ZPDoc* doc, DVKImageStream* image, ZPVisual* imageVisual);
// Makes the TIFF's ICC profile an ICCBased colour space (N, Alternate) of the image stream. Nothing
// (0) when the picture carries none. 0 or an error code.
int zpImageAddIccProfile(ZPDoc* doc, ZPStream* imageStream, DVKImageStream* image);
// The ICC profile of an image dictionary whose ColorSpace is [/ICCBased stream], in a new buffer
// (free()) with its length in outSize; NULL (nothing recorded) for any other colour space, NULL with
// the error when the profile cannot be read.
uint8_t* zpImageDictGetIccStream(ZPDoc* doc, ZPDict* imageDict, int64_t* outSize);

// The placement matrix [w 0 0 h x y] of an image of the given pixel size inside a rectangle by
// scale mode and alignment, or, when rect is NULL, centred in frame and scaled down to fit it.
ZPMatrix zpImagePlacementMatrix(float width, float height, const ZPRect* rect, int scaleMode, int alignV,
                                int alignH, const ZPRect* frame);

// Inserts or replaces by the request (a PDF file's first page is placed as a page placement). The
// new visual goes to request->result; the page is marked edited. 0 or an error code:
// DVK_ERR_INVALID_ARG for a NULL request, document or path, a missing placement rectangle or a
// visual to replace that is no image of the page, DVK_ERR_OUT_OF_RANGE for a page past the end,
// and the errors of opening the picture and building its XObject (the page is then left as it was).
int zpImageInsert(ZPImageInsert* request);
// Opens the picture, builds and places it, records the insert for undo unless noUndo. 0 or an error.
int zpImageInsertFromFile(ZPImageInsert* request);
// Builds the image of the opened picture and places it by the request. 0 or an error code.
int zpImagePlaceNew(ZPImageInsert* request, DVKImageStream* image);
// The new image takes the place of the old one inside the old one's frame (its box, or the box of
// the clipping path that governs it unless useOwnQuad) by scale mode and alignment.
int zpImageReplaceInFrame(ZPPage* page, ZPVisual* old, ZPVisual* image, ZPRect* changedArea, ZPImageInsert* request);
// The new image takes the old one's quad (or the request's target quad), turn included.
int zpImageReplaceInQuad(ZPPage* page, ZPVisual* old, ZPVisual* image, ZPRect* changedArea, ZPImageInsert* request);
// A TIFF the image layer cannot take as it is: converted into a temporary PDF whose image is copied
// into the document and placed. 0 or an error: 16 "Unable to convert tiff to pdf", 35 when the
// conversion holds no image.
int zpImageInsertTiff(ZPImageInsert* request);
// A CMYK JPEG picture holds inverted samples: its image dictionary gets
// Decode [1 0 1 0 1 0 1 0]. Nothing for other pictures. 0 or an error code.
int zpImageDecodeInvertedCmyk(ZPDoc* doc, const DVKImageStream* picture, ZPDict* dict);
// Replaces the image visual on the page by the picture file of the same proportions (within 0.05;
// else 29 "Image dimensions are not the same"); the new visual goes to outVisual. 0 or an error.
int zpImageReplaceData(ZPPage* page, const char* path, ZPVisual* image, ZPVisual** outVisual);
// The picture on the document's first page, fitted into its crop box; the crop box then becomes
// the image's box. 0 or an error code.
int zpPageInsertImageFile(ZPDoc* doc, const char* path);
// Opens the template PDF, puts the picture on its first page (as zpPageInsertImageFile), saves the
// result at outputPath and closes the template. 0 or an error code.
int zpImageFileToPDF(const char* picturePath, const char* templatePath, const char* outputPath);
