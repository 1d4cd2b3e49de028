// The rasteriser's shared records: the raster job (Rip), the run context (RendStruct), the
// band writer, the callback table of the walk, the pixel-writer table and the target bitmap,
// and the codes of colour devices and output formats. Every render module includes this.
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/zpcolour.h"
#include "runtime/diag.h"
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"
// The callback table and the depth of the clip stack.
#include "render/ripcallbacks.h"

struct DVKBuffer;
struct DVKChain;
struct DVKImageStream;
struct DVKProgress;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPStoredFont;
struct ZPVisual;
struct ZPImage;
struct RendStruct;
struct RipSketch;
struct RipPoint;
struct RendImage;
struct RipTransparencyState;
struct RipAggState;
struct RipPatternState;
struct RipShadeState;
struct RipType3State;

// Colour devices: the pixel format of a run (only the low byte of a job's code is used).
enum RipColourDevice : uint8_t {
  RIP_DEVICE_RGB = 5,        // 24 bits: R, G, B
  RIP_DEVICE_BGRA = 15,      // 32 bits: B, G, R, 255 (screen runs)
  RIP_DEVICE_RGBA = 39,      // 32 bits: R, G, B, A (memory runs, RGBA files)
  RIP_DEVICE_MASK = 42,      // 8 bits: coverage of a transparency group's mask
  RIP_DEVICE_BILEVEL = 99,   // 1 bit, first pixel in the top bit, 1 = light
  RIP_DEVICE_GREY = 100,     // 8 bits grey
  RIP_DEVICE_DITHERED = 101, // grey while drawing, each band dithered to 1 bit
  RIP_DEVICE_CMYK = 211,     // 32 bits: C, M, Y, K (TIFF only)
};

// Output formats of a file run.
enum RipOutputFormat : uint32_t {
  RIP_FORMAT_PNG = 32,
  RIP_FORMAT_BMP = 47,
  RIP_FORMAT_TIFF = 69,
  RIP_FORMAT_TIFF_OPEN = 77, // TIFF stream kept open for further pages
  RIP_FORMAT_RAW = 99,
  RIP_FORMAT_JPEG = 102,
};

// Page marks a run leaves in the document's list of page marks.
enum {
  RIP_MARK_UNRENDERABLE = 49,
  RIP_MARK_IMAGE_ERROR_SHOWN = 72,
};

// Page error a callback stores when an image failed to draw; reported after the run.
enum { RIP_PAGE_ERROR_IMAGE = DVK_ERR_PAGE_IMAGE };

// Target bitmap of the writers: a tiling-pattern cell or the result of a memory run.
struct RendBitmap {
  uint8_t paintType;      // 1 coloured cell; other values: a stencil
  uint8_t* data;          // rows top first, in the device's format
  uint8_t* shape;         // optional: 255 where anything was painted
  int32_t shapeStride;
  int32_t rows;
  int32_t width;
  int32_t size;           // bytes of data
  float offsetX;
  float offsetY;
  int32_t stepX;
  int32_t stepY;
  RendBitmap* outer;      // the bitmap the cell paints into; null: the band
  ZPRect pixelRect;       // memory runs: the pixel rectangle of the result
};

// The pixel writers of a colour device (coordinates band-relative unless said otherwise).
typedef void (*RendSetPixelFn)(RendStruct* rs, int x, int y, const ZPColour* colour);
typedef void (*RendSetPixelInFn)(RendStruct* rs, RendBitmap* target, int x, int y, const ZPColour* colour);
typedef void (*RendSetSpanFn)(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
typedef void (*RendSetRectFn)(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour);
typedef void (*RendBeginRowFn)(RendStruct* rs, int x, int xOrigin);
typedef void (*RendPutRowFn)(RendStruct* rs, const uint8_t* data, int count, int x, int y);
typedef uint8_t* (*RendEncodeColourFn)(RendStruct* rs, uint8_t* out, ZPColour* colour);

struct RendWriters {
  uint8_t deviceCode;
  uint8_t bitsPerPixel;
  RendSetPixelFn setPixel;
  uint8_t dither;
  RendSetPixelInFn setPixelIn;
  RendSetSpanFn setSpan;
  RendSetRectFn setRect;
  RendSetPixelFn setPatternPixel;
  RendSetSpanFn setPatternSpan;
  RendSetRectFn setPatternRect;
  RendBeginRowFn beginRow;
  RendPutRowFn putRow;
  RendEncodeColourFn encodeColour;
  uint8_t components;
  float oversampling;   // anti-aliased glyphs: 3.0, 1.0 for the bi-level device
};

// Band writer of a file run.
struct RipBandWriter {
  int (*writeBand)(RendStruct* rs);  // once per band; creates the file on the first
  int (*close)(RendStruct* rs);      // once after the last band
  uint8_t keepOpen;                  // format 77: the image stream stays open
};

// Update callback of a screen run: drawn areas of the band bitmap (user values: off-screen and
// parent context; the rectangle in band pixels).
typedef void (*RipUpdateFn)(void* offScreen, RendStruct* parent, RendStruct* rs, const ZPRect* area);
typedef void (*RipMessageFn)(void* view, const char* text);
typedef int (*RipAnnotAppearanceFn)(void* view, ZPVisual* annotation);
typedef int (*RipBandSinkFn)(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes);

// Raster job: what a caller wants drawn.
struct Rip {
  ZPDoc* doc;
  ZPPage* page;
  char fileName[512];
  const char* fontFolder;
  uint32_t outputFormat;
  uint32_t colourDevice;
  int32_t jpegQuality;
  DVKImageStream* openStream;
  ZPRect* area;               // page points
  float width;                // output pixels
  float height;
  uint32_t resolution;        // dpi written into files; 0 means 72
  int32_t liveFormFields;
  const ichar* caption;
  const ichar* credit;
  int32_t bandBudget;         // KB
  uint8_t imagePlaceholders;
  uint8_t omitText;
  uint8_t omitImages;         // images are left out (a comparison of pages without their images)
  uint8_t glyphSizeLimit;
  DVKProgress* progress;
  int32_t progressShare;
  uint8_t imageMode;
  uint8_t showClippingPaths;
  uint32_t lockDisplay;
  void* offScreen;
  RendStruct* parent;
  RipUpdateFn update;
  int32_t outputMode;
  int32_t subpixelText;
  int32_t noAnnotations;
  int32_t unrotated;
  uint8_t showDifferences;
  RipMessageFn message;
  RipAnnotAppearanceFn annotAppearance;
  const ichar* isolatedFontFamily;
  void* view;
  uint8_t forceBands;         // the band budget holds even for a document of several pages
  // The page view draws the icons of Text annotations itself, at their pixel size, over the picture.
  uint8_t viewDrawsNotes;
  // A raw run with a sink hands each band's rows (top first) to it instead of writing fileName, so
  // that a caller can encode them as they come; a non-zero return stops the run with that error.
  RipBandSinkFn bandSink;
  void* bandSinkUser;
  // Set by the run: the error of a page drawn only in part (content damaged part-way, an image
  // that could not be drawn), recorded with its message while the run returns 0; 0 otherwise.
  int32_t warning;
};

// The job of a context that has none yet (a new context, a test's): nothing asked for.
inline constexpr Rip kRipNoJob{};

// One saved level of the clip stack.
struct RipClipLevel {
  uint8_t* clipMap1;
  uint8_t clipText;
  float clipTop, clipBottom, clipLeft, clipRight;
  int32_t clipTopI, clipBottomI, clipLeftI, clipRightI;
  RipPoint* clipPoly;      // copy of the clip polygon ("gsave clip poly copy")
  int32_t clipPolyCount;
};

// Band memory: the band bitmap and the clip maps of one band.
struct RendBandMemory {
  uint8_t* bitmap;           // band bitmap ("ImageMemoryWrite")
  uint8_t* clipMap1;         // one byte a pixel, 255 inside the clip
  uint8_t* clipMap2;         // scratch map a clip path is drawn into
  int32_t clipMapSize;       // bytes of each map
  int32_t clipMapWidth;      // row width of the maps (output width)
  uint8_t clipMap1Plain;     // clip map 1 needs no intersection with clip map 2
  uint8_t clipMapActive;     // clip map 1 holds a clip that is not a plain rectangle
  uint8_t clipMap1Unfilled;  // clip map 1 is not yet written and stands for all 255 (ripFillClipMap1)
  uint32_t bandBudget;       // bytes
  uint8_t* rowBuffer;        // image writer row ("ImageWrite")
};

// Band geometry: the output, the bands it is cut into and the mapping from page to device.
struct RendGeometry {
  int32_t bandIndex;         // 1 for the first band, counting up; 0 for the final partial band
  int32_t bandHeight;        // rows per band
  int32_t endRow;            // excluded; rows counted from the top of the output
  int32_t firstRow;
  float pageWidth;           // points
  float pageHeight;
  float outHeight;           // pixels
  float outWidth;
  int32_t fullBandRows;      // rows covered by whole bands
  int32_t bandCount;
  int32_t bandBytes;         // bytes of the current band bitmap
  int32_t rowBytes;

  float scaleX;              // pixels per point
  float scaleY;
  ZPRect area;               // points
  int32_t devTop, devBottom, devLeft, devRight;  // the area in device pixels
  ZPRect bandRect;           // floats: top, left, bottom, right
  int32_t pixelHeight;       // output height in pixels
  int32_t pixelWidth;
  ZPMatrix pageMatrix;
};

// The clip: its rectangle in device pixels and the stack of saved levels.
struct RendClip {
  float top, bottom, left, right;
  int32_t topI, bottomI, leftI, rightI;
  RipClipLevel stack[RIP_CLIP_LEVELS];
  uint8_t dirty;             // set by a save: the next clip copies the saved map first
  uint8_t text;              // clipping text is being gathered
  int32_t level;             // 0 to 51
  RipPoint* poly;            // the current clip polygon
  int32_t polyCount;
  uint8_t notRect;           // the clip is not a plain rectangle
  ZPVisual* textPath;        // gathered text clip
};

// The colour device, its writers and the writers in use.
struct RendDevice {
  uint8_t code;              // RipColourDevice
  uint8_t bitsPerPixel;
  uint8_t dither;
  float oversampling;
  uint8_t components;
  RendWriters writers;

  // Current writers (normally the device's; pattern or glyph-map writers while they paint).
  RendSetPixelFn putPoint;
  RendSetSpanFn putSpan;
  RendSetRectFn putRect;
  uint8_t redirect;          // the alternative writers are active

  // Dithering of device 101.
  int16_t* ditherErrors;
  int32_t ditherState;
};

// Output: where the bands go.
struct RendOutput {
  RendBitmap* target;        // memory runs, pattern cells, transparency groups
  uint8_t targetMode;        // set while such a target is painted
  RipBandWriter bandWriter;
  char docFileName[512];
  DVKImageStream* stream;    // picture file being written (PNG, BMP, TIFF, JPEG runs)
  uint8_t ownsStream;        // 0: the job's open stream, which the run leaves open
};

// Progress of the walk and of the progressive display.
struct RendProgress {
  float sharePerStep;
  int32_t stepsDone;
  uint8_t cancelled;
  float stepFraction;
  float stepCounter;
  int32_t lastWholeStep;
  int32_t lastPercent;       // starts at -1

  ZPRect dirty;              // drawn since the last report
  int64_t lastReportMs;      // monotonic milliseconds
  float widestLine;
};

// Transparency of the visual being drawn.
struct RendTransparency {
  float opacity;             // 1.0 outside visuals
  uint8_t blendMode;
  int32_t overprint;
  uint8_t channelOpacityOn;
  float channelOpacity[3];
  uint8_t maskValue;
  uint8_t blackBackdrop;
  uint8_t inGroup;
  RipTransparencyState* state;
};

// Glyph state: the glyph cache in use and the glyph being made or placed.
struct RendGlyphState {
  ZPStoredFont* storedFont;  // glyph cache in use; the run holds its use count
  uint8_t cacheMode;         // a glyph is being rasterised into its map
  uint8_t antiAliased;
  uint8_t perPixel;          // glyph maps plotted pixel by pixel (page renders)
  uint8_t hinting;
  int32_t index;             // slot index of the stored font's glyph being made
  float originX;             // device position of the glyph being placed
  float originY;
  uint8_t direct;            // glyph drawn straight from its outline, not through the cache
  uint8_t centre;            // place the glyph map centred on its origin
  uint8_t mapsOnly;          // build glyph maps without plotting them
  struct RipGlyphSlot* slot; // map of the glyph being rasterised
};

// The page walk and the drawing state of the visual being drawn.
struct RendWalk {
  ZPVisual* visual;          // being drawn
  ZPVisual* previousVisual;
  ZPVisual* firstVisual;
  RipSketch* sketch;
  DVKChain* chain;           // the walk's temporary records (4096 bytes)
  int32_t pageError;         // DVK_ERR_PAGE_IMAGE: an image failed

  uint8_t noCull;            // inside a Type 3 procedure or a pattern cell
  uint8_t drawingAnnotation;
  uint8_t drawingGuides;
  uint8_t colourOverride;
  uint8_t paintType;         // of the visual being drawn
  RendImage* image;          // draw state of the image being drawn
  float offsetX;             // horizontal offset of the unclipped image mode
  ZPColour markerColour;
  ZPColour invisibleFill;    // colour that shows invisible text
  ZPColour invisibleStroke;
};

// The path being drawn.
struct RendPath {
  DVKBuffer* points;         // point buffer of the path walk
  int32_t* subpathEnds;      // index of each subpath end in the final point list
  int32_t subpathEndCount;
  int32_t dashCount;         // dash lengths of the line being drawn
  float* dashes;
};

// Run context: one per run, allocated zeroed and freed at its end.
struct RendStruct {
  // The job being drawn: its page, output file, flags and callbacks, as the run reads them; each
  // entry point gives the run its own copy. Never NULL: a new context starts with kRipNoJob.
  const Rip* job = &kRipNoJob;

  RendWalk walk;
  RendBandMemory band;
  RendGeometry geom;
  RendClip clip;
  RendDevice device;
  RendOutput out;
  RendProgress progress;
  RendTransparency transparency;
  RendGlyphState glyph;
  RendPath path;

  RipCallbacks callbacks;

  // Private state of the anti-aliased path route, the tiling-pattern code, the shading code and
  // the Type 3 glyph code (each module defines and owns its record).
  RipAggState* agg;
  RipPatternState* pattern;
  RipShadeState* shade;
  RipType3State* type3;
};
