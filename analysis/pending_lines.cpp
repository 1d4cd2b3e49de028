/*
 * Supplies the line builder with clip comparison, font style bits, text colours and a test for
 * graphics drawn between two visuals. The functions keep no state and read only what they are
 * given. Walks over parents and over the display list are bounded, so a damaged structure cannot
 * hold them forever.
 */
#include "analysis/pending_lines.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "analysis/dvkpage.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "fonts/zpfont.h"
#include "runtime/quad.h"
#include "text/zptext.h"

namespace {

ZPVisual* clipOf(ZPVisual* v) {
  int guard = 0;
  // The search starts at the parent, so a clip group passed in is not its own clip. The nearest
  // clip group wins.
  for (ZPVisual* up = v ? zpVisualGetParent(v) : nullptr; up && guard < ZP_GROUP_STACK_SIZE;
       up = zpVisualGetParent(up), guard++)
    if (up->type == ZPVISUAL_GROUP && reinterpret_cast<ZPGroup*>(up)->kind == ZPGROUP_CLIP) return up;
  return nullptr;
}

}  // namespace

int zpVisualsClipDiffer(ZPVisual* a, ZPVisual* b) {
  if (!a || !b) return 0;
  // Groups are compared by address: two visuals without a clip agree, while a clipped and an
  // unclipped one differ.
  return clipOf(a) != clipOf(b) ? 1 : 0;
}

// Neither mark is kept on text visuals yet: no visual refuses joining or carries an order.
int zpTextNoJoin(const ZPVisual* /*text*/) { return 0; }
int32_t zpTextGetOrder(const ZPVisual* /*text*/) { return 0; }

int32_t fontStyleBits(ZPFont* font, const char* name, Runway* /*runway*/) {
  if (!font) return 0;
  int32_t bits = 0;
  if (zpFontIsBold(font, nullptr, name)) bits |= 0x1;
  if (zpFontIsItalic(font, nullptr, name)) bits |= 0x2;
  const uint32_t flags = font->descriptorFlags;
  // A monospaced font returns before the serif choice, so it gets neither 0x4 nor 0x8: bold
  // monospaced is 0x11.
  if (flags & 0x1) return bits | 0x10;
  bool serif = (flags & 0x2) != 0;
  if (name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name can only add the serif style: "MS Sans Serif" holds both words and leaves the
    // descriptor's answer standing.
    if (lower.find("serif") != std::string::npos && lower.find("sans") == std::string::npos) serif = true;
  }
  return bits | (serif ? 0x4 : 0x8);
}

int32_t textColourRGB(DVKPage* page, ZPVisual* visual, int cropWhite) {
  const ZPColour* colour = visual ? zpTextGetColour(visual) : nullptr;
  if (!colour) return 0;
  float rgb[3] = {0, 0, 0};
  zpColourGetRGB(page ? page->corePage : nullptr, rgb, colour);
  // All three components must exceed 0.75, so white becomes 0xBFBFBF (0.75 * 255 + 0.5 cuts to
  // 191) but pure yellow stays 0xFFFF00.
  if (cropWhite && rgb[0] > 0.75f && rgb[1] > 0.75f && rgb[2] > 0.75f) rgb[0] = rgb[1] = rgb[2] = 0.75f;
  int32_t value = 0;
  for (float c : rgb) {
    if (!(c >= 0)) return 0;  // negative or not a number: black
    value = value * 256 + static_cast<int32_t>(std::min(c, 1.0f) * 255 + 0.5f);
  }
  return value;
}

int zpVisualDrawnBetween(ZPPage* page, ZPVisual* a, ZPVisual* b, const ZPRect* box) {
  if (!a || !b || a == b) return 0;
  // The walk only goes forward, so a must come before b; otherwise it runs on to the end of the
  // list or the step limit. Neither a nor b is tested, and without a box the first visible path or
  // image is enough.
  int32_t steps = 0;
  // Display lists come from files: the walk gives up (nothing found) after a bounded number.
  for (ZPVisual* v = zpVisualWalkNext(a); v && v != b && steps < 200000; v = zpVisualWalkNext(v), steps++) {
    const uint8_t type = zpVisualGetType(v);
    if (type != ZPVISUAL_PATH && type != ZPVISUAL_IMAGE && type != ZPVISUAL_INLINE_IMAGE) continue;
    if (v->removed || zpVisualIsHidden(page, v)) continue;
    if (!box || dvkRectIntersects(&v->bbox, box)) return 1;
  }
  return 0;
}
