// Page placement: a page of another (or the same) document is put on a page, either as a form
// XObject drawn around the page's own contents (the page is not parsed) or as visuals moved into
// the page's display list; the fit, angle and form matrices of a placement; placing a PDF page where
// a picture goes and replacing an image visual by a picture file.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPDoc;
struct ZPImageInsert;
struct ZPPage;
struct ZPSelect;
struct ZPStream;
struct ZPVisual;

// Modes of a placement.
enum : uint8_t {
  ZPPLACE_NATURAL = 0,
  ZPPLACE_FILL = 1,           // keep proportions, cover the rectangle
  ZPPLACE_FIT = 2,            // keep proportions, inside the rectangle, aligned
  ZPPLACE_STRETCH = 3,
  ZPPLACE_TILE = 4,
  ZPPLACE_NO_ENLARGE = 44,    // set by the fit when a small source was placed at its size
};

// Source boxes (any other value: MediaBox).
enum : int32_t {
  ZPPLACE_BOX_CROP = 0,
  ZPPLACE_BOX_BLEED = 2,
  ZPPLACE_BOX_TRIM = 3,
  ZPPLACE_BOX_CONTENT = 4,
};

// The placement request; fields the caller does not fill stay zero.
struct ZPPagePlacement {
  ZPDoc* doc;                       // target document
  uint32_t pageIndex;               // target page, from 0
  ZPVisual* replace;                // an earlier placement on the target page that this one replaces
  const char* sourcePath;           // PDF file of the source page, or NULL
  ZPDoc* sourceDoc;                 // used when there is no source path
  uint32_t sourcePage;              // from 0
  ZPRect* placementRect;            // where to put the source (in and out), or NULL
  ZPRect placedRect;                // the source box used; after a form placement the placed box
  ZPRect clipRect;                  // form placement: clipped to it unless empty
  float tileX, tileY;               // mode 4: origin of the tile grid
  int32_t noEnlarge;
  uint8_t mode;                     // ZPPLACE_*
  int32_t angle;                    // 90, 180, 270 or their negatives
  int32_t sourceBox;                // ZPPLACE_BOX_*
  int32_t fontMatch;
  int32_t border;
  float borderWidth;
  int32_t alignH;                   // mode 2: 0, 'C' or 'M' centre, 'L', 'R'
  int32_t alignV;                   // mode 2: 0, 'C' or 'M' middle, 'B', 'T'
  int32_t asForm;                   // placed visuals are wrapped into a form visual
  int32_t watermark;                // 0 none; 1 or 2 a watermark (2 records the source's page count)
  int32_t contentBounds;
  float opacity;                    // 1 = opaque (0 counts as opaque: fields left zero)
  int32_t behind;                   // placed visuals go behind the page content
  ZPStream* cachedForm;             // watermark form made by the first placement, reused
  ZPRect cachedRect;
  int32_t cachedTurns;
  ichar description[258];            // the source's StampURL or its document's Subject
  int (*cancel)(void* user);        // non-zero cancels
  void* cancelUser;
  ZPPage* sourcePageRecord;         // the imported source page (set by zpDocPlacePage)
  ZPVisual* firstPlaced;            // mode 4: the visuals of the placed tile
  ZPVisual* lastPlaced;
  int32_t header;                   // form placement: the form gets DravikHeader = HeaderMain
  const char* formName;             // resource name for the form; NULL: DravikForm and a number
  int32_t sourcePageCount;          // watermark kind 2: the source's page count
};

// Imports the request's source page into the target document and places it as a form XObject on
// the target page (turned first by the request's angle). 0 or an error code.
int zpDocPlacePage(ZPPagePlacement* request);

// ---- As visuals ---------------------------------------------------------------------------------
// As zpPagePlaceVisuals with guides switched off meanwhile.
int zpPagePlaceVisualsGuarded(ZPPage* target, ZPPage* source, ZPPagePlacement* request, int keepPosition);
// Moves (a watermark: copies) the source page's visuals, turned and fitted, into the target page's
// display list. 0 or an error code.
int zpPagePlaceVisuals(ZPPage* target, ZPPage* source, ZPPagePlacement* request, int keepPosition);
// Wraps first..last of the target page into a form visual (watermarks share one form). 0 or an error
// code.
int zpPagePlaceAsFormVisual(ZPPage* target, ZPPagePlacement* request, ZPVisual* first, ZPVisual* last);
// Non-zero when the request's cached watermark form must not be reused on a page of this CropBox and
// quarter turns.
int zpPlacementFormReusable(ZPPagePlacement* request, const ZPRect* cropBox, int32_t quarterTurns);
// Gives the rasteriser's re-prepare mark to placed paths painted with patterns or shadings. 0.
int zpPageMarkPatternPaths(ZPPage* page, ZPVisual* first);
// Turns all of the page's visuals about the centre of its CropBox by 90, 180 or 270 degrees (or
// their negatives). 0 or an error code.
int zpSelectRotatePage(ZPSelect* select, ZPPage* page, int32_t angle);

// ---- Matrices -----------------------------------------------------------------------------------
// The matrix that puts source rectangle src into placement rectangle dest by mode (the request's
// no-enlarge rule and alignments). With page, a mode other than 0 and an empty dest, dest becomes the
// page's CropBox. Returns 0.
int zpPlacementFitMatrix(ZPMatrix* out, ZPPage* page, ZPRect* dest, ZPRect* src, uint8_t mode,
                         ZPPagePlacement* request);
// inner's size centred in outer: 1 when inner lies within outer; else the largest rectangle of
// inner's proportions inside outer, centred, and 0.
int zpRectFitCentred(ZPRect* out, const ZPRect* inner, const ZPRect* outer);
// Turns a rectangle by 90, 180 or 270 degrees so that its lower-left corner stays at the origin;
// identity for any other angle.
void zpPlacementAngleMatrix(const ZPRect* rect, ZPMatrix* out, int32_t angle);
// The matrix from the source page's space to the target page's: source rotation, angle, inverse of
// the target's rotation, fit. The request's placed rectangle becomes the placed box. 0 or an error.
int zpPlacementFormMatrix(ZPMatrix* out, ZPPagePlacement* request, ZPPage* target, ZPPage* source);

// ---- As a form XObject --------------------------------------------------------------------------
// Places the source page as a form XObject drawn around the target page's contents. 0 or an error.
int zpPagePlaceAsForm(ZPPagePlacement* request);
// Makes the content stream a form of the source page, names it in the target page's XObject
// resources and adds the placing streams. 0 or an error code.
int zpPlacementMakeForm(ZPPagePlacement* request, ZPPage* target, ZPPage* source, ZPStream* content,
                        const ZPMatrix* matrix);
// Puts "q" before and the drawing of the form after the target page's contents. 0 or an error code.
int plagePageCreateContentsStream(ZPPagePlacement* request, ZPPage* target, const char* formName,
                                  const ZPMatrix* matrix);
// One new stream holding every stream of the contents array in order, or NULL with the error.
ZPStream* placePageCombineContentsArray(ZPArray* contents, ZPPagePlacement* request, ZPPage* source);
// The decoded data of a stream and a newline after it (heap, free()); *outLength its length. NULL
// with the error.
uint8_t* loadStreamToBuffer(ZPStream* stream, int64_t* outLength);

// ---- PDF pages and pictures in place of images --------------------------------------------------
// Carries out an image insert whose file is a PDF: its first page is placed in the request's
// placement rectangle (the page's CropBox when none) by the scale mode and alignments. 0 or an error.
int zpImageInsertPdfPage(ZPImageInsert* request);
// Replaces the request's image visual by the picture file, fitted into the old image's frame by the
// scale mode and alignments (or into its quad, with the keep-orientation flag). 0 or an error code.
int zpImageReplace(ZPImageInsert* request);

// The page's placed form (the visual a placement put on it): whether it has one, whether visual is
// inside it, and its removal (its bounds in out, the page marked edited; 0).
int zpPageHasPlacedForm(ZPPage* page);
int zpPageIsInPlacedForm(ZPPage* page, ZPVisual* visual);
int zpPageRemovePlacedForm(ZPPage* page, ZPRect* out);
