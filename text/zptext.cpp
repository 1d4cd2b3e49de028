// Completing the character visuals of a parsed page, and reading text visuals.
#include "text/zptext.h"

#include "text/zptldecorate.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include "content/zpcolourcat.h"
#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/utils.h"
#include "text/zptlgalley.h"
#include "text/zpstyle.h"
#include "content/zpdoccontent.h"
#include "content/zpdisplaylist.h"

namespace {

// Whether the run holds a Text group: the layout engine's galleys, which this layer cannot set up.
int hasTextGroup(ZPVisual* first) {
  // Siblings are walked in the loop and only nesting recurses, so the stack depth follows the
  // depth of the groups, not the length of the page. A NULL first gives 0.
  for (ZPVisual* v = first; v; v = v->next) {
    if (zpGroupIsText(v)) return 1;
    if (zpVisualIsGroup(v) && hasTextGroup(zpGroupGetFirstChild(v))) return 1;
  }
  return 0;
}

const ZPText* asText(const ZPVisual* v) { return zpVisualAsText(v); }

// A field of a text visual; none for NULL or another visual.
template <class T>
T fieldOf(const ZPVisual* v, T ZPText::*field) {
  // T{} is the zero value of the field's type, so the getters built on this give 0 or NULL for a
  // visual that is not text. A caller that must tell a real 0 from "not text" has to test the
  // visual itself.
  const ZPText* t = asText(v);
  return t ? t->*field : T{};
}

bool inControlFont(const ZPText* t) { return t->font && zpFontIsSpecial(t->font); }

// A layout mark of the control-character font: its first code is the mark's.
bool isControlCode(const ZPVisual* text, int32_t code) {
  const ZPText* t = asText(text);
  return t && inControlFont(t) && zpTextGetCode(text) == code;
}

int32_t renderModeOf(const ZPText* t) { return t->renderMode & ZPTEXT_RENDER_MODE_MASK; }

// Any text counts as filled while outlines are shown, so that it can be seen and picked.
bool fillTest(const ZPText* t) { return zpTextModeFills(renderModeOf(t)) || zpGetShowOutlines(); }
// Unlike fillTest this ignores the outline setting: showing outlines makes text count as filled,
// never as stroked.
bool strokeTest(const ZPText* t) { return zpTextModeStrokes(renderModeOf(t)) != 0; }

bool isPatternKind(const ZPColour& c) { return c.kind == ZP_CS_PATTERN || c.kind == ZP_CS_SHADE; }

// The laid-out entries of a run, first and last; NULL when it has none.
const ZPChar* firstSetChar(const ZPText* t) {
  // The test of t and its chars sits in the loop condition, so a NULL run or one without an array
  // falls straight through to NULL.
  for (uint64_t i = 0; t && t->chars && i < t->chars->count; i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) return &t->chars->chars[i];
  return nullptr;
}
const ZPChar* lastSetChar(const ZPText* t) {
  // i runs from the count down to 1 and the entry read is i - 1; an unsigned index counted down to
  // 0 itself would wrap round.
  for (uint64_t i = t && t->chars ? t->chars->count : 0; i > 0; i--)
    if (!zpCharIsUnset(&t->chars->chars[i - 1])) return &t->chars->chars[i - 1];
  return nullptr;
}

// A length, never negative: two characters that overlap by 2 give the same 2 as two that stand 2
// apart.
float distance(ZPPoint a, ZPPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The document a character belongs to, through its font's dictionary.
ZPDoc* docOf(const ZPText* t) { return t->font && t->font->dict ? zpDictGetDoc(t->font->dict) : nullptr; }

// A 16-bit text of the values of an array (heap).
ichar* textOf(const ZPCharArray* chars, bool unicode, const char* tag) {
  // One extra element holds the terminator, so an empty array gives an empty string and NULL means
  // that the allocation failed. A value of 0 among the entries is copied too and ends the text
  // early for a reader that stops at NUL.
  auto* out = static_cast<ichar*>(dvkMalloc((chars->count + 1) * sizeof(ichar), tag));
  if (!out) return nullptr;
  for (uint64_t i = 0; i < chars->count; i++) out[i] = unicode ? chars->chars[i].unicode : chars->chars[i].code;
  out[chars->count] = 0;
  return out;
}

}  // namespace

int zpPageSetupTextVisuals(ZPPage* page) {
  if (!page || !hasTextGroup(page->head->next)) return 0;
  return dvkErrorNotInVersion("zpPageSetupTextVisuals");
}

// The Text group test comes before the keep-runs setting, so a page with such a group gives the
// error even when the setting would have left its runs alone.
int zpPageJoinTextRuns(ZPPage* page) {
  if (!page) return 0;
  if (hasTextGroup(page->head->next)) return dvkErrorNotInVersion("zpPageJoinTextRuns");
  if (zpGetKeepTextRuns()) return 0;
  // One rule joins runs: the merge of a freshly parsed page.
  return zpPageMergeTextRuns(page);
}

// ---- Reading ------------------------------------------------------------------------------------

ZPFont* zpTextGetFont(const ZPVisual* text) { return fieldOf(text, &ZPText::font); }

float zpTextGetFontSize(const ZPVisual* text) { return fieldOf(text, &ZPText::effectiveFontSize); }

float zpTextGetRise(const ZPVisual* text) { return fieldOf(text, &ZPText::rise); }

ZPMatrix zpTextGetMatrix(const ZPVisual* text) { return fieldOf(text, &ZPText::matrix); }

double zpTextGetAngle(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t ? dvkRadToDeg(zpMatrixGetRotation(&t->matrix)) : 0;
}

// The width scale in percent, read from the matrix alone and not from the stored horizontalScale.
// The area of the unit parallelogram divided by its base is the height, so base / height is along
// * along / area. With a = 6, b = 0, c = 0, d = 12 that is 36 / 72, or 50 percent; a slant of c =
// 4 leaves the area at 72 and the answer at 50.
float zpTextGetHorizScale(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  // The height is measured across the baseline, so a slant (synthetic italic) does not read as a
  // narrower face.
  const ZPMatrix& m = t->matrix;
  double along = std::hypot(double(m.a), double(m.b));
  double area = std::fabs(double(m.a) * m.d - double(m.b) * m.c);
  // Written as negated comparisons so that a NaN is caught as well. A collapsed matrix reads as
  // 100, which also keeps the division in zpTextSetHorizScale away from zero.
  if (!(along > 1e-9) || !(area > 1e-12)) return 100;
  return static_cast<float>(along * along / area * 100);
}

// Scales only the baseline vector (a, b), so height, slant vector and origin stay put. Going from
// 50 to 25 percent gives a factor of 0.5: the squared base falls to a quarter and the area to a
// half, so the getter then reads 25. A percentage that is zero, negative, infinite or NaN changes
// nothing. The positions stored in chars are not recomputed here.
void zpTextSetHorizScale(ZPVisual* text, float percent) {
  ZPText* t = zpVisualAsText(text);
  if (!t || !(percent > 0) || !std::isfinite(percent)) return;
  float factor = percent / zpTextGetHorizScale(text);
  t->matrix.a *= factor;
  t->matrix.b *= factor;
  t->horizontalScale = percent;
}

int zpTextIsSkewed(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && zpMatrixIsSkewed(&t->matrix) ? 1 : 0;
}

// Counts every entry, the unset ones included, so it can be larger than the number of pieces
// zpTextExplode makes.
int32_t zpTextGetCodeCount(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->chars ? static_cast<int32_t>(t->chars->count) : 0;
}

// A text visual without an array gives a new empty array, not NULL. The result is made without a
// pool and belongs to the caller.
ZPCharArray* zpTextDupCodes(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextDupCodes: not a text visual");
    return nullptr;
  }
  return t->chars ? zpCharArrayCreateFrom(nullptr, t->chars->chars, t->chars->count)
                  : zpCharArrayCreate(nullptr, 0, "zpTextDupCodes");
}

ZPCharArray* zpTextDupSetCodes(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextDupSetCodes: not a text visual");
    return nullptr;
  }
  return t->chars ? zpCharArrayFromCodes(t->chars) : zpCharArrayCreate(nullptr, 0, "zpTextDupSetCodes");
}

ichar* zpTextGetCodeStr(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextGetCodeStr: not a text visual");
    return nullptr;
  }
  // An empty array on the stack stands in for missing chars, so the caller gets an empty string
  // and not the NULL that means failure.
  ZPCharArray none{};
  return textOf(t->chars ? t->chars : &none, false, "zpTextGetCodeStr");
}

// The copy lives in the page's pool and has its own id, but it is not linked into the page here.
// On failure the original comes back, so a caller that is about to change the result must compare
// the pointers to know whether it holds a copy.
ZPVisual* zpTextDupWithCodes(ZPVisual* text, ZPPage* page) {
  const ZPText* t = asText(text);
  if (!t || !page) return text;
  ZPText* copy = zpTextCopy(page->visPool, t);
  if (!copy) return text;
  copy->header.id = zpNewVisualId();
  return &copy->header;
}

ichar* zpTextGetUnicodeStr(const ZPVisual* text) {
  ZPCharArray* values = zpTextGetUnicode(text);
  if (!values) return nullptr;
  ichar* out = textOf(values, true, "zpTextGetUnicodeStr");
  free(values);
  return out;
}

ichar zpTextGetUnichar(const ZPVisual* text) {
  const ZPText* t = asText(text);
  int32_t code = zpTextGetCode(text);
  if (!t || code < 0) return 0;
  // Without a font, or with the Unicode flag set, the code already is the character. Otherwise the
  // font maps it and only the first unit is given: a ligature that maps to "fi" yields 'f'. The
  // error is cleared because a code without a mapping simply gives 0.
  if (!t->font || (t->flags & ZPTEXT_UNICODE)) return static_cast<ichar>(code);
  ichar* mapped = zpFontCodeToUnicodeStr(t->font, static_cast<uint32_t>(code));
  dvkErrorClear();
  ichar first = mapped ? mapped[0] : 0;
  free(mapped);
  return first;
}

int zpTextNoteChar(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t || !t->font || zpTextGetCode(text) < 0) return 0;
  return dvkErrorNotInVersion("zpFontNoteChar");
}

// ---- Paint --------------------------------------------------------------------------------------




void zpTextGroupSetRenderMode(ZPVisual* group, int mode) {
  ZPVisual* v = group;
  // Steps into a group, and one level further when its first child is a Text group. A visual that
  // is not a group is taken as the start of a list: it and the siblings after it are all changed.
  if (v && zpVisualIsGroup(v)) {
    v = zpGroupGetFirstChild(v);
    if (v && zpGroupIsText(v)) v = zpGroupGetFirstChild(v);
  }
  for (; v; v = zpVisualGetNext(v)) {
    ZPText* t = zpVisualAsText(v);
    if (!t) continue;
    zpTextSetRenderMode(v, mode);
    // Marks in the control font get the new mode but keep their colour. The stroke colour is left
    // alone for every run.
    if (!inControlFont(t)) zpColourSetBlack(&t->fillColour);
  }
}



const ZPColour* zpTextGetColour(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return nullptr;
  // Modes 1 and 5 are the PDF modes that stroke without filling, so the stroke colour is the
  // visible one. Mode 2 fills and strokes and gives the fill colour. The pointer leads into the
  // visual itself and lives no longer than it does.
  int32_t mode = renderModeOf(t);
  return mode == 1 || mode == 5 || (mode & 8) ? &t->strokeColour : &t->fillColour;
}


void zpTextSetColours(ZPVisual* text, const ZPColour* fill, const ZPColour* stroke) {
  ZPText* t = zpVisualAsText(text);
  if (!t) return;
  if (fill) t->fillColour = *fill;
  if (stroke) t->strokeColour = *stroke;
}

int zpTextColoursDiffer(const ZPVisual* a, const ZPVisual* b) {
  const ZPText* x = asText(a);
  const ZPText* y = asText(b);
  if (!x || !y) return 0;
  // With outlines shown every text has the same grey and paints with neither (zpTextGetColours).
  if (zpGetShowOutlines()) return 0;
  // A colour that neither paints with does not count. The colours are compared where they are:
  // copies of the two records of both visuals cost more than the comparison.
  auto differ = [](bool xPaints, bool yPaints, const ZPColour& cx, const ZPColour& cy) {
    // Painting counts before colour: if one run fills and the other does not, they differ even
    // when both hold the same fill values. If neither fills, the stored values are not looked at.
    if (!xPaints && !yPaints) return false;
    return xPaints != yPaints || zpColourValuesDiffer(&cx, &cy) != 0;
  };
  return differ(zpTextIsFilled(a), zpTextIsFilled(b), x->fillColour, y->fillColour) ||
                 differ(zpTextIsStroked(a), zpTextIsStroked(b), x->strokeColour, y->strokeColour)
             ? 1
             : 0;
}

// The return value is always 0, so the outputs carry the result: -2 in both means that the visual
// is not text, that its font leads to no document, or that the document has no colour catalogue.
// Either output may be NULL.
int zpTextGetColourIndexes(const ZPVisual* text, int32_t* fill, int32_t* stroke) {
  if (fill) *fill = -2;
  if (stroke) *stroke = -2;
  const ZPText* t = asText(text);
  ZPDoc* doc = t ? docOf(t) : nullptr;
  if (!doc || !zpDocContent(doc)->colourCatalogue) return 0;
  ZPColour fc{}, sc{};
  zpTextGetColours(text, &fc, &sc);
  if (fill) *fill = zpDocColourIndex(doc, &fc);
  if (stroke) *stroke = zpDocColourIndex(doc, &sc);
  return 0;
}

// A pattern counts only where the run paints with it. While outlines are shown every run passes
// the fill test, so a pattern fill then counts for a run that only strokes.
int zpTextHasPatternColour(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  return (fillTest(t) && isPatternKind(t->fillColour)) || (strokeTest(t) && isPatternKind(t->strokeColour)) ? 1 : 0;
}


// Gives 1 when the run's attributes hold an integer FID, even if no Field style with that ID
// exists. *out is written in either case: the style's own Colour, else the colour of index FID,
// and the colour of index 0 for a run without a field.
int zpTextGetFieldColour(const ZPVisual* text, ZPColour* out) {
  ZPColour colour{};
  zpColourFromIndex(&colour, 0);
  int found = 0;
  const ZPText* t = asText(text);
  ZPObj* fid = t && t->textAttribs ? zpDictGet(t->textAttribs, "FID", ZPOBJ_INT) : nullptr;
  dvkErrorClear();
  if (fid) {
    found = 1;
    int64_t id = fid->payload.i;
    ZPDict* field = zpDocFindNamedStyle(zpDictGetDoc(t->textAttribs), "Field", "ID", fid);
    ZPObj* rgb = field ? zpDictGet(field, "Colour", ZPOBJ_ARRAY) : nullptr;
    dvkErrorClear();
    ZPArray* parts = rgb ? rgb->payload.array : nullptr;
    float c[3] = {0, 0, 0};
    // Colour is used only when its first three items are all numbers; one item of another kind
    // ends the loop and sends the field back to the colour of its index. Numbers are clamped, so
    // [1.5 0.5 -1] becomes 1, 0.5, 0.
    bool given = parts && zpArrayGetCount(parts) >= 3;
    for (int i = 0; given && i < 3; i++) {
      ZPObj* part = zpArrayGet(parts, i);
      given = part && (part->kind == ZPOBJ_INT || part->kind == ZPOBJ_REAL);
      if (given) c[i] = std::clamp(zpObjGetReal(part), 0.0f, 1.0f);
    }
    if (given)
      zpColourSetRGB(&colour, c[0], c[1], c[2]);
    else
      zpColourFromIndex(&colour, static_cast<int>(std::clamp<int64_t>(id, INT32_MIN, INT32_MAX)));
  }
  if (out) *out = colour;
  return found;
}

// ---- Marks and flags ----------------------------------------------------------------------------

int zpTextIsBlank(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  // One laid-out character with a visible glyph settles it. Unset entries are passed over, so a
  // run with no entries, or with unset ones only, counts as blank.
  for (uint64_t i = 0; t->chars && i < t->chars->count; i++) {
    const ZPChar& c = t->chars->chars[i];
    if (!zpCharIsUnset(&c) && !zpFontIsBlankGlyph(t->font, c.code)) return 0;
  }
  return 1;
}

// The flag is ignored on a control font run, because its codes are layout marks and not
// characters.
int zpTextIsUnicode(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && (t->flags & ZPTEXT_UNICODE) && !inControlFont(t) ? 1 : 0;
}

int zpTextHasCharMap(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && zpFontHasUnicodeSource(t->font) ? 1 : 0;
}

// Gives back the whole old flag word, not just the old state of this bit; a caller that wants the
// state must test ZPTEXT_UNICODE in it.
uint16_t zpTextSetIsUnicode(ZPVisual* text, int on) {
  ZPText* t = zpVisualAsText(text);
  if (!t) return 0;
  uint16_t old = t->flags;
  t->flags = static_cast<uint16_t>(on ? (old | ZPTEXT_UNICODE) : (old & ~ZPTEXT_UNICODE));
  return old;
}

int zpTextIsTabChar(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  if (t->font && zpFontIsSpecial(t->font) && zpTextGetCode(text) == 9) return 1;
  // The mere presence of TabLeader in the run's own attributes makes it a tab, whatever its value.
  return t->textAttribs && zpDictFind(t->textAttribs, zpNameIntern("TabLeader")) ? 1 : 0;
}

int zpTextIsTab(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  return zpTextIsTabChar(text) || ((t->flags & ZP_TEXT_TAB) && t->tabWidth > 0) ? 1 : 0;
}

// Narrower than zpTextIsTab in one way and wider in another: a tab character alone does not count,
// while the trailers flag counts without any tab width.
int zpTextIsLeaderRun(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  if ((t->flags & ZP_TEXT_TAB) && t->tabWidth > 0) return 1;
  return t->flags & ZP_TEXT_TAB_TRAILERS ? 1 : 0;
}

int zpTextIsParaMark(const ZPVisual* text) { return isControlCode(text, 10) ? 1 : 0; }

// Code 10, the paragraph mark, also counts as a break; code 13 is a break that zpTextIsParaMark
// does not accept.
int zpTextIsBreakChar(const ZPVisual* text) { return isControlCode(text, 10) || isControlCode(text, 13) ? 1 : 0; }

// Layout and editing mark a hyphen they insert in the character's own attributes; a character read
// from a page carries the mark in its style.
int zpTextIsSoftHyphen(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  if (t->textAttribs) {
    ZPDictEntry* own = zpDictFind(t->textAttribs, zpNameIntern("SoftHyphen"));
    // The character's own mark decides even when it is 0, so an own SoftHyphen of 0 hides a style
    // that says 1. An own value that is neither integer nor boolean is passed over and the style
    // is asked.
    if (own && (own->value.kind == ZPOBJ_INT || own->value.kind == ZPOBJ_BOOL)) return own->value.payload.i ? 1 : 0;
  }
  ZPObj* value = zpTextGetStyleObj(const_cast<ZPVisual*>(text), "SoftHyphen");
  dvkErrorClear();
  if (!value) return 0;
  if (value->kind == ZPOBJ_BOOL) return value->payload.i ? 1 : 0;
  return (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL) && zpObjGetReal(value) != 0 ? 1 : 0;
}

int zpTextSetClipped(ZPPage* page, ZPVisual* text, int on) {
  ZPText* t = zpVisualAsText(text);
  // Gives 1 only when the flag really changed. A call that changes nothing leaves the render mode
  // alone and does not mark the page as edited.
  if (!t || ((t->flags & ZPTEXT_CLIPPED) != 0) == (on != 0)) return 0;
  if (on) {
    t->flags |= ZPTEXT_CLIPPED;
  } else {
    t->flags &= static_cast<uint16_t>(~ZPTEXT_CLIPPED);
    // Clipped-away text is written invisible; back inside its box it is drawn again.
    if (renderModeOf(t) == ZPTEXT_RENDER_INVISIBLE) zpTextSetRenderMode(text, 0);
  }
  if (page) zpPageSetEdited(page);
  return 1;
}

void zpGalleyClearClipped(ZPTextGalley* galley) {
  if (!galley) return;
  // Passes no page, so the runs are restored without marking any page as edited; a caller that
  // needs the mark must set it.
  for (ZPVisual* v = zpGroupGetFirstChild(&galley->group.header); v; v = zpVisualGetNext(v))
    zpTextSetClipped(nullptr, v, 0);
}

void zpTextSetFakeBold(ZPVisual* text, int value) {
  if (ZPText* t = zpVisualAsText(text)) t->fakeBold = static_cast<uint8_t>(value);
}

int zpTextGetClipGroup(const ZPVisual* text) { return fieldOf(text, &ZPText::clipText); }

int zpTextNoJoin(const ZPVisual* /*text*/) { return 0; }

int32_t zpTextGetOrder(const ZPVisual* /*text*/) { return 0; }

int zpTextGetBreakCount(const ZPVisual* text) { return fieldOf(text, &ZPText::lineBreakCount); }

uint16_t zpTextGetFlags(const ZPVisual* text) { return fieldOf(text, &ZPText::flags); }

int zpTextIsExportMarked(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && (t->flags & ZPTEXT_EXPORT_MARK) ? 1 : 0;
}

void zpTextMarkExport(ZPVisual* text) {
  if (ZPText* t = zpVisualAsText(text)) t->flags |= ZPTEXT_EXPORT_MARK;
}

// The id counts only while the document's structure is valid; the stored mcid may outlive that, so
// readers should go through here and not to the field.
int zpTextHasMCID(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->hasMcid && zpDocStructureIsValid(docOf(t)) ? 1 : 0;
}

// 0 is also a legal marked-content id, so ask zpTextHasMCID first to tell id 0 from none.
int32_t zpTextGetMCID(const ZPVisual* text) { return zpTextHasMCID(text) ? asText(text)->mcid : 0; }

ZPDict* zpTextGetMarkedDict(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && zpDocStructureIsValid(docOf(t)) ? t->markedDict : nullptr;
}

// Looks at the pointer alone, so it can give 1 while zpTextGetMarkedDict gives NULL because the
// structure is not valid.
int zpTextHasMarkedDict(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->markedDict ? 1 : 0;
}

// Only the link is dropped; the dictionary itself is not released.
void zpTextClearMarkedDict(ZPVisual* text) {
  if (ZPText* t = zpVisualAsText(text)) t->markedDict = nullptr;
}

void zpTextClearMCID(ZPVisual* text) {
  if (ZPText* t = zpVisualAsText(text)) {
    t->hasMcid = 0;
    t->mcid = 0;
  }
}

int zpTextPosIsUnset(const ZPChar* c) { return c && zpCharIsUnset(c) ? 1 : 0; }

void zpTextPosSetUnset(ZPChar* c) {
  if (c) zpCharSetUnset(c);
}

// ---- Gaps ---------------------------------------------------------------------------------------

float zpTextGapTo(const ZPVisual* from, const ZPVisual* to) {
  // From the end of the last laid-out character to the start of the first one. With none on either
  // side the gap is 0, the same as for characters that touch.
  const ZPChar* end = lastSetChar(asText(from));
  const ZPChar* start = firstSetChar(asText(to));
  return end && start ? distance(zpCharGetEnd(end), zpCharGetStart(start)) : 0;
}

// Finds the gap that the largest number of gaps resemble, over all the runs taken as one line. For
// gaps 2.0, 5.0, 2.1, 5.1 both 5.0 and 2.0 have two gaps in their neighbourhood, and the earlier
// one, 2.0, is the answer. If no two gaps are alike the result is 0.
float zpTextCommonGap(ZPVisual* const* runs, int32_t count) {
  std::vector<float> gaps;
  const ZPChar* previous = nullptr;
  for (int32_t r = 0; runs && r < count; r++) {
    const ZPText* t = asText(runs[r]);
    for (uint64_t i = 0; t && t->chars && i < t->chars->count; i++) {
      const ZPChar* c = &t->chars->chars[i];
      if (zpCharIsUnset(c)) continue;
      float gap = previous ? distance(zpCharGetEnd(previous), zpCharGetStart(c)) : 0;
      // A NaN among the gaps would break the ordering that the sort and the binary searches rely
      // on. The character still becomes the previous one, so the next gap is measured from it.
      if (previous && std::isfinite(gap)) gaps.push_back(gap);
      // Never reset between runs, so the gap from the last character of one run to the first of
      // the next is counted too.
      previous = c;
    }
  }
  // Each gap's count of the gaps from it on that lie within 0.3: walked from the end with a Fenwick
  // tree over the sorted gaps, so a line of many thousand characters stays quick.
  std::vector<float> sorted(gaps);
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> tree(sorted.size() + 1, 0);
  auto prefix = [&tree](size_t n) {
    int32_t sum = 0;
    // n & (n - 1) drops the lowest set bit: the sum for the first 6 slots reads tree[6] and then
    // tree[4]. Slot 0 is unused.
    for (; n > 0; n &= n - 1) sum += tree[n];
    return sum;
  };
  int32_t best = 1;
  float result = 0;
  for (size_t i = gaps.size(); i-- > 0;) {
    float g = gaps[i];
    // Equal gaps all land in the first slot of their value, counted from 1. Adding the lowest set
    // bit climbs to the next node that covers the slot: from 6 to 8.
    for (size_t n = std::lower_bound(sorted.begin(), sorted.end(), g) - sorted.begin() + 1; n < tree.size();
         n += n & (~n + 1))
      tree[n]++;
    // low counts the sorted gaps up to and including g - 0.3 and high those below g + 0.3, so the
    // window is open at both ends. Only gaps already entered, those from i on, add to the
    // difference, and the gap itself is one of them; that is why the test below asks for more than
    // 1.
    size_t low = std::upper_bound(sorted.begin(), sorted.end(), g - 0.3f) - sorted.begin();
    size_t high = std::lower_bound(sorted.begin(), sorted.end(), g + 0.3f) - sorted.begin();
    int32_t near = prefix(high) - prefix(low);
    // Walking backwards, an equal count found later is an earlier gap: it wins.
    if (near >= best && near > 1) {
      best = near;
      result = g;
    }
  }
  return result;
}

// The limit itself counts as near, and a NaN on either side gives 0.
int zpRealNear(double a, double b) { return std::fabs(a - b) <= 0.1 ? 1 : 0; }

ZPPoint zpTextGetStartPoint(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  if (!t) return ZPPoint{0, 0};
  for (uint64_t i = 0; t->chars && i < t->chars->count; i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetStart(&t->chars->chars[i]);
  // Without a laid-out character the origin of the matrix stands in; zpTextGetEndPoint falls back
  // to the same point, so such a run has no length.
  return ZPPoint{t->matrix.e, t->matrix.f};
}

ZPPoint zpTextGetEndPoint(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  if (!t) return ZPPoint{0, 0};
  for (uint64_t i = t->chars ? t->chars->count : 0; i-- > 0;)
    if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetEnd(&t->chars->chars[i]);
  return ZPPoint{t->matrix.e, t->matrix.f};
}

// The spaces the layout makes are the gap markers it puts between runs that a word break divides:
// blank markers in the control font, only on a run that is laid out in a line.
int zpTextIsLayoutSpace(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && t->line && zpFontIsSpecial(t->font) && zpTextGetCode(text) == ZPTEXT_BLANK ? 1 : 0;
}
int zpTextIsFakeBold(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->fakeBold ? 1 : 0;
}
int zpTextIsUnderlined(const ZPVisual* text) { return zpTDCharIsUnderlined(text); }
int zpTextIsStruck(const ZPVisual* text) { return zpTDCharIsStruck(text); }

// ---- Characters ---------------------------------------------------------------------------------

ZPVisual** zpTextExplode(DVKChain* pool, ZPVisual* text, int32_t* count) {
  // Splits a run into one text visual per laid-out character, each placed where the run had it.
  // The run keeps its own contents and the pieces are linked to nothing; zpPageSplitTextVisual
  // puts them into the page. The caller frees the array. The pieces belong to the pool, or to the
  // caller when pool is NULL.
  if (count) *count = 0;
  ZPText* run = zpVisualAsText(text);
  if (!run || !run->chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextExplode: not a text visual");
    return nullptr;
  }
  uint64_t n = run->chars->count;
  if (n > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "zpTextExplode: %llu codes", static_cast<unsigned long long>(n));
    return nullptr;
  }
  // Room for at least one pointer, so that a run without codes gives an array with a count of 0
  // and NULL is left to mean failure.
  auto** out = static_cast<ZPVisual**>(dvkMalloc((n ? n : 1) * sizeof(ZPVisual*), "zpTextExplode"));
  if (!out) return nullptr;
  uint16_t flags = run->flags;
  uint8_t breaks = run->lineBreakCount;
  // Cleared on the run itself so that every copy below starts without flags and breaks. They are
  // put back after the loop on success and failure alike, so nothing may return from inside the
  // loop. Only the first piece then receives them, which keeps a line break from being counted
  // once per character.
  run->flags = 0;
  run->lineBreakCount = 0;
  int32_t made = 0;
  bool failed = false;
  for (uint64_t i = 0; i < n && !failed; i++) {
    const ZPChar& c = run->chars->chars[i];
    if (zpTextPosIsUnset(&c)) continue;
    auto* one = static_cast<ZPText*>(dvkChainAlloc(pool, sizeof(ZPText)));
    ZPCharArray* chars = one ? zpCharArrayCreateFrom(pool, &c, 1) : nullptr;
    if (!chars) {
      failed = true;
      // A piece without its array is not in out yet, so the clean-up after the loop would miss it.
      // Memory from a pool is never freed singly.
      if (!pool) free(one);
      break;
    }
    // A shallow copy: font and attribute dictionaries stay shared with the run. Links, id, line
    // and array must be replaced at once, or the piece would seem to stand in the run's place and
    // write into its characters.
    memcpy(one, run, sizeof *one);
    one->header.next = one->header.prev = one->header.parent = nullptr;
    one->header.parentStamp = 0;
    one->header.id = zpNewVisualId();
    one->line = nullptr;
    one->chars = chars;
    one->nextPiece = nullptr;
    // A shaped chain has one owner, the run: the character is shaped again when it is laid out.
    one->cluster = nullptr;
    // A character carries its rise in ems (the layout scales it by the effective size). Its matrix
    // is placed so that laying it out again puts the glyph where the run had it.
    if (run->fontSize != 0) one->rise = run->rise / run->fontSize;
    // First laid out with the origin at 0,0 to see where the glyph lands, then moved by the
    // difference. If it lands at (0, 3) and the run had it at (100, 200), the origin becomes (100,
    // 197) and the second layout puts the glyph at (100, 200).
    ZPMatrix probe = one->matrix;
    probe.e = probe.f = 0;
    one->matrix = probe;
    zpTextComputeGlyphBoxes(one, &probe);
    ZPPoint landed = zpCharGetStart(&chars->chars[0]);
    ZPPoint start = zpCharGetStart(&c);
    one->matrix.e = start.x - landed.x;
    one->matrix.f = start.y - landed.y;
    ZPMatrix m = one->matrix;
    zpTextComputeGlyphBoxes(one, &m);
    out[made++] = &one->header;
  }
  run->flags = flags;
  run->lineBreakCount = breaks;
  if (failed) {
    if (!pool)
      for (int32_t i = 0; i < made; i++) {
        // out holds the addresses of the headers; the header is the start of a ZPText, so the cast
        // back and the free of the same address reach the whole piece.
        free(reinterpret_cast<ZPText*>(out[i])->chars);
        free(out[i]);
      }
    free(out);
    return nullptr;
  }
  if (made > 0) {
    auto* first = reinterpret_cast<ZPText*>(out[0]);
    first->flags = flags;
    first->lineBreakCount = breaks;
  }
  if (count) *count = made;
  return out;
}

int zpTextUsesChartwellFont(const ZPVisual* v) {
  const ZPText* text = zpVisualAsText(v);
  if (!text || !text->font) return 0;
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(text->font, name, sizeof name);
  return dvkStristr(name, "chartwell") ? 1 : 0;
}

// Gives the number of pieces or -1. A run without laid-out characters gives 0 and stays in the
// page as it was.
int32_t zpPageSplitTextVisual(ZPPage* page, ZPVisual* v, DVKBuffer* buffer) {
  if (!page || !zpVisualAsText(v)) return -1;
  int32_t count = 0;
  ZPVisual** parts = zpTextExplode(page->visPool, v, &count);
  if (!parts) return -1;
  // The page is changed before the buffer is filled, so -1 from a failed put does not mean that
  // the run is still whole; the pieces that could be added are in the buffer.
  if (count > 0) zpPageReplaceVisual(page, v, parts, count);
  int32_t result = count;
  for (int32_t i = 0; buffer && i < count; i++)
    if (dvkBufferPutPointer(buffer, parts[i]) != 0) result = -1;
  // Only the array of pointers is freed; the pieces live in the page's pool.
  free(parts);
  return result;
}
