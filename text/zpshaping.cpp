// Font problems of a document, and complex-script shaping: HarfBuzz over the FreeType face of a
// run's font, its glyphs hung on the characters as clusters.
#include "text/zpshaping.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/zpvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zpunicode.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"

#include "content/zptextvisual.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "document/zppage.h"
#include "text/zptline.h"
#include "text/zpdoclayout.h"

ZPFontProblem* zpDocGetFontProblems(ZPDoc* doc) { return doc ? zpDocText(doc)->shapingErrors : nullptr; }

int zpDocAddFontProblem(ZPDoc* doc, ZPFont* font, int32_t code) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocAddFontProblem: no document");
    return DVK_ERR_INVALID_ARG;
  }
  ZPFontProblem** tail = &zpDocText(doc)->shapingErrors;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->font == font && (*tail)->code == code) return 0;
  auto* problem = static_cast<ZPFontProblem*>(dvkCalloc(sizeof(ZPFontProblem), "zpDocAddFontProblem"));
  if (!problem) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  problem->font = font;
  problem->code = code;
  *tail = problem;
  return 0;
}

void zpDocFreeFontProblems(ZPDoc* doc) {
  if (!doc) return;
  for (ZPFontProblem* p = zpDocText(doc)->shapingErrors; p;) {
    ZPFontProblem* next = p->next;
    free(p);
    p = next;
  }
  zpDocText(doc)->shapingErrors = nullptr;
}

void zpDocFreeShapingErrors(ZPDoc* doc) { zpDocFreeFontProblems(doc); }

int32_t zpFontProblemGetCode(const ZPFontProblem* problem) { return problem ? problem->code : 0; }
ZPFont* zpFontProblemGetFont(const ZPFontProblem* problem) { return problem ? problem->font : nullptr; }
ZPFontProblem* zpFontProblemGetNext(const ZPFontProblem* problem) { return problem ? problem->next : nullptr; }
int zpFontProblemIsReported(const ZPFontProblem* problem) { return problem ? problem->reported : 1; }
void zpFontProblemSetReported(ZPFontProblem* problem) {
  if (problem) problem->reported = 1;
}

const char* zpShapeErrorName(int32_t code) {
  switch (code) {
    case 0: return "No Error";
    case 1: return "Cannot shape font";
    default: return "Error in font";
  }
}

// ---- Shaping of a face ---------------------------------------------------------------------------

namespace {

// Characters of a line beyond this are not shaped (a line is never near it; a hostile one could be).
constexpr int32_t kMaxShapeUnits = 1 << 20;

struct HbFont {
  hb_font_t* font = nullptr;
  explicit HbFont(FT_Face face) : font(hb_ft_font_create(face, nullptr)) {
    if (font) hb_ft_font_set_load_flags(font, 0);
  }
  ~HbFont() {
    if (font) hb_font_destroy(font);
  }
};

struct HbBuffer {
  hb_buffer_t* buffer = hb_buffer_create();
  ~HbBuffer() { hb_buffer_destroy(buffer); }
  bool ok() const { return hb_buffer_allocation_successful(buffer); }
};

// Sizes the face 1000 units (26.6, default resolution) so that positions come out in thousandths
// of an em, with its Unicode charmap. The rasteriser leaves its last transform on the face, and
// advances loaded through it would be transformed; it sets its own again before it draws.
bool prepareFace(FT_Face face) {
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Set_Char_Size(face, 0, 1000 * 64, 0, 0) != 0) return false;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // without one HarfBuzz finds no glyphs: gid 0
  return true;
}

// Shapes the prepared buffer; false for a Latin run.
bool shapeBuffer(hb_font_t* font, hb_buffer_t* buffer, const char16_t* text, int32_t length, int32_t first,
                 int32_t count) {
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, static_cast<unsigned>(first), count);
  hb_buffer_guess_segment_properties(buffer);
  if (hb_buffer_get_script(buffer) == HB_SCRIPT_LATIN) return false;
  hb_shape(font, buffer, nullptr, 0);
  return true;
}

float units(hb_position_t p) { return static_cast<float>(p) / 64.0f; }

}  // namespace

int zpShapeFaceRun(FT_FaceRec_* face, const char16_t* text, int32_t length, int32_t first, int32_t last,
                   ZPShapedGlyph* out, int32_t capacity, int32_t* count, int* rtl) {
  if (count) *count = 0;
  if (rtl) *rtl = 0;
  if (!face || !text || length <= 0 || length > kMaxShapeUnits || first < 0 || last < first || last >= length)
    return 0;
  if (!prepareFace(face)) return 0;
  HbFont font(face);
  HbBuffer buffer;
  if (!font.font || !buffer.ok()) return 0;
  if (!shapeBuffer(font.font, buffer.buffer, text, length, first, last - first + 1)) return 0;
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.buffer, &n);
  for (unsigned j = 0; j < n && out && static_cast<int32_t>(j) < capacity; j++)
    out[j] = {info[j].codepoint, info[j].cluster, units(pos[j].x_offset), units(pos[j].y_offset),
              units(pos[j].x_advance), units(pos[j].y_advance)};
  if (count) *count = static_cast<int32_t>(n);
  if (rtl) *rtl = hb_buffer_get_direction(buffer.buffer) == HB_DIRECTION_RTL ? 1 : 0;
  return 1;
}

// ---- Shaping of lines ----------------------------------------------------------------------------

namespace {

ZPText* textAt(ZPTLine* line, int32_t i) {
  return line && i >= 0 && i < line->count ? zpVisualAsText(line->chars[i]) : nullptr;
}

bool isControlFont(const ZPText* t) { return t && t->font && (t->font->kind & ZPFONT_KIND_CONTROL); }

// The line's Unicode text, and for each unit the character it came from. A character may give
// several units (a ligature code) or none: glyph clusters name units, clusters hang on characters.
struct LineText {
  std::u16string text;
  std::vector<int32_t> unitChar;   // unit -> character index
  std::vector<int32_t> charUnit;   // character index -> its first unit (count + 1 entries)
};

bool lineText(ZPTLine* line, LineText* out) {
  int32_t count = line->count;
  // A line ending with a paragraph mark or a line break leaves that mark out.
  if (count > 0) {
    ZPText* lastChar = textAt(line, count - 1);
    if (lastChar && isControlFont(lastChar) && lastChar->chars && lastChar->chars->count > 0) {
      uint16_t code = lastChar->chars->chars[0].code;
      if (code == 10 || code == 13) count--;
    }
  }
  out->charUnit.assign(static_cast<size_t>(line->count) + 1, 0);
  for (int32_t i = 0; i < count; i++) {
    out->charUnit[static_cast<size_t>(i)] = static_cast<int32_t>(out->text.size());
    const ZPVisual* v = line->chars[i];
    ichar* s = zpTextGetUnicodeStr(v);
    if (!s) {
      dvkErrorClear();
      continue;
    }
    size_t len = 0;
    while (s[len]) len++;
    // A tab whose codes hold several entries stands for one character.
    if (zpTextIsTabChar(v) && len > 1) len = 1;
    for (size_t k = 0; k < len; k++) {
      char16_t u = static_cast<char16_t>(s[k]);
      out->text.push_back(u == ZP_BLANK_MARKER ? u' ' : u);
      out->unitChar.push_back(i);
    }
    free(s);
    if (out->text.size() > static_cast<size_t>(kMaxShapeUnits)) return false;
  }
  for (int32_t i = count; i <= line->count; i++)
    out->charUnit[static_cast<size_t>(i)] = static_cast<int32_t>(out->text.size());
  return true;
}

bool sameRun(const ZPText* a, const ZPText* b) {
  return zpTextIsRightToLeft(a) == zpTextIsRightToLeft(b) && a->font == b->font &&
         std::fabs(a->effectiveFontSize - b->effectiveFontSize) <= 0.1f;
}

ichar charUnicode(const ZPText* t) { return zpTextGetUnichar(&t->header); }

bool hasMirror(ichar c) { return u_isMirrored(c) && u_charMirror(c) != static_cast<UChar32>(c); }

// Number of glyphs, dotted circles left out, that one character shapes to on its own.
int32_t glyphsOfOne(hb_font_t* font, char16_t c, hb_codepoint_t dottedCircle) {
  HbBuffer buffer;
  if (!buffer.ok()) return 1;
  hb_buffer_add_utf16(buffer.buffer, reinterpret_cast<const uint16_t*>(&c), 1, 0, 1);
  hb_buffer_guess_segment_properties(buffer.buffer);
  hb_shape(font, buffer.buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.buffer, &n);
  int32_t d = 0;
  for (unsigned j = 0; j < n; j++)
    if (!dottedCircle || info[j].codepoint != dottedCircle) d++;
  return d > 0 ? d : 1;
}

// Whether HarfBuzz would surely guess Latin for the units [u0, u1): a Latin letter comes before any
// unit of a script only HarfBuzz can tell (what lies before it is common punctuation and digits).
// Most text is Latin, and this spares it the face and buffer set-up of every run on every reflow.
bool plainlyLatin(const LineText& lt, int32_t u0, int32_t u1) {
  for (int32_t k = u0; k < u1 && k < static_cast<int32_t>(lt.text.size()); k++) {
    char16_t u = lt.text[static_cast<size_t>(k)];
    if (u < 0x80) {
      if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
    } else if (u >= 0xC0 && u <= 0x24F) {
      if (u != 0xD7 && u != 0xF7) return true;
    } else if (u >= 0xC0) {
      return false;
    }
  }
  return false;
}

int shapeRun(ZPTLine* line, const LineText& lt, int32_t first, int32_t last) {
  ZPText* head = textAt(line, first);
  if (!head || last < first || last >= line->count) return 0;
  if (first == last) {
    ichar c = charUnicode(head);
    if (c == ZP_BLANK_MARKER || u_isUWhiteSpace(c)) return 0;
  }
  if (plainlyLatin(lt, lt.charUnit[static_cast<size_t>(first)], lt.charUnit[static_cast<size_t>(last) + 1]))
    return 0;
  // Substituting a font for a character the run's font lacks belongs to find and replace's
  // relayout, which this layer cannot call: the run is shaped in its own font.
  ZPFont* font = head->font;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  FT_Face face = doc && font ? zpFTGetFontFace(doc, font) : nullptr;
  if (!face) return 0;
  bool cidKeyed = (font->kind & ZPFONT_KIND_CID) != 0;
  int32_t u0 = lt.charUnit[static_cast<size_t>(first)];
  int32_t u1 = lt.charUnit[static_cast<size_t>(last) + 1];
  int32_t length = static_cast<int32_t>(lt.text.size());
  if (u1 <= u0 || length <= 0) return 0;
  if (!prepareFace(face)) {
    zpFontRestoreCharmap(face, font->kind, font);
    return 0;
  }
  HbFont hbFont(face);
  if (!hbFont.font) {
    zpFontRestoreCharmap(face, font->kind, font);
    return 0;
  }
  const ZPTLine* l = line;
  int32_t lineCount = l->count;
  {
    HbBuffer buffer;
    if (!buffer.ok() || !shapeBuffer(hbFont.font, buffer.buffer, lt.text.data(), length, u0, u1 - u0)) {
      zpFontRestoreCharmap(face, font->kind, font);
      return 0;
    }
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.buffer, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.buffer, &n);
    bool ltr = hb_buffer_get_direction(buffer.buffer) == HB_DIRECTION_LTR;
    hb_codepoint_t dotted = FT_Get_Char_Index(face, 0x25CC);
    double s = 0;
    uint32_t prevCluster = UINT32_MAX;
    unsigned clusterEnd = 0;
    std::unordered_map<char16_t, int32_t> alone;  // glyphs of a character shaped on its own
    for (unsigned j = 0; j < n; j++) {
      uint32_t g = info[j].codepoint, c = info[j].cluster;
      int32_t unit;
      if (ltr) {
        if (c != prevCluster) s = c;
        prevCluster = c;
        unit = static_cast<int32_t>(s);
        if (unit < 0 || unit >= length) break;
        char16_t one = lt.text[static_cast<size_t>(unit)];
        auto known = alone.find(one);
        int32_t d = known != alone.end() ? known->second : (alone[one] = glyphsOfOne(hbFont.font, one, dotted));
        s += 1.0 / d;
        if (d == 1 && dotted && g == dotted) s = unit;  // a dotted circle does not advance
      } else {
        // The end of this cluster's glyphs, found once per cluster: a line of one long cluster
        // (thousands of marks) stays linear.
        if (j >= clusterEnd) {
          clusterEnd = j;
          while (clusterEnd < n && info[clusterEnd].cluster == c) clusterEnd++;
        }
        unsigned same = clusterEnd - j;
        unit = static_cast<int32_t>(c + same) - 1;
        if (static_cast<int32_t>(n) < u1 - u0 && unit >= 0 && unit < length) {
          // Fewer glyphs than characters: a glyph named for a neighbour's character belongs there.
          char name[64];
          unsigned value = 0;
          if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, g, name, sizeof name) == 0 &&
              sscanf(name, "uni%x", &value) == 1 && value < 4096 && value != lt.text[static_cast<size_t>(unit)]) {
            if (unit > 0 && value == lt.text[static_cast<size_t>(unit) - 1]) unit--;
            else if (unit + 1 < length && value == lt.text[static_cast<size_t>(unit) + 1]) unit++;
          }
        }
      }
      if (unit < 0 || unit >= length) break;
      int32_t v = lt.unitChar[static_cast<size_t>(unit)];
      if (v >= lineCount) break;
      ZPText* b = textAt(line, v);
      if (!b || isControlFont(b) || zpTextIsTab(&b->header)) continue;
      uint32_t code = b->chars && b->chars->count ? b->chars->chars[0].code : 0;
      ichar uni = charUnicode(b);
      if (!cidKeyed) {
        if (hasMirror(uni) && zpTextIsRightToLeft(b) && !zpTextGetClusterHead(b))
          zpTextAddClusterGlyph(b, code, g, units(pos[j].x_offset), units(pos[j].y_offset), units(pos[j].x_advance),
                                units(pos[j].y_advance), 0);
        else if (!zpTextGetClusterHead(b))
          zpTextSetClusterEmpty(b);
      } else if (g != 0) {
        int32_t cid = zpFontGidToCid(font, static_cast<int32_t>(g), static_cast<int32_t>(code));
        if (cid < 0) cid = 0xFFFF;
        zpTextAddClusterGlyph(b, static_cast<uint32_t>(cid), g, units(pos[j].x_offset), units(pos[j].y_offset),
                              units(pos[j].x_advance), units(pos[j].y_advance), 0);
        if (static_cast<uint32_t>(cid) != code && !hasMirror(uni)) {
          ichar own = zpFontCodeToUnicode(font, static_cast<uint32_t>(cid));
          if (own != uni) zpFontMarkNewMappings(font);
        }
      } else if (!zpTextGetClusterHead(b)) {
        zpTextSetClusterEmpty(b);
      }
    }
  }
  // Invisible characters and mirrored brackets.
  int32_t zeroWidth = static_cast<int32_t>(FT_Get_Char_Index(face, 0x200B));
  if (!zeroWidth) zeroWidth = static_cast<int32_t>(FT_Get_Char_Index(face, 0x20));
  for (int32_t i = first; i <= last; i++) {
    ZPText* b = textAt(line, i);
    if (!b) continue;
    ZPClusterGlyph* chain = zpTextGetClusterHead(b);
    uint32_t code = b->chars && b->chars->count ? b->chars->chars[0].code : 0;
    if (!chain && !isControlFont(b) && !zpTextIsTab(&b->header) && cidKeyed) {
      ichar uni = charUnicode(b);
      int32_t cid = zpFontFindGlyphMapping(font, zeroWidth, uni);
      if (cid < 0) {
        if (zpFtCodeToGlyph(font, face, static_cast<int32_t>(code), 1) == zeroWidth) {
          b->ownCharSpacing = 0;
          b->charSpacing = 0;
          cid = static_cast<int32_t>(code);
        } else {
          zpFontMarkNewMappings(font);
          cid = 0xFFFF;
        }
      }
      zpTextAddClusterGlyph(b, static_cast<uint32_t>(cid), static_cast<uint32_t>(zeroWidth), 0, 0, 1, 0, 1);
    } else if (zpClusterIsEmptyMarker(chain)) {
      b->cluster = nullptr;
    } else if (chain && zpTextIsRightToLeft(b)) {
      ichar uni = charUnicode(b);
      if (hasMirror(uni)) {
        ichar mirrored = static_cast<ichar>(u_charMirror(uni));
        int32_t mcode = zpFontUnicodeToCode(font, mirrored, 0);
        if (mcode >= 0) {
          int32_t mgid = zpFtCodeToGlyph(font, face, mcode, 1);
          if (mgid < 0) mgid = 0;
          zpClusterGlyphSetIds(chain, static_cast<uint32_t>(mcode), static_cast<uint32_t>(mgid));
          zpFontCheckGlyphMapping(font, mcode, mgid, mirrored);
        } else {
          dvkErrorClear();
        }
      }
    }
    b->charSpacing = 0;
  }
  return zpFontRestoreCharmap(face, font->kind, font) == 0 ? 1 : 0;
}

int lineHasUnicodeCodes(ZPTLine* line) {
  for (int32_t i = 0; i < line->count; i++)
    if (zpTextIsUnicode(line->chars[i])) return 1;
  return 0;
}

}  // namespace

int zpTLShapeRun(ZPTLine* line, int32_t first, int32_t last) {
  if (!line || first < 0 || last < first || last >= line->count) return 0;
  LineText lt;
  if (!lineText(line, &lt)) return 0;
  return shapeRun(line, lt, first, last);
}

int zpTLShapeLine(ZPTLine* line) {
  if (!line || !zpGetBidi() || line->count <= 0) return 0;
  LineText lt;
  if (!lineText(line, &lt) || lt.text.empty()) return 0;
  // The characters that the text covers (a closing mark is left out).
  int32_t end = line->count;
  while (end > 0 && lt.charUnit[static_cast<size_t>(end - 1)] >= static_cast<int32_t>(lt.text.size())) end--;
  int32_t start = 0;
  while (start < end && isControlFont(textAt(line, start))) start++;
  if (start >= end) return 0;
  ZPText* runHead = textAt(line, start);
  for (int32_t i = start + 1; i < end; i++) {
    ZPText* t = textAt(line, i);
    if (!t || isControlFont(t) || zpTextIsTab(&t->header)) continue;
    if (!runHead || sameRun(runHead, t)) continue;
    shapeRun(line, lt, start, i - 1);
    start = i;
    runHead = t;
  }
  shapeRun(line, lt, start, end - 1);
  return 0;
}

int zpTLShapePara(ZPTLine* line) {
  if (!line || !zpGetBidi()) return 0;
  // A paragraph is bounded by its lines; a chain that loops is cut at its length bound.
  int32_t guard = 0;
  for (ZPTLine* l = line; l && guard < (1 << 24); l = l->next, guard++) {
    if (!lineHasUnicodeCodes(l)) zpTLShapeLine(l);
    if (l->count > 0 && zpTLIsParaMarkAt(l, l->count - 1)) break;
  }
  return 0;
}

int zpTLFreeParaClusters(ZPTLine* line) {
  int32_t guard = 0;
  for (ZPTLine* l = line; l && guard < (1 << 24); l = l->next, guard++) {
    zpTLFreeClusters(l);
    if (l->count > 0 && zpTLIsParaMarkAt(l, l->count - 1)) break;
  }
  return 0;
}
