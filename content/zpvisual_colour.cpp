// Colour questions and colour changes of visuals: white tests, conversion of a new colour into the
// space a visual already paints in, and the fill and stroke changes of editing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkcolor.h"

namespace {

bool near(float value, float target) { return value >= target - 5e-4f && value <= target + 5e-4f; }

// Alternate spaces nest only a few deep; a deeper chain is a loop in a damaged file.
constexpr int kMaxAlternateDepth = 8;

bool deviceWhite(const ZPColour& c) {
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

// White in a device or calibrated space; an Indexed colour through the page's lookup table, other
// spaces through their alternate.
bool colourIsWhite(ZPPage* page, const ZPColour& colour) {
  if (colour.kind == ZP_CS_INDEXED) {
    ZPColour device{};
    if (!page || zpColourResolve(page, &device, &colour, nullptr) != 0) {
      dvkErrorClear();
      return false;
    }
    return deviceWhite(device);
  }
  return zpColourIsWhite(page && page->doc ? zpDocFile(page->doc)->parseContext : nullptr, &colour) != 0;
}

bool isRGB(uint8_t kind) { return kind == ZP_CS_DEVICE_RGB || kind == ZP_CS_CAL_RGB; }
bool isCMYK(uint8_t kind) { return kind == ZP_CS_DEVICE_CMYK || kind == ZP_CS_CAL_CMYK; }

// The target becomes a plain colour of a device space: what linked it to its old space goes.
void becomeDevice(ZPColour* target, uint8_t kind, uint8_t count, const float* components) {
  target->kind = kind;
  target->count = count;
  for (int i = 0; i < count; i++) target->components[i] = components[i];
  target->base = nullptr;
  target->tintTransform = nullptr;
  target->lookup = nullptr;
  target->lookupCount = 0;
  target->colorantName = nullptr;
}

// RGB 0..1 to the stored Lab form through 8-bit Lab (colour management when present, else the
// sRGB formula under D50).
void rgbToStoredLab(const float* rgb, float* out) {
  uint8_t bytes[3], lab[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255));
  uint8_t unset[3] = {1, 2, 3};
  memcpy(lab, unset, sizeof lab);
  convertRGBtoLab(lab, bytes);
  if (!memcmp(lab, unset, sizeof lab)) {
    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    float r = linear(bytes[0] / 255.0f), g = linear(bytes[1] / 255.0f), b = linear(bytes[2] / 255.0f);
    float x = (0.4360747f * r + 0.3850649f * g + 0.1430804f * b) / 0.96422f;
    float y = 0.2225045f * r + 0.7168786f * g + 0.0606169f * b;
    float z = (0.0139322f * r + 0.0971045f * g + 0.7141733f * b) / 0.82521f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    float L = 116 * f(y) - 16, A = 500 * (f(x) - f(y)), B = 200 * (f(y) - f(z));
    lab[0] = static_cast<uint8_t>(std::lround(std::clamp(L * 255 / 100, 0.0f, 255.0f)));
    lab[1] = static_cast<uint8_t>(std::lround(std::clamp(A + 128, 0.0f, 255.0f)));
    lab[2] = static_cast<uint8_t>(std::lround(std::clamp(B + 128, 0.0f, 255.0f)));
  }
  for (int i = 0; i < 3; i++) out[i] = lab[i] / 255.0f;
}

void convertInto(ZPPage* page, ZPColour* target, const ZPColour* source, const ZPColour* other, int depth) {
  if (target->kind == ZP_CS_BAD) {
    if (other && other->kind != ZP_CS_BAD) {
      target->kind = other->kind;
      target->count = other->count;
    } else {
      *target = *source;
    }
  }
  ZPColour converted{};
  switch (target->kind) {
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB:
      zpColourToRGB(&converted, source);
      for (int i = 0; i < 3; i++) target->components[i] = converted.components[i];
      target->count = 3;
      break;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK:
      zpColourToCMYK(&converted, source);
      for (int i = 0; i < 4; i++) target->components[i] = converted.components[i];
      target->count = 4;
      break;
    case ZP_CS_LAB:
      zpColourToRGB(&converted, source);
      rgbToStoredLab(converted.components, target->components);
      target->count = 3;
      break;
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY:
    case ZP_CS_SEPARATION:
    case ZP_CS_DEVICE_N:
      if (other && isRGB(other->kind)) {
        zpColourToRGB(&converted, source);
        becomeDevice(target, ZP_CS_DEVICE_RGB, 3, converted.components);
      } else if (other && isCMYK(other->kind)) {
        zpColourToCMYK(&converted, source);
        becomeDevice(target, ZP_CS_DEVICE_CMYK, 4, converted.components);
      } else if (source->kind == ZP_CS_DEVICE_GRAY || source->kind == ZP_CS_DEVICE_CMYK) {
        becomeDevice(target, source->kind, std::min<uint8_t>(source->count, ZP_COLOUR_MAX_COMPONENTS),
                     source->components);
      } else {
        zpColourToCMYK(&converted, source);
        becomeDevice(target, ZP_CS_DEVICE_CMYK, 4, converted.components);
      }
      break;
    default: {
      // Spaces that cannot take components directly are judged by the device colour they resolve to.
      ZPColour device{};
      if (depth < kMaxAlternateDepth && page && zpColourResolve(page, &device, target, nullptr) == 0 &&
          device.kind >= ZP_CS_DEVICE_GRAY && device.kind <= ZP_CS_CAL_RGB) {
        convertInto(page, &device, source, other, depth + 1);
        if (device.count == target->count) {
          for (int i = 0; i < device.count; i++) target->components[i] = device.components[i];
        } else {
          *target = device;
        }
      }
      dvkErrorClear();
      break;
    }
  }
  target->resources = nullptr;
  target->spaceName = nullptr;
  target->patternDict = nullptr;
  target->patternMarker = target->kind;
}

}  // namespace

int zpColourIsWhite(ZPParseContext* context, const ZPColour* colour) {
  if (!colour) return 0;
  ZPColour c = *colour;
  for (int depth = 0; depth < kMaxAlternateDepth; depth++) {
    if (c.kind >= ZP_CS_DEVICE_GRAY && c.kind <= ZP_CS_CAL_CMYK) return deviceWhite(c) ? 1 : 0;
    if (!c.base || c.base == colour) return 0;
    ZPColour alternate = *c.base;
    if (c.kind == ZP_CS_SEPARATION || c.kind == ZP_CS_DEVICE_N) {
      float values[ZP_COLOUR_MAX_COMPONENTS] = {};
      if (zpColourEvalBase(context, &c, values) != 0) {
        dvkErrorClear();
        return 0;
      }
      for (int i = 0; i < ZP_COLOUR_MAX_COMPONENTS; i++) alternate.components[i] = values[i];
    } else if (c.kind == ZP_CS_ICC_BASED) {
      for (int i = 0; i < c.count && i < ZP_COLOUR_MAX_COMPONENTS; i++) alternate.components[i] = c.components[i];
    } else if (c.kind == ZP_CS_INDEXED) {
      // The table of the base, once a page has loaded it.
      const ZPColour* base = c.base;
      int n = base->count ? base->count : 1;
      int entries = std::min<int>(c.lookupCount, base->lookupCount);
      int index = static_cast<int>(c.components[0]);
      if (!base->lookup || index < 0 || index >= entries) return 0;
      for (int i = 0; i < n && i < ZP_COLOUR_MAX_COMPONENTS; i++)
        alternate.components[i] = base->lookup[index * n + i] / 255.0f;
    } else {
      return 0;
    }
    c = alternate;
  }
  return 0;
}

void zpColourConvertInto(ZPPage* page, ZPColour* target, const ZPColour* source, const ZPColour* other) {
  if (!target || !source) return;
  convertInto(page, target, source, other, 0);
}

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

namespace {

// False as soon as a painted path is not white; any tells whether one was met.
bool listWhite(ZPPage* page, ZPVisual* v, bool* any) {
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v)) {
      if (!listWhite(page, zpGroupGetFirstChild(v), any)) return false;
      continue;
    }
    if (v->type != ZPVISUAL_PATH || zpVisualGetGuideFlags(v) || zpVisualIsClipOnlyPath(v) || !zpPathPaints(v)) continue;
    if (!zpPathIsWhite(page, v)) return false;
    *any = true;
  }
  return true;
}

}  // namespace

int zpVisualListIsWhite(ZPPage* page, ZPVisual* v) {
  bool any = false;
  return listWhite(page, v, &any) && any ? 1 : 0;
}

// ---- Colour changes -----------------------------------------------------------------------------

namespace {

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

// The document's control-character font draws markers, not ink: its characters keep their colours.
bool colourLocked(ZPVisual* v) { return v->type == ZPVISUAL_TEXT && zpTextIsSpecialFontChar(v); }

// The new colour replaces the old, or is converted into the old one's space and marked in use.
void takeColour(ZPPage* page, ZPColour* target, const ZPColour* colour, const ZPColour* other, int convert) {
  if (convert && colour->kind != target->kind) {
    zpColourConvertInto(page, target, colour, other);
    target->useMark = -3;
  } else {
    *target = *colour;
  }
}

// A colour chosen while editing joins the document's colour catalogue (when one exists).
int catalogue(ZPPage* page, const ZPColour* colour, int fromPath) {
  return page && page->doc ? zpDocAddCatalogueColour(page->doc, colour, fromPath) : 0;
}

// The change is kept either way; a catalogue that could not take the colour is what is reported.
int finishChange(ZPPage* page, ZPVisual* v, const ZPColour* colour, int fromPath) {
  zpFormMarkModified(page, v);
  if (page) zpPageSetEdited(page);
  return catalogue(page, colour, fromPath);
}

}  // namespace

int zpVisualChangeFillColour(ZPPage* page, ZPVisual* v, const ZPColour* colour, int mode, int convert) {
  if (!v || !colour) return 0;
  if (ZPPath* path = asPath(v)) {
    // Arrow heads take their colours from the line: they go and are drawn again after it changes.
    if (int rc = zpArrowLineChanging(page, v)) return rc;
    takeColour(page, &path->fillColour, colour, &path->strokeColour, convert);
    // A clipping path stays a clip: its Clip group still needs it to cut what follows. A path that
    // fills already keeps its winding rule, which decides what a self-crossing shape covers; only a
    // path that did not fill takes the even-odd rule.
    bool gainsFill = mode == 2 ? !zpPathFillsPlain(v) : path->paintType == ZPPAINT_STROKE;
    if (gainsFill && !zpVisualIsClipPath(v))
      path->paintType = zpPathIsStroked(v, 1) ? ZPPAINT_FILL_STROKE_EO : ZPPAINT_FILL_EO;
    if (int rc = zpArrowLineChanged(page, v)) return rc;
    return finishChange(page, v, &path->fillColour, 1);
  }
  ZPText* text = zpVisualAsText(v);
  if (!text || (colourLocked(v) && !zpTextIsBlankMarker(v))) return 0;
  takeColour(page, &text->fillColour, colour, &text->strokeColour, convert);
  int current = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
  if (mode == 2)
    zpTextSetRenderMode(v, zpTextModeStrokes(current) ? 2 : 0);
  else if (current == 1)
    zpTextSetRenderMode(v, 2);
  return finishChange(page, v, &text->fillColour, 0);
}

int zpVisualChangeStrokeColour(ZPPage* page, ZPVisual* v, const ZPColour* colour, int convert) {
  if (!v || !colour) return 0;
  if (ZPPath* path = asPath(v)) {
    if (int rc = zpArrowLineChanging(page, v)) return rc;
    switch (path->paintType) {
      case ZPPAINT_FILL_EO: path->paintType = ZPPAINT_FILL_STROKE_EO; break;
      case ZPPAINT_FILL: path->paintType = ZPPAINT_FILL_STROKE; break;
      case ZPPAINT_CLIP_FILL_EO: path->paintType = ZPPAINT_CLIP_FILL_STROKE_EO; break;
      case ZPPAINT_CLIP_FILL: path->paintType = ZPPAINT_CLIP_FILL_STROKE; break;
      default: break;
    }
    // A clip-only path stays a clip: stroking it would end the clip it makes for what follows.
    if (!zpPathUsesFillColour(v) && !zpVisualIsClipOnlyPath(v)) path->paintType = ZPPAINT_STROKE;
    takeColour(page, &path->strokeColour, colour, &path->fillColour, convert);
    if (int rc = zpArrowLineChanged(page, v)) return rc;
    return finishChange(page, v, &path->strokeColour, 1);
  }
  ZPText* text = zpVisualAsText(v);
  if (!text || colourLocked(v)) return 0;
  int current = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
  if (!zpTextModeStrokes(current)) {
    zpTextSetRenderMode(v, zpTextModeFills(current) ? 2 : 1);
    if (text->lineWidth == 0) text->lineWidth = 1;
  }
  takeColour(page, &text->strokeColour, colour, &text->fillColour, convert);
  return finishChange(page, v, &text->strokeColour, 0);
}
