// Text as content operators.
//
// The writer puts every run back in the text space of a size-1 font whose text matrix is the run's
// glyph matrix (the text rendering matrix at its start): "/F 1 Tf", "a b c d e f Tm". Horizontal
// scaling and rise are then part of the matrix, so Tz and Ts stay at their defaults (Ts moves only
// the shaped glyphs a cluster places off the baseline, and comes back after them), and the gaps
// between glyphs are measured in thousandths of that text space, the unit of TJ numbers.
#include "content/write/zptexttofile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zppagecontent.h"
#include "content/zppagestream.h"
#include "content/zppathtofile.h"
#include "content/zpresdict.h"
#include "content/text/zptextplace.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley_store.h"

namespace {

// Gaps that differ by less than this (thousandths of text space) continue one string.
constexpr double kSplitTolerance = 0.01;
// How far from a whole number the float places of a run leave its gaps, in thousandths of a unit.
constexpr double kWholeNoise = 0.012;
constexpr double kPdfaNumberLimit = 32767;


int putText(FILE* file, const std::string& text) {
  return fwrite(text.data(), 1, text.size(), file) == text.size() ? 0 : zpContentWriteFailed();
}

// A number as written with at most precision decimals, and the value a reader gets back from it.
struct Fixed {
  char text[64];
  size_t length;
  double asRead;
};

Fixed fixed(double x, int precision) {
  Fixed f{};
  f.length = dvkFixedToChars(f.text, sizeof f.text, x, precision, &f.asRead);
  if (f.length == 0) {
    // Not finite, or too long for plain digits: the general formatter's fallbacks decide.
    char format[8] = {'%', '.', static_cast<char>('0' + precision), 'f', 0};
    const char* text = dvkFloatToStrFmt(x, format);
    f.length = std::min(strlen(text), sizeof f.text - 1);
    std::memcpy(f.text, text, f.length);
    f.text[f.length] = 0;
    double v = 0;
    auto r = std::from_chars(f.text, f.text + f.length, v);
    f.asRead = r.ec == std::errc() ? v : x;
  }
  return f;
}

ZPText* textOf(ZPVisual* v) { return zpVisualAsText(v); }

// A decoration record as the marks tell it: one with neither line on reads as none.
const ZPTextDecoration* shownDecoration(const void* record) {
  auto* d = static_cast<const ZPTextDecoration*>(record);
  return d && (zpTDIsOn(d, ZPTD_UNDER) || zpTDIsOn(d, ZPTD_STRIKE)) ? d : nullptr;
}

int renderModeOf(const ZPText* t) { return t->renderMode & ZPTEXT_RENDER_MODE_MASK; }
// Bold of a family without a bold face is drawn emboldened: filled glyphs are also stroked in the
// fill colour, with a line of a thirtieth of the size (in page space).
bool emboldened(const ZPText* t) { return t->fakeBold && renderModeOf(t) == 0; }
int writtenModeOf(const ZPText* t) { return emboldened(t) ? 2 : renderModeOf(t); }
float writtenLineWidth(const ZPText* t) {
  float size = t->effectiveFontSize > 0 ? t->effectiveFontSize : t->fontSize;
  return emboldened(t) ? std::fabs(size) / 30 : t->lineWidth;
}
const ZPColour& writtenStrokeColour(const ZPText* t) { return emboldened(t) ? t->fillColour : t->strokeColour; }
bool clipOnly(const ZPText* t) { return renderModeOf(t) == ZPTEXT_RENDER_CLIP; }
bool isType3(const ZPFont* f) { return f && (zpFontGetKind(f) & ZPFONT_KIND_TYPE3); }
bool vertical(ZPFont* f) { return zpFontGetWMode(f) == 1; }

// A character that writes nothing: the blank marker, a glyph never placed, or a no-break space
// the layout shows as a space.
bool isBlank(ZPPage* page, ZPText* t) {
  if (!t->chars || t->chars->count == 0) return true;
  if (t->chars->count == 1 && (t->chars->chars[0].code == ZPTEXT_BLANK || zpCharIsUnset(&t->chars->chars[0])))
    return true;
  return zpTextIsLayoutSpace(&t->header) || zpTextIsNbspAsSpace(page, &t->header);
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool sameTag(const ZPObj& a, const ZPObj& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == ZPOBJ_DICT && a.payload.dict && b.payload.dict) return zpDictCompare(a.payload.dict, b.payload.dict) == 0;
  return a.payload.raw == b.payload.raw;
}

// Character attribute dicts that write one block: the same or equal dicts; an empty one is none.
bool sameAttribs(ZPDict* a, ZPDict* b) {
  if (a && zpDictGetCount(a) == 0) a = nullptr;
  if (b && zpDictGetCount(b) == 0) b = nullptr;
  return a == b || (a && b && zpDictCompare(a, b) == 0);
}

bool sameExtGState(const ZPVisual* a, const ZPVisual* b) {
  return !zpExtGStateStackDiffers(a->extGStateStack, a->extGStateTop, b->extGStateStack, b->extGStateTop) &&
         near(a->alpha, b->alpha, 0.0005);
}

// The inverse of the glyph matrix; a matrix that cannot be inverted is replaced by a unit matrix
// at its origin.
ZPMatrix inverseOf(const ZPMatrix& m) {
  ZPMatrix inverse{};
  if (calcInverseMatrix(&inverse, &m) == 0) return inverse;
  dvkErrorClear();
  ZPMatrix unit{1, 0, 0, 1, m.e, m.f};
  calcInverseMatrix(&inverse, &unit);
  return inverse;
}

// Position of a page-space point along the writing direction, in thousandths of the run's text
// space (in float, as zpMatrixTransform maps it).
double along(const ZPMatrix* inverse, ZPPoint p, bool isVertical) {
  const ZPMatrix& m = *inverse;
  float v = isVertical ? m.b * p.x + m.d * p.y + m.f : m.a * p.x + m.c * p.y + m.e;
  return v * 1000.0;
}

// The actual gaps of the run: element i lies between glyph i's end and glyph i + 1's start. The
// vector is the caller's, reused from run to run.
void actualGaps(const ZPCharArray* run, const ZPMatrix* inverse, bool isVertical, std::vector<double>& gaps) {
  gaps.clear();
  if (run->count < 2) return;
  gaps.resize(run->count - 1);
  double* out = gaps.data();
  // along() with the direction's terms chosen once: the same float operations for every glyph.
  const ZPMatrix& m = *inverse;
  const float kx = isVertical ? m.b : m.a, ky = isVertical ? m.d : m.c, k0 = isVertical ? m.f : m.e;
  auto at = [kx, ky, k0](ZPPoint p) -> double {
    float v = kx * p.x + ky * p.y + k0;
    return v * 1000.0;
  };
  const ZPChar* chars = run->chars;
  double end = at(zpCharGetEnd(&chars[0]));
  for (uint64_t i = 1; i < run->count; i++) {
    out[i - 1] = at(zpCharGetStart(&chars[i])) - end;
    end = at(zpCharGetEnd(&chars[i]));
  }
}

// The gap adjustment most neighbours share (see computeCommonTc), from the run's actual gaps.
int commonGapAdjust(const std::vector<double>& gaps, double expected, float* outAdjust) {
  struct Bucket {
    double value;
    int count;
  };
  // The first bucket near a gap takes it; most runs fill one or two, so the search is a plain loop.
  std::vector<Bucket> buckets;
  for (double gap : gaps) {
    double d = expected - gap;
    size_t k = 0;
    const size_t n = buckets.size();
    while (k < n && !near(buckets[k].value, d, 0.01)) k++;
    if (k < n) buckets[k].count++;
    else buckets.push_back({d, 1});
  }
  const Bucket* best = nullptr;
  for (const Bucket& b : buckets)
    if (b.count > 1 && (!best || b.count > best->count)) best = &b;
  if (!best || best->value == -1) return DVK_ERR_CANCEL;
  if (outAdjust) *outAdjust = static_cast<float>(best->value);
  return 0;
}

// Calls emit for value, split into parts of at most 32767 in PDF/A mode.
template <typename Emit>
int splitNumber(double value, Emit emit) {
  if (zpGetSavePDFA()) {
    int guard = 0;
    while (std::fabs(value) > kPdfaNumberLimit && guard++ < 1000000) {
      double part = value > 0 ? kPdfaNumberLimit : -kPdfaNumberLimit;
      if (int rc = emit(part)) return rc;
      value -= part;
    }
  }
  return emit(value);
}

// The bytes of a string as a content-stream string: hexadecimal when asked, else a literal string
// with the delimiters escaped.
void appendString(std::string& out, const uint8_t* bytes, size_t n, bool hex) {
  static const char kHex[] = "0123456789abcdef";
  if (hex) {
    out += '<';
    for (size_t i = 0; i < n; i++) {
      uint8_t b = bytes[i];
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '>';
    return;
  }
  out += '(';
  // The bytes written as they are, by table: the test runs for every byte of every string.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> table{};
    for (int b = 32; b <= 126; b++) table[b] = b != '(' && b != ')' && b != '\\';
    return table;
  }();
  auto plain = [](uint8_t b) { return kPlain[b]; };
  for (size_t i = 0; i < n;) {
    // A stretch of bytes written as they are goes in at once.
    size_t from = i;
    while (i < n && plain(bytes[i])) i++;
    out.append(reinterpret_cast<const char*>(bytes) + from, i - from);
    if (i == n) break;
    uint8_t b = bytes[i++];
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else {
      char oct[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                     static_cast<char>('0' + (b & 7))};
      out.append(oct, sizeof oct);
    }
  }
  out += ')';
}

// The name of the font's dictionary in the resources that apply to the visual.
ZPName* fontResourceName(ZPPage* page, ZPVisual* v, ZPFont* font) {
  if (!page || !font || !font->dict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no font dictionary for text");
    return nullptr;
  }
  if (const char* name = zpPageFindResourceNameFor(page, v, font->dict, "Font")) return zpNameIntern(name);
  if (!font->dict->id && !zpDocAddIndirectDict(page->doc, font->dict)) return nullptr;
  if (int rc = zpPageAddFormResource(page, v, font->dict, "Font")) {
    (void)rc;
    return nullptr;
  }
  ZPName* name = zpVisualFindTmpResourceName(page, v, font->dict->id, "Font");
  if (!name) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no resource name for font");
  return name;
}

bool finiteMatrix(const ZPMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
         std::isfinite(m.f);
}

// Leaves in the run, in place, only glyphs the font draws, as codes of the font: entries never
// placed (as zpCharArrayFromCodes leaves them out) and markers that draw nothing are dropped, and
// text typed as Unicode values is turned into the font's codes; a character the font cannot show is
// left out, the first such in *leftOut. 0.
int runToFontCodes(ZPText* t, ZPCharArray* run, uint32_t* leftOut, std::vector<float>* rises = nullptr,
                   std::vector<ZPVisual*>* owners = nullptr) {
  uint64_t kept = 0;
  if (rises && rises->size() != run->count) rises = nullptr;
  if (owners && owners->size() != run->count) owners = nullptr;
  bool unicode = (t->flags & ZPTEXT_UNICODE) != 0;
  uint64_t i = 0;
  if (!unicode) {
    // Codes of the font as they stand: nothing moves until the first entry that draws nothing.
    while (i < run->count) {
      const ZPChar& c = run->chars[i];
      if (c.code == ZPTEXT_BLANK || c.code == ZPTEXT_BREAK_MARKER || zpCharIsUnset(&c)) break;
      i++;
    }
    if (i == run->count) return 0;
    kept = i;
  }
  for (; i < run->count; i++) {
    const ZPChar& c = run->chars[i];
    if (c.code == ZPTEXT_BLANK || c.code == ZPTEXT_BREAK_MARKER || zpCharIsUnset(&c)) continue;
    uint16_t fontCode = c.code;
    if (unicode) {
      // A font without a program to ask takes its encoding's first candidate.
      int32_t code = zpFontUnicodeToCode(t->font, static_cast<ichar>(c.code), 0);
      if (code < 0) code = zpFontUnicodeToCode(t->font, static_cast<ichar>(c.code), 1);
      dvkErrorClear();
      if (code == ZPTEXT_BLANK) continue;
      int32_t limit = (zpFontGetKind(t->font) & ZPFONT_KIND_CID) ? 0xffff : 0xff;
      if (code < 0 || code > limit) {
        // No code of the font draws it: the character is left out and the rest of the page is
        // written.
        if (leftOut && !*leftOut) *leftOut = c.code;
        continue;
      }
      fontCode = static_cast<uint16_t>(code);
    }
    // Copied whole, then the code set: a copy through a changed local would stall on its store.
    if (kept != i) run->chars[kept] = c;
    if (rises) (*rises)[kept] = (*rises)[i];
    if (owners) (*owners)[kept] = (*owners)[i];
    run->chars[kept++].code = fontCode;
  }
  run->count = kept;
  if (rises) rises->resize(kept);
  if (owners) owners->resize(kept);
  return 0;
}

}  // namespace

// ---- Combination ------------------------------------------------------------------------------------

int zpTextIsNbspAsSpace(ZPPage* page, ZPVisual* v) {
  // Only the layout engine shows a no-break space as a space (and then writes it as a Space mark);
  // a character read from a content stream shows what its code draws, and is written as it is, so
  // that no reader loses the character.
  (void)page;
  (void)v;
  return 0;
}

ZPCharArray* zpTextAppendCodes(ZPVisual* next, ZPCharArray* codes) {
  ZPText* t = textOf(next);
  if (!t || !codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextAppendCodes: no text");
    return nullptr;
  }
  if (!t->chars || t->chars->count == 0) return codes;
  // Grown in place: a joined run of many visuals is copied a few times, never once per visual.
  if (zpCharArrayAppend(&codes, t->chars)) return nullptr;
  return codes;
}

ZPCharArray* zpTextClusterGlyphCodes(ZPVisual* v) {
  ZPText* t = textOf(v);
  if (!t || !zpTextIsShaped(t) || !t->font) return nullptr;
  ZPCharArray* glyphs = zpTextGetClusterGlyphs(t, nullptr);
  if (!glyphs) return nullptr;
  ichar* text = zpTextGetUnicodeStr(v);
  dvkErrorClear();
  int32_t length = 0;
  while (text && text[length] && length < 64) length++;
  // The glyph matrix without its origin, scaled to the font's thousandths: the width a reader
  // gives a code ends the glyph, so that the TJ numbers measure the rest.
  ZPMatrix m{};
  zpFontGetMatrix(t->font, t->font->dict, &m);
  ZPMatrix glyphMatrix = t->matrix;
  glyphMatrix.e = glyphMatrix.f = 0;
  zpMatrixConcat(&m, &m, &glyphMatrix);
  for (uint64_t i = 0; i < glyphs->count; i++) {
    ZPChar& c = glyphs->chars[i];
    const ZPClusterGlyph* g = zpClusterGetNth(t, static_cast<int32_t>(i));
    uint16_t gid = 0;
    memcpy(&gid, c.data, sizeof gid);
    int advance = g ? static_cast<int>(std::lround(g->xAdvance)) : 0;
    int width = advance;
    // A character drawn by several glyphs (a vowel sign in two parts) reads once.
    int32_t code = zpTextClusterGlyphFontCode(t, static_cast<int32_t>(i), c.code, gid,
                                              text, length, advance, &width);
    dvkErrorClear();
    if (code < 0) {
      // No code of the font shows the glyph: the character's own codes stand in.
      free(glyphs);
      free(text);
      return nullptr;
    }
    c.code = static_cast<uint16_t>(code);
    c.unicode = static_cast<uint16_t>(code);
    ZPPoint start = zpCharGetStart(&c);
    float dx = 0, dy = 0;
    zpMatrixTransform(&dx, &dy, &m, static_cast<float>(width), 0);
    zpCharSetEnd(&c, ZPPoint{start.x + dx, start.y + dy});
  }
  free(text);
  return glyphs;
}

namespace {

// How far a shaped glyph stands above the baseline, in the text space of the size-1 font the
// writer sets (the unit of Ts): its cluster offset through the font matrix. Vertical writing
// places marks along its line, where the TJ numbers already put them.
float glyphRise(ZPText* t, const ZPClusterGlyph* g) {
  if (!g || g->yOffset == 0 || !t->font || vertical(t->font)) return 0;
  ZPMatrix m{};
  zpFontGetMatrix(t->font, t->font->dict, &m);
  m.e = m.f = 0;
  float dx = 0, dy = 0;
  zpMatrixTransform(&dx, &dy, &m, g->xOffset, g->yOffset);
  dvkErrorClear();
  return std::isfinite(dy) ? dy : 0;
}

// One rise per entry of glyphs (the visual's codes as written): its cluster glyph's when glyphs
// are the cluster's, else the baseline.
void appendRises(ZPText* t, const ZPCharArray* glyphs, bool shaped, std::vector<float>* rises) {
  if (!rises || !glyphs) return;
  if (!shaped) {
    rises->resize(rises->size() + glyphs->count, 0.0f);
    return;
  }
  for (uint64_t i = 0; i < glyphs->count; i++)
    rises->push_back(shaped ? glyphRise(t, zpClusterGetNth(t, static_cast<int32_t>(i))) : 0.0f);
}

}  // namespace

ZPCharArray* zpTextAppendClusterGlyphs(ZPVisual* next, ZPCharArray* codes) {
  if (!textOf(next) || !codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextAppendClusterGlyphs: no text");
    return nullptr;
  }
  ZPCharArray* glyphs = zpTextClusterGlyphCodes(next);
  if (!glyphs) return zpTextAppendCodes(next, codes);
  std::unique_ptr<ZPCharArray, decltype(&free)> guard(glyphs, &free);
  if (zpCharArrayAppend(&codes, glyphs)) return nullptr;
  return codes;
}

namespace {

// Whether next can be shown by the same TJ as t.
bool combinable(ZPPage* page, ZPText* t, ZPText* n) {
  if (n->header.removed || isBlank(page, n)) return false;
  if (zpTextIsFakeBold(&n->header)) return false;
  if (n->font != t->font || isType3(t->font) || !t->font) return false;
  if (n->paraStyle != t->paraStyle && (!n->paraStyle || !t->paraStyle || zpDictCompare(n->paraStyle, t->paraStyle)))
    return false;
  if (!sameExtGState(&t->header, &n->header)) return false;
  if (n->ci != t->ci || !sameTag(n->header.tag, t->header.tag)) return false;
  if (n->header.locked != t->header.locked || n->header.ocMembership != t->header.ocMembership) return false;
  if (n->header.modeMark != t->header.modeMark || (n->flags & ZPTEXT_UNICODE) != (t->flags & ZPTEXT_UNICODE))
    return false;
  if (!near(n->rise, t->rise, 0.0005)) return false;
  // Shaped glyphs of another cluster rise stay in the run: the TJ raises each glyph by its own rise
  // (writeTJ), and the run keeps one ActualText span, which readers need to read a mark with its
  // base; a run of its own would put the mark on a line of its own for them.
  if (!near(n->matrix.a, t->matrix.a, 0.0005) || !near(n->matrix.b, t->matrix.b, 0.0005) ||
      !near(n->matrix.c, t->matrix.c, 0.0005) || !near(n->matrix.d, t->matrix.d, 0.0005))
    return false;
  if (!zpTDEqual(static_cast<const ZPTextDecoration*>(n->decorations), static_cast<const ZPTextDecoration*>(t->decorations)) || n->fontSizeOverride != t->fontSizeOverride) return false;
  if (!zpTextBaselineCompatible(&t->header, &n->header)) return false;
  int mode = renderModeOf(t);
  if (mode != renderModeOf(n) || (t->flags & ZPTEXT_CLIPPED) != (n->flags & ZPTEXT_CLIPPED)) return false;
  if (emboldened(t) != emboldened(n)) return false;
  if (zpTextModeFills(mode) && zpColourDiffers(&t->fillColour, &n->fillColour) &&
      zpColourCompare(&t->fillColour, &n->fillColour))
    return false;
  if (zpTextModeStrokes(mode) &&
      ((zpColourDiffers(&t->strokeColour, &n->strokeColour) && zpColourCompare(&t->strokeColour, &n->strokeColour)) ||
       !near(t->lineWidth, n->lineWidth, 0.0005) || t->lineJoin != n->lineJoin || t->lineCap != n->lineCap))
    return false;
  return true;
}

}  // namespace

// Most codes one TJ is given: its array (a string and a number per glyph at worst) stays far
// below the operand stack of a reader, ours included; a page of a million runs on one baseline
// is written as several TJs.
constexpr uint64_t kJoinMax = 8192;

namespace {

// The combination, with the rise of every code when rises is given, and the character each code
// comes from when owners is.
ZPVisual* combine(ZPPage* page, ZPVisual* v, ZPCharArray** outCodes, std::vector<float>* rises,
                  std::vector<ZPVisual*>* owners = nullptr, ZPCharArray** reuse = nullptr) {
  if (outCodes) *outCodes = nullptr;
  ZPText* t = textOf(v);
  if (!t || !outCodes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCheckForCombinationAndCombine: no text");
    return nullptr;
  }
  if (rises) rises->clear();
  if (owners) owners->clear();
  // A shaped character shows its cluster's glyphs in place of its codes.
  ZPCharArray* codes = zpTextClusterGlyphCodes(v);
  bool shaped = codes != nullptr;
  // *reuse is the caller's array of the run before (it may move as it grows; *reuse follows it):
  // a run is copied into memory the writer already has, never into a block of its own.
  if (reuse && !*reuse) return nullptr;
  if (!codes && reuse) {
    codes = *reuse;
    codes->count = 0;
    if (t->chars && zpCharArrayAppend(&codes, t->chars)) return nullptr;
    *reuse = codes;
  } else if (!codes) {
    codes = t->chars ? zpCharArrayCreateFrom(nullptr, t->chars->chars, t->chars->count)
                     : zpCharArrayCreate(nullptr, 0, "zpTextCheckForCombinationAndCombine");
  } else if (reuse) {
    // A shaped character's glyphs go into the reused array as well, so that the caller owns one.
    std::unique_ptr<ZPCharArray, decltype(&free)> glyphs(codes, &free);
    codes = *reuse;
    codes->count = 0;
    if (zpCharArrayAppend(&codes, glyphs.get())) return nullptr;
    *reuse = codes;
  }
  if (!codes) return nullptr;
  // rises stays empty while every code so far stands on the baseline, and owners while one
  // character has them all: writeTJ and runToFontCodes read a vector that is not one a code as
  // that, and most runs then fill neither.
  if (shaped) appendRises(t, codes, shaped, rises);
  ZPVisual* next = v->next;
  while (next && next->type == ZPVISUAL_TEXT && codes->count < kJoinMax && combinable(page, t, textOf(next))) {
    ZPText* n = textOf(next);
    ZPCharArray* glyphs = zpTextClusterGlyphCodes(next);
    ZPCharArray* joined = nullptr;
    if (owners && owners->empty()) owners->resize(codes->count, v);
    if (glyphs) {
      if (rises && rises->empty()) rises->resize(codes->count, 0.0f);
      appendRises(n, glyphs, true, rises);
      joined = zpCharArrayAppend(&codes, glyphs) ? nullptr : codes;
      free(glyphs);
    } else {
      if (rises && !rises->empty() && n->chars) rises->resize(rises->size() + n->chars->count, 0.0f);
      joined = zpTextAppendCodes(next, codes);
    }
    if (!joined) {
      if (!reuse) free(codes);  // a reused array stays the caller's
      return nullptr;
    }
    codes = joined;
    if (reuse) *reuse = codes;
    if (owners) owners->resize(codes->count, next);
    next = next->next;
  }
  *outCodes = codes;
  return next;
}

}  // namespace

ZPVisual* zpTextCheckForCombinationAndCombine(ZPPage* page, ZPVisual* v, ZPCharArray** outCodes) {
  return combine(page, v, outCodes, nullptr);
}

// ---- Gaps and TJ ----------------------------------------------------------------------------------

int computeCommonTc(ZPVisual* v, const ZPCharArray* run, const ZPMatrix* inverse, float* outAdjust) {
  if (outAdjust) *outAdjust = 0;
  ZPText* t = textOf(v);
  if (!t || !run || !inverse || run->count < 2 || !t->font) return DVK_ERR_CANCEL;
  double expected = t->fontSize != 0 ? t->charSpacing / t->fontSize * 1000.0 : 0;
  std::vector<double> gaps;
  actualGaps(run, inverse, vertical(t->font), gaps);
  return commonGapAdjust(gaps, expected, outAdjust);
}

namespace {

// The bytes that show the placed glyphs in the font (replacing those in bytes); true when one of
// them takes two bytes, so that the string is written in hexadecimal.
bool codeBytes(ZPFont* font, const ZPChar* glyphs, int64_t count, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (count <= 0) return false;
  bool twoByte = false;
  // Only a CID font has codes of two bytes below 256: a simple font's codes are asked nothing.
  bool cid = font && (zpFontGetKind(font) & ZPFONT_KIND_CID);
  // Two bytes a code at most, written in place: a push per byte costs more than the rest.
  bytes.resize(static_cast<size_t>(count) * 2);
  uint8_t* out = bytes.data();
  if (!cid) {
    // A simple font's codes are single bytes: only a code above 255 (text not yet in the font's
    // codes) takes two.
    for (int64_t i = 0; i < count; i++) {
      const ZPChar& c = glyphs[i];
      if (zpCharIsUnset(&c)) continue;
      if (c.code > 0xff) {
        twoByte = true;
        *out++ = static_cast<uint8_t>(c.code >> 8);
      }
      *out++ = static_cast<uint8_t>(c.code & 0xff);
    }
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    return twoByte;
  }
  for (int64_t i = 0; i < count; i++) {
    const ZPChar& c = glyphs[i];
    if (zpCharIsUnset(&c)) continue;
    if (c.code > 0xff || (cid && zpFontCodeLength(font, c.code) == 2)) {
      twoByte = true;
      *out++ = static_cast<uint8_t>(c.code >> 8);
    }
    *out++ = static_cast<uint8_t>(c.code & 0xff);
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return twoByte;
}

}  // namespace

ZPString* zpCharStringToZPString(ZPFont* font, const ZPChar* glyphs, int64_t count, DVKChain* pool) {
  if (count < 0 || (count > 0 && !glyphs)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpCharStringToZPString: no glyphs");
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  bool twoByte = codeBytes(font, glyphs, count, bytes);
  ZPString* s = zpStringCreate(pool, bytes.data(), bytes.size());
  if (!s) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpCharStringToZPString");
    return nullptr;
  }
  s->hex = twoByte ? 1 : 0;
  return s;
}

int zpTJArrayAppendNumber(ZPArray* array, double value) {
  if (!array) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTJArrayAppendNumber: no array");
    return DVK_ERR_INVALID_ARG;
  }
  return splitNumber(value, [&](double part) {
    ZPObj n{};
    zpObjSetReal(static_cast<float>(part), &n);
    return zpArrayAppend(array, &n);
  });
}

namespace {

// The number in hundredths, rounded down; a number within the noise of the float places it comes
// from of a whole number is that number (*whole set), so that the whole numbers a producer wrote
// are written again as they were, and a reader sums them to the same places.
double hundredthsDown(double number, bool* whole) {
  const double nearest = std::round(number);
  *whole = std::fabs(number - nearest) < kWholeNoise;
  return *whole ? nearest : std::floor(number * 100.0 + 1e-6) / 100.0;
}

// Writes what goes before the glyphs of a character whose attributes differ from the one before it.
using AttribsWriter = std::function<int(ZPVisual* character)>;

// What writeTJ builds a TJ in, kept by a caller that writes many: their memory is reused.
struct TJScratch {
  std::string text;
  std::vector<uint8_t> bytes;
};

// The TJ of a run whose neighbouring glyphs are expected charGap thousandths apart; gaps are the
// run's actual gaps. Where the attributes of the characters of owners (one per code) change, the TJ
// ends and attribs writes the new ones before the next: the reader's position runs on, so the
// glyphs stand where one TJ puts them.
int writeTJ(ZPText* t, const ZPCharArray* run, FILE* file, const std::vector<double>& gaps, double charGap,
            const std::vector<float>* rises = nullptr, const std::vector<ZPVisual*>* owners = nullptr,
            const AttribsWriter* attribs = nullptr, double lead = 0, double* outOffset = nullptr,
            TJScratch* scratch = nullptr) {
  if (rises && rises->size() != run->count) rises = nullptr;
  if (!owners || !attribs || owners->size() != run->count) owners = nullptr;
  auto attribsOf = [&](uint64_t i) {
    ZPText* c = textOf((*owners)[i]);
    return c ? c->textAttribs : nullptr;
  };
  // Glyphs raised or lowered by their cluster (marks over or under their base) are shown by a TJ
  // of their own under a rise; the rise goes back to 0, where the rest of the writer's text has
  // it (its rise lives in the text matrix), after the run.
  auto riseOf = [&](uint64_t i) { return rises ? (*rises)[i] : 0.0f; };
  // A run whose glyphs all stand at one rise (most do) never changes it between them.
  const bool flatRises = !rises || std::all_of(rises->begin(), rises->end(), [&](float r) { return r == rises->front(); });
  float shown = 0;  // the rise the reader has
  TJScratch own;
  if (!scratch) scratch = &own;
  std::string& out = scratch->text;
  out.clear();
  auto setRise = [&](float rise) {
    if (near(rise, shown, 0.0005)) return;
    Fixed number = fixed(rise, 5);
    out += "\n";
    out.append(number.text, number.length);
    out += " Ts";
    shown = rise;
  };
  if (run->count) setRise(riseOf(0));
  out += "\n[";
  std::vector<uint8_t>& bytes = scratch->bytes;  // the codes of one string
  uint64_t from = 0;
  // What the numbers written so far (or left out as too small) leave a glyph short of where the
  // reader placed it is carried to the next number, so that rounding never adds up along a run.
  // Numbers are rounded down: a glyph then lies on or just past its place along the line, never
  // short of it, and one placed on a reader's subpixel step keeps its step.
  double carry = 0;
  double snapped = 0;  // what the whole numbers left the reader off the float places
  auto putNumber = [&](double number) {
    carry = number;
    splitNumber(number, [&](double part) {
      bool whole = false;
      Fixed written = fixed(hundredthsDown(part, &whole), 2);
      out.append(written.text, written.length);
      // A whole number's difference is the float places' noise, not a shortfall to carry on.
      carry -= whole ? part : written.asRead;
      if (whole) snapped += part - written.asRead;
      return 0;
    });
  };
  // The run goes on from where the reader's glyphs before it ended, lead thousandths back.
  if (std::isfinite(lead) && std::fabs(lead) >= kSplitTolerance) putNumber(lead);
  // Glyphs of one character at one rise end a string only at a number.
  const bool oneString =
      flatRises && (!owners || std::all_of(owners->begin(), owners->end(), [&](ZPVisual* o) { return o == owners->front(); }));
  for (uint64_t i = 0; i < run->count; i++) {
    if (oneString) {
      // Glyphs the reader places where they stand: the carry runs on and nothing is written.
      const uint64_t n = run->count;
      const double* gap = gaps.data();
      while (i + 1 < n) {
        // (charGap - gap) + carry below the tolerance is finite, and so is charGap - gap: only a
        // number at or past it asks whether the gap was a number at all.
        const double raw = charGap - gap[i];
        double number = raw + carry;
        if (!(std::fabs(number) < kSplitTolerance)) {
          if (std::isfinite(raw)) break;
          number = 0 + carry;
          if (!(std::fabs(number) < kSplitTolerance)) break;
        }
        carry = number;
        i++;
      }
    }
    double number = 0;
    bool last = i + 1 == run->count;
    if (!last) number = charGap - gaps[i];
    if (!std::isfinite(number)) number = 0;
    number += carry;
    carry = 0;
    // Where the reader's position after the last glyph stands from the float places, in
    // thousandths along the line.
    if (last && outOffset) *outOffset = snapped + number;
    bool riseChanges = !last && !flatRises && !near(riseOf(i + 1), riseOf(i), 0.0005);
    // Glyphs of one character share its attributes.
    bool attribsChange = !last && owners && (*owners)[i] != (*owners)[i + 1] &&
                         !sameAttribs(attribsOf(i), attribsOf(i + 1));
    if (!last && !riseChanges && !attribsChange && std::fabs(number) < kSplitTolerance) {
      carry = number;
      continue;
    }
    bool hex = codeBytes(t->font, run->chars + from, static_cast<int64_t>(i + 1 - from), bytes);
    appendString(out, bytes.data(), bytes.size(), hex);
    from = i + 1;
    if (!last) {
      if (std::fabs(number) >= kSplitTolerance) putNumber(number);
      else carry = number;
    }
    if (riseChanges || attribsChange) {
      out += "] TJ";
      if (attribsChange) {
        out += "\n";
        if (int rc = putText(file, out)) return rc;
        out.clear();
        if (int rc = (*attribs)((*owners)[i + 1])) return rc;
      }
      setRise(riseOf(i + 1));
      out += "\n[";
    }
  }
  out += "] TJ";
  setRise(0);
  return putText(file, out);
}

}  // namespace

int zpTextWriteTJ(ZPPage* page, ZPVisual* v, const ZPCharArray* run, FILE* file, const ZPMatrix* inverse) {
  (void)page;
  ZPText* t = textOf(v);
  if (!t || !run || !file || !inverse || !t->font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextWriteTJ: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  // Without a writer state the gaps are measured against the character's own spacing.
  double gap = t->fontSize == 0 ? 0 : t->charSpacing / t->fontSize * 1000.0;
  std::vector<double> gaps;
  actualGaps(run, inverse, vertical(t->font), gaps);
  return writeTJ(t, run, file, gaps, gap);
}

// ---- State operators ------------------------------------------------------------------------------

int zpTextWriteColours(ZPPage* page, ZPVisual* v, FILE* file, ZPGState* state) {
  ZPText* t = textOf(v);
  if (!t || !file || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextWriteColours: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  int mode = writtenModeOf(t);
  // A Type 3 glyph that sets no colour of its own (d0) paints with the fill and stroke state as it
  // stands, whatever the render mode asks of other fonts; so both are written for any shown mode.
  bool type3Shown = isType3(t->font) && mode != ZPTEXT_RENDER_INVISIBLE && mode != ZPTEXT_RENDER_CLIP;
  bool fills = (!(mode & 1) && !(mode & 8)) || type3Shown;
  bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6 || type3Shown;
  if (fills && zpColourDiffers(&t->fillColour, &state->fillColour)) {
    state->fillColour = t->fillColour;
    if (int rc = zpWriteFillColour(file, page, &t->fillColour, nullptr)) return rc;
  }
  if (strokes) {
    const ZPColour& stroke = writtenStrokeColour(t);
    if (zpColourDiffers(&stroke, &state->strokeColour)) {
      state->strokeColour = stroke;
      if (int rc = zpWriteStrokeColour(file, page, &stroke)) return rc;
    }
    if (t->lineJoin != state->lineJoin) {
      state->lineJoin = t->lineJoin;
      if (int rc = zpContentPrintf(file, "\n%d j", t->lineJoin)) return rc;
    }
    if (t->lineCap != state->lineCap) {
      state->lineCap = t->lineCap;
      if (int rc = zpContentPrintf(file, "\n%d J", t->lineCap)) return rc;
    }
    // The width is kept in page space: the text matrix never reaches the line width.
    const float width = writtenLineWidth(t);
    if (!near(width, state->lineWidth, 0.0005)) {
      state->lineWidth = width;
      if (int rc = zpContentPrintf(file, "\n%s w", width > 0 ? dvkFloatToStr(width) : "0")) return rc;
    }
  }
  return 0;
}

int zpTextWriteActualText(FILE* file, ZPVisual* v, const ZPCharArray* run) {
  ZPText* t = textOf(v);
  if (!t || !file || !run || !t->font) return 0;
  std::string out = "/Span << /ActualText <feff";
  char hex[8];
  // Each code's whole text: a ligature stands for several characters, a glyph that is the second
  // part of a vowel for none.
  for (uint64_t i = 0; i < run->count; i++) {
    ichar* text = zpFontCodeToUnicodeStr(t->font, run->chars[i].code);
    for (int k = 0; text && text[k] && k < 64; k++) {
      snprintf(hex, sizeof hex, "%02x%02x", (text[k] >> 8) & 0xff, text[k] & 0xff);
      out += hex;
    }
    free(text);
  }
  dvkErrorClear();
  out += "> >> BDC\n";
  return putText(file, out) ? -1 : 1;
}

int zpTextWriteFontSizeMark(FILE* file, ZPParseContext* context, ZPVisual* v) {
  ZPText* t = textOf(v);
  if (!t || !file) return 0;
  if (t->fontSizeOverride == 0 || near(t->fontSizeOverride, t->fontSize, 0.0005)) return 0;
  if (context) context->fontSizeOverride = t->fontSizeOverride;
  return zpContentPrintf(file, "\n/%s <</%s %s>> DP\n", "DravikFontSize", "v", dvkFloatToStr(t->fontSizeOverride));
}

int zpTextWriteDecorationMark(FILE* file, void* decoration) {
  if (!file || !zpGetAddPallexInfo()) return 0;
  char* mark = zpTDRecordToMark(static_cast<ZPTextDecoration*>(decoration));
  if (!mark) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = putText(file, mark);
  free(mark);
  return rc;
}

int zpTextWriteET(ZPVisual* v, FILE* file, ZPGState* state) {
  if (!file) return 0;
  if (int rc = zpContentPrintf(file, "\nET\n")) return rc;
  ZPText* t = textOf(v);
  if (t && t->header.locked && !t->tagLocked) {
    if (int rc = zpContentPrintf(file, "\nEMC\n")) return rc;
    if (state) state->textRenderMode = 255;
  }
  return 0;
}

ZPName* zpTextFontResourceName(ZPPage* page, ZPFont* font) { return fontResourceName(page, nullptr, font); }

// ---- The walk --------------------------------------------------------------------------------------

namespace {

// Whether a run may be written in a block of cm operators of its own: text that fills or is hidden
// (the writer's line widths are in page units, which the block's matrix would scale), does not
// clip (a clip would end with the block's Q), in no layer and under no ExtGState block, whose
// marks and q operators would have to nest with the block's.
bool chainable(const ZPText* t, const ZPGState* state) {
  const int mode = writtenModeOf(t);
  return (mode == 0 || mode == 3) && !(t->flags & ZPTEXT_CLIPPED) && !t->header.modeMark &&
         t->header.extGStateTop < 0 && !t->header.ocMembership && state->writerBase != 0 &&
         !state->writerTextBytes[1];
}

// Whether a run at glyph matrix m goes on along the line of the run written before it in the
// file's text space at size, whose last glyph ended at end (glyph matrix before) under the
// character spacing charSpacing: then *lead is the TJ number that takes the reader's position from
// there to the run's start. Such a run is written without a matrix of its own, at that size (the
// same glyph matrix gives the same glyphs), so that the reader's position runs on as the file's TJ
// numbers took it.
bool continuesLine(ZPText* t, const ZPMatrix& m, const ZPMatrix& before, ZPPoint end, float size,
                   double charSpacing, double* lead) {
  if (!t->font || vertical(t->font) || size == 0 || t->horizontalScale != 100 || t->rise != 0) return false;
  constexpr double kSame = 1e-4;
  if (!near(m.a, before.a, kSame) || !near(m.b, before.b, kSame) || !near(m.c, before.c, kSame) ||
      !near(m.d, before.d, kSame))
    return false;
  ZPMatrix inverse = inverseOf(before);
  ZPPoint start{m.e, m.f};
  // Across the line in page units (the glyph space's unit across is the height of the matrix).
  double across = (along(&inverse, start, true) - along(&inverse, end, true)) / 1000.0;
  if (std::fabs(across) * std::hypot(before.c, before.d) > ZP_TEXT_BASELINE_NOISE) return false;
  double gap = along(&inverse, start, false) - along(&inverse, end, false);
  if (!std::isfinite(gap)) return false;
  *lead = charSpacing / size * 1000.0 - gap;
  return true;
}

}  // namespace

int zpTextWrite(ZPPage* page, ZPVisual* first, FILE* file, ZPGState* state, ZPDict* resourceOwner,
                ZPVisual** outContinue) {
  if (outContinue) *outContinue = first;
  if (!page || !textOf(first) || !file || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextWrite: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  bool btPending = true;
  ZPText* previous = nullptr;  // the last character written in the open BT block
  std::vector<double> gaps;    // the actual gaps of the run being written
  std::vector<float> rises;    // the cluster rise of each of its glyphs
  std::vector<ZPVisual*> owners;  // the character each of its glyphs comes from
  // The codes of the run being written, in one array that every run of this write reuses.
  ZPCharArray* runArray = zpCharArrayCreate(nullptr, 0, "zpTextWrite");
  std::unique_ptr<ZPCharArray*, void (*)(ZPCharArray**)> runArrayGuard(&runArray, [](ZPCharArray** a) { free(*a); });
  ZPVisual* v = first;
  ZPVisual* lastWritten = first;
  TJScratch tjScratch;
  // The attribute block open in this text write; it ends with the write, so that no block reaches
  // past the text (into a form that the next operators run, say).
  ZPDict* openAttribs = nullptr;
  const AttribsWriter nextAttribs = [&](ZPVisual* c) { return zpPageWriteTextAttribs(file, page, c, &openAttribs); };
  int rc = 0;
  uint32_t leftOut = 0;  // the first character left out: no code of its font draws it
  // Text that stands where the contents placed it is written in the file's text space with the
  // file's moves (content/text/zptextplace.h): chainAt is the place whose moves the reader's line matrix
  // has (0 when none), and while inFileSpace the reader's text position runs on from the end of
  // the last run written (fileEnd, its glyph matrix fileMatrix) in the file's text space.
  uint32_t chainAt = 0;
  bool atStart = false;  // nothing has placed text since BT
  bool inFileSpace = false;
  double fileOffset = 0;  // how far the reader's position after that run is off its float end
  ZPPoint fileEnd{};
  ZPMatrix fileMatrix{};
  // The block of cm operators open around the text objects (0 when none): its chain, the CTM it
  // made and that CTM's inverse, and the writer's state at its q, which its Q gives back.
  uint32_t cmOpen = 0;
  ZPMatrix cmCtm{1, 0, 0, 1, 0, 0};
  ZPMatrix cmInverse{1, 0, 0, 1, 0, 0};
  ZPGState cmSaved{};
  auto openCm = [&](uint32_t chain) {
    std::string text = "\nq";
    ZPMatrix ctm{};
    if (!zpTextPlaceAppendCm(page, chain, text, &ctm)) return 0;  // written in the page's space
    ZPMatrix inverse{};
    if (calcInverseMatrix(&inverse, &ctm) != 0) {
      dvkErrorClear();
      return 0;
    }
    if (int code = putText(file, text)) return code;
    cmSaved = *state;
    cmOpen = chain;
    cmCtm = ctm;
    cmInverse = inverse;
    return 0;
  };
  auto closeCm = [&]() {
    if (!cmOpen) return 0;
    cmOpen = 0;
    *state = cmSaved;
    return zpContentPrintf(file, "\nQ");
  };
  auto endText = [&](ZPText* last) {
    btPending = true;
    chainAt = 0;
    inFileSpace = false;
    return zpTextWriteET(&last->header, file, state);
  };
  auto finish = [&](int code) {
    if (!code && openAttribs) code = zpPageWriteTextAttribs(file, page, nullptr, &openAttribs);
    if (!btPending && !code) code = zpTextWriteET(previous ? &previous->header : first, file, state);
    if (!code) code = closeCm();
    if (outContinue) *outContinue = lastWritten;
    // The write goes on without it; the error stays recorded for the caller to report.
    if (!code && leftOut) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "character U+%04X not in font", static_cast<unsigned>(leftOut));
    return code;
  };

  // The character after the last one written when it continues the run: a text visual in the
  // list (output mode writes one at a time); NULL ends the run.
  auto nextInRun = [&]() -> ZPVisual* {
    ZPVisual* next = lastWritten->next;
    if (!next || next->type != ZPVISUAL_TEXT || next->removed) return nullptr;
    if (page->doc && zpDocInOutputMode(page->doc)) return nullptr;
    return next;
  };

  int guard = 0;
  while (v && guard++ < 100000000) {
    ZPText* t = textOf(v);
    lastWritten = v;
    if (isBlank(page, t) || !t->font) {
      if (t->chars && t->chars->count && zpGetAddPallexInfo())
        if ((rc = zpContentPrintf(file, "/%s MP\n", "Space"))) return finish(rc);
    } else {
      // A clip-only run clips at its ET: text after it must not share the block.
      if (previous && clipOnly(previous) != clipOnly(t)) {
        if ((rc = endText(previous))) return finish(rc);
        previous = nullptr;
      }
      ZPCharArray* run = nullptr;
      ZPVisual* after = combine(page, v, &run, &rises, &owners, &runArray);
      if (!run) return finish(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
      // The last visual joined is the one before the first not joined.
      for (ZPVisual* w = v; w && w != after; w = w->next) lastWritten = w;
      if ((rc = runToFontCodes(t, run, &leftOut, &rises, &owners))) return finish(rc);
      // A run placed by numbers beyond any real one draws nowhere a reader could show.
      if (!finiteMatrix(t->matrix)) run->count = 0;
      if (run->count == 0) {
        v = nextInRun();
        continue;
      }

      // The matrix as a reader gets it back measures the gaps. Text the layout engine placed keeps
      // its matrix on the line's baseline and its rise apart (in font sizes): the run is written
      // where it shows, raised or lowered by it.
      ZPMatrix m = t->matrix;
      const ZPVisual* holder = zpVisualGetParent(&t->header);
      if (holder && zpGroupIsText(holder) && t->rise != 0 && std::isfinite(t->rise)) {
        ZPPoint r{0, t->rise * t->effectiveFontSize};
        zpPointRotate(&r, dvkRadToDeg(zpMatrixGetRotation(&t->matrix)), 0, 0);
        m.e += r.x;
        m.f += r.y;
      }
      // Text shown where it was read under cm operators is written under them again, in a q block
      // of its own around its text objects: the block changes with the chain of the run.
      uint32_t chain = 0;
      if (!resourceOwner && chainable(t, state)) {
        double unused = 0;
        if (const ZPTextPlace* place = zpTextPlaceFor(page, t, m)) chain = place->cmChain;
        else if (cmOpen && inFileSpace &&
                 continuesLine(t, m, fileMatrix, fileEnd, state->fontSize, double(state->charSpacing), &unused))
          chain = cmOpen;
        else if (const ZPTextPlace* line = zpTextPlaceLineFor(page, t, m, &unused))
          chain = line->cmChain;
      }
      if (chain != cmOpen) {
        if (!btPending && previous && (rc = endText(previous))) return finish(rc);
        if ((rc = closeCm())) return finish(rc);
        if (chain && (rc = openCm(chain))) return finish(rc);
      }
      if (!btPending && !clipOnly(t) && previous && !sameExtGState(&previous->header, &t->header)) {
        if ((rc = endText(previous))) return finish(rc);
      }
      if (btPending && !clipOnly(t)) {
        if (t->header.renderingIntent && t->header.renderingIntent != state->renderingIntent) {
          char escaped[ZPSER_NAME_BUFFER];
          if ((rc = zpContentPrintf(file, "\n%s ri", zpNameEscape(zpNameGetStr(t->header.renderingIntent), escaped))))
            return finish(rc);
          state->renderingIntent = t->header.renderingIntent;
        }
        if (!state->writerTextBytes[1]) {
          ZPExtGStateBlock block{file, page, &t->header, state, resourceOwner, 1, 0, ZPMatrix{1, 0, 0, 1, 0, 0}};
          if ((rc = zpWriteExtGStateStack(&block))) return finish(rc);
        }
      }
      if (clipOnly(t)) state->writerTextBytes[1] = 1;
      if ((rc = zpTextWriteColours(page, v, file, state))) return finish(rc);
      if (v != first && (rc = zpWriteOCTransition(page, v, file))) return finish(rc);
      if (btPending) {
        if (t->header.locked && !t->tagLocked && (rc = zpContentPrintf(file, "\n/%s BMC\n", "DravikLock"))) return finish(rc);
        if ((rc = zpContentPrintf(file, "\nBT"))) return finish(rc);
        atStart = true;
        if (clipOnly(t)) {
          ZPExtGStateBlock block{file, page, &t->header, state, resourceOwner, 0, 1, ZPMatrix{1, 0, 0, 1, 0, 0}};
          if ((rc = zpWriteExtGStateStack(&block))) return finish(rc);
        }
        btPending = false;
      }
      zpPageWriteParaMarks(file, page, v);
      if ((rc = zpPageWriteTextAttribs(file, page, owners.empty() ? v : owners[0], &openAttribs)))
        return finish(rc);
      if ((rc = zpTextWriteFontSizeMark(file, page->parseContext, v))) return finish(rc);
      if (t->ci != page->run->currentCharId && !zpGetSaveFinal()) {
        if ((rc = zpContentPrintf(file, "\n/%s <</%s %d>> DP\n", "DravikCID", "CI", t->ci))) return finish(rc);
        page->run->currentCharId = t->ci;
      }
      if (zpGetAddPallexInfo()) {
        ZPPageContent* part = zpPageContent(page);
        if (!part) return finish(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
        if (!zpTDEqual(shownDecoration(t->decorations), shownDecoration(part->writtenDecoration))) {
          if ((rc = zpTextWriteDecorationMark(file, t->decorations))) return finish(rc);
          part->writtenDecoration = t->decorations;
        }
      }

      // Where the run is placed from: the file's moves when it stands where they put it; the end of
      // the run before when that was written so and this one goes on along its line; else a matrix.
      std::string moves;
      uint32_t placeNumber = 0;
      const ZPTextPlace* shownPlace = zpTextPlaceFor(page, t, m);
      if (shownPlace && shownPlace->cmChain != cmOpen) shownPlace = nullptr;
      if (shownPlace) placeNumber = zpTextPlaceAppendMoves(page, shownPlace, chainAt, atStart, moves);
      if (!placeNumber) shownPlace = nullptr;
      double lead = 0;
      bool continues = !placeNumber && inFileSpace && continuesLine(t, m, fileMatrix, fileEnd, state->fontSize,
                                                                    double(state->charSpacing), &lead);
      // The whole numbers of text as the file wrote it leave the reader off the float places by
      // their noise alone, which the float places have too; more is a drift (text the layout
      // placed), which the lead takes back so that it never adds up along a line.
      if (continues && std::fabs(fileOffset) >= kWholeNoise) lead += fileOffset;
      // Else a run that went on from the string before it in the file is placed along that string's
      // line, so that it keeps the line's very baseline, which extractors compare.
      double alongLine = 0;
      bool onLine = false;
      if (!placeNumber && !continues)
        if (const ZPTextPlace* line = zpTextPlaceLineFor(page, t, m, &alongLine); line && line->cmChain == cmOpen) {
          Fixed move = fixed(alongLine, 4);
          if ((placeNumber = zpTextPlaceAppendMoves(page, line, chainAt, atStart, moves))) {
            moves += "\n";
            moves.append(move.text, move.length);
            moves += " 0 Td";
            onLine = true;
          }
        }
      bool fileSpace = placeNumber || continues;
      float size = placeNumber ? t->fontSize : continues ? state->fontSize : 1;
      const float sizeBefore = state->fontSize;
      if (t->font != state->font || state->fontSize != size) {
        ZPName* name = fontResourceName(page, v, t->font);
        if (!name) return finish(dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT));
        char escaped[ZPSER_NAME_BUFFER];
        const char* sizeText = fileSpace ? dvkRealToShortest(size) : "1";
        if (!sizeText) return finish(DVK_ERR_INVALID_ARG);
        if ((rc = zpContentPrintf(file, "\n%s %s Tf\n", zpNameEscape(zpNameGetStr(name), escaped), sizeText)))
          return finish(rc);
        state->font = t->font;
        state->fontSize = size;
      }
      // Glyph positions already hold the word spacing: the output shows none.
      if (state->wordSpacing != 0) {
        if ((rc = zpContentPrintf(file, "\n0 Tw"))) return finish(rc);
        state->wordSpacing = 0;
      }
      int mode = writtenModeOf(t);
      uint8_t clipped = (t->flags & ZPTEXT_CLIPPED) ? 1 : 0;
      if (mode != state->textRenderMode || clipped != state->writerTextBytes[0] || t->header.modeMark) {
        if (clipped || t->header.modeMark) {
          if ((rc = zpContentPrintf(file, "%s", "\n3 Tr"))) return finish(rc);
        } else {
          if ((rc = zpContentPrintf(file, "\n%d Tr", mode))) return finish(rc);
          state->textRenderMode = static_cast<uint8_t>(mode);
        }
        state->writerTextBytes[0] = clipped;
      }
      ZPMatrix written = m;
      atStart = false;
      if (placeNumber) {
        if ((rc = putText(file, moves))) return finish(rc);
        // A move along the line leaves the reader's line matrix where no place has it.
        chainAt = onLine ? 0 : placeNumber;
      } else if (!continues) {
        // Under a block of cm operators the matrix is written in the block's space.
        ZPMatrix local = m;
        if (cmOpen) zpMatrixConcat(&local, &m, &cmInverse);
        const float* src[6] = {&local.a, &local.b, &local.c, &local.d, &local.e, &local.f};
        float* dst[6] = {&written.a, &written.b, &written.c, &written.d, &written.e, &written.f};
        std::string tm = "\n";
        for (int k = 0; k < 6; k++) {
          Fixed number = fixed(*src[k], k < 4 ? 5 : 4);
          tm.append(number.text, number.length);
          tm += k < 5 ? " " : " Tm";
          *dst[k] = static_cast<float>(number.asRead);
        }
        if (cmOpen) zpMatrixConcat(&written, &written, &cmCtm);
        if ((rc = putText(file, tm))) return finish(rc);
        chainAt = 0;
      }
      ZPMatrix inverse = inverseOf(written);
      actualGaps(run, &inverse, vertical(t->font), gaps);

      // Character spacing: the gap most neighbours share, so that most strings need no numbers. It
      // spaces vertical text along its downward advance as it spaces horizontal text along its own.
      // Tc is in text space, size font units. In the file's text space a common gap that is the
      // run's own Tc is that Tc as read, so that a reader sums what it summed for the file.
      double tc = state->charSpacing;
      const char* tcText = nullptr;
      float adjust = 0;
      double expected = t->fontSize != 0 ? t->charSpacing / t->fontSize * 1000.0 : 0;
      if (shownPlace && (tcText = dvkRealToShortest(shownPlace->charSpacing))) {
        // A run shown with its file's moves keeps the Tc it was read with: a common gap folded
        // into another Tc spaces the same glyphs by other sums, and a glyph on a pixel's edge moves.
        tc = shownPlace->charSpacing;
      } else if (run->count >= 2 && commonGapAdjust(gaps, expected, &adjust) == 0) {
        if (fileSpace && t->fontSize == size && std::fabs(adjust) < kWholeNoise &&
            (tcText = dvkRealToShortest(t->charSpacing)))
          tc = t->charSpacing;
        else
          tc = fixed((t->fontSize != 0 ? t->charSpacing / t->fontSize : 0) - adjust / 1000.0, 5).asRead * size;
      } else if (sizeBefore != size) {
        // The Tc in force was set for another text size: what it would space is no run's own.
        tc = fixed(t->fontSize != 0 ? t->charSpacing / t->fontSize : 0, 5).asRead * size;
      }
      // The spacing is rounded in the size-1 font's units, where the float noise of the gaps goes;
      // at another size its product with the size is written whole, not rounded again along a line.
      if (!tcText && size != 1 && tc != state->charSpacing) tcText = dvkRealToShortest(static_cast<float>(tc));
      if (tc != state->charSpacing) {
        Fixed number = fixed(tc, 5);
        state->charSpacing = tcText ? static_cast<float>(tc) : static_cast<float>(number.asRead);
        if ((rc = zpContentPrintf(file, "\n%s Tc", tcText ? tcText : number.text))) return finish(rc);
      }
      bool span = zpFontToUnicodeChanged(t->font) != 0;
      if (span && zpTextWriteActualText(file, v, run) < 0) return finish(dvkErrorCodeOr(DVK_ERR_WRITE_FAILED));
      fileOffset = 0;
      if ((rc = writeTJ(t, run, file, gaps, double(state->charSpacing) / size * 1000.0, &rises, &owners, &nextAttribs,
                        continues ? lead : 0, &fileOffset, &tjScratch)))
        return finish(rc);
      if (span && (rc = zpContentPrintf(file, "\nEMC"))) return finish(rc);
      previous = t;
      inFileSpace = fileSpace;
      fileEnd = zpCharGetEnd(&run->chars[run->count - 1]);
      fileMatrix = m;
    }
    v = nextInRun();
  }
  return finish(0);
}
