// Colour exchange between engine colours and colour values.
#include "gui/annots/colourexchange.h"

#include <algorithm>
#include <cmath>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpgstate.h"
#include "edit/zpselect_common.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

// Rounded half away from zero and clamped to 0..255: an engine component above 1 gives the full
// value, never a wrapped byte.
float rounded(double v) { return v > 0 ? float(std::min(std::round(v), 255.0)) : 0.0f; }

// Calibrated spaces count as their device counterparts. The -1 is what callers test to find a
// colour that must be resolved or given a space first.
int family(uint8_t kind) {
  switch (kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: return COLOUR_SPACE_GREY;
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return COLOUR_SPACE_RGB;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: return COLOUR_SPACE_CMYK;
    default: return -1;
  }
}

// Engine components run from 0 to 1, values in whole percent or 0 to 255. A kind other than
// components carries only its space, with no numbers read from the colour.
ColourValue fromDevice(const ZPColour& c, int space, int32_t kind) {
  ColourValue value;
  value.Init(space, kind);
  if (kind != COLOUR_KIND_COMPONENTS) return value;
  switch (space) {
    case COLOUR_SPACE_GREY:
      // Grey is turned round: the engine's 1 is white, the value counts ink. So 0.25 becomes 75.
      // The extra limit of 100 is needed because rounded() stops only at 255.
      value.components[0] = std::min(100.0f, rounded(100.0 - double(c.components[0]) * 100));
      break;
    case COLOUR_SPACE_CMYK:
      for (int i = 0; i < 4; i++) value.components[i] = std::min(100.0f, rounded(double(c.components[i]) * 100));
      break;
    default:
      for (int i = 0; i < 3; i++) value.components[i] = rounded(double(c.components[i]) * 255);
      break;
  }
  return value;
}

int32_t valueKindOf(int32_t selectionKind) {
  if (selectionKind == ZPSELECT_COMMON) return COLOUR_KIND_COMPONENTS;
  return selectionKind == ZPSELECT_MIXED ? COLOUR_KIND_MIXED : COLOUR_KIND_NONE;
}

}  // namespace

ColourValue ColourValueFromColour(ZPPage* page, const ZPColour& colour, int32_t kind) {
  // Works on a copy, because one resolving step may yield a space that itself needs resolving.
  // Four steps at most keep the loop finite.
  ZPColour device = colour;
  // Separation, DeviceN, Indexed, ICCBased and Lab colours show as the device colour they give.
  for (int depth = 0; family(device.kind) < 0 && depth < 4; depth++) {
    if (device.kind == ZP_CS_BAD) break;
    ZPColour resolved{};
    zpColourResolve(page, &resolved, &device, nullptr);
    // The failed result is dropped and device keeps its unresolved kind, which leads to the white
    // fallback below.
    if (resolved.kind == ZP_CS_BAD || resolved.kind == ZP_CS_ICC_BASED) break;
    device = resolved;
  }
  const int space = family(device.kind);
  if (space < 0) {
    ColourValue white;
    return white.Init(COLOUR_SPACE_GREY, kind == COLOUR_KIND_COMPONENTS ? COLOUR_KIND_COMPONENTS : kind);
  }
  return fromDevice(device, space, kind);
}

// A colour without a family gets its kind and component count even when the value is "no colour".
// The early return comes after that, so such a colour still ends up with a usable space.
void StoreColourValue(const ColourValue& value, ZPColour* colour, int32_t* outKind, int32_t valueSpace) {
  if (outKind) *outKind = value.kind;
  int space = family(colour->kind);
  if (space < 0) {
    space = valueSpace == COLOUR_SPACE_GREY ? COLOUR_SPACE_GREY : valueSpace == COLOUR_SPACE_CMYK ? COLOUR_SPACE_CMYK
                                                                                               : COLOUR_SPACE_RGB;
    // Both tables are indexed by COLOUR_SPACE_*. The HSB slot is a filler that is never read,
    // since the choice above yields only grey, RGB or CMYK.
    static const uint8_t kDevice[] = {ZP_CS_DEVICE_GRAY, 0, ZP_CS_DEVICE_RGB, ZP_CS_DEVICE_CMYK};
    static const uint8_t kCount[] = {1, 0, 3, 4};
    colour->kind = kDevice[space];
    colour->count = kCount[space];
  }
  if (value.kind == COLOUR_KIND_NONE) return;
  float c[4] = {0, 0, 0, 0};
  int32_t kind = 0;
  if (space == COLOUR_SPACE_RGB) {
    value.Get(COLOUR_SPACE_RGB, &kind, &c[0], &c[1], &c[2], nullptr);
    for (int i = 0; i < 3; i++) colour->components[i] = ColourFraction(c[i], 255);
  } else if (space == COLOUR_SPACE_CMYK) {
    value.Get(COLOUR_SPACE_CMYK, &kind, &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; i++) colour->components[i] = ColourFraction(c[i], 100);
  } else if (valueSpace == COLOUR_SPACE_GREY) {
    value.Get(COLOUR_SPACE_GREY, &kind, &c[0], nullptr, nullptr, nullptr);
    // The inverse of fromDevice: 75 percent ink is stored as 0.25.
    colour->components[0] = 1 - ColourFraction(c[0], 100);
  } else {
    // A grey object given a colour turns CMYK rather than losing the colour.
    value.Get(COLOUR_SPACE_CMYK, &kind, &c[0], &c[1], &c[2], &c[3]);
    zpColourSetCMYK(colour, ColourFraction(c[0], 100), ColourFraction(c[1], 100), ColourFraction(c[2], 100),
                    ColourFraction(c[3], 100));
  }
}

int32_t GetPageColourSpace(COrvaloUnekView* view) {
  ZPPage* page = view ? view->GetCurPage() : nullptr;
  return page ? zpPageGetMainColourSpace(page) : -1;
}

// The view may be null and gives no colours then. The pointers fill and line must be valid, while
// the outputs after them are optional.
bool GetCurrentColours(COrvaloUnekView* view, ColourValue* fill, ColourValue* line, float* width,
                       std::string* fillName, std::string* lineName, int32_t* stroked) {
  std::string names[2] = {"-", "-"};  // fill, line
  ZPColour fillColour{}, lineColour{};
  int32_t fillKind = ZPSELECT_NONE, lineKind = ZPSELECT_NONE, strokedNow = 0;
  float widthNow = -1;
  if (view) view->GetSelectionColours(&fillColour, &lineColour, &fillKind, &lineKind, &widthNow, &strokedNow);
  const int32_t fk = valueKindOf(fillKind), lk = valueKindOf(lineKind);
  // One known colour is enough to settle the space: a missing fill or line borrows the other's
  // kind, so both values come out in the same space.
  if (fk == COLOUR_KIND_COMPONENTS || lk == COLOUR_KIND_COMPONENTS) {
    if (lk == COLOUR_KIND_NONE) {
      lineColour.kind = fillColour.kind;
      names[1] = "None";
    } else if (fk == COLOUR_KIND_NONE) {
      fillColour.kind = lineColour.kind;
      names[0] = "None";
    }
    if (lk == COLOUR_KIND_COMPONENTS) names[1] = zpColourSpaceShortName(lineColour.kind);
    if (fk == COLOUR_KIND_COMPONENTS) names[0] = zpColourSpaceShortName(fillColour.kind);
  } else {
    // Nothing to show: the values come in the space the page paints with most.
    const int32_t pageSpace = GetPageColourSpace(view);
    if (pageSpace > ZP_CS_BAD) fillColour.kind = lineColour.kind = uint8_t(pageSpace);
    names[0] = names[1] = "None";
  }
  ZPPage* page = view ? view->GetCurPage() : nullptr;
  *fill = ColourValueFromColour(page, fillColour, fk);
  *line = ColourValueFromColour(page, lineColour, lk);
  // The drawing attributes follow: a colour that is not a shared one paints nothing. A mixed width
  // is no width to draw with, so the attributes keep theirs.
  ViewHost* frame = view ? ViewHost::Get() : nullptr;
  if (ZPGState* attributes = frame ? frame->GetViewDrawingAttributes() : nullptr) {
    // Clearing has to wait until both values have been made above, because they take their space
    // from these records.
    if (fk != COLOUR_KIND_COMPONENTS) fillColour = ZPColour{};
    if (lk != COLOUR_KIND_COMPONENTS) lineColour = ZPColour{};
    // A width of -1 is replaced by the one the attributes already hold, so it never gets stored as
    // a real width.
    zpvGStateSetPaint(attributes, &fillColour, &lineColour, widthNow >= 0 ? widthNow : zpvGStateGetLineWidth(attributes));
  }
  if (width) *width = widthNow;
  if (stroked) *stroked = strokedNow;
  if (fillName) *fillName = names[0];
  if (lineName) *lineName = names[1];
  return true;
}
