// Glyph widths with their fallbacks, and the layout of text visuals: where each glyph of a run
// starts and ends on the page, and the run's quad and box.
#include "content/text/zptextlayout.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "content/zptextvisualhooks.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "runtime/utils.h"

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
  float ma, mb, mc, md, me, mf;  // the matrix, held here: the glyph writes could alias it
  float fma, fmd, tfs;
  bool vertical;
  float vadv, vy;  // vertical advance and the vertical origin's offset (DW2)
  double a = 0, s = 0, v = 0;  // widths, spacings and vertical advances so far
  double spacedS;               // spaced(s), divided again only when s changes
  // A horizontal run keeps its y (v stays 0): the matrix's y terms of the glyphs' two ends, as
  // mapped() would add them.
  float startY = 0, endY0 = 0, cStart = 0, dStart = 0, cEnd = 0, dEnd = 0;

  GlyphPen(const ZPMatrix* matrix, ZPFont* font, float fontSize)
      : m(matrix), ma(matrix->a), mb(matrix->b), mc(matrix->c), md(matrix->d), me(matrix->e), mf(matrix->f),
        fma(font->matrix.a), fmd(font->matrix.d), tfs(fontSize), vertical(zpFontGetWMode(font) == 1),
        vadv(font->dw2[1]), vy(font->dw2[0]), spacedS(spaced(0)) {
    if (!vertical) {
      double y = fmd * v;
      startY = float(y);
      endY0 = float(y + 0.0f * fmd);
      cStart = mc * startY;
      dStart = md * startY;
      cEnd = mc * endY0;
      dEnd = md * endY0;
    }
  }

  double spaced(double x) const { return tfs != 0 ? x / tfs : 0.0; }

  // The point through the matrix, in float as zpMatrixTransform maps it (here inline: it runs for
  // every glyph's two ends).
  ZPPoint mapped(float x, float y) const { return ZPPoint{ma * x + mc * y + me, mb * x + md * y + mf}; }

  // Gives the glyph of width w its start and end point and moves the pen past it and spacing.
  void place(ZPChar* c, float w, float spacing) {
    if (!vertical) {
      double x = fma * a + spacedS;
      float xs = float(x), xe = float(x + w * fma);
      zpCharSetStart(c, ZPPoint{ma * xs + cStart + me, mb * xs + dStart + mf});
      zpCharSetEnd(c, ZPPoint{ma * xe + cEnd + me, mb * xe + dEnd + mf});
      a += w;
      if (spacing != 0) {
        s += spacing;
        spacedS = spaced(s);
      }
      return;
    }
    // The glyph hangs from the pen: centred on it, its vertical origin at the pen. The advance
    // runs downwards (negative) and the spacing is added to it, as every reader does: positive
    // spacing draws the glyphs closer together.
    float h = vadv;
    double x = -w * 0.5 * fma;
    double y = fmd * v + spacedS - fmd * vy;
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
  ZPGState* gs = &page->run->gstate;
  ZPFont* font = gs->font;
  if (end) *end = ZPPoint{0, 0};
  if (!font || !chars) return 0;
  const ZPMatrix m = gs->textRenderingMatrix;
  GlyphPen pen(&m, font, gs->fontSize);
  float w = 0, lastS = 0;
  const float charSpacing = gs->charSpacing;
  ZPChar* const glyphs = chars->chars;
  const uint64_t count = chars->count;
  if (!pen.vertical) {
    // A horizontal run, as pen.place() lays it out, with the pen in locals: the glyph writes could
    // alias anything in memory, so that the pen would be stored and loaded again for every glyph.
    const float fma = pen.fma, ma = pen.ma, mb = pen.mb, me = pen.me, mf = pen.mf;
    const float cStart = pen.cStart, dStart = pen.dStart, cEnd = pen.cEnd, dEnd = pen.dEnd;
    double a = pen.a, s = pen.s, spacedS = pen.spacedS;
    for (uint64_t i = 0; i < count; i++) {
      ZPChar* c = &glyphs[i];
      const uint16_t code = c->code;
      w = zpFontKnownWidth(font, code);
      if (w == 0) w = zpFontGetGlyphWidth(font, code, nullptr);
      lastS = charSpacing + (code == 32 ? wordSpacing : 0);
      double x = fma * a + spacedS;
      float xs = float(x), xe = float(x + w * fma);
      zpCharSetStart(c, ZPPoint{ma * xs + cStart + me, mb * xs + dStart + mf});
      zpCharSetEnd(c, ZPPoint{ma * xe + cEnd + me, mb * xe + dEnd + mf});
      a += w;
      if (lastS != 0) {
        s += lastS;
        spacedS = pen.spaced(s);
      }
    }
    pen.a = a;
    pen.s = s;
    pen.spacedS = spacedS;
  } else {
    for (uint64_t i = 0; i < count; i++) {
      ZPChar* c = &glyphs[i];
      w = zpFontKnownWidth(font, c->code);
      if (w == 0) w = zpFontGetGlyphWidth(font, c->code, nullptr);
      lastS = charSpacing + (c->code == 32 ? wordSpacing : 0);
      pen.place(c, w, lastS);
    }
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
  const ZPTextVisualHooks* textHooks = zpVisualTextHooks();
  for (uint64_t i = 0; i < n; i++) {
    ZPChar* c = &chars->chars[i];
    if (zpCharIsUnset(c)) continue;
    w = zpFontKnownWidth(font, c->code);
    if (w == 0) w = zpFontGetGlyphWidth(font, c->code, nullptr);
    if (w == 0 && unicode) w = 1000;
    // A shaped character is as wide as its glyphs together (a joined or conjunct form, not the
    // isolated letter its code names).
    if (n == 1 && textHooks && textHooks->shapedAdvance) {
      float ay = 0;
      textHooks->shapedAdvance(text, &w, &ay);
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

int zpTextEndsLineWrap(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && (t->flags & 0x10) ? 1 : 0;
}
