#include "fonts/zpglyphoutline.h"
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zptype3.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

ZPDoc* fontDoc(const ZPFont* font) { return font && font->dict ? font->dict->doc : nullptr; }

// Appends a segment of kind with n values to the path; false when the pool is out of memory.
struct PathBuilder {
  DVKChain* pool;
  ZPPath* path;
  ZPPathSeg* last = nullptr;
  ZPMatrix m;
  float unitsScale;  // font units per em / 1000
  float curX = 0, curY = 0;

  bool add(uint8_t kind, const float* values, uint32_t n) {
    size_t size = zpPathSegSize(n);
    auto* seg = static_cast<ZPPathSeg*>(pool ? dvkChainAlloc(pool, size) : dvkMalloc(size, "xout curves"));
    if (!seg) return false;
    memset(seg, 0, size);
    seg->header = static_cast<uint32_t>(kind) << 24 | n;
    memcpy(zpPathSegValues(seg), values, n * sizeof(float));
    if (last) last->next = seg;
    else path->segments = seg;
    last = seg;
    curX = values[n - 2];
    curY = values[n - 1];
    return true;
  }
  // A point of the outline mapped to page space.
  void map(const FT_Vector& v, float* x, float* y) const {
    float fx = static_cast<float>(v.x) / unitsScale, fy = static_cast<float>(v.y) / unitsScale;
    *x = m.a * fx + m.c * fy + m.e;
    *y = m.b * fx + m.d * fy + m.f;
  }
};

bool onCurve(char tag) { return (tag & 1) != 0; }
bool cubicControl(char tag) { return (tag & 3) == 2; }

FT_Vector midpoint(const FT_Vector& a, const FT_Vector& b) { return FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// One contour of the outline (points first..last) into segments.
bool contourToSegments(PathBuilder& b, const FT_Outline& outline, int first, int last) {
  const FT_Vector* pts = outline.points;
  const char* tags = outline.tags;
  FT_Vector start;
  int i = first;
  int end = last;
  if (onCurve(tags[first])) {
    start = pts[first];
    i = first + 1;
  } else if (onCurve(tags[last])) {
    start = pts[last];
    end = last - 1;  // the last point is the start: the contour is shorter by it
  } else {
    start = midpoint(pts[first], pts[last]);
  }
  float sx, sy;
  b.map(start, &sx, &sy);
  float move[2] = {sx, sy};
  if (!b.add(ZPSEG_MOVE, move, 2)) return false;
  FT_Vector current = start;
  while (i <= end) {
    if (onCurve(tags[i])) {
      float v[2];
      b.map(pts[i], &v[0], &v[1]);
      if (!b.add(ZPSEG_LINE, v, 2)) return false;
      current = pts[i];
      i++;
    } else if (cubicControl(tags[i])) {
      FT_Vector c1 = pts[i];
      FT_Vector c2 = i + 1 <= end ? pts[i + 1] : start;
      FT_Vector e = i + 2 <= end ? pts[i + 2] : start;
      float v[6];
      b.map(c1, &v[0], &v[1]);
      b.map(c2, &v[2], &v[3]);
      b.map(e, &v[4], &v[5]);
      if (!b.add(ZPSEG_CURVE, v, 6)) return false;
      current = e;
      i += 3;
    } else {
      // A run of conic control points up to the next on-curve point, or back to the start.
      std::vector<FT_Vector> run;  // "tt curve points"
      while (i <= end && !onCurve(tags[i]) && !cubicControl(tags[i])) run.push_back(pts[i++]);
      FT_Vector closing = i <= end && onCurve(tags[i]) ? pts[i++] : start;
      if (run.size() + 2 < 3) {
        current = closing;
        continue;
      }
      for (size_t k = 0; k < run.size(); k++) {
        FT_Vector e = k + 1 < run.size() ? midpoint(run[k], run[k + 1]) : closing;
        float v[4];
        b.map(run[k], &v[0], &v[1]);
        b.map(e, &v[2], &v[3]);
        if (!b.add(ZPSEG_TWO_POINT, v, 4)) return false;
      }
      current = closing;
    }
  }
  if (current.x != start.x || current.y != start.y) {
    if (!b.add(ZPSEG_LINE, move, 2)) return false;
  }
  return true;
}

}  // namespace

ZPCharArray* zpFtGetGlyphCodes(ZPRawFont* rawFont, ZPFont* font, ZPVisual* text, FT_FaceRec_* face, int* sameCodes) {
  ZPText* t = zpVisualAsText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFtGetGlyphCodes");
    return nullptr;
  }
  return zpFtGetGlyphCodesFor(rawFont, font, t->chars, (t->flags & ZPTEXT_UNICODE) != 0, face, sameCodes);
}

int32_t zpFtGlyphIndexCached(ZPFont* font, int32_t code) {
  FT_Face face = zpFontGetFtFaceCached(font);
  if (!face) return -1;
  return zpFtCodeToGlyph(font, face, code, 0);
}

ZPVisual* zpFtOutlineToPath(FT_FaceRec_* face, ZPVisual* text, ZPGlyphRequest* request, DVKChain* pool) {
  ZPText* t = zpVisualAsText(text);
  if (!t || !t->font || !face || !request || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  PathBuilder b;
  b.pool = pool;
  bool tricky = FT_IS_TRICKY(face);
  if (tricky) {
    float s = 1.0f / 64.0f / (request->scale ? request->scale : 1.0f);
    b.m = ZPMatrix{s, 0, 0, s, 0, 0};
    b.unitsScale = 1.0f;
  } else {
    // FontMatrix first, then the glyph matrix (its linear part: the start point places the glyph).
    ZPMatrix glyph = t->matrix;
    glyph.e = glyph.f = 0;
    zpMatrixConcat(&b.m, &t->font->matrix, &glyph);
    b.unitsScale = face->units_per_EM ? static_cast<float>(face->units_per_EM) / 1000.0f : 1.0f;
  }
  b.m.e += request->startX;
  b.m.f += request->startY;
  ZPVisual* visual = zpVisualCreate(pool, ZPVISUAL_PATH, nullptr);
  if (!visual) return nullptr;
  b.path = reinterpret_cast<ZPPath*>(visual);
  b.path->paintType = ZPPAINT_FILL;
  const FT_Outline& outline = face->glyph->outline;
  int first = 0;
  for (int c = 0; c < outline.n_contours; c++) {
    int last = outline.contours[c];
    if (last < first || last >= outline.n_points) return nullptr;  // FreeType checked; never trust twice
    if (last - first + 1 >= 2 && !contourToSegments(b, outline, first, last)) return nullptr;
    first = last + 1;
  }
  if (!b.path->segments) return nullptr;
  return visual;
}

int zpFtLoadOutline(FT_FaceRec_* face, ZPVisual* text, ZPGlyphRequest* request, DVKChain* pool, ZPVisual** pathOut) {
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (FT_IS_TRICKY(face) ? 0 : FT_LOAD_NO_SCALE);
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(request->glyph), flags) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return (DVKERR(ZPGLYPH_LOAD_FAILED, "Unable to load Character"), ZPGLYPH_LOAD_FAILED);
  if (face->glyph->outline.n_contours <= 0) return ZPGLYPH_NO_OUTLINE;
  if (pathOut) *pathOut = zpFtOutlineToPath(face, text, request, pool);
  return 0;
}

int zpFtOutlineByCode(ZPVisual* text, FT_FaceRec_* face, ZPGlyphRequest* request, DVKChain* pool, ZPVisual** pathOut) {
  ZPText* t = zpVisualAsText(text);
  if (!t || !t->font) return ZPGLYPH_NONE;
  int32_t gid = zpFtCodeToGlyph(t->font, face, request->code, (t->flags & ZPTEXT_UNICODE) != 0);
  if (gid < 0) return ZPGLYPH_NONE;
  request->glyph = gid;
  request->found = 1;
  return zpFtLoadOutline(face, text, request, pool, pathOut);
}

int zpFtOutlineByName(ZPVisual* text, FT_FaceRec_* face, ZPGlyphRequest* request, DVKChain* pool, ZPVisual** pathOut) {
  ZPText* t = zpVisualAsText(text);
  if (!t || !t->font) return ZPGLYPH_NONE;
  int kind = zpFontGetFileType(t->font);
  if ((kind != ZPFONT_FILE_TYPE1 && kind != ZPFONT_FILE_TYPE1C) || request->code < 0 || request->code >= ZPFONT_CODES)
    return ZPGLYPH_NO_OUTLINE;
  const char* name = t->font->glyphNames[request->code];
  if (!name || !*name) return ZPGLYPH_NO_OUTLINE;
  FT_UInt gid = FT_Get_Name_Index(face, name);
  if (gid == 0) return ZPGLYPH_NONE;
  request->glyph = static_cast<int32_t>(gid);
  request->found = 1;
  return zpFtLoadOutline(face, text, request, pool, pathOut);
}

namespace {

// The outline of entry index of codes (the values handed to FreeType for the text's characters):
// by code, and for Type 1 programs, which name their glyphs by the encoding's names, by name when
// the code finds none. 0, 73, 15 or the error code.
int glyphPathAt(FT_Face face, int kind, ZPVisual* text, const ZPCharArray* codes, uint64_t index, DVKChain* pool,
                ZPVisual** pathOut) {
  const ZPChar& entry = codes->chars[index];
  ZPGlyphRequest request{};
  request.code = entry.code;
  ZPPoint start = zpCharGetStart(&entry);
  request.startX = start.x;
  request.startY = start.y;
  request.scale = 1.0f;
  int status = zpFtOutlineByCode(text, face, &request, pool, pathOut);
  if ((status == ZPGLYPH_NO_OUTLINE || status == ZPGLYPH_NONE) && (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C)) {
    // By name with the character's own code (the code list may hold its Unicode value).
    ZPText* t = zpVisualAsText(text);
    ZPGlyphRequest byName = request;
    if (t && t->chars && index < t->chars->count && !(t->flags & ZPTEXT_UNICODE))
      byName.code = t->chars->chars[index].code;
    status = zpFtOutlineByName(text, face, &byName, pool, pathOut);
  }
  return status;
}

}  // namespace

int _determineIfTextHasPath(ZPFont* font, ZPVisual* text, ZPVisual** pathOut, int32_t index, DVKChain* pool) {
  if (pathOut) *pathOut = nullptr;
  if (!font) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  int kind = zpFontGetFileType(font);
  // Type 3 glyphs are procedures: the Type 3 code says whether the character has one. It answers
  // for the visual's first character, as a one-character visual is all that asks here.
  if (kind == ZPFONT_FILE_TYPE3) {
    if (pathOut) return dvkErrorNotInVersion("zpTextGetGlyphPath (Type 3 glyph procedures)");
    ZPRawFont* raw = zpFontGetRawFont(font);
    if (!raw) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
    return zpType3CharHasPath(font, text, raw);
  }
  FT_Face face = zpFTGetFontFace(fontDoc(font), font);
  if (!face) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  ZPCharArray* codes = zpFtGetGlyphCodes(zpFontGetRawFont(font), font, text, face, nullptr);
  if (!codes) return (DVKERR(DVK_ERR_CREATE_FAILED, "Unable to get render CharString for zpCharHasPath"), DVK_ERR_CREATE_FAILED);
  if (index < 0 || static_cast<uint64_t>(index) >= codes->count) {
    free(codes);
    return (DVKERR(DVK_ERR_OUT_OF_RANGE, "ZPText index out of range for _determineIfTextHasPath"), DVK_ERR_OUT_OF_RANGE);
  }
  int status = glyphPathAt(face, kind, text, codes, static_cast<uint64_t>(index), pool, pathOut);
  free(codes);
  return status;
}

int zpTextGlyphOutlineBounds(ZPVisual* text, DVKChain* scratch, ZPRect* out, int* found) {
  if (out) *out = ZPRect{};
  if (found) *found = 0;
  ZPText* t = zpVisualAsText(text);
  if (!t || !scratch || !out || !found) return (DVKERR(DVK_ERR_INVALID_ARG, "zpTextGlyphOutlineBounds"), DVK_ERR_INVALID_ARG);
  // The control-character font's marks (paragraph ends, tabs) are the editor's and draw nothing on
  // the page.
  if (!t->chars || t->chars->count == 0 || zpFontIsSpecial(t->font)) return 0;
  ZPFont* font = t->font;
  if (!font) return (DVKERR(DVK_ERR_INVALID_ARG, "zpTextGlyphOutlineBounds: text without a font"), DVK_ERR_INVALID_ARG);
  int kind = zpFontGetFileType(font);
  if (kind == ZPFONT_FILE_TYPE3) return dvkErrorNotInVersion("zpTextGetGlyphPath (Type 3 glyph procedures)");
  // The program is read on first use: an installed substitute for a font the file does not embed.
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  FT_Face face = zpFTGetFontFace(fontDoc(font), font);
  if (!face) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  // The codes once for the whole run: asking glyph by glyph would make them again for each.
  ZPCharArray* codes = zpFtGetGlyphCodes(raw, font, text, face, nullptr);
  if (!codes) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  int status = 0;
  for (uint64_t i = 0; i < codes->count && status == 0; i++) {
    // An entry never laid out (a break marker) has no place on the page.
    if (zpCharIsUnset(&codes->chars[i])) continue;
    ZPVisual* path = nullptr;
    int rc = glyphPathAt(face, kind, text, codes, i, scratch, &path);
    if (rc == ZPGLYPH_NO_OUTLINE || rc == ZPGLYPH_NONE) {
      // A glyph the font lacks, or one without contours, draws nothing.
      dvkErrorClear();
    } else if (rc != 0) {
      status = rc;
    } else if (path) {
      ZPRect box{};
      zpPathComputeBBox(&box, path);
      if (*found) dvkRectUnion(out, out, &box);
      else *out = box;
      *found = 1;
    }
    dvkChainReset(scratch);
  }
  free(codes);
  if (status) {
    *out = ZPRect{};
    *found = 0;
  }
  return status;
}

int zpTextGetGlyphPath(ZPVisual* text, int32_t index, DVKChain* pool, ZPVisual** pathOut) {
  ZPText* t = zpVisualAsText(text);
  if (!t) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  return _determineIfTextHasPath(t->font, text, pathOut, index, pool);
}

int zpCharHasPath(ZPFont* font, int32_t code, int byUnicode) {
  if (!font) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (byUnicode) {
    code = zpFontUnicodeToCode(font, static_cast<ichar>(code), 0);
    if (code < 0) return (DVKERR(DVK_ERR_NOT_AVAILABLE, "Font has no raw Font"), DVK_ERR_NOT_AVAILABLE);
  }
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "zpCharHasPath");
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  chars->chars[0].code = static_cast<uint16_t>(code);
  ZPRect box{100, 0, 0, 100};  // top, left, bottom, right
  ZPText* text = zpTextCreate(font, 12, 0, &box, chars);
  if (!text) {
    free(chars);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  int status = _determineIfTextHasPath(font, &text->header, nullptr, 0, nullptr);
  zpTextFree(text);
  return status;
}
