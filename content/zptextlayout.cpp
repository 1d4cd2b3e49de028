// Glyph widths with their fallbacks, and the layout of text visuals: where each glyph of a run
// starts and ends on the page, and the run's quad and box.
#include "content/zptextlayout.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "content/zpgstate.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zpttglyph.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "runtime/utils.h"
#include "text/zptextcluster.h"

namespace {

bool isCidFont(const ZPFont* font) { return (font->kind & ZPFONT_KIND_CID) != 0; }

float defaultWidthOf(const ZPFont* font) {
  if (zpFontIsSpecial(font)) return 250;
  return isCidFont(font) ? font->defaultWidth : static_cast<float>(font->missingWidth);
}

bool nameHasChartwell(const ZPFont* font) {
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  return dvkStristr(name, "chartwell") != nullptr;
}

// Whether a zero width of the code is the glyph's real width: 1 yes, 2 a glyph with an outline,
// 0 no.
int zeroWidthIsGenuine(ZPFont* font, int32_t code) {
  if (zpFontGetRawFont(font)) {
    int kind = zpFontGetFileType(font);
    if (kind == ZPFONT_FILE_TYPE1C || kind == ZPFONT_FILE_CIDTYPE2) {
      if (nameHasChartwell(font)) return 1;
      if (code <= font->firstChar && code < 32) return 1;
      // Whether the glyph has an outline is the glyph outlines' answer; until they are read, no
      // zero of such a program counts as genuine.
      return 0;
    }
    if (kind == ZPFONT_FILE_TYPE3) return 1;
  }
  return font->nameStyle == 16 || zpFontIsSpecial(font) ? 1 : 0;
}

// The width of a code of a font on built-in metrics: the entry of the code's glyph name, else the
// entry of the code itself.
float builtinWidth(const ZPFont* font, int32_t code) {
  if (code > 255 || !font->widths) return 0;
  const char* name = font->glyphNames[code];
  if (!name || strcmp(name, ".notdef") == 0) return 0;
  const ZPFontWidth* w = font->widths;
  int32_t n = font->widthCount;
  for (int32_t i = 0; i < n; i++) {
    const char* glyph = w[i].glyph >= 0 ? zpBuiltinGlyphName(w[i].glyph) : nullptr;
    if (glyph && strcmp(glyph, name) == 0) return w[i].width;
  }
  for (int32_t i = 0; i < n; i++)
    if (w[i].code == code) return w[i].width;
  return 0;
}

// The width of a code above 255 of a TrueType program: the advance of its glyph (the left side
// bearing places the outline inside the advance and adds nothing to it). 0 for a code the program
// does not map, so that the caller's fallbacks apply.
float programWidth(ZPFont* font, int32_t code) {
  ZPRawFont* raw = zpFontGetRawFont(font);
  if (!raw) return 0;
  int kind = zpFontGetFileType(font);
  if (kind != ZPFONT_FILE_TRUETYPE && kind != ZPFONT_FILE_CIDTYPE2) return 0;
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  int32_t glyph = zpTTCodeToGlyph(font, raw, code, name);
  float advance = 0;
  if (glyph <= 0 || !zpTTGlyphHMetrics(raw, glyph, &advance, nullptr)) return 0;
  return advance;
}

}  // namespace

// ---- Widths ---------------------------------------------------------------------------------------

float zpTTGlyphWidth(const ZPGlyphHMetric* metrics, int32_t count, int32_t glyph) {
  if (!metrics || glyph < 0 || glyph >= count) return 0;
  return metrics[glyph].advance;
}

int zpFontHasSingleWidth(ZPFont* font) {
  if (!font || !font->dict || !font->widths || font->widthCount < 1) return 0;
  if (zpFontGetFileType(font) != ZPFONT_FILE_TYPE1C) return 0;
  ZPObj* widths = zpDictGet(font->dict, "Widths", ZPOBJ_ARRAY);
  dvkErrorClear();
  if (!widths || zpArrayGetCount(widths->payload.array) != 1) return 0;
  return font->widths[0].width == defaultWidthOf(font) ? 1 : 0;
}

int zpFontIsMonospacedTT(ZPFont* font) {
  if (!font || zpFontGetFileType(font) != ZPFONT_FILE_TRUETYPE || !font->widths || font->widthCount < 1) return 0;
  float first = font->widths[0].width;
  for (int32_t i = 1; i < font->widthCount; i++) {
    float w = font->widths[i].width;
    if (std::fabs(w) >= 0.0005f && std::fabs(w - first) >= 0.0005f) return 0;
  }
  return 1;
}

int zpFontHasUniformWidths(ZPFont* font) { return zpFontHasSingleWidth(font) || zpFontIsMonospacedTT(font) ? 1 : 0; }

float zpFontLookupWidth(ZPFont* font, int32_t code, int* missing, int* zeroOk) {
  if (!font || code < 0) return 0;
  // Widths borrowed from an installed font are its CID widths keyed by Unicode value: the CID
  // look-up finds them for a simple font too.
  if (isCidFont(font) || font->widthsByUnicode) {
    int notFound = 0, zero = 0;
    int w = zpCidFontGetWidth(font, code, &notFound, &zero);
    if (missing) *missing = notFound;
    if (zero && zeroOk) *zeroOk = 1;
    return static_cast<float>(w);
  }
  if (font->kind & ZPFONT_KIND_BUILTIN) return builtinWidth(font, code);
  float w = 0;
  if (code != ZPTEXT_BLANK) {
    if (code >= font->firstChar && code <= font->lastChar && code - font->firstChar < font->widthCount) {
      if (font->widths) w = font->widths[code - font->firstChar].width;
    } else if (code > 255) {
      w = programWidth(font, code);
    }
    if (w != 0 && std::isfinite(w)) return w;
  }
  if (zpFontHasSingleWidth(font)) return defaultWidthOf(font);
  int kind = font->dict ? zpFontDictGetFileType(font->dict) : 0;
  dvkErrorClear();
  if (kind == ZPFONT_FILE_TRUETYPE) {
    if (zeroOk && zpUnicodeIsMark(zpFontCodeToUnicode(font, code))) *zeroOk = 1;
    return 0;
  }
  if (kind == ZPFONT_FILE_TYPE1C && font->differencesWithoutBase && (code < font->firstChar || code > font->lastChar))
    return defaultWidthOf(font);
  return 0;
}

float zpFontGetCodeWidthCached(ZPFont* font, int32_t code, int32_t unicode, int* missing, int* zeroOk) {
  if (!font || code < 0) return 0;
  if (zeroOk) *zeroOk = zeroWidthIsGenuine(font, code);
  if (code < 256 && font->widthCache[code] > 0) return font->widthCache[code];
  int miss = 0;
  float w = zpFontLookupWidth(font, code, &miss, zeroOk);
  if (!std::isfinite(w)) w = 0;
  if ((miss || w == 0) && unicode != 32 && zpFontCodeToUnicode(font, code) == 0xA0) {
    // A no-break space without a width of its own is as wide as the space.
    int32_t space = zpFontUnicodeToCode(font, 32, 1);
    dvkErrorClear();
    if (space >= 0 && space != code) w = zpFontGetCodeWidthCached(font, space, 32, &miss, nullptr);
  }
  if (code < 256 && !miss) font->widthCache[code] = w;
  if (missing) *missing = miss;
  return w;
}

namespace {

// A width the font has given before, else 0: the answer for nearly every glyph of a run.
inline float knownWidth(const ZPFont* font, int32_t code) {
  return code >= 0 && code < 256 && font->widthCache[code] > 0 ? font->widthCache[code] : 0;
}

}  // namespace

float zpFontGetGlyphWidth(ZPFont* font, int32_t code, int* missing) {
  if (missing) *missing = 0;
  if (!font || code < 0) return 0;
  if (float known = knownWidth(font, code)) return known;
  int zeroOk = 0;
  // The code's Unicode value matters only to a code without a width: the look-up asks for it then.
  float w = zpFontGetCodeWidthCached(font, code, -1, missing, &zeroOk);
  if (w != 0 || (zeroOk && code != ZPTEXT_BLANK)) return w;
  return defaultWidthOf(font);
}

// ---- Layout ---------------------------------------------------------------------------------------

float zpGStateEffectiveFontSize(const ZPGState* gs, const ZPFont* font) {
  if (!gs) return 0;
  const ZPMatrix& m = gs->textRenderingMatrix;
  // The length of Trm's image of the text-space unit upwards.
  float d = std::hypot(m.c, m.d);
  if (d >= 1 || !font) return d;
  float d2 = d * (font->bbox.top - font->bbox.bottom);
  return d2 < 40 ? d2 : d;
}

void zpTextComputeQuad(int vertical, const ZPFont* font, float lastWidth, float verticalAdvance, float rightX,
                       ZPQuad* quad, const ZPMatrix* matrix, float height) {
  if (!font || !quad || !matrix) return;
  float fma = font->matrix.a, fmd = font->matrix.d;
  float left, right, bottom, top;
  if (vertical) {
    right = lastWidth * fma * 0.5f;
    left = -right;
    top = height - fmd * font->dw2[0];
    bottom = top + verticalAdvance;  // the advance runs downwards: the run's full height
  } else {
    left = 0;
    right = rightX;
    bottom = font->bbox.bottom * fmd;
    top = height;
  }
  const ZPPoint corners[4] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
  for (int i = 0; i < 4; i++) zpMatrixTransform(&quad->pt[i].x, &quad->pt[i].y, matrix, corners[i].x, corners[i].y);
}

namespace {

// The pen of a run in text space divided by the font size (the matrix scales by it): each glyph is
// placed at the pen, then the pen moves past its width and spacing.
struct GlyphPen {
  const ZPMatrix* m;
  float fma, fmd, tfs;
  bool vertical;
  float vadv, vy;  // vertical advance and the vertical origin's offset (DW2)
  double a = 0, s = 0, v = 0;  // widths, spacings and vertical advances so far
  double spacedS;               // spaced(s), divided again only when s changes

  GlyphPen(const ZPMatrix* matrix, ZPFont* font, float fontSize)
      : m(matrix), fma(font->matrix.a), fmd(font->matrix.d), tfs(fontSize),
        vertical(zpFontGetWMode(font) == 1), vadv(font->dw2[1]), vy(font->dw2[0]), spacedS(spaced(0)) {}

  double spaced(double x) const { return tfs != 0 ? x / tfs : 0.0; }

  // The point through the matrix, in float as zpMatrixTransform maps it (here inline: it runs for
  // every glyph's two ends).
  ZPPoint mapped(float x, float y) const {
    return ZPPoint{m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f};
  }

  // Gives the glyph of width w its start and end point and moves the pen past it and spacing.
  void place(ZPChar* c, float w, float spacing) {
    float h = vertical ? vadv : 0;
    double x, y;
    if (vertical) {
      // The glyph hangs from the pen: centred on it, its vertical origin at the pen. The advance
      // runs downwards (negative) and the spacing is added to it, as every reader does: positive
      // spacing draws the glyphs closer together.
      x = -w * 0.5 * fma;
      y = fmd * v + spacedS - fmd * vy;
    } else {
      x = fma * a + spacedS;
      y = fmd * v;
    }
    zpCharSetStart(c, mapped(float(x), float(y)));
    zpCharSetEnd(c, mapped(float(x + w * fma), float(y + h * fmd)));
    a += w;
    if (spacing != 0) {
      s += spacing;
      spacedS = spaced(s);
    }
    v += h;
  }

  double endX() const { return vertical ? 0 : fma * a + spacedS; }
  double endY() const { return vertical ? fmd * v + spacedS : fmd * v; }
};

}  // namespace

int zpTextComputePositions(ZPPage* page, ZPQuad* quad, ZPCharArray* chars, ZPPoint* end, float wordSpacing) {
  if (!page) return 0;
  ZPGState* gs = &page->gstate;
  ZPFont* font = gs->font;
  if (end) *end = ZPPoint{0, 0};
  if (!font || !chars) return 0;
  const ZPMatrix m = gs->textRenderingMatrix;
  GlyphPen pen(&m, font, gs->fontSize);
  float w = 0, lastS = 0;
  for (uint64_t i = 0; i < chars->count; i++) {
    ZPChar* c = &chars->chars[i];
    w = knownWidth(font, c->code);
    if (w == 0) w = zpFontGetGlyphWidth(font, c->code, nullptr);
    lastS = gs->charSpacing + (c->code == 32 ? wordSpacing : 0);
    pen.place(c, w, lastS);
  }
  double endX = pen.endX(), endY = pen.endY();
  if (end) zpMatrixTransform(&end->x, &end->y, &m, float(endX), float(endY));
  float fmd = pen.fmd;
  float height = fmd < 0.9f ? fmd * 1000 : fmd * font->bbox.top;
  if (quad)
    zpTextComputeQuad(pen.vertical, font, w, float(endY - pen.spaced(lastS)), float(endX - pen.spaced(lastS)), quad,
                      &m, height);
  return 0;
}

ZPPoint zpTextComputeGlyphBoxes(ZPText* text, ZPMatrix* matrix) {
  ZPPoint endPoint{0, 0};
  if (!text || !matrix || !text->font) return endPoint;
  ZPFont* font = text->font;
  ZPMatrix m = *matrix;
  if (std::fabs(text->rise) >= 0.0005f) {
    // The rise is in ems of the character; it moves the baseline along the glyphs' up direction.
    ZPPoint r{0, text->rise * text->effectiveFontSize};
    zpPointRotate(&r, dvkRadToDeg(zpMatrixGetRotation(&m)), 0, 0);
    m.e += r.x;
    m.f += r.y;
  }
  GlyphPen pen(&m, font, text->fontSize);
  float fma = pen.fma, fmd = pen.fmd;
  bool unicode = (text->flags & ZPTEXT_UNICODE) != 0;
  float w = 0, lastS = 0;
  ZPCharArray* chars = text->chars;
  uint64_t n = chars ? chars->count : 0;
  bool first = true;
  for (uint64_t i = 0; i < n; i++) {
    ZPChar* c = &chars->chars[i];
    if (zpCharIsUnset(c)) continue;
    w = zpFontGetGlyphWidth(font, c->code, nullptr);
    if (w == 0 && unicode) w = 1000;
    // A shaped character is as wide as its glyphs together (a joined or conjunct form, not the
    // isolated letter its code names).
    if (n == 1 && zpTextIsShaped(text)) {
      float ay = 0;
      zpClusterGetAdvance(zpTextGetClusterHead(text), &w, &ay);
    }
    lastS = text->charSpacing + (c->code == 32 || c->code == ZPTEXT_BLANK ? text->wordSpacing : 0);
    if (first && text->tabWidth != 0 && zpFontIsSpecial(font) && c->code == 9) {
      // A leading tab is as wide as its stop says.
      lastS = 0;
      if (fma != 0) w = text->tabWidth / fma;
    }
    first = false;
    pen.place(c, w, lastS);
  }
  bool vertical = pen.vertical;
  double endX = pen.endX();
  double endY = vertical ? pen.endY() : 0;
  zpMatrixTransform(&endPoint.x, &endPoint.y, &m, float(endX), float(endY));
  matrix->e = endPoint.x;
  matrix->f = endPoint.y;
  float height = fmd * 1000;
  if (zpFontGetKind(font) & ZPFONT_KIND_TYPE3) {
    float bboxHeight = font->bbox.top - font->bbox.bottom;
    height = bboxHeight > 1 ? fmd * bboxHeight : fmd;
  }
  zpTextComputeQuad(vertical, font, w, vertical ? float(endY - pen.spaced(lastS)) : 0, float(endX - pen.spaced(lastS)),
                    &text->layoutQuad, &m, height);
  text->header.quad = text->layoutQuad;
  zpQuadBounds(&text->header.bbox, &text->header.quad);
  return endPoint;
}

ZPPoint zpTextPlaceOnBaseline(ZPText* text, ZPPoint pen) {
  if (!text) return pen;
  text->matrix.e = pen.x;
  text->matrix.f = pen.y;
  ZPMatrix m = text->matrix;
  ZPPoint end = zpTextComputeGlyphBoxes(text, &m);
  if (std::fabs(text->rise) >= 0.0005f) {
    ZPPoint r{0, text->rise * text->effectiveFontSize};
    zpPointRotate(&r, dvkRadToDeg(zpMatrixGetRotation(&text->matrix)), 0, 0);
    end.x -= r.x;
    end.y -= r.y;
  }
  return end;
}

int zpTextRenderModeToPaint(int renderMode) {
  switch (renderMode) {
    case 1:
    case 5: return 15;
    case 2:
    case 6: return 1;
    case 7: return 18;
    default: return 5;
  }
}

int zpTextEndsLineWrap(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && (t->flags & 0x10) ? 1 : 0;
}
