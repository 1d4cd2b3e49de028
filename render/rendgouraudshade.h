// Shadings in device colours: a canvas of the band that a shading is computed into (analytically
// for function-based, axial and radial shadings, by Gouraud triangles for meshes), and the writers
// that paint a path's fill or stroke from it. Nothing is added to the page's display list.
#pragma once
#include <cstdint>
#include <vector>
#include "render/riporvalo.h"

struct ZPGouraudShade;
struct ZPT2P;

enum {
  RIP_SHADE_MAX_CHANNELS = 4,  // device components (CMYK)
  RIP_SHADE_LUT_SIZE = 1024,   // colours of a one-parameter shading over its Domain
  // Triangles a patch mesh may become in one paint; patches are cut coarser beyond it.
  RIP_SHADE_MAX_TRIANGLES = 1 << 21,
  // Canvas pixels one mesh may paint over, in multiples of the canvas's size (at least 2^22):
  // a hostile mesh of many large triangles draws until this is spent and no further.
  RIP_SHADE_MESH_COVERAGE = 16,
};

// Device colours of the band pixels of a rectangle: channels bytes then a byte 255 where the
// shading painted (0: the pixel is left as it is).
struct RipShadeCanvas {
  int32_t left = 0;    // band column of the first pixel
  int32_t top = 0;     // band row of the first pixel
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  std::vector<uint8_t> pixels;
  // Rows and pixels the triangles may still visit; each triangle spends what it visits, and none is
  // drawn once it is spent (negative: no limit).
  int64_t budget = -1;
  uint8_t* at(int32_t column, int32_t row) {
    return pixels.data() + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) *
                               static_cast<size_t>(channels + 1);
  }
};

// The shading state of a run while a path is painted from a canvas (rs->shade): the writers it
// replaced and the colour record the device writers are given. Nested paints (a shading inside a
// pattern cell) stack through outer.
struct RipShadeState {
  RipShadeState* outer;
  RipShadeCanvas* canvas;
  RendSetPixelFn point;
  RendSetSpanFn span;
  RendSetRectFn rect;
  ZPColour colour;     // kind and count of the device colour; components set per run of pixels
};

// A canvas over the band pixels of a device-space box (raster coordinates as the fillers use:
// x to the right, y up), cut to the clip rectangle and the band. An empty canvas when they do not
// meet. 0 or DVK_ERR_NO_MEMORY.
int ripShadeCanvasInit(RendStruct* rs, RipShadeCanvas* canvas, const ZPRect& deviceBox, int channels);
// The device position (raster coordinates) of the centre of a canvas pixel.
void ripShadeCanvasCentre(const RendStruct* rs, const RipShadeCanvas* canvas, int32_t column, int32_t row, double* x,
                          double* y);
// One Gouraud triangle into the canvas: corners in device raster coordinates, each with channels
// values (0 to 255); a pixel is painted when its centre lies inside (edges shared by two triangles
// belong to one of them). Colours are interpolated linearly across the triangle.
void ripGouraudTriangle(RendStruct* rs, RipShadeCanvas* canvas, const double x[3], const double y[3],
                        const float values[3][RIP_SHADE_MAX_CHANNELS]);
// The same with one parametric value per corner (0 to 1) looked up in lut (RIP_SHADE_LUT_SIZE
// colours of canvas->channels bytes).
void ripGouraudTriangleLut(RendStruct* rs, RipShadeCanvas* canvas, const double x[3], const double y[3],
                           const float t[3], const uint8_t* lut);
// Fills (stroke 0) or strokes (widthPx device pixels) path, each pixel taking the canvas's colour;
// pixels the canvas did not paint stay. The replaced writers are back on every way out. 0 or the
// drawing's error.
int ripShadeCanvasPaint(RendStruct* rs, RipShadeCanvas* canvas, ZPVisual* path, const ZPColour* deviceColour,
                        int stroke, float widthPx);
// A mesh shading (types 4 to 7) into the canvas. toDevice maps shading space to device raster
// coordinates; lut is the colour table when the shading has a Function (values then parametric),
// else vertex colours are prepared for the device one by one through the shading's colour space.
// 0 or an error code (a mesh that ends early draws as far as it goes).
int ripShadeFreeFormMesh(RendStruct* rs, RipShadeCanvas* canvas, ZPT2P* record, const ZPGouraudShade* mesh,
                         const ZPMatrix& toDevice, const uint8_t* lut);
