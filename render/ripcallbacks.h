// The callbacks a render run installs in its RipCallbacks table: they turn one visual at a time
// into pixels of the band bitmap or into the clip maps, keep the clip stack and finish each band.
#pragma once
#include <cstdint>
#include "render/sketch.h"

struct ZPStream;

// Deepest clip save that records a map; deeper saves are only counted (their restores pop nothing).
enum { RIP_CLIP_LEVELS = 51 };

int ripDrawText(RendStruct* rs, ZPVisual* text, const ZPQuad* quad, ZPFont* font, ZPRawFont* raw,
                void* codes, void* glyphRecord);
int ripDrawPath(RendStruct* rs, void* glyphPlacement, ZPFont* font, ZPVisual* path, uint8_t noCull,
                int secondFlag);
void ripSaveClip(RendStruct* rs, ZPVisual* group, int walkArg, ZPVisual* parent);
void ripRestoreClip(RendStruct* rs);
int ripDrawImage(RendStruct* rs, const ZPQuad* quad, ZPVisual* image, ZPImage* record);
int drawPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour);
int fillPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour);
// Finishes a band: dithers it to one bit a pixel when the device asks for it (the band writer
// then sees one bit a pixel), and hands it to the band writer.
int ripDitherBand(RendStruct* rs);
// Fills the disc that ended a path walk (a circle element) with the polygon filler.
struct RipPathState;
int ripFillCircle(RendStruct* rs, const RipPathState* state, ZPColour* colour);
// A run of clipping characters from *first; *first becomes the last one consumed.
int ripDrawClipText(RendStruct* rs, ZPVisual** first, const RipCallbacks* callbacks);
// Frees the saved clip maps and polygon copies of every level (each block once, never the current
// clip map 1).
void ripFreeSavedClips(RendStruct* rs);
// A box in page points as device pixels (page matrix, then the scales), normalised; false when a
// corner is not finite.
bool ripDeviceBox(const RendStruct* rs, const ZPRect& box, ZPRect* out);
// Clip map 1 becomes this level's own block before it changes: a saved level may hold it, and its
// restore must bring that clip back untouched. 0 or DVK_ERR_NO_MEMORY.
int ripOwnClipMap(RendStruct* rs);
// A path's outline as the new clip: the clip rectangle shrinks to its box and its coverage (its own
// fill rule) is intersected into clip map 1. Used for clipping paths and for the area a pattern or
// shading paints.
int ripClipToPath(RendStruct* rs, ZPVisual* path);
// The path filled, or stroked at widthPx device pixels, through the current writers in a colour
// already prepared for the device (pattern writers take their pixels from the cell).
int ripFillPathWith(RendStruct* rs, ZPVisual* path, ZPColour* prepared);
int ripStrokePathWith(RendStruct* rs, ZPVisual* path, ZPColour* prepared, float widthPx);
// Intersects the clip rectangle with a rectangle in page points.
void ripClipToRect(RendStruct* rs, const ZPRect* rect);
// The table the run installs.
void ripInstallCallbacks(RipCallbacks* table);

// Sample source of image drawing: the image's decoded stream, read with Decode inversion.
struct RipImageSource;
RipImageSource* ripImageOpenStream(RendStruct* rs, ZPVisual* image);
int32_t ripImageReadSamples(RipImageSource* source, uint8_t* buffer, int32_t count);
void ripImageCloseStream(RipImageSource* source);
