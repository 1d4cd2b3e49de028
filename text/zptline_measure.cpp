// Line layout and spacing: a text line's geometry and the spacing its characters carry, measured
// from where the characters stand; baselines, fonts and sizes of lines; whether a chain's text fits
// its boxes; leading and space after between lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "pdf/zpsettings.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptlreflow.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

constexpr float kTolerance = 0.0005f;

ZPText* charAt(ZPTLine* line, int32_t index) {
  if (!line || !line->chars || index < 0 || index >= line->count) return nullptr;
  return zpVisualAsText(line->chars[index]);
}

bool isControl(const ZPText* t) { return t && zpFontIsSpecial(t->font); }

int32_t codeOf(const ZPText* t) { return t ? zpTextGetCode(&t->header) : -1; }

bool isControlTab(const ZPText* t) { return isControl(t) && codeOf(t) == ZPTL_TAB; }

// A space or the blank marker by its code: the characters glyph layout gives word spacing.
bool isSpaceCode(const ZPText* t) {
  int32_t code = codeOf(t);
  return t && !isControl(t) && (code == 32 || code == ZPTL_BLANK);
}

bool isBlankUnichar(ichar u) { return u == 0x20 || u == ZPTL_BLANK; }

bool near0(float x) { return std::fabs(x) < kTolerance; }

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

const DVKQuadSpace* quadSpaceOf(ZPTLine* line) { return line->page ? line->page->quadSpace : nullptr; }

// The inverse of m when it has one; a matrix without one records no error (callers skip it).
bool invert(const ZPMatrix& m, ZPMatrix* out) {
  double det = double(m.a) * m.d - double(m.b) * m.c;
  return std::fabs(det) >= 3e-8 && calcInverseMatrix(out, &m) == 0;
}

ZPPoint mapped(const ZPMatrix& m, ZPPoint p) {
  zpMatrixTransformPoint(&p, &m, &p);
  return p;
}

// Start point of the character's first laid-out glyph and end point of its last; the text
// position when none is laid out.
ZPPoint originOf(const ZPText* t) { return zpTextGetStartPoint(&t->header); }

ZPPoint endOf(const ZPText* t) { return zpTextGetEndPoint(&t->header); }

// Spacing is kept in text-space units: glyph layout divides it by the text-state size to get units
// of the glyph matrix (and ignores it without a size).
float textScale(const ZPText* t) { return t->fontSize != 0 ? t->fontSize : 1; }

// A gap e (text-space units) too small to be anything but rounding: under a ten-thousandth of a
// point on the page. Judged in text space alone, a size-1 text state under a scaled matrix would
// drop gaps of several thousandths of a point, which add up along a line placed again.
bool gapIsNoise(const ZPText* t, float e) {
  float size = std::fabs(t->effectiveFontSize) > 0 ? std::fabs(t->effectiveFontSize) : textScale(t);
  return std::fabs(e) / std::fabs(textScale(t)) * size < 1e-4f;
}

// Counts of (font, value) pairs. A pair counts for an entry of the same font whose value lies within
// 0.0005 of it, searched from the newest entry; a new pair gets an entry of count 0 while fewer than
// 499 exist, and is dropped after that.
class Tally {
 public:
  struct Entry {
    ZPFont* font;
    float value;
    int32_t count;
  };

  explicit Tally(const char* tag) : entries_(static_cast<Entry*>(dvkMalloc(kSize * sizeof(Entry), tag))) {}
  ~Tally() { free(entries_); }
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;

  bool ok() const { return entries_ != nullptr; }

  void add(ZPFont* font, float value) {
    for (int32_t i = used_; i-- > 0;)
      if (entries_[i].font == font && std::fabs(entries_[i].value - value) < kTolerance) {
        entries_[i].count++;
        return;
      }
    if (used_ < kSize - 1) entries_[used_++] = Entry{font, value, 0};
  }

  // The first entry with the highest count; NULL for an empty tally.
  const Entry* winner() const {
    const Entry* best = nullptr;
    for (int32_t i = 0; i < used_; i++)
      if (!best || entries_[i].count > best->count) best = &entries_[i];
    return best;
  }

 private:
  static constexpr int32_t kSize = 500;
  Entry* entries_;
  int32_t used_ = 0;
};

// The most common (font, size) of the lines from first up to stop (exclusive).
ZPFont* mostCommonFontOf(ZPTLine* first, ZPTLine* stop, float* size) {
  if (size) *size = 1;
  Tally tally("zpTLGetMostCommonFont");
  if (!tally.ok()) return nullptr;
  for (ZPTLine* l = first; l && l != stop; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = charAt(l, i)) tally.add(t->font, zpTextGetFontSize(&t->header));
  const Tally::Entry* best = tally.winner();
  if (!best) return nullptr;
  if (size) *size = best->value;
  return best->font;
}

// The last index, counting down to 1, of a character whose text holds a unit above U+0020 other than
// the blank marker; 0 when there is none.
int32_t lastPrintable(ZPTLine* line) {
  for (int32_t i = line->count - 1; i >= 1; i--) {
    ichar* s = zpTLGetUnicharStr(line, i);
    bool printable = false;
    for (const ichar* u = s; u && *u && !printable; u++) printable = *u > 0x20 && *u != ZPTL_BLANK;
    free(s);
    if (printable) return i;
  }
  return 0;
}

// Lowers the two bottom corners by a tenth of the height, in the quad's own frame: room for
// descenders and underlines.
void lowerBottom(ZPQuad* quad) {
  double angle = dvkQuadAngle(quad);
  zpQuadRotate(quad, -angle, 0, 0);
  ZPRect bounds;
  zpQuadBounds(&bounds, quad);
  float drop = 0.1f * (bounds.top - bounds.bottom);
  quad->pt[0].y -= drop;
  quad->pt[3].y -= drop;
  zpQuadRotate(quad, angle, 0, 0);
}

// Places the characters one after another from pen, each keeping its own linear part, on one
// baseline.
void placeOnBaseline(ZPTLine* line, ZPPoint pen) {
  const ZPText* prev = nullptr;
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = charAt(line, i)) {
      pen = zpTLPlaceAfter(prev, t, pen);
      prev = t;
    }
}

// Sets key = 1 in the character's own attributes, deriving a private dict from a shared style first
// (a character without attributes gets a dict of its own).
int setCharFlag(ZPTLine* line, ZPText* t, const char* key) {
  if (!t->textAttribs) {
    ZPDict* fresh = zpDictCreate(docOf(line));
    if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj none{};
    if (int rc = zpDictPut(fresh, zpNameIntern("Parent"), &none)) return rc;
    t->textAttribs = fresh;
  } else if (!zpStyleHasParent(t->textAttribs)) {
    ZPDict* own = zpStyleDeriveFromPara(t->textAttribs);
    if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    t->textAttribs = own;
  }
  return zpStyleSetInt(t->textAttribs, key, 1);
}

int32_t autofitMode(ZPTLine* line) { return line->galley ? zpGalleyGetAutofitMode(line->galley) : 0; }

bool isMode(const char* mode, const char* name) { return mode && strcmp(mode, name) == 0; }

// What spacing derivation records for undo while it changes a line.
struct SpacingUndo {
  ZPSelect* select;
  int32_t page;
  ZPUndoSpacingEntry* entries;  // NULL when the scratch could not be had: no character-spacing record
  int32_t used = 0;

  // Sets the applied character spacing, keeping the old values of a change.
  void setChar(ZPText* t, float value) {
    if (t->charSpacing == value) return;
    if (entries) entries[used++] = ZPUndoSpacingEntry{t->charSpacing, t->ownCharSpacing, &t->header};
    t->charSpacing = value;
  }

  // Sets the word spacing; a space's change is recorded (its word spacing moves the next glyph).
  void setWord(ZPText* t, float value) {
    if (t->wordSpacing == value) return;
    if (isSpaceCode(t)) {
      float old[2] = {t->wordSpacing, t->ownWordSpacing};
      zpDocUndoSaveText(select, &t->header, old, sizeof old, ZPUNDO_TL_WORD_SPACING, page);
    }
    t->wordSpacing = value;
  }
};

}  // namespace

// ---- Geometry ----------------------------------------------------------------------------------

void zpTLMeasureLine(ZPTLine* line) {
  if (!line) return;
  const DVKQuadSpace* space = quadSpaceOf(line);
  ZPQuad quad{};
  int32_t last = 0;  // the last character the quad covers; those after it are trailing
  ZPText* first = charAt(line, 0);
  if (first) {
    quad = first->header.quad;
    last = lastPrintable(line);
    for (int32_t i = 1; i <= last; i++)
      if (ZPText* t = charAt(line, i)) dvkQuadUnion(&quad, &quad, &t->header.quad);
    if (zpFontGetWMode(first->font) == 0) lowerBottom(&quad);
  } else {
    if (line->size == 0) line->size = 12;
    float bottom = line->baseline - 0.2f * line->size;
    float top = bottom + 1.2f * line->size;
    quad.pt[0] = ZPPoint{line->left, bottom};
    quad.pt[1] = ZPPoint{line->left, top};
    quad.pt[2] = ZPPoint{line->left, top};
    quad.pt[3] = ZPPoint{line->left, bottom};
    dvkQuadSpaceRotateQuad(space, &quad);
  }
  line->quad = quad;
  ZPQuad shown = quad;
  dvkQuadSpaceMapQuad(space, &shown);
  zpQuadBounds(&line->box, &shown);

  ZPQuad full = quad;
  for (int32_t i = last + 1; first && i < line->count; i++)
    if (ZPText* t = charAt(line, i)) dvkQuadUnion(&full, &full, &t->header.quad);
  zpQuadBounds(&line->fullBox, &full);
  if (zpRectIsZero(&line->dirtyBox))
    line->dirtyBox = line->fullBox;
  else
    dvkRectUnion(&line->dirtyBox, &line->dirtyBox, &line->fullBox);

  // A blank glyph ending the line is neither drawn nor measured; one that a later layout moved
  // inside a line shows again.
  for (int32_t i = 0; i + 1 < line->count; i++)
    if (ZPVisual* v = line->chars[i]) zpVisualSetRemoved(v, 0);
  ZPText* end = charAt(line, line->count - 1);
  if (end && !isControl(end) && zpFontIsBlankGlyph(end->font, codeOf(end))) zpVisualSetRemoved(&end->header, 1);
}

// ---- Spacing -----------------------------------------------------------------------------------

void zpTLComputeSpacing(ZPTLine* line) {
  if (!line || line->count <= 0 || !line->chars) return;
  int32_t count = line->count;
  ZPDoc* doc = docOf(line);
  SpacingUndo undo{doc ? zpDocGetSelect(doc) : nullptr, zpTLGetPageNum(line),
                   static_cast<ZPUndoSpacingEntry*>(dvkMalloc(sizeof(ZPUndoSpacingEntry) * size_t(count),
                                                              "zpTLComputeSpacing"))};
  // a: the character spacing in effect; b: the word spacing beyond it of the last space.
  float a = 0, b = 0;
  double setExtra = 0, wordExtra = 0, spaceWidth = 0, otherWidth = 0;
  bool beforeTab = false;  // the previous character's gap is left to the tab that follows it
  for (int32_t i = 0; i + 1 < count; i++) {
    ZPText* t = charAt(line, i);
    ZPText* next = charAt(line, i + 1);
    ZPMatrix inverse;
    bool gapToTab = beforeTab;
    beforeTab = false;
    if (!t || !next || !invert(t->matrix, &inverse)) continue;
    float scale = textScale(t);
    ZPPoint start = mapped(inverse, originOf(t));
    ZPPoint end = mapped(inverse, endOf(t));
    ZPPoint following = mapped(inverse, originOf(next));
    float e = (following.x - end.x) * scale;
    bool space = isSpaceCode(t);
    if (isControlTab(t)) {
      // Glyph layout gives a tab the stored width in units of its glyph matrix in place of its
      // glyph and spacing: the tab spans from where it will stand (at the end of the character
      // before it when that one's gap is left to it) to the next character.
      ZPPoint from = start;
      if (ZPText* prev = gapToTab ? charAt(line, i - 1) : nullptr) from = mapped(inverse, endOf(prev));
      t->tabWidth = following.x - from.x;
      if (gapIsNoise(t, e)) a = b = 0;
    } else if (!gapIsNoise(t, e)) {
      if (space) {
        if (i == 0 || std::fabs(e) > 1) a = e;
        undo.setChar(t, a);
        b = e - a;
        setExtra += a;
        wordExtra += b;
      } else if (isControlTab(next)) {
        undo.setChar(t, 0);
        beforeTab = true;
      } else {
        undo.setChar(t, e);
        a = e;
        setExtra += e;
      }
    } else {
      // Set at natural distance: a stale spacing would move the next character when the line is
      // placed again.
      a = b = 0;
      undo.setChar(t, 0);
    }
    undo.setWord(t, b);
    (space ? spaceWidth : otherWidth) += double(end.x - start.x) * scale;
  }
  ZPText* last = charAt(line, count - 1);
  if (last) {
    undo.setWord(last, b);
    undo.setChar(last, a);
  }
  if (undo.entries && undo.used > 0) zpDocUndoSaveCharSpacing(undo.select, undo.entries, undo.used);
  free(undo.entries);
  if (std::fabs(otherWidth) >= kTolerance) {
    line->charScale = float((otherWidth + setExtra) / otherWidth);
    line->wordScale = spaceWidth > 0 ? float((spaceWidth + wordExtra) / spaceWidth) : 1.0f;
  }
}

void zpTLSpreadWordSpacing(ZPTLine* line) {
  float inEffect = 0;
  bool found = false;
  for (ZPTLine* l = line; l && !found; l = l->next)
    for (int32_t i = 0; i < l->count && !found; i++)
      if (ZPText* t = charAt(l, i); t && !near0(t->wordSpacing)) {
        inEffect = t->wordSpacing;
        found = true;
      }
  for (ZPTLine* l = line; l; l = l->next)
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = charAt(l, i);
      if (!t) continue;
      if (!isBlankUnichar(zpTLGetUnichar(l, i))) {
        if (near0(t->wordSpacing)) t->wordSpacing = inEffect;
      } else if (i + 1 < l->count || !near0(t->wordSpacing)) {
        inEffect = t->wordSpacing;
      } else {
        t->wordSpacing = inEffect;
      }
    }
}

// ---- Baselines, fonts and sizes ----------------------------------------------------------------

float mostCommonBaseline(ZPTLine* line, int32_t* index) {
  if (index) *index = 0;
  if (!line || line->count <= 2) return 0;
  ZPText* first = charAt(line, 0);
  ZPMatrix inverse;
  if (!first || !invert(first->matrix, &inverse)) return 0;
  Tally tally("mostCommonBaseline");
  if (!tally.ok()) return 0;
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = charAt(line, i)) tally.add(nullptr, mapped(inverse, endOf(t)).y);
  const Tally::Entry* best = tally.winner();
  if (!best) return 0;
  for (int32_t i = 0; index && i < line->count; i++)
    if (ZPText* t = charAt(line, i); t && std::fabs(mapped(inverse, endOf(t)).y - best->value) < kTolerance) {
      *index = i;
      break;
    }
  return best->value;
}

int zpTLSnapBaseline(ZPTLine* line) {
  if (!line || line->count <= 0) return 0;
  float common = 1;
  ZPFont* font = zpTLGetLineFont(line, &common);
  if (!font || zpFontGetWMode(font) != 0) return 0;
  int32_t r = 0;
  mostCommonBaseline(line, &r);
  ZPText* ref = charAt(line, r);
  ZPMatrix inverse;
  if (!ref || !invert(ref->matrix, &inverse)) return 0;
  float refSize = zpTextGetFontSize(&ref->header);
  const ZPName* superKey = zpNameIntern("SuperScript");
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = charAt(line, i);
    if (!t) continue;
    float size = zpTextGetFontSize(&t->header);
    float offset = mapped(inverse, endOf(t)).y;
    if (std::fabs(offset - t->rise) <= 0.1f || size <= 0) {
      common = size;
      // A character a little off the baseline keeps its place through its rise: placed on the
      // baseline it would move (a header set 0.9 points lower than the line it ends); only a
      // clear offset makes a script of it.
      if (size > 0 && std::fabs(refSize / size * offset - t->rise) >= kTolerance) t->rise = refSize / size * offset;
      continue;
    }
    t->rise = refSize / size * offset;
    bool marked = t->textAttribs && zpStyleLookup(t->textAttribs, superKey, nullptr);
    if (common - size > 1 && !marked && std::fabs(t->rise) > 0.15f)
      if (int rc = zpTLSetCharAttrib(line, &t->header, t->rise > 0 ? 1 : -1)) return rc;
  }
  ZPText* first = charAt(line, 0);
  if (!first) return 0;
  ZPPoint pen = mapped(inverse, ZPPoint{first->matrix.e, first->matrix.f});
  pen.y = 0;
  placeOnBaseline(line, mapped(ref->matrix, pen));
  return 0;
}

float zpTLGetLineFontSize(ZPTLine* line) {
  for (ZPTLine* l = line; l; l = l->prev) {
    if (l->count <= 0) return 0;
    float largest = 0;
    bool found = false;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = charAt(l, i);
      if (!t || isControl(t) || isBlankUnichar(zpTLGetUnichar(l, i))) continue;
      largest = found ? std::max(largest, zpTextGetFontSize(&t->header)) : zpTextGetFontSize(&t->header);
      found = true;
    }
    if (found) return largest;
  }
  ZPText* t = charAt(zpTLGetFirstLine(line), 0);
  return t ? zpTextGetFontSize(&t->header) : 0;
}

int zpTLMarkLastHyphenSoft(ZPTLine* line) {
  for (int32_t i = line ? line->count - 1 : -1; i >= 0; i--) {
    ichar* s = zpTLGetUnicharStr(line, i);
    bool hyphen = false;
    for (const ichar* u = s; u && *u && !hyphen; u++) hyphen = *u == 0x2D || *u == 0xAD;
    free(s);
    if (hyphen) return setCharFlag(line, charAt(line, i), "SoftHyphen");
  }
  return 0;
}

void zpTLMatchSpaceColours(ZPTLine* line) {
  for (int32_t i = 1; line && i < line->count; i++) {
    ZPText* t = charAt(line, i);
    ZPText* prev = charAt(line, i - 1);
    if (t && prev && codeOf(t) >= 0 && zpFontIsSpaceCode(t->font, uint32_t(codeOf(t))))
      zpTextSetColours(&t->header, &prev->fillColour, &prev->strokeColour);
  }
}

ZPFont* zpTLGetMostCommonFont(ZPTLine* line, float* size) {
  return mostCommonFontOf(zpTLGetFirstLine(line), nullptr, size);
}

ZPFont* zpTLGetLineFont(ZPTLine* line, float* size) {
  return mostCommonFontOf(line, line ? line->next : nullptr, size);
}

ZPFont* zpGalleyGetMostCommonFont(ZPTextGalley* galley, float* size) {
  if (!galley || !size) return nullptr;
  ZPTLine* first = galley->firstLine;
  return mostCommonFontOf(first, zpTLGetNextBoxLine(first), size);
}

// ---- Fit of a chain in its boxes ---------------------------------------------------------------

int32_t zpGalleyGetFitState(ZPTLine* line, float* spare) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first) return 0;
  for (ZPTLine* l = first; l; l = l->next) {
    if (l->fitFailed) {
      if (spare) *spare = 1000000;
      return 1;
    }
    bool endsPara = l->count > 0 && zpTLIsParaMarkAt(l, l->count - 1);
    if (l->fitState != 0 && !endsPara && zpGetImporting()) return 1;
  }
  // Paragraph marks left alone on the last lines may lie below the box: they carry no text.
  ZPTLine* last = zpTLGetLastLine(first);
  while (last->count == 1 && zpTLGetUnichar(last, 0) == ZPTL_PARA_MARK) {
    ZPTLine* prev = zpTLGetPrevLine(last);
    if (!prev) break;
    last = prev;
  }
  int32_t state = 3;
  zpTLCheckBottomFit(last, &state, spare);
  return state;
}

int zpTLCheckBottomFit(ZPTLine* line, int32_t* state, float* spare) {
  ZPTextGalley* galley = line && state ? line->galley : nullptr;
  if (!galley || zpTLGetNextBoxLine(line)) return 0;
  // A box is measured once it is tidied or its rectangle is known to bound its text. Until then
  // its rectangle only records where the page's text stood, and text may run on below it, but not
  // off the page: there it would stay in the file where no one sees it. That text is outside.
  const bool measured = galley->tidyCount != 0 || galley->holdsText;
  if (!measured && !line->page) return 0;
  ZPQuad box = line->galley->group.header.quad;
  ZPQuad quad = line->quad;
  ZPPoint start = line->start;
  double angle = dvkQuadAngle(&box);
  if (!measured) {
    // The crop box in the box's upright frame (a box laid out upright keeps its turn apart).
    dvkRectToQuad(&box, &line->page->cropBox);
    zpQuadRotate(&box, -galley->rotation, 0, 0);
  }
  zpQuadRotate(&box, -angle, 0, 0);
  zpQuadRotate(&quad, -angle, 0, 0);
  zpPointRotate(&start, -angle, 0, 0);
  ZPRect boxBounds, lineBounds;
  zpQuadBounds(&boxBounds, &box);
  zpQuadBounds(&lineBounds, &quad);
  float diff = boxBounds.bottom - lineBounds.bottom;
  float allowance = 0.2f * (lineBounds.top - start.y);
  if (!measured && diff <= allowance) return 0;
  if (spare) *spare = diff;
  *state = diff > allowance ? 1 : diff < -allowance ? 2 : 3;
  return diff > allowance ? 1 : 0;
}

// ---- Leading and space after -------------------------------------------------------------------

float zpTLApplyLeadingMode(float natural, const char* mode, float value) {
  if (!mode || isMode(mode, "Auto")) return value <= 0 ? natural : value * natural;
  if (isMode(mode, "AtLeast")) return std::max(natural, value);
  return value;
}

void zpTLGetLeadingSpec(ZPTLine* line, const char** mode, float* value) {
  const char* m = "Auto";
  float v = 1.2f;
  if (line) {
    ZPName* name = zpTLGetLeadingMode(line);
    float leading = zpTLGetParaReal(line, "Leading");
    if (autofitMode(line) != 0) {
      // Fitting scales leading with the text: an exact distance becomes a factor of the size, and
      // a paragraph without one scales the usual 1.2.
      v = leading > 0 ? leading : 1.2f;
      if (name && isMode(zpNameGetStr(name), "Exactly") && line->size != 0) v /= line->size;
      float adjust = zpTLGetLeadingAdjust(line);
      if (adjust != 0) v *= adjust;
    } else if (name) {
      m = zpNameGetStr(name);
      v = leading;
    }
  }
  if (mode) *mode = m;
  if (value) *value = v;
}

float zpTLGetLineLeading(ZPTLine* line, int32_t* fixed) {
  if (fixed) *fixed = 0;
  if (!line) return 0;
  const char* mode = "Auto";
  float value = 0;
  zpTLGetLeadingSpec(line, &mode, &value);
  if (value == 0) {
    // No leading of its own: the paragraph before tells, else the usual 1.2 of the size.
    ZPTLine* at = line;
    int32_t index = 0;
    if (zpTLGotoPrevChar(&at, &index)) {
      ZPName* name = zpTLGetLeadingMode(at);
      mode = name ? zpNameGetStr(name) : "Auto";
      value = zpTLGetParaReal(at, "Leading");
    } else {
      at = line;
    }
    if (value == 0) return 1.2f * at->size;
  }
  if (isMode(mode, "Auto")) return value * line->size;
  if (fixed) *fixed = isMode(mode, "AtLeast") ? 0 : 1;
  return value;
}

float zpTLGetSpaceAfter(ZPTLine* line) {
  if (!line) return 0;
  float value = zpTLGetParaReal(line, "SpaceAfter");
  int32_t mode = autofitMode(line);
  if (mode != 1 && mode != 3) return value;
  float adjust = zpTLGetLeadingAdjust(line);
  if (mode == 3) return adjust != 0 ? value * adjust : value;
  if (adjust != 0) value = value >= 0 ? value * adjust : value / adjust;
  return std::max(0.0f, value + zpTLGetParaAdjust(line));
}

