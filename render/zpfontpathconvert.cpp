/*
 * Turns the relative points of glyph outlines into absolute page points and gathers the outlines
 * of clipping text into one path on the render. ripAddTextClipPath drives the work: it has the
 * outlines converted glyph by glyph, with one matrix for the whole text and a start position for
 * each glyph, and then links their element lists together. Elements are changed and relinked in
 * place, not copied, and added closes come from the pool of the glyph's record. An outline must
 * therefore pass through the conversion once only, and those pools must outlive the joined path.
 */
#include "render/zpfontpathconvert.h"

#include <algorithm>
#include <cstdlib>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"

namespace {

// Leaves out the translation, because the values are distances from the current point and not
// positions.
ZPPoint through(const ZPMatrix& m, float x, float y) { return ZPPoint{m.a * x + m.c * y, m.b * x + m.d * y}; }

// The close is taken from the same record's pool as its glyph, so it needs no free of its own. A
// missing record or pool is reported as lack of memory.
ZPPathSeg* newClose(ZPFontPath* record) {
  DVKChain* pool = record ? record->pool : nullptr;
  auto* close = static_cast<ZPPathSeg*>(pool ? dvkChainAlloc(pool, zpPathSegSize(0)) : nullptr);
  if (!close) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFontPathCloseAbs");
    return nullptr;
  }
  close->header = static_cast<uint32_t>(ZPSEG_CLOSE) << 24;
  close->next = nullptr;
  return close;
}

// Returns a reference, so that callers can replace the head of the list as well as read it.
ZPPathSeg*& segmentsOf(ZPVisual* path) { return reinterpret_cast<ZPPath*>(path)->segments; }

}  // namespace

int zpFontPathMatrix(ZPVisual* text, ZPFont* font, ZPMatrix* out) {
  ZPText* t = zpVisualAsText(text);
  if (!font || !font->rawFont) {
    DVKERR(15, "%s", "RawFont pointer is NULL");
    return 15;
  }
  if (!t || !out) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontPathMatrix: no text or matrix");
    return DVK_ERR_INVALID_ARG;
  }
  ZPMatrix f{};
  // The font's own matrix is used only when the raw program's dictionary yields none.
  if (!zpFontProbeMatrix(font->rawFont->programDict, &f)) f = font->matrix;
  f.e = f.f = 0;
  // The font matrix applies first, then the text's. With f.a = 0.001 and m.a = 12, and no skew,
  // the result is 0.012, so 500 glyph units become 6 on the page.
  const ZPMatrix& m = t->matrix;
  *out = ZPMatrix{f.a * m.a + f.b * m.c, f.a * m.b + f.b * m.d, f.c * m.a + f.d * m.c, f.c * m.b + f.d * m.d, 0, 0};
  return 0;
}

// The values are overwritten, so an outline converted a second time would have its absolute points
// added up as if they were distances.
int zpFontPathToAbsolute(ZPVisual* path, ZPFontPathConvertState* state) {
  if (!path || path->type != ZPVISUAL_PATH || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontPathToAbsolute: no path or state");
    return DVK_ERR_INVALID_ARG;
  }
  const ZPMatrix& m = state->matrix;
  ZPPathSeg* previous = nullptr;
  ZPPathSeg* lastConverted = nullptr;
  int64_t seen = 0;
  // The count of 2^24 elements ends the walk even if the list runs in a circle. A close put in
  // before s is not visited, because the walk goes on from s.
  for (ZPPathSeg* s = segmentsOf(path); s && seen < (int64_t{1} << 24); previous = s, s = s->next, seen++) {
    float* v = zpPathSegValues(s);
    const uint32_t n = zpPathSegCount(s);
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE: {
        if (!s->next || n < 2) break;  // a trailing move draws nothing
        // The first move has no subpath before it to end, so it gets no close. When the move is
        // the head of the list, the close becomes the new head.
        if (state->converted) {
          ZPPathSeg* close = newClose(state->record);
          if (!close) return DVK_ERR_NO_MEMORY;
          close->next = s;
          if (previous) previous->next = close;
          else segmentsOf(path) = close;
        }
        ZPPoint d = through(m, v[0], v[1]);
        // Starting at (100, 200) with a scale of 0.012, a move of (500, 0) gives (106, 200), and a
        // line of (0, 250) after it gives (106, 203).
        state->current = ZPPoint{state->current.x + d.x, state->current.y + d.y};
        state->start = state->current;
        v[0] = state->current.x, v[1] = state->current.y;
        state->converted = 1;
        lastConverted = s;
        break;
      }
      case ZPSEG_LINE: {
        if (n < 2) break;
        ZPPoint d = through(m, v[0], v[1]);
        state->current = ZPPoint{state->current.x + d.x, state->current.y + d.y};
        v[0] = state->current.x, v[1] = state->current.y;
        state->converted = 1;
        lastConverted = s;
        break;
      }
      case ZPSEG_CURVE:
      case ZPSEG_TWO_POINT: {
        const uint32_t points = zpPathSegKind(s) == ZPSEG_CURVE ? 3 : 2;
        if (n < points * 2) break;
        // Each point is measured from the one before it and not from the start of the segment, so
        // the current point advances inside the loop.
        for (uint32_t i = 0; i < points; i++) {
          ZPPoint d = through(m, v[2 * i], v[2 * i + 1]);
          state->current = ZPPoint{state->current.x + d.x, state->current.y + d.y};
          v[2 * i] = state->current.x, v[2 * i + 1] = state->current.y;
        }
        state->converted = 1;
        lastConverted = s;
        break;
      }
      case ZPSEG_CLOSE:
        // A close has no values to convert, but the next relative element is measured from the
        // subpath's start, so the current point goes back there.
        state->current = state->start;
        break;
      default:
        break;
    }
  }
  // Linked in after the last converted element and not at the end of the list, so it stands before
  // a trailing move.
  if (lastConverted) {
    ZPPathSeg* close = newClose(state->record);
    if (!close) return DVK_ERR_NO_MEMORY;
    close->next = lastConverted->next;
    lastConverted->next = close;
  }
  return 0;
}

ZPVisual** zpFontPathArrayConvertToAbsolute(ZPVisual* text, ZPFont* font, const RipGlyphPositions* positions,
                                            ZPFontPath** records) {
  ZPMatrix matrix;
  if (zpFontPathMatrix(text, font, &matrix) != 0) return nullptr;
  if (!positions || !positions->points || !records || positions->count <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontPathArrayConvertToAbsolute: no glyphs");
    return nullptr;
  }
  auto* out = static_cast<ZPVisual**>(
      dvkCalloc(static_cast<size_t>(positions->count) * sizeof(ZPVisual*), "zpFontPathArrayConvertToAbsolute"));
  if (!out) return nullptr;
  for (int32_t i = 0; i < positions->count; i++) {
    ZPVisual* outline = records[i] ? zpFontPathGetPath(records[i]) : nullptr;
    if (!outline || outline->type != ZPVISUAL_PATH) continue;
    ZPFontPathConvertState state{matrix, positions->points[i], positions->points[i], records[i], 0};
    // On a failure only the array is freed; outlines handled before it stay converted in their
    // records.
    if (zpFontPathToAbsolute(outline, &state) != 0) {
      free(out);
      return nullptr;
    }
    out[i] = outline;
  }
  return out;
}

int ripAddTextClipPath(RendStruct* rs, ZPVisual* text, ZPFont* font, const RipGlyphPositions* positions,
                       ZPFontPath** records) {
  if (!rs || !text) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripAddTextClipPath: no render or text");
    return DVK_ERR_INVALID_ARG;
  }
  ZPVisual** outlines = zpFontPathArrayConvertToAbsolute(text, font, positions, records);
  if (!outlines) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPVisual* joined = nullptr;
  ZPPathSeg* tail = nullptr;
  for (int32_t i = 0; i < positions->count; i++) {
    ZPVisual* o = outlines[i];
    if (!o || !segmentsOf(o)) continue;
    if (!joined) {
      joined = o;
    } else {
      tail->next = segmentsOf(o);
      segmentsOf(o) = nullptr;  // the elements belong to the joined path now
    }
    // Leaves tail on the last element of the joined path, where the next glyph's elements are
    // hooked on.
    for (tail = segmentsOf(joined); tail->next; tail = tail->next) {
    }
  }
  free(outlines);
  // Text without outlines, such as spaces, is no error and leaves the held clip path as it was.
  if (!joined) return 0;
  joined->bbox = text->bbox;
  joined->quad = text->quad;
  joined->ocMembership = text->ocMembership;
  if (!rs->clip.textPath) {
    rs->clip.textPath = joined;
    return 0;
  }
  ZPVisual* held = rs->clip.textPath;
  ZPPathSeg* end = segmentsOf(held);
  if (!end) {
    segmentsOf(held) = segmentsOf(joined);
  } else {
    while (end->next) end = end->next;
    end->next = segmentsOf(joined);
  }
  // The elements now hang on the held path, so the joined one lets go of them; otherwise two paths
  // would share one list.
  segmentsOf(joined) = nullptr;
  ZPRect a = held->bbox, b = joined->bbox;
  // Page space grows upwards, so the larger top and the smaller bottom win: tops 700 and 720 give
  // 720, bottoms 690 and 705 give 690. The quadrilateral and ocMembership stay those of the first
  // text.
  held->bbox = ZPRect{std::max(a.top, b.top), std::min(a.left, b.left), std::min(a.bottom, b.bottom),
                      std::max(a.right, b.right)};
  return 0;
}
