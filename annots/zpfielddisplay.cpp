// Form-field display lists: see zpfielddisplay.h.
#include "annots/zpfielddisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot_write.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zppagedraw.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc_state.h"
#include "document/zpdocapi.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

// The most lines a field's text box or a list box's rows are laid out for.
constexpr float kMaxLines = 200;

// A negative component means no colour, so (-1, 0, 0) is absent while (0, 0, 0) is black.
bool hasColour(const int32_t c[3]) { return c[0] >= 0 && c[1] >= 0 && c[2] >= 0; }

// Maps 0..255 to 0..1 and clamps first, so 300 becomes 1.0 and a negative component 0.
ZPColour rgbOf(const int32_t c[3]) {
  ZPColour k{};
  k.kind = ZP_CS_DEVICE_RGB;
  k.count = 3;
  for (int i = 0; i < 3; i++) k.components[i] = float(std::clamp(c[i], 0, 255)) / 255.0f;
  return k;
}

ZPColour greyOf(float g) {
  ZPColour k{};
  k.kind = ZP_CS_DEVICE_GRAY;
  k.count = 1;
  k.components[0] = g;
  return k;
}

// The field rectangle in field space.
ZPRect fieldSpace(const ZPAcroForm* record) {
  // The absolute differences accept corners stored in either order. ZPRect lists top, left,
  // bottom, right, so a 100 by 20 field becomes {20, 0, 0, 100}.
  const float w = std::fabs(record->rect.right - record->rect.left);
  const float h = std::fabs(record->rect.top - record->rect.bottom);
  return ZPRect{h, 0, 0, w};
}

// Rejects empty and inverted rectangles as well as NaN or infinite edges, so callers may divide up
// the width and height without further checks.
bool usable(const ZPRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom) &&
         r.right > r.left && r.top > r.bottom;
}

// A galley made for a field's text: detached from the page, in the page's current pools.
ZPVisual* layOut(ZPPage* page, const std::u16string& text, ZPFont* font, float size, const ZPColour* fill,
                 uint8_t align, uint8_t vAlign, const ZPRect& rect) {
  ZPTLGalleyDesc desc{};
  desc.page = page->index;
  desc.text = text.c_str();
  desc.size = size;
  desc.fill = fill;
  desc.rect = rect;
  desc.align = align;
  desc.vAlign = vAlign;
  desc.font = font;
  desc.detached = 1;
  // Laying out a field must not enter the undo record. The suspension spans both attempts and is
  // lifted on the single way out.
  zpDocUndoSuspend(page->doc, 1);
  // The form's font first, then a sans serif of the system, then a fixed-pitch one.
  ZPTextGalley* galley = nullptr;
  for (const char* name : {"Arial", "Courier"}) {
    desc.fontName = name;
    // Clearing before each attempt leaves just the last attempt's error for the caller when both
    // fail.
    dvkErrorClear();
    if ((galley = zpTLGalleyCreateFromDesc(page->doc, &desc)) != nullptr) break;
    // The second attempt goes by name alone, so a form font that failed is not offered again.
    desc.font = nullptr;
  }
  zpDocUndoSuspend(page->doc, 0);
  return galley ? &galley->group.header : nullptr;
}

// The baseline of the first character the box shows; NAN when it shows none.
float firstBaseline(ZPVisual* galley) {
  // Looks at the galley's direct children; matrix.f is the vertical offset of the text, which is
  // its baseline.
  for (ZPVisual* v = zpGroupGetFirstChild(galley); v; v = zpVisualGetNext(v))
    if (ZPText* t = zpVisualAsText(v); t && zpTextGetRenderMode(v) != ZPTEXT_RENDER_INVISIBLE) return t->matrix.f;
  return NAN;
}

// The text laid out in rect; with a finite baseline, its first line set on that baseline (the box
// moved up or down so that it lands there).
ZPVisual* layOutOn(ZPPage* page, const ichar* text, ZPFont* font, float size, const ZPColour* fill, uint8_t align,
                   uint8_t vAlign, ZPRect rect, float baseline) {
  // A box fills itself with empty lines down to its bottom: a field far taller than its text (a
  // hostile file's) is laid out in the part its lines could fill.
  if (std::isfinite(baseline) || vAlign != 'M') rect.bottom = std::max(rect.bottom, rect.top - kMaxLines * size);
  // Copied so that it can be cut to ZPFIELD_TEXT_MAX UTF-16 units; both layouts below use the same
  // cut text.
  std::u16string cut(text);
  if (cut.size() > ZPFIELD_TEXT_MAX) cut.resize(ZPFIELD_TEXT_MAX);
  // A wanted baseline forces top alignment, so that the first line follows the top of the box when
  // the box is moved.
  ZPVisual* galley = layOut(page, cut, font, size, fill, align, std::isfinite(baseline) ? 'T' : vAlign, rect);
  // NAN covers a failed layout, no wanted baseline and a box without visible text; in these cases
  // the first result, possibly NULL, is returned as it is.
  const float at = galley && std::isfinite(baseline) ? firstBaseline(galley) : NAN;
  if (!std::isfinite(at) || std::fabs(at - baseline) < 0.01f) return galley;
  // The first layout served to measure and is released before the second. With a baseline of 5
  // where 8 is wanted, top and bottom both rise by 3 and the text is laid out again.
  zpVisListFreeTextLines(page, galley);
  rect.top += baseline - at;
  rect.bottom += baseline - at;
  return layOut(page, cut, font, size, fill, align, 'T', rect);
}

// A rectangle path of the page's current pool, off the page.
ZPVisual* rectPath(ZPPage* page, const ZPRect& r, const ZPColour* stroke, const ZPColour* fill, float width) {
  // The all-zero colour stands for no paint, since the drawing call gets a pointer either way.
  // With neither colour the paint type is set to none explicitly.
  ZPColour none{};
  ZPVisual* v = zpPageDrawRect(page, &r, nullptr, nullptr, 0, stroke ? stroke : &none, fill ? fill : &none, width);
  if (v && !stroke && !fill) zpPathSetPaintType(v, ZPPAINT_NONE);
  return v;
}

// The chain wrapped in a Clip group whose clipping path is the rectangle.
ZPVisual* clipTo(ZPPage* page, ZPVisual* chain, const ZPRect& r) {
  // The clipping path has to be the first child, with the chain linked behind it. On NULL the
  // chain still belongs to the caller, who must release its text lines.
  ZPVisual* clip = rectPath(page, r, nullptr, nullptr, 0);
  if (!clip) return nullptr;
  zpPathSetPaintType(clip, ZPPAINT_CLIP);
  zpVisualLink(clip, chain);
  return zpGroupCreate(page, ZPGROUP_CLIP, clip, nullptr);
}

// The background over r and the border inside it, half its width in from every edge (a border
// of width 0 draws nothing); NULL when the field has neither colour.
ZPVisual* frameIn(ZPPage* page, const ZPAcroForm* record, const ZPRect& r) {
  ZPVisual* first = nullptr;
  if (hasColour(record->background)) {
    ZPColour fill = rgbOf(record->background);
    first = rectPath(page, r, nullptr, &fill, 0);
  }
  // A NaN, infinite or negative width counts as 0, which means no border.
  const float b = std::isfinite(record->borderWidth) ? std::max(0.0f, record->borderWidth) : 0.0f;
  if (hasColour(record->borderColour) && b > 0) {
    ZPColour stroke = rgbOf(record->borderColour);
    // A stroke straddles its path, so the path moves in by half the width: a 100 by 20 field with
    // width 2 gets a path from 1 to 99 and 1 to 19, and the outer edge of the stroke meets the
    // field's edge.
    ZPRect in{r.top - b / 2, r.left + b / 2, r.bottom + b / 2, r.right - b / 2};
    // A border as wide as the field's shorter side leaves no usable rectangle; it is dropped and
    // the background stays.
    if (ZPVisual* border = usable(in) ? rectPath(page, in, &stroke, nullptr, b) : nullptr) {
      // The background comes first in the chain so that the border is painted over it.
      if (first) zpVisualLink(first, border);
      else first = border;
    }
  }
  return first;
}

// Visits a visual before its children, and children before the next sibling. The depth limit
// bounds the recursion: groups nested deeper are passed over. fn must leave the visual's links
// intact, as they are read after it returns.
template <typename Fn>
void walkTree(ZPVisual* first, Fn fn, int depth = 0) {
  if (depth > 64) return;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    fn(v);
    if (zpVisualIsGroup(v)) walkTree(zpGroupGetFirstChild(v), fn, depth + 1);
  }
}

}  // namespace

// Follows one reference. Without a document the reference itself comes back, so callers must check
// the kind of the result.
ZPObj* zpFieldObjLoaded(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF && doc) value = zpDocLoadObj(doc, value->payload.ref, nullptr);
  return value;
}

// A missing dictionary, a missing key and a failed load all give NULL with the error cleared, so
// optional entries can be looked up without leaving an error behind.
ZPObj* zpFieldEntryLoaded(ZPDoc* doc, ZPDict* dict, const char* key) {
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr;
  ZPObj* value = zpFieldObjLoaded(doc, entry ? zpDictEntryGetObj(entry) : nullptr);
  dvkErrorClear();
  return value;
}

// ---- Scope ---------------------------------------------------------------------------------------

ZPFieldBuildScope::ZPFieldBuildScope(ZPPage* page, ZPAcroForm* record)
    : page_(page), visPool_(nullptr), galleyPool_(nullptr), editCount_(0), ignoreChanges_(0), widgetMode_(0),
      ok_(false) {
  if (!page_ || !page_->doc || !record) return;
  // Parsing has to happen before the pools are exchanged; inside the scope it would run with the
  // record's pool in the page's place.
  if (!page_->parsed) {
    int status = 0;
    zpPageGetVisList(page_, &status);
    dvkErrorClear();
  }
  visPool_ = page_->visPool;
  galleyPool_ = page_->galleyPool;
  editCount_ = zpPageGetEditCount(page_);
  // From here on changes are ignored and the widget appearance mode is on; the old values are kept
  // for the destructor.
  ignoreChanges_ = zpDocChanges(page_->doc)->ignoreChanges;
  zpDocChanges(page_->doc)->ignoreChanges = 1;
  widgetMode_ = zpDocSetWidgetAppearanceMode(page_->doc, 1);
  if (!record->pool) record->pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK);
  // The scope is not ok, but the destructor still puts back the settings changed above, so callers
  // just test ok() and leave.
  if (!record->pool) return;
  page_->visPool = record->pool;
  page_->galleyPool = record->pool;
  ok_ = true;
}

// Puts back the pools, edit count, change tracking and appearance mode, so that building a field's
// display does not count as an edit of the page. The record keeps its pool, which holds the
// visuals just built.
ZPFieldBuildScope::~ZPFieldBuildScope() {
  if (!page_ || !page_->doc) return;
  page_->visPool = visPool_;
  page_->galleyPool = galleyPool_;
  zpPageSetEditCount(page_, editCount_);
  zpDocChanges(page_->doc)->ignoreChanges = ignoreChanges_;
  zpDocSetWidgetAppearanceMode(page_->doc, widgetMode_);
}

// ---- Builders ------------------------------------------------------------------------------------

ZPFont* zpAcroFormLoadDAFont(ZPDoc* doc, ZPAcroForm* record) {
  if (!doc || !record) return nullptr;
  // A font already held by the record wins. One loaded below is not stored there, so a later call
  // looks it up again.
  if (record->font) return record->font;
  if (!record->fontResource[0]) return nullptr;
  // The resource name is looked up in the Font dictionary of the field's DR.
  ZPDict* dr = zpAcroFormGetDR(record, record->widget);
  ZPDict* fonts = dr ? zpDictProbeDict(dr, "Font") : nullptr;
  ZPDict* dict = fonts ? zpDictProbeDict(fonts, record->fontResource) : nullptr;
  ZPFont* font = dict ? zpFontLoad(doc, dict, nullptr) : nullptr;
  // A font that cannot be found or loaded is no error: the layout falls back to fonts chosen by
  // name.
  dvkErrorClear();
  return font;
}

ZPVisual* zpAcroFormCreateFrameVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  if (!hasColour(record->background) && !hasColour(record->borderColour)) {
    if (!zpGetSavePDFA()) return nullptr;
    // When saving as PDF/A, a field without colours gets a white background so that it still has
    // something to draw. The colour is stored in the record, so later builds see it too.
    for (int i = 0; i < 3; i++) record->background[i] = 255;
  }
  return frameIn(page, record, fieldSpace(record));
}

// Lays the text out, puts the frame in front of it and clips both to the field. Without text the
// frame alone is built, and without either the result is NULL. A given rect replaces the field
// rectangle and turns off the single-line baseline placement.
ZPVisual* zpAcroFormCreateTextVisList(ZPPage* page, ZPAcroForm* record, const ichar* text, int32_t hAlign,
                                      int32_t vAlign, ZPFont* font, const ZPRect* rect, int withFrame) {
  if (!page || !page->doc || !record) return nullptr;
  const ZPRect field = rect ? *rect : fieldSpace(record);
  if (!usable(field)) return nullptr;
  const float b = std::isfinite(record->borderWidth) ? std::max(0.0f, record->borderWidth) : 0.0f;
  ZPVisual* galley = nullptr;
  if (text) {
    // Two points inside the border, as readers place a field's text.
    ZPRect box = field;
    // The clamps keep the box at least one point wide. A field from 0 to 100 with border 1 gives 3
    // to 97; a field just 4 wide gives 3 to 4 instead of an inverted box.
    box.left = std::min(box.left + b + 2, box.right - 1);
    box.right = std::max(box.right - b - 2, box.left + 1);
    float size = float(record->fontSize);
    const float h = field.top - field.bottom;
    // No font size means automatic: 12 for multi-line, else 0.66 of the height inside the border,
    // kept within 4 to 12. Height 20 with border 1 gives 11.88; height 30 would give 18.48 and is
    // cut to 12.
    if (!(size > 0)) size = (record->flags & ZPFIELD_MULTILINE) ? 12.0f : std::clamp((h - 2 * b) * 0.66f, 4.0f, 12.0f);
    const int32_t* c = record->textColour;
    ZPColour fill = c[0] >= 0 ? rgbOf(c) : greyOf(0);
    // Unknown alignments fall back to left here and to top below.
    const uint8_t align = hAlign == 'C' || hAlign == 'R' ? uint8_t(hAlign) : uint8_t('L');
    const uint8_t va = vAlign == 'M' ? 'M' : 'T';
    // One line of a field that is not multi-line sits where readers put it: its baseline 0.4 sizes
    // below the middle.
    const bool oneLine = !rect && !(record->flags & ZPFIELD_MULTILINE) && !istrchr(text, u'\n') && !istrchr(text, u'\r');
    // A field 20 high with size 10 puts the baseline at 10 - 4 = 6 above its bottom. NAN leaves
    // the placing to the vertical alignment.
    const float baseline = oneLine ? field.bottom + 0.5f * h - 0.4f * size : NAN;
    if (!font) font = zpAcroFormLoadDAFont(page->doc, record);
    // Text that cannot be laid out fails the whole build; no frame is returned without its text.
    if (!(galley = layOutOn(page, text, font, size, &fill, align, va, box, baseline))) return nullptr;
  }
  ZPVisual* chain = galley;
  if (withFrame) {
    if (ZPVisual* frame = frameIn(page, record, field)) {
      // The frame can be two visuals, background and border, so the text goes behind the last one.
      if (galley) zpVisualLink(zpVisualListGetLast(frame), galley);
      chain = frame;
    }
  }
  if (!chain) return nullptr;
  ZPVisual* group = clipTo(page, chain, field);
  // Text lines hold buffers that must be released separately from the visuals, hence this step
  // when the clip group fails.
  if (!group) zpVisListFreeTextLines(page, chain);
  return group;
}

// A NULL value still yields the frame, so an empty field keeps its background and border.
ZPVisual* zpTextFieldCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  return zpAcroFormCreateTextVisList(page, record, record->value, record->hAlign, record->vAlign, nullptr, nullptr, 1);
}

int zpAcroFormChoiceDisplayText(const ZPAcroForm* record, std::u16string* text) {
  text->clear();
  if (!record) return 0;
  bool any = false;
  // Several selections apply to list boxes alone; a combo box shows one value whatever its flags
  // say.
  const bool several = !(record->flags & ZPFIELD_COMBO) && (record->flags & ZPFIELD_MULTISELECT) &&
                       record->selectedCount > 0 && record->selectedIndexes;
  if (several) {
    for (int32_t i = 0; i < record->selectedCount; i++) {
      const int32_t at = record->selectedIndexes[i];
      // Indexes come from the record and may not fit its options. With options A, B, C and indexes
      // 0, 9, 2 the text is "A", a line break, "C".
      if (at < 0 || at >= record->optionCount || !record->optionTexts || !record->optionTexts[at]) continue;
      if (any) *text += u'\n';
      *text += record->optionTexts[at];
      // Set even for an empty option text, so that the next one still gets its line break.
      any = true;
    }
  } else if (record->selected >= 0 && record->selected < record->optionCount && record->optionTexts &&
             record->optionTexts[record->selected]) {
    *text = record->optionTexts[record->selected];
    any = true;
  } else if ((record->flags & ZPFIELD_COMBO) && record->value && record->value[0]) {
    // An editable combo box's own text is no option.
    *text = record->value;
    any = true;
  }
  return any ? 1 : 0;
}

ZPVisual* zpComboFieldCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  std::u16string text;
  // No choice passes NULL rather than an empty string, so that no text is laid out and the frame
  // stands alone.
  const bool any = zpAcroFormChoiceDisplayText(record, &text);
  return zpAcroFormCreateTextVisList(page, record, any ? text.c_str() : nullptr, 'L', 'T', nullptr, nullptr, 1);
}

namespace {

// Whether the button shows its on state: AS names its on state (or, without appearances to name
// one, any state but Off).
bool buttonOn(const ZPAcroForm* record) {
  if (!record->state) return false;
  // Names are interned, so comparing pointers compares the names.
  if (record->state == record->onState) return true;
  ZPDict* ap = zpDictProbeDict(record->widget, "AP");
  dvkErrorClear();
  // With an AP present, a state other than the on state means off; the Off test decides just when
  // there is no AP.
  return !ap && record->state != zpNameIntern("Off");
}

}  // namespace

ZPVisual* zpCheckBoxCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  const ZPRect r = fieldSpace(record);
  ZPColour black = greyOf(0);
  // The field's own background and border where it has them, else a black square.
  ZPVisual* square = frameIn(page, record, r);
  if (!square) square = rectPath(page, r, &black, nullptr, 0);
  // The frame or square by itself is the off state.
  if (!square || !buttonOn(record)) return square;
  const float w = r.right - r.left, h = r.top - r.bottom;
  ZPVisual* last = zpVisualListGetLast(square);
  // The cross is inset by a tenth on every side: in a 20 by 20 field the lines run from (2, 2) to
  // (18, 18) and from (2, 18) to (18, 2). If a line fails, what has been drawn is still returned.
  ZPVisual* one = zpPageDrawLineAfter(page, last, r.left + w / 10, r.bottom + h / 10, r.right - w / 10,
                                      r.top - h / 10, &black, nullptr);
  if (one)
    zpPageDrawLineAfter(page, one, r.left + w / 10, r.top - h / 10, r.right - w / 10, r.bottom + h / 10, &black,
                        nullptr);
  return square;
}

ZPVisual* zpRadioButtonCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  ZPRect r = fieldSpace(record);
  const float w = r.right - r.left, h = r.top - r.bottom;
  // The shorter side sizes the circles so that they stay round and centred. A 30 by 20 field gets
  // a ring 18 across and a dot of 9, or a dot of 12 inside its own frame.
  const float side = std::min(w, h);
  const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  auto square = [&](float s) { return ZPRect{cy + s / 2, cx - s / 2, cy - s / 2, cx + s / 2}; };
  ZPColour black = greyOf(0), white = greyOf(1);
  // The field's own background and border where it has them, else a black ring on white.
  ZPVisual* first = frameIn(page, record, r);
  // Inside the field's own frame the dot is as large as readers draw it.
  const float dotSide = first ? 0.6f : 0.45f;
  if (!first) {
    const ZPRect outer = square(side * 0.9f);
    first = zpPageDrawEllipse(page, &outer, nullptr, 0, &black, &white, 2);
  }
  if (!first) return nullptr;
  // A dot that cannot be drawn is left out and the button is still returned.
  if (buttonOn(record)) {
    const ZPRect inner = square(side * dotSide);
    ZPColour none{};
    const int32_t* c = record->textColour;
    ZPColour dot = c[0] >= 0 ? rgbOf(c) : black;
    if (ZPVisual* v = zpPageDrawEllipse(page, &inner, nullptr, 0, &none, &dot, 0))
      zpVisualLink(zpVisualListGetLast(first), v);
  }
  return first;
}

// A list box as readers draw one from its data: from the top index on, one option a line 1.1 sizes
// apart, each selected one white on a black bar.
ZPVisual* zpListBoxCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  const ZPRect field = fieldSpace(record);
  const float b = std::isfinite(record->borderWidth) ? std::max(0.0f, record->borderWidth) : 0.0f;
  const float size = record->fontSize > 0 ? float(record->fontSize) : 12.0f;
  ZPVisual* first = frameIn(page, record, field);
  ZPVisual* last = first ? zpVisualListGetLast(first) : nullptr;
  // Appends a visual or a whole chain and moves last to its end, so the order of the calls is the
  // painting order.
  auto add = [&](ZPVisual* v) {
    if (!v) return;
    if (last) zpVisualLink(last, v);
    else first = v;
    last = zpVisualListGetLast(v);
  };
  ZPFont* font = zpAcroFormLoadDAFont(page->doc, record);
  // A single selected index takes precedence; the index array is consulted when that index is
  // negative.
  auto selected = [&](int32_t i) {
    if (record->selected >= 0) return i == record->selected;
    for (int32_t k = 0; record->selectedIndexes && k < record->selectedCount; k++)
      if (record->selectedIndexes[k] == i) return true;
    return false;
  };
  ZPColour black = greyOf(0), white = greyOf(1);
  const int32_t* c = record->textColour;
  ZPColour ink = c[0] >= 0 ? rgbOf(c) : black;
  // y is the baseline of the row. A field 50 high with size 10 gives 39, 28, 17, 6 and -5; the
  // next, -16, is below -size and ends the loop. A row crossing the bottom edge is drawn and then
  // clipped.
  float y = field.top - 1.1f * size;
  // A negative top index starts at the first option, and one past the end gives no rows. The row
  // limit keeps a very tall field from laying out thousands of lines.
  for (int32_t i = std::max(0, record->topIndex), rows = 0;
       i < record->optionCount && record->optionTexts && y > -size && rows < kMaxLines; i++, rows++, y -= 1.1f * size) {
    const bool on = selected(i);
    // The bar goes in before the text so that the text paints over it. It spans 1.1 sizes, from y
    // - 0.2 to y + 0.9 sizes, so bars of neighbouring selected rows meet without a gap.
    if (on) add(rectPath(page, ZPRect{y + 0.9f * size, field.left + b, y - 0.2f * size, field.right - b}, nullptr,
                         &black, 0));
    // An empty option keeps its row and its bar but has no text to lay out.
    if (!record->optionTexts[i] || !record->optionTexts[i][0]) continue;
    // Taller than the row on purpose: the box needs room for a line, and layOutOn then moves it
    // until the baseline is y.
    ZPRect box{y + 2 * size, field.left + b + 2, y - size, field.right - b};
    ZPVisual* text = layOutOn(page, record->optionTexts[i], font, size, on ? &white : &ink, 'L', 'T', box, y);
    if (!text) {
      // One failed row gives up the whole list, so the lines of the earlier rows are released
      // first.
      zpVisListFreeTextLines(page, first);
      return nullptr;
    }
    add(text);
  }
  if (!first) return nullptr;
  ZPVisual* group = clipTo(page, first, field);
  if (!group) zpVisListFreeTextLines(page, first);
  return group;
}

ZPVisual* zpButtonFieldCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record) return nullptr;
  // Radio is tested before push button, so a record with both flags is drawn as a radio button.
  if (record->flags & ZPFIELD_RADIO) return zpRadioButtonCreateVisList(page, record);
  if (record->flags & ZPFIELD_PUSHBUTTON) return nullptr;
  return zpCheckBoxCreateVisList(page, record);
}

ZPVisual* zpAcroFormCreateVisList(ZPPage* page, ZPAcroForm* record) {
  if (!page || !page->doc || !record) return nullptr;
  // The order matters: the walk that releases the text lines reads visuals living in the record's
  // pool, so it has to run before the pool is freed. Pointers to the old appearance are invalid
  // afterwards, even when the new build fails.
  if (record->appearance) zpVisListFreeTextLines(page, record->appearance);
  record->appearance = nullptr;
  dvkChainFree(record->pool);
  record->pool = nullptr;
  // Opened after the pool was dropped, so that the scope makes a fresh one for the new list.
  ZPFieldBuildScope scope(page, record);
  if (!scope.ok()) return nullptr;
  ZPVisual* list = nullptr;
  switch (record->kind) {
    case ZPFIELD_BUTTON: list = zpButtonFieldCreateVisList(page, record); break;
    case ZPFIELD_TEXT: list = zpTextFieldCreateVisList(page, record); break;
    case ZPFIELD_CHOICE:
      list = (record->flags & ZPFIELD_COMBO) ? zpComboFieldCreateVisList(page, record)
                                             : zpListBoxCreateVisList(page, record);
      break;
    default: break;
  }
  // Built in field space already: the rectangle's lower-left corner is the origin.
  record->appearance = list;
  // The box changes together with a new list; without one the old value stays.
  if (list) record->bbox = fieldSpace(record);
  return list;
}

// Releases the line buffers of the galleys in a chain, groups included, but not the visuals.
// Clearing firstLine makes a further visit to the same galley harmless, which matters because
// several text groups can lead to one galley.
void zpVisListFreeTextLines(ZPPage*, ZPVisual* first) {
  walkTree(first, [](ZPVisual* v) {
    ZPTLine* line = zpGroupIsText(v) ? zpVisualGetTLine(v) : nullptr;
    ZPTextGalley* galley = line ? line->galley : nullptr;
    if (!galley) return;
    if (galley->firstLine) zpTLReleaseChainBuffers(galley->firstLine);
    galley->firstLine = nullptr;
    galley->spareLines = nullptr;
    galley->spareCount = 0;
  });
}

// ---- Widget appearance dictionaries and shifts -----------------------------------------------------

ZPDict* zpWidgetGetNormalAppearanceDict(ZPDict* widget, ZPPage* page) {
  if (!widget) return nullptr;
  ZPDoc* doc = page ? page->doc : nullptr;
  ZPObj* ap = zpFieldEntryLoaded(doc, widget, "AP");
  // A missing AP raises an error; the other ways to NULL below raise none here.
  if (!ap || ap->kind != ZPOBJ_DICT) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("AcroForm Text Field appearance dict"));
    return nullptr;
  }
  ZPObj* n = zpFieldEntryLoaded(doc, ap->payload.dict, "N");
  // A dictionary under N holds one stream per state, and AS names the one that counts: with AS
  // /Yes the entry Yes is taken. Without an AS name there is nothing to choose.
  if (n && n->kind == ZPOBJ_DICT) {
    ZPObj* as = zpDictProbe(widget, "AS");
    dvkErrorClear();
    if (!as || as->kind != ZPOBJ_NAME) return nullptr;
    n = zpFieldEntryLoaded(doc, n->payload.dict, zpNameGetStr(as->payload.name));
  }
  return n && n->kind == ZPOBJ_STREAM && n->payload.stream ? n->payload.stream->dict : nullptr;
}

namespace {

// The widget of a form group drawn for a widget (a form control, or a Form group a field owns).
ZPDict* widgetOf(ZPVisual* form) {
  // The kind is checked before the cast, since the fields member exists just in form groups.
  if (!form || !(zpVisualIsFormGroup(form) || zpVisualIsFormControl(form))) return nullptr;
  ZPAcroForm* owner = reinterpret_cast<ZPFormGroup*>(form)->fields;
  return owner ? owner->widget : nullptr;
}

void shiftAll(ZPPage* page, ZPVisual* first, float dx, float dy) {
  const ZPMatrix move{1, 0, 0, 1, dx, dy};
  zpVisualListTransform(page, first, nullptr, &move, 1);
}

}  // namespace

// Measures what the form shows, writes that box to the widget's Rect, moves the visuals to the
// origin and notes the shift in Tx and Ty. Visuals at left 100, bottom 200 move by (-100, -200),
// and zpWidgetFormShiftBack later reads these entries to undo it.
void zpWidgetFormShiftToOrigin(ZPPage* page, ZPVisual* form, ZPVisual* first) {
  ZPDict* widget = widgetOf(form);
  ZPObj* rectObj = widget ? zpDictProbe(widget, "Rect") : nullptr;
  dvkErrorClear();
  if (!rectObj || rectObj->kind != ZPOBJ_ARRAY || !first) return;
  bool any = false;
  ZPRect box{};
  walkTree(first, [&](ZPVisual* v) {
    // Groups are skipped because their children are measured one by one.
    if (zpVisualIsGroup(v) || v->removed || v->hidden) return;
    ZPRect b = zpVisualGetBBox(v);
    dvkRectNormalise(&b);
    // The second test admits flat boxes, such as that of a horizontal line, which usable refuses;
    // a NaN edge fails both.
    if (!usable(b) && !(b.right >= b.left && b.top >= b.bottom)) return;
    if (!any) box = b;
    else box = ZPRect{std::max(box.top, b.top), std::min(box.left, b.left), std::min(box.bottom, b.bottom),
                      std::max(box.right, b.right)};
    any = true;
  });
  if (!any) return;
  // Written before anything moves, so a failure leaves the visuals where they are and no shift
  // noted.
  if (zpRectToArray(&box, rectObj->payload.array)) {
    dvkErrorClear();
    return;
  }
  shiftAll(page, first, -box.left, -box.bottom);
  zpDictPutReal(widget, "Tx", -box.left);
  zpDictPutReal(widget, "Ty", -box.bottom);
  dvkErrorClear();
}

void zpWidgetFormShiftBack(ZPPage* page, ZPVisual* form, ZPVisual* first) {
  ZPDict* widget = widgetOf(form);
  if (!widget) return;
  ZPObj* tx = zpDictProbe(widget, "Tx");
  ZPObj* ty = zpDictProbe(widget, "Ty");
  dvkErrorClear();
  // Both entries must be reals, as the shift to the origin writes them; otherwise nothing moves.
  if (!tx || !ty || tx->kind != ZPOBJ_REAL || ty->kind != ZPOBJ_REAL) return;
  const float x = zpObjGetReal(tx), y = zpObjGetReal(ty);
  // Tx and Ty hold the shift already made, so the way back is their negative: Tx -100 moves the
  // visuals 100 to the right.
  if (std::isfinite(x) && std::isfinite(y)) shiftAll(page, first, -x, -y);
  // Removed even when the values were not finite, so that a second call does not move the visuals
  // again.
  zpDictRemove(widget, zpNameIntern("Tx"));
  zpDictRemove(widget, zpNameIntern("Ty"));
  dvkErrorClear();
}

int zpVisualIsFormControl(const ZPVisual* visual) {
  return visual && zpVisualIsGroup(visual) && zpGroupGetKind(visual) == ZPGROUP_FORM_CONTROL ? 1 : 0;
}

ZPVisual* zpWidgetCreateVisListFromValue(ZPPage* page, ZPDict* widget, ZPRect* rect) {
  if (!page || !page->doc || !widget) return nullptr;
  ZPAcroForm* record = zpPageFindFieldByWidget(page, widget);
  dvkErrorClear();
  if (!record || !usable(record->rect)) return nullptr;
  // Notes whether a usable appearance stream is stored, which the text and choice fields below go
  // by.
  const bool stored = zpAnnotGetAppearanceStream(widget, 1) != nullptr;
  ZPObj* ap = zpFieldEntryLoaded(page->doc, widget, "AP");
  bool build = false;
  if (record->kind == ZPFIELD_TEXT || record->kind == ZPFIELD_CHOICE) {
    ZPDict* form = zpDocGetAcroForm(page->doc);
    ZPObj* need = form ? zpFieldObjLoaded(page->doc, zpDictProbe(form, "NeedAppearances")) : nullptr;
    dvkErrorClear();
    // Text and choice fields are built when no stream is stored, or when the form's
    // NeedAppearances is true and the stored one may not match the value.
    build = !stored || (need && need->kind == ZPOBJ_BOOL && zpObjGetBool(need));
  } else if (record->kind == ZPFIELD_BUTTON && !(record->flags & ZPFIELD_PUSHBUTTON)) {
    // Check boxes and radio buttons are built just when there is no AP at all. An AP without a
    // stream for the current state is respected, since off states often have none.
    build = !ap;
  }
  if (!build) return nullptr;
  ZPVisual* list = zpAcroFormCreateVisList(page, record);
  dvkErrorClear();
  // The list is in field space with its origin at the lower-left corner, so the caller needs the
  // record's rectangle to place it. Without a list, rect is left alone.
  if (list && rect) *rect = record->rect;
  return list;
}
