// Colour questions of visuals that the page-level bounds ask.
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"

namespace {

bool near(float value, float target) { return value >= target - 5e-4f && value <= target + 5e-4f; }

// White in a device or calibrated space; other spaces through their alternate (a space without one
// is not white).
bool colourIsWhite(ZPPage* page, const ZPColour& colour) {
  ZPColour c = colour;
  if (c.kind > ZP_CS_CAL_CMYK) {
    if (c.kind != ZP_CS_ICC_BASED && c.kind != ZP_CS_SEPARATION && c.kind != ZP_CS_DEVICE_N && c.kind != ZP_CS_INDEXED)
      return false;
    ZPColour device{};
    if (zpColourResolve(page, &device, &colour, nullptr) != 0) return false;
    c = device;
  }
  switch (c.kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: return c.count >= 1 && near(c.components[0], 1);
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB:
      return c.count >= 3 && near(c.components[0], 1) && near(c.components[1], 1) && near(c.components[2], 1);
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK:
      return c.count >= 4 && near(c.components[0], 0) && near(c.components[1], 0) && near(c.components[2], 0) &&
             near(c.components[3], 0);
    default: return false;
  }
}

}  // namespace

int zpPathIsWhite(ZPPage* page, const ZPVisual* v) {
  if (zpVisualGetType(v) != ZPVISUAL_PATH) return 0;
  const auto* path = reinterpret_cast<const ZPPath*>(v);
  bool fills = zpPathUsesFillColour(v) != 0;
  bool strokes = zpPathIsStroked(v, 0) != 0;
  if (!fills && !strokes) return 0;
  if (fills && !colourIsWhite(page, path->fillColour)) return 0;
  if (strokes && !colourIsWhite(page, path->strokeColour)) return 0;
  return 1;
}
