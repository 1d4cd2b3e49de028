// Optimising a page's images: each image that needs work is exported to a picture file, resampled
// (content/pictures/dvkdownsampleimg.h) and put back in place of the old image through the image
// insert; the rendering of page areas into pictures, a safe resolution for rendering a whole page, and the
// pictures of images handed to an outside program for editing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/pictures/dvkdownsampleimg.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKPage;
struct Runway;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// Optimises the page's images: every Image visual (and inline images when
// the options say so) that needs work is resampled and replaced. *outReplaced counts the images
// replaced, *outChanged (may be NULL) receives the union of their boxes, stats (may be NULL) the
// images skipped. A cancel (31) ends the run in order: 0 with what was replaced so far. 0 or the
// error; images replaced before a failure stay replaced and are counted.
int zpPageResampleImages(DVKPage* page, const DVKImageOptimise* options, int32_t* outReplaced, ZPRect* outChanged,
                         DVKImageOptimiseStats* stats);
// The same for the given image visuals of the page.
int zpImagesResample(DVKPage* page, ZPVisual** visuals, int32_t count, const DVKImageOptimise* options,
                     int32_t* outReplaced, ZPRect* outChanged, DVKImageOptimiseStats* stats);
// Exports, resamples and replaces each entry's image. An image that cannot be exported is skipped.
// 0, DVK_ERR_CANCEL when the progress object reports a cancel, or the error.
int zpImageResampleAndReplace(DVKPage* page, DVKImageEntry* entries, int32_t count, const DVKImageOptimise* options,
                              int32_t* outReplaced, ZPRect* changed);

// Bytes of a picture of width x height page units at resolution dots per inch: pixels across and
// rows rounded; bytes per row by kind (1: (pixels + 7) / 8, 4: pixels x 3, 5 and 6: pixels x 4,
// other: pixels).
int64_t zpRenderPictureBytes(float width, float height, int32_t resolution, int32_t pixelKind);
// The largest resolution from the given one down (x 0.8, rounded, each step) at which a picture of
// width x height page units (rounded to whole units) needs fewer than 104,857,601 bytes; never below 1.
int32_t zpSafeRenderDPI(float width, float height, int32_t resolution, int32_t pixelKind);
// zpSafeRenderDPI of the page's crop box.
int32_t zpPageSafeRenderDPI(DVKPage* page, int32_t resolution, int32_t pixelKind);

// A rectangle of a page to render into a picture file.
struct DVKRenderArea {
  ZPPage* page;
  ZPRect area;                   // page units (top above bottom)
  const char* outputFolder;      // NULL: the per-user temporary folder
  int32_t pixelWidth;            // picture size; 0: from the resolution
  int32_t pixelHeight;
  int32_t grey;                  // 8-bit grey instead of RGB
  char path[512];                // out: the PNG file written
};
// Renders the area into a new PNG file in the output folder (its path in area->path). 0 or the
// error.
int zpPageRenderArea(Runway* run, DVKRenderArea* area, DVKImageOptimiseStats* stats, int32_t resolution);
// Renders the box of the image visual at its pixel size into a new PNG file (8-bit grey for a
// DeviceGray image, else RGB), the image shown for the render even when it is marked removed. The
// path is new text the caller frees (registered with the document for deletion at close); NULL with
// the error.
char* createRedactedImage(Runway* run, DVKPage* page, ZPVisual* visual, const char* outputFolder);

// Exports the image visuals for editing in an outside program: an entry of the page's list for the
// same visual is reused, otherwise each is written to a new temporary ".jpg" (a JPEG or JPEG 2000
// source) or ".png" file and added to the page's list. A new buffer of the entries
// (ZPImageEditEntry) handled, their number in *outCount; NULL with the error when the first fails
// (a later failure stops there and returns what was done).
DVKBuffer* zpImagesExportForEdit(DVKPage* page, ZPVisual** visuals, int32_t count, int32_t* outCount);
