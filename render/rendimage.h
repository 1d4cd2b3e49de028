// Image rendering: an image visual placed by a matrix is drawn into the band bitmap by walking the
// device rows its parallelogram covers, mapping each pixel back to a cell of the picture at the
// size it is drawn (averaged when reduced, smoothed when enlarged where readers smooth it),
// dropping colour-keyed samples and writing the painted pixels as runs. Image masks paint the fill
// colour with the mask's coverage.
#pragma once
#include <cstdint>

#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct RendStruct;
struct ZPImage;
struct ZPImageDetails;
struct ZPPage;
struct ZPVisual;
struct RendImage;
struct ZPArray;

// Draws one span of row y (raster coordinates, y up) from column start to column end.
using RendImageSampler = void (*)(RendImage* record, RendStruct* rs, int32_t y, int32_t start, int32_t end);

// Colour-key ranges of an image's Mask array: [min, max] per component, 0 to 255.
enum { REND_IMAGE_MAX_KEYS = 32 };

// The working record of one image draw. Cleared before use; owned by the caller of the draw.
struct RendImage {
  ZPVisual* image;              // the image visual
  ZPImageDetails* info;         // the sample record the samples are read from (converted copy when any)
  int32_t rows;                 // sample rows
  // Data that ends early: the whole rows it holds, drawn where they belong, the rows past them
  // left unpainted; 0 when the data is whole.
  int32_t heldRows;
  uint8_t missing;              // the current sample lies past the rows held
  int32_t columns;              // samples per row
  int32_t reduction;            // samples decoded at 1/reduction of the image's size (0 or 1: whole)
  int32_t fullColumns, fullRows; // the image's own size when reduced
  const float* decode;          // Decode values of the info record
  int32_t rowBytes;             // (columns * components * bits + 7) / 8
  int32_t totalBytes;           // rows * rowBytes
  int32_t firstRow;             // sample row at the start of the buffer (0)
  uint8_t isMask;               // 1 for an image mask (stencil)
  ZPColour fillColour;          // fill colour of an image mask, resolved to the device (0-255)
  ZPColour sampleColour;        // the current sample: components 0..1 in the info record's space
  const ZPArray* keyMask;       // the Mask array (colour-key masking) or null
  int32_t startCol, startRow, endCol, endRow;  // sample coordinates of the current span's ends
  float edgeA[2], edgeB[2];     // points the current left and right edges pass through
  float maxX, minX;             // horizontal extent of the device quad
  const uint8_t* data;          // decoded samples
  uint8_t* line;                // row buffer of encoded device pixels ("image line memory")
  int32_t lineBytes;
  float inverse[6];             // inverse placement matrix
  RendImageSampler sampler;     // span sampler chosen at set-up

  // Read from the info record at set-up.
  uint8_t bits;                 // bits per component of the held samples
  uint8_t components;           // components per sample as held
  uint8_t kind;                 // colour-space kind of the held samples
  uint8_t deviceFamily;         // the samples are already in the device's colour family
  uint8_t unclipped;            // drawing into an offscreen map: clip map 1 is not consulted
  int32_t keyCount;             // components with a colour-key range
  uint8_t keyMin[REND_IMAGE_MAX_KEYS], keyMax[REND_IMAGE_MAX_KEYS];
  ZPPage* page;                 // resolves sample colours
  ZPColour output;              // the device's colour family (kind and count)
  float deviceColour[4];        // the current sample resolved to the device, 0-255

  // An upright placement (no turn or skew) is drawn on a pixel grid: the pixels from the floor of
  // the quad's left edge to the floor of its right edge, and likewise for rows from the top, each
  // showing the samples that fall in its share of the grid.
  uint8_t upright;
  uint8_t turned;               // turned by a quarter: grid columns show sample rows
  uint8_t flipX, flipY;         // samples run against the grid's columns, or against its rows
  int32_t gridLeft, gridTop;    // first column; first row counted down from the raster's top
  int32_t gridWidth, gridHeight;

  // The picture at the size it is drawn: cellColumns x cellRows cells in the samples' orientation,
  // the grid of the placement's box (its columns and rows, swapped when the picture's columns run
  // nearer upright). An upright placement shows cell for grid pixel; others show at each pixel the
  // cell under its centre. A cell shows the average of its samples along a reduced axis; along an
  // enlarged one the sample it lies in, or with smooth the two nearest blended.
  int32_t cellColumns, cellRows;
  uint8_t smooth;
  // A picture turned or skewed off the pixel grid is walked as readers walk it: row by row over the
  // sections its corners bound (see rendImageSectionSpan), an image mask at the size of its sides'
  // reach in whole pixels. Its corners in pixels, rows counted down from the raster's top: the
  // image's first sample (top left), the ends of its first row and first column, and the far one.
  uint8_t sectioned;
  double cornerX[4], cornerY[4];
  int32_t lastCellColumn, lastCellRow;  // the cell fetched last, kept in the record (-1: none)
  uint8_t keyedCell;            // most of the current cell's samples are colour-keyed out
  // Indexed images: each palette entry resolved to the device once; the current cell's colour is
  // then averaged over its entries straight into deviceColour.
  uint8_t deviceReady;
  int32_t paletteSize;
  uint8_t palette[256][4];
};

// The inverse of m (a, b, c, d, e, f), computed in single precision as the adjugate over the
// determinant, into out; 0 when the determinant is exactly 0 (out untouched), else 1.
int ripImageInverseMatrix(float out[6], const ZPMatrix* m);

// Draws an image visual: the quad (page space under the page matrix, corners sorted from the top,
// y descending, then x ascending) scaled into device pixels, set up, loaded and walked. Only this
// visual: the strips chained under a head reach the image callback one by one. The clip rectangle
// and clip map 1 are honoured unless the run draws without culling (glyph procedures, pattern
// cells), where the rasteriser's horizontal offset is added instead. A large decoded image XObject
// is let go after its draw when no later band reaches it and no later visual places it again.
// 0 or the error code of the failing step.
int rendImageDraw(ZPVisual* visual, const ZPPoint quad[4], RendStruct* rs, const float inverse[6]);
// The device corners (pixels, sorted as rendImageDraw wants them) and the inverse placement of an
// image visual under the run's page matrix and scales; 0 when the placement is singular or the
// corners are not finite.
int rendImageDeviceQuad(RendStruct* rs, ZPVisual* visual, ZPPoint out[4], float inverse[6]);
// Fills the record for a draw of image over the device quad (pixels, sorted), chooses the sampler
// and allocates the row buffer. 0 or an error code.
int rendImageSetup(RendStruct* rs, RendImage* record, const ZPPoint quad[4], ZPVisual* image,
                   const float inverse[6]);
// Decodes the samples of an image visual once (converted to the device's colour family when the
// image allows it; image masks keep their bits), at the image's own size also when it heads a
// joined strip chain; given the placement's pixels along the picture's columns and rows, a JPEG
// may be decoded smaller (zpImagePreLoadDrawn). 0 (also when already loaded) or the loader's error.
int rendImagePreLoad(RendStruct* rs, ZPVisual* visual, int64_t columns = 0, int64_t rows = 0);
// Loads the decoded samples of the record's image (cached in the image's sample record, converted
// once to the device's colour family when the image allows it) and points the record at them.
// Null with DVK_ERR_BUFFER_TOO_SMALL "Image data exhausted" when fewer than rows * rowBytes bytes
// are held, or with the loader's error.
const uint8_t* rendImageLoadData(RendStruct* rs, RendImage* record);
// The pixel columns [*start, *end) a sectioned placement covers in row (counted down from the
// raster's top): the row belongs to the section of the placement between the heights of its
// corners (the middle one including the rows of both side corners), its ends are the section's
// edges at the row's centre, floored, and a span that comes out empty by one pixel keeps it.
// False when the row shows nothing.
bool rendImageSectionSpan(const RendImage* record, int64_t row, int64_t* start, int64_t* end);
// Walks the device rows of the quad (corners sorted, device pixels) and samples each span.
// 0, or the error of a cancelled walk (which ends the walk without drawing more).
int rendImageScanQuad(const ZPPoint quad[4], RendImage* record, RendStruct* rs);
// Frees the row buffer of a record.
void rendImageRelease(RendImage* record);

// The samplers: the general one and the one of image masks.
void rendImageSampler(RendImage* record, RendStruct* rs, int32_t y, int32_t start, int32_t end);
void rendImageMaskSampler(RendImage* record, RendStruct* rs, int32_t y, int32_t start, int32_t end);

// Reads the cell shown by grid pixel (kx, ky) of an upright placement (rendImageFetchCell).
void rendImageFetchGrid(RendImage* record, int32_t kx, int32_t ky);
// Reads cell (column, row) of the picture as drawn: into record->sampleColour, or for an Indexed
// image resolved into record->deviceColour (deviceReady); sets missing and keyedCell. A reduced
// axis averages the cell's samples (at most 32 read along it), an enlarged one takes the sample
// the cell lies in or, smoothed, blends the two nearest.
void rendImageFetchCell(RendImage* record, int32_t column, int32_t row);
// Reads the sample at (sc, sr) (fractional sample coordinates) into record->sampleColour: palette
// indexes for Indexed images, else components 0..1, box-filtered over the footprint of one device
// pixel (colStep, rowStep: sample steps per device pixel) for 1, 8 and 16 bits.
void rendImageFetchSample(RendImage* record, float colStep, float rowStep, float sc, float sr);
// 1 when the current sample lies within every colour-key range (it is not painted).
int rendImageKeyedOut(const RendImage* record);
// Reads the Mask array of the image into the record's key ranges (at most one pair per component).
void rendImageReadKeyMask(RendImage* record, const ZPArray* mask);
// Resolves the current sample to the device's colour family into record->deviceColour (0-255).
// 0 or an error code.
int rendImageResolveSample(RendImage* record);
