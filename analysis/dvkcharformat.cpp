#include "analysis/dvkcharformat.h"

#include <strings.h>

#include <algorithm>

#include "analysis/dvkpage.h"
#include "content/zpcolour.h"
#include "fonts/zpfont.h"
#include "text/zptext.h"

int fontNameIsSerif(uint32_t flags, const char* name) {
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

int32_t textColourRGB(DVKPage* page, ZPVisual* visual, int cropWhite) {
  const ZPColour* colour = visual ? zpTextGetColour(visual) : nullptr;
  if (!colour) return 0;
  float rgb[3] = {0, 0, 0};
  zpColourGetRGB(page ? page->corePage : nullptr, rgb, colour);
  if (cropWhite && rgb[0] > 0.75f && rgb[1] > 0.75f && rgb[2] > 0.75f) rgb[0] = rgb[1] = rgb[2] = 0.75f;
  int32_t value = 0;
  for (float c : rgb) {
    if (!(c >= 0)) return 0;  // negative or not a number: black
    value = value * 256 + static_cast<int32_t>(std::min(c, 1.0f) * 255 + 0.5f);
  }
  return value;
}
