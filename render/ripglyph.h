// Glyph maps: a glyph outline rasterised once per stored font into a one-byte-per-pixel map
// (255 = no ink, 0 = full ink), optionally at three times the resolution and filtered down, then
// plotted at each use; the FreeType route's bitmaps kept in the same stored font; and the two
// placeholder marks.
//
// The steps that need only the map (building it from the glyph's device points, filtering it down,
// the height correction's arithmetic, plotting it into a band) are free of the render record, so
// that the render entries below only gather their inputs from it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/zpmatrix.h"

struct RendStruct;
struct RipPathState;
struct RipPoint;
struct ZPColour;
struct ZPDoc;
struct ZPText;
struct ZPFont;
struct ZPFontPath;
struct ZPFtRenderRequest;
struct ZPRawFont;
struct ZPStoredFont;
struct ZPStoredFonts;
struct ZPStoredFontRequest;
struct ZPStoredGlyph;
struct ZPStoredGlyphMetrics;
struct ZPVisual;

inline constexpr int32_t RIP_GLYPH_SLOTS = 400;
// Larger maps are refused: a glyph this big is drawn as a path, never cached.
inline constexpr int32_t RIP_GLYPH_MAX_SIDE = 8192;

// One glyph of a stored font as the rasteriser builds it. Both maps are dvkMalloc blocks (tags
// "charMap" and "charMap2"); row 0 of a map is its lowest row (device y grows upwards).
struct RipGlyphSlot {
  uint8_t* charMap;
  int32_t width, height;
  int32_t offsetX, offsetY;      // device pixels from the glyph origin to the map's first pixel
  uint8_t* aaMap;
  int32_t aaWidth, aaHeight, aaStride;
  int32_t aaOffsetX, aaOffsetY;
  float advance[2];
  float minY, maxY;              // vertical extent before the map was shifted
  uint8_t blank;                 // neither an outline nor a composite
  // The outline's hinted zone values (glyph units, times 3 under anti-aliasing) and the scale
  // that turns them into device pixels (the glyph scale y times the y scale): the height check's
  // input, set with the render's hinting flag when the outline is loaded.
  int32_t zoneTop, zoneBottom;
  float zoneScale;
  uint8_t relaidOut;             // being drawn again at the hinted height
};

// A glyph: code and position in text space.
struct RipGlyph {
  int32_t code;
  float x, y;
};

// ---- The map alone -------------------------------------------------------------------------------

// Step 5 without the render: sizes the slot's map(s) from the points' bounding box, moves the
// points by minus the offsets, and allocates the map (and the anti-aliased map when antiAlias)
// filled with 255. Points that are not finite or a map beyond RIP_GLYPH_MAX_SIDE give
// DVK_ERR_OUT_OF_RANGE and no map; failed allocations give DVK_ERR_NO_MEMORY and no map (width and
// height 0).
int ripGlyphSlotBuildMap(RipGlyphSlot* slot, ZPPoint* points, int32_t count, int antiAlias);
// Points inside larger records (the path walk's RipPoint): the x and y of the first point and the
// record size in bytes.
struct RipGlyphPointRun {
  float* x;
  float* y;
  int32_t count;
  size_t stride;
};
int ripGlyphSlotBuildMapRun(RipGlyphSlot* slot, const RipGlyphPointRun* run, int antiAlias);
// Frees both maps and zeroes their sizes.
void ripGlyphSlotFreeMaps(RipGlyphSlot* slot);
// Step 7: the aaMap from the charMap's full 3 x 3 blocks; nothing for maps below 3 pixels. Does not
// free the charMap.
void ripDownsampleCharMap(RipGlyphSlot* slot);
// 0 for a plain positive scale (|b| and |c| below 0.0005, a > 0, d > 0), else 1.
int ripMatrixIsSkewed(const ZPMatrix* matrix);

// Step 6's decision. top and bottom are the hinted zone values in glyph units, scale turns them
// into device pixels, minY and maxY the drawn extent, slotHeight the map's height.
enum RipGlyphHeightAction : int {
  RIP_GLYPH_HEIGHT_AS_IS = 0,     // drawn unchanged, offset untouched
  RIP_GLYPH_HEIGHT_SNAPPED = 1,   // drawn unchanged, offsetY = *offsetY
  RIP_GLYPH_HEIGHT_RELAYOUT = 2,  // redrawn with a and d times *factor, then offsetY = *offsetY
};
int ripGlyphHeightDecide(int32_t top, int32_t bottom, float scale, float minY, float maxY,
                         int32_t slotHeight, int32_t* offsetY, float* factor);
// Step 3's condition for the height check: a hint value other than 0, not drawn directly, and a
// font size times x scale of at most 30 under anti-aliasing, 10 otherwise.
int ripGlyphHintingOn(float hintValue, int direct, float sizeTimesScale, int antiAlias);

// Where a map is plotted: the band's rows [firstRow, endRow) of a page pageHeight rows high whose
// bottom is bottomOffset device pixels below y = 0, bandWidth columns from device x leftOffset on.
// Pixel y (counted upwards, covering [y, y + 1)) is row pageHeight - 1 + bottomOffset - y.
// redirect plots whatever the row (offscreen work).
struct RipGlyphBand {
  int32_t pageHeight, bottomOffset;
  int32_t firstRow, endRow;
  int32_t bandWidth;
  int redirect;
  int32_t leftOffset;
};
// The pixel writer: x, the device row (from the top of the page) and one opacity per channel
// (all three equal unless the map has three channels).
typedef void (*RipGlyphPutPixel)(void* context, int32_t x, int32_t row, const float opacity[3]);

// Map kinds of ripPlotGlyphMapTo.
enum : int { RIP_GLYPH_MAP_GREY = 0, RIP_GLYPH_MAP_ONE_BIT = 1, RIP_GLYPH_MAP_RGB = 2 };
// A map to plot; rowBytes for one-bit and three-channel maps (0: width, or width * 3).
struct RipGlyphMapView {
  const uint8_t* bytes;
  int32_t width, height, rowBytes;
  int32_t offsetX, offsetY;
  int kind;
};
// 1 when row (from the top of the page) lies in the band, or the band redirects.
int ripGlyphRowInBand(const RipGlyphBand* band, int32_t row);
// Step 8's page form: every inked pixel of the map at the origin, clipped to the band; the number
// of pixels written.
int64_t ripPlotGlyphMapTo(const RipGlyphMapView* map, const RipGlyphBand* band, float originX,
                          float originY, float opacity, RipGlyphPutPixel put, void* context);

// The glyph record of a character image: the map the text callbacks made for one glyph, kept by
// its owner instead of plotted. Maps are dvkMalloc blocks ("charImage map8", "charImage map1");
// row 0 is the lowest row; the 8-bit map holds 255 where there is no ink, the one-bit map a set bit
// where there is ink (first pixel in the top bit, (width + 7) / 8 bytes a row). A baseline is the
// number of device pixels from the glyph origin up to the map's lowest row (negative below it).
struct RipCharGlyph {
  uint8_t mono;          // asked: one-bit glyph images
  uint8_t uncached;      // asked: the glyph neither comes from nor enters the document's glyph cache
  uint8_t* map8;
  int32_t width8, height8, baseline8;
  uint8_t* map1;
  int32_t width1, height1, baseline1;
};
// Keeps a copy of the map, cut to its inked pixels, as the record's 8-bit map (grey and
// three-channel views; a three-channel pixel is as dark as its darkest channel) or one-bit map,
// freeing the map of that kind it held. A map without ink leaves the record without a map of the
// kind. 0, or DVK_ERR_NO_MEMORY (the record loses that map).
int ripCharGlyphKeep(RipCharGlyph* record, const RipGlyphMapView* map);
// Frees both maps and zeroes their sizes (the requests stay).
void ripCharGlyphFreeMaps(RipCharGlyph* record);

// ---- Placement -------------------------------------------------------------------------------------

// Steps 1.5 and 11: the glyph origin, the text-space position through the page matrix times the
// device scales.
ZPPoint ripGlyphOriginOf(const ZPMatrix* pageMatrix, float x, float y, float scaleX, float scaleY);
// Step 4 for glyphs drawn without a map: every point moved by the origin; with centre, the origin
// first moves left by half the glyph's rounded width, (round(max x - min x) + 1) / 2. Non-finite
// points or origin give DVK_ERR_OUT_OF_RANGE and move nothing.
int ripGlyphMovePoints(ZPPoint* points, int32_t count, ZPPoint origin, int centre);
int ripGlyphMovePointRun(const RipGlyphPointRun* run, ZPPoint origin, int centre);
// Step 2: positions of a composite glyph's two parts, the composite's offsets (font units) times
// the font scale and the text matrix's a (x) or d (y) added to the character's position. Codes are
// left to the caller.
void ripSeacPartPositions(const RipGlyph* glyph, float baseX, float baseY, float accentX, float accentY,
                          float fontScaleA, float fontScaleD, float textA, float textD, RipGlyph* base,
                          RipGlyph* accent);
// Step 2's codes: the code whose glyph name in the font is the composite part's standard name
// (parts are glyph-list positions). DVK_ERR_OUT_OF_RANGE for a position outside the list, which
// stops the composite.
int ripSeacPartCode(ZPFont* font, int32_t glyphListIndex, int32_t* code);
// Step 3's zone values of an outline (0 and 0 when it has none), times 3 under anti-aliasing.
void ripGlyphZones(const ZPFontPath* path, int antiAlias, int32_t* top, int32_t* bottom);
// Step 10: the blank marker, a square of two device pixels centred horizontally in the character's
// device box and at 40% of its height from its bottom.
ZPRect ripBlankMarkerRect(const ZPQuad* deviceBox);

// The FreeType route's bitmap (fonts/zpftface.h: rows from the bottom, grey and LCD complemented)
// as a map: one bit per pixel, three samples per pixel (width counts samples) or grey. An empty
// view for a bitmap whose rows or pitch do not add up.
RipGlyphMapView ripGlyphFtView(const uint8_t* bitmap, const ZPFtRenderRequest* request);

// ---- The stored font -------------------------------------------------------------------------------

// The slot as the stored font keeps it: the map that is plotted (the aaMap when there is one) and
// its offsets, the advance in the metrics. The slot's plotted map moves into the stored record; the
// other map is freed.
void ripGlyphSlotToStored(RipGlyphSlot* slot, int32_t code, ZPStoredGlyph* stored,
                          ZPStoredGlyphMetrics* metrics);
// While the filler draws a glyph, the glyph-map writers find the map in the stored font's current
// slot: this points that slot at the full-size charMap (still owned by the RipGlyphSlot; bytes 0)
// until ripGlyphSlotToStored hands over the map to keep.
void ripGlyphSlotLendMap(const RipGlyphSlot* slot, ZPStoredGlyph* stored);
// The plotted map of a stored glyph (not owned).
RipGlyphMapView ripGlyphStoredView(const ZPStoredGlyph* stored);
// Step 9 without the render: NULL without a lookup or stored font, for the blank code, a slot hint
// of -1, or when trimming emptied the store; else the stored bitmap (may be NULL for a blank glyph,
// with *found set) and copies of the slot and metrics, the stored font stamped.
const void* ripFindStoredGlyphIn(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t slotHint,
                                 int32_t code, ZPStoredGlyph* slotOut, ZPStoredGlyphMetrics* metricsOut,
                                 int* found);
// The glyph-map cache of the text and Type 3 routes, keyed by code and phase. The slot of the map
// kept under the key, the stored font trimmed first; -1 without a lookup or stored font, or when
// nothing is kept under the key.
int32_t ripCachedGlyphSlot(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t key);
// The map kept under the key, or NULL; a hit stamps the stored font as the one used last.
const ZPStoredGlyph* ripCachedGlyphMap(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t key);
// Keeps a map just made (its code and glyphId the key set) with metrics of its box; the cache owns
// its pixels from here on, also when it keeps nothing, and without a lookup or stored font the
// pixels are freed. A map that cannot be kept is no failure of the drawing: the error is cleared.
void ripCacheGlyphMap(ZPStoredFonts* lookup, ZPStoredFont* storedFont, const ZPStoredGlyph* glyph);

// A glyph origin split into whole device pixels and a phase of quarter pixels across (0 to 3):
// glyph images are made for the phase and plotted at the whole pixel, so that text keeps its
// advances to a quarter pixel while a stored font holds at most four images of a code. Upwards the
// origin goes to the whole pixel at or above it (phaseY stays 0), which keeps a line of text on
// one baseline row.
struct RipGlyphSnap {
  int32_t x, y;
  int32_t phaseX, phaseY;
};
// DVK_ERR_OUT_OF_RANGE for an origin that is not finite or too far off the page.
int ripGlyphSnapOrigin(ZPPoint origin, RipGlyphSnap* snap);

// The stored font of a text state (font, the glyphs' device matrix, the kind of image, a second
// matrix for what else shapes the images such as a stroke), made when missing. The use count moves
// from previous to the one returned. NULL with the error without memory.
ZPStoredFont* ripStoredFontFor(ZPStoredFonts* head, const ZPStoredFontRequest* request, ZPStoredFont* previous);
// When the cache holds 5000 stored fonts or more, or more than 104,857,600 bytes: frees least
// recently used stored fonts that are not in use (and not keep) until it is back under seven
// eighths of both limits. The number freed.
int32_t ripTrimStoredFonts(ZPStoredFonts* head, const ZPStoredFont* keep);
inline constexpr int32_t RIP_STORED_FONT_LIMIT = 5000;
inline constexpr int64_t RIP_STORED_BYTE_LIMIT = 104857600;

// ---- Render entries ----------------------------------------------------------------------------------

// An empty glyph path record (free()) with glyph-cache mode on and the origin (0, 0); NULL when the
// document has no font lookup, or with DVK_ERR_NO_MEMORY.
ZPFontPath* ripGlyphNewPath(ZPDoc* doc, RendStruct* render);
int ripDrawCachedGlyph(ZPVisual* textVisual, RendStruct* render, ZPFontPath* path, const RipGlyph* glyph,
                       const ZPMatrix* fontMatrix, int32_t aux, int32_t slotHint, const ZPColour* colour);
int ripDrawSeacGlyph(ZPFont* font, ZPVisual* textVisual, RendStruct* render, ZPFontPath* path,
                     const RipGlyph* glyph, int32_t slotHint, const ZPColour* colour);
int ripLoadGlyphOutline(ZPFont* font, ZPVisual* textVisual, ZPRawFont* rawFont, RendStruct* render,
                        ZPFontPath* path, int32_t code, float* zoneScale);
int ripDrawGlyphDirect(ZPFont* font, ZPVisual* textVisual, ZPRawFont* rawFont, RendStruct* render,
                       ZPFontPath* path, const RipGlyph* glyph, const ZPMatrix* fontMatrix);
int ripLoadGlyphOutlineDirect(ZPFont* font, ZPVisual* textVisual, ZPRawFont* rawFont, RendStruct* render,
                              ZPFontPath* path, int32_t code);
// Step 4 on the walked points (device pixels): a glyph drawn directly, or beyond the slots, moves to
// the render's glyph origin; any other glyph gets its map built in the render's glyph slot. 0 when
// placed or when there is no outline to place (it draws nothing), else the error: a glyph that
// cannot be placed must not be drawn.
int ripPlaceGlyph(RendStruct* render, RipPathState* state);
// Step 5 into render->glyph.slot, the map lent to the stored font's current slot for the glyph-map
// writers. 0 or the error.
int ripBuildCharMap(RendStruct* render, RipPathState* state, RipPoint* points);
// Step 6: 1 when the glyph is to be drawn again at its hinted height (ripGlyphRelayout) instead of
// as walked, else 0. Only a glyph going into its map with hinting on, under a plain positive scale
// and not already re-laid out is checked; a drawn height equal to the hinted one moves the slot's
// offsets to the hinted bottom. Records no error: every case has an answer.
int ripGlyphHeightCheck(RendStruct* render, RipPathState* state);
int ripGlyphRelayout(RendStruct* render, RipPathState* state);
// Page renders: the map plotted pixel by pixel at the origin through the render's pixel writers,
// one-bit maps with clipMap into clip map 2 instead. The render's opacity and channel opacities
// are put back afterwards. 0, or DVK_ERR_INVALID_ARG for a missing render or map.
int ripPlotGlyphMap(RendStruct* render, const RipGlyphMapView* map, ZPPoint origin, const ZPColour* colour,
                    int clipMap);
// Step 8 with the glyph origin given (the render record keeps none): slotOrBitmap is a stored
// slot (ZPStoredGlyph) when rowBytes is 0 and no flag is set, else a FreeType bitmap whose view is
// made by the caller (ripGlyphFtView) and passed as a RipGlyphMapView. Page renders only; the
// character-image form answers "not available in this version".
int ripDrawGlyphMap(RendStruct* render, const void* slotOrBitmap, const ZPColour* colour, int32_t rowBytes,
                    int oneBit, int clipMap, int threeChannel, ZPPoint origin);
// Step 8's tests of a map at the render's glyph origin: 1 when it misses the clip rectangle (or
// cannot be placed), and 1 when it lies wholly inside the page's pixel area.
int ripGlyphOutsideClip(RendStruct* render, const RipGlyphMapView* map);
int ripGlyphFitsBand(RendStruct* render, const RipGlyphMapView* map);
// Step 9 on the render's stored font. ripStoreGlyph hands the slot's buffers to the cache (also
// when nothing is stored) and makes the new slot the render's current one.
const void* ripFindStoredGlyph(RendStruct* render, ZPStoredFonts* lookup, int32_t slotHint,
                               ZPStoredGlyph* slotOut, int32_t code, ZPStoredGlyphMetrics* metricsOut);
int ripStoreGlyph(RendStruct* render, int32_t code, ZPStoredFonts* lookup, int32_t slotHint,
                  const ZPStoredGlyph* slot, const ZPStoredGlyphMetrics* metrics);
int ripDrawBlankMarker(RendStruct* render, ZPVisual* textVisual, int32_t aux);
int ripDrawGlyphBox(ZPFont* font, ZPVisual* textVisual, RendStruct* render, const ZPPoint* position);
// A changed character of a document that shows changes (zpDocMarksChange) paints in the thread's
// change colour (red while none is set) in place of *colour, unless *colour paints nothing.
void ripApplyChangeColour(RendStruct* render, const ZPText* text, ZPColour* colour);
