/*
 * Turns a font into style bits and a text piece's colour into one packed integer. The two halves
 * share no state. On the colour side, textColourRGB hands a zeroed buffer to textColourComponents,
 * which resolves and optionally darkens the colour, and passes the resulting count to
 * textColourPack, which reads the colour model from that count alone. Failures don't reach the
 * caller as errors: a count of 0 simply packs to black.
 */
#include "analysis/dvkcharformat.h"

#include <strings.h>

#include <algorithm>

#include "analysis/dvkpage.h"
#include "content/zpcolour.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "text/zptext.h"

int fontNameIsSerif(uint32_t flags, const char* name) {
  // A name with both words, such as "Sans Serif", is not ruled out here: it falls through to the
  // flag.
  if (name && strcasestr(name, "serif") && !strcasestr(name, "sans")) return 1;
  return (flags & 0x2) ? 1 : 0;
}

int32_t fontStyleBits(ZPFont* font, const char* name, Runway* /*runway*/) {
  if (!font) return 0;
  int32_t bits = 0;
  if (zpFontIsBold(font, nullptr, name)) bits |= DVK_STYLE_BOLD;
  if (zpFontIsItalic(font, nullptr, name)) bits |= DVK_STYLE_ITALIC;
  const uint32_t flags = font->descriptorFlags;
  if (flags & 0x1) return bits | DVK_STYLE_MONOSPACED;
  return bits | (fontNameIsSerif(flags, name) ? DVK_STYLE_SERIF : DVK_STYLE_SANS_SERIF);
}

int32_t textColourComponents(DVKPage* page, ZPVisual* visual, float* out, int cropWhite) {
  const ZPColour* colour = visual ? zpTextGetColour(visual) : nullptr;
  if (!colour || !out) return 0;
  ZPColour resolved{};
  int paint = 0;
  if (zpColourResolve(page ? page->corePage : nullptr, &resolved, colour, &paint) != 0) {
    dvkErrorClear();
    return 0;
  }
  // Bounds the copy below, so out needs room for ZP_COLOUR_MAX_COMPONENTS floats.
  int32_t count = std::clamp<int32_t>(resolved.count, 0, ZP_COLOUR_MAX_COMPONENTS);
  const uint8_t kind = resolved.kind;
  if (kind == ZP_CS_LAB || kind == ZP_CS_ICC_BASED || kind == ZP_CS_SEPARATION || kind == ZP_CS_DEVICE_N ||
      kind == ZP_CS_INDEXED) {
    // What the page shows is the colour in its base space; the shown RGB stands in for a space that
    // has none to give.
    float rgb[3] = {0, 0, 0};
    zpColourGetRGB(page ? page->corePage : nullptr, rgb, colour);
    std::copy(rgb, rgb + 3, out);
    count = 3;
  } else {
    std::copy(resolved.components, resolved.components + count, out);
  }
  if (cropWhite) {
    // Tests the kind, not just the count: an ICC-based white, already replaced by three RGB
    // values, stays undarkened.
    const bool device = kind == ZP_CS_DEVICE_GRAY || kind == ZP_CS_CAL_GRAY || kind == ZP_CS_DEVICE_RGB ||
                        kind == ZP_CS_CAL_RGB || kind == ZP_CS_DEVICE_CMYK || kind == ZP_CS_CAL_CMYK;
    if (device && count == 1 && out[0] > 0.75f) out[0] = 0.75f;
    if (device && count == 3 && out[0] > 0.75f && out[1] > 0.75f && out[2] > 0.75f) out[0] = out[1] = out[2] = 0.75f;
    if (device && count == 4 && out[0] < 0.25f && out[1] < 0.25f && out[2] < 0.25f && out[3] < 0.25f)
      out[0] = out[1] = out[2] = out[3] = 0.25f;
  }
  return count;
}

int32_t textColourPack(const float* c, int32_t count) {
  float rgb[3] = {0, 0, 0};
  if (!c) return 0;
  if (count == 1) {
    rgb[0] = rgb[1] = rgb[2] = c[0];
  } else if (count == 3) {
    if (c[0] < 0 || c[1] < 0 || c[2] < 0) return 0;
    std::copy(c, c + 3, rgb);
  } else if (count == 4) {
    // Black adds to each ink before the cap: 0.25 cyan with 0.5 black leaves red at 0.25.
    for (int i = 0; i < 3; i++) rgb[i] = 1.0f - std::min(1.0f, c[i] + c[3]);
  } else {
    return 0;
  }
  int32_t value = 0;
  for (float v : rgb) {
    // Negated because NaN fails every comparison, so v < 0 would let it reach the integer cast.
    if (!(v >= 0)) v = 0;  // not a number: no light
    // Adding 0.5 before truncation rounds: 0.75 gives 191.75, hence 191, and grey 0.75 packs to
    // 0xBFBFBF.
    value = value * 256 + static_cast<int32_t>(std::min(v, 1.0f) * 255 + 0.5f);
  }
  return value;
}

int32_t textColourRGB(DVKPage* page, ZPVisual* visual, int cropWhite) {
  float components[ZP_COLOUR_MAX_COMPONENTS] = {};
  const int32_t count = textColourComponents(page, visual, components, cropWhite);
  return textColourPack(components, count);
}
