// Reading a page's form-field records from the AcroForm field tree and the page's Annots.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_da.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_appear.h"
#include "annots/zpannot_internal.h"
#include "annots/zpfannot_write.h"
#include "annots/zppageannots.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

// The state of one page read: the list so far and the walk's bounds.
struct FieldRead {
  ZPPage* page;
  ZPDict* acroForm;
  // Object number of the page's dictionary, 0 when the page has none; readTree compares P
  // references with it.
  uint32_t pageId;
  ZPAcroForm* first = nullptr;
  ZPAcroForm* tail = nullptr;
  // Shared by the tree walk and the Annots walk, so ZPFIELD_MAX_NODES bounds their sum.
  int64_t nodes = 0;
  std::unordered_set<ZPDict*> seen;  // field-tree nodes met on this walk: a Kids cycle ends here
  std::unordered_set<ZPDict*> widgets;  // the widgets of the records read
  // The first error stops both walks; the records already linked from first are kept.
  int status = 0;
};

// zpPageAddFieldWidget hands back the old tail when a widget gives no record, so a changed tail is
// the sign of success. Only then is the widget noted, which leaves readAnnots free to try a
// refused one again.
void add(FieldRead& read, ZPDict* widget, ZPDict* fallback) {
  ZPAcroForm* added = zpPageAddFieldWidget(read.page, read.tail, widget, fallback, read.acroForm);
  if (added && added != read.tail) {
    read.widgets.insert(widget);
    if (!read.first) read.first = added;
    read.tail = added;
  }
}

// The field-tree step. Fields are read, never changed: an item whose P is null (its page was
// deleted, or it never had one) is passed over and stays in the form for the pages that show it.
void readTree(FieldRead& read, ZPArray* array, ZPDict* parent, int depth) {
  if (read.status || depth >= ZPFIELD_MAX_DEPTH) return;
  for (int32_t i = 0, n = zpArrayGetCount(array); i < n && !read.status; i++) {
    if (++read.nodes > ZPFIELD_MAX_NODES) {
      read.status = ZPFIELD_ERR(DVK_ERR_LIMIT_CHECK, "The form has more than %d fields", int(ZPFIELD_MAX_NODES));
      return;
    }
    ZPObj* item = zpArrayGet(array, i);
    if (!item || item->kind != ZPOBJ_DICT) {
      // A null from zpArrayGet may leave an error recorded; it is cleared because a bad entry is
      // skipped and must not look like a failure of the read.
      if (!item) dvkErrorClear();
      continue;
    }
    ZPDict* d = item->payload.dict;
    // Also drops a node listed twice, not only one that closes a cycle.
    if (!read.seen.insert(d).second) continue;
    ZPName* key = zpNameFind("P");
    // The raw entry is wanted here, with its reference unresolved: the page is recognised by
    // object number. On page object 12 a P of 15 0 R is passed over.
    ZPDictEntry* p = key ? zpDictFind(d, key) : nullptr;
    if (!p || p->value.kind == ZPOBJ_NULL) continue;
    if (p->value.kind == ZPOBJ_REF && p->value.payload.ref != read.pageId) continue;
    ZPObj* kids = zpDictProbe(d, "Kids");
    // A node is entered only if it has passed the P test itself. Widgets below a field node that
    // has no P are therefore not reached here, but through the page's Annots.
    if (kids && kids->kind == ZPOBJ_ARRAY) readTree(read, kids->payload.array, d, depth + 1);
    else add(read, d, parent);
  }
}

// Picks up the widgets on the page that the tree walk gave no record for. It runs from the last
// annotation to the first, so their records follow those of the tree in reverse Annots order.
void readAnnots(FieldRead& read, ZPArray* annots) {
  for (int32_t i = zpArrayGetCount(annots) - 1; i >= 0 && !read.status; i--) {
    if (++read.nodes > ZPFIELD_MAX_NODES) {
      read.status = ZPFIELD_ERR(DVK_ERR_LIMIT_CHECK, "The page has more than %d widgets", int(ZPFIELD_MAX_NODES));
      return;
    }
    ZPObj* item = zpArrayGet(annots, i);
    if (!item) {
      dvkErrorClear();
      continue;
    }
    ZPDict* d = item->kind == ZPOBJ_DICT ? item->payload.dict : nullptr;
    if (!d || !zpAnnotNameIs(zpDictProbe(d, "Subtype"), "Widget")) continue;
    // A widget usually appears in both the field tree and Annots; without this test it would get
    // two records.
    if (read.widgets.count(d)) continue;
    add(read, d, read.acroForm);
  }
}

// A colour array of MK as 0xRRGGBB bytes; false for another length.
bool mkColour(ZPPage* page, ZPArray* array, int32_t out[3]) {
  // The length selects the colour space: 1 is grey, 3 is RGB, 4 is CMYK. For CMYK {0, 1, 1, 0.2}
  // red is (1 - 0) * (1 - 0.2) = 0.8, stored as 204, and green and blue are 0.
  const int32_t n = zpArrayGetCount(array);
  if (n != 1 && n != 3 && n != 4) return false;
  float c[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < n; i++) {
    ZPObj* v = zpArrayGet(array, i);
    float x = 0;
    if (!v || !zpObjGetFiniteNumber(v, &x)) dvkErrorClear();
    c[i] = std::clamp(x, 0.0f, 1.0f);
  }
  float rgb[3];
  if (n == 1) rgb[0] = rgb[1] = rgb[2] = c[0];
  else if (n == 3) std::copy(c, c + 3, rgb);
  else
    for (int k = 0; k < 3; k++) rgb[k] = (1 - c[k]) * (1 - c[3]);
  (void)page;
  // Rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and is stored as 128.
  for (int k = 0; k < 3; k++) out[k] = int32_t(std::lround(rgb[k] * 255));
  return true;
}

// Each early return leaves the remaining members as they were when the record was created. Without
// MK the border width is not read either, although it comes from BS.
void readMK(ZPAcroForm* r, ZPPage* page) {
  ZPDict* mk = zpDictProbeDict(r->widget, "MK");
  if (!mk) return;
  ZPObj* bg = zpDictProbe(mk, "BG");
  if (bg && bg->kind == ZPOBJ_ARRAY && !mkColour(page, bg->payload.array, r->background)) {
    // An unusable BG array gives a white background with a black border colour and ends the
    // reading, so BC and BS are not looked at.
    for (int k = 0; k < 3; k++) r->background[k] = 255, r->borderColour[k] = 0;
    return;
  }
  ZPObj* bc = zpDictProbe(mk, "BC");
  if (bc && bc->kind == ZPOBJ_ARRAY && !mkColour(page, bc->payload.array, r->borderColour)) {
    for (int k = 0; k < 3; k++) r->borderColour[k] = 255;
    return;
  }
  ZPDict* bs = zpDictProbeDict(r->widget, "BS");
  ZPObj* w = bs ? zpDictProbe(bs, "W") : nullptr;
  // No BS or no W gives 0, and the clamp turns a width of 2500 into 1000.
  r->borderWidth = w && w->kind == ZPOBJ_INT ? float(std::clamp<int64_t>(w->payload.i, 0, 1000)) : 0;
}

// Runs the DA; false when it could not be run (the reading of the record then ends).
bool readDA(ZPAcroForm* r, ZPPage* page) {
  // The widget's own lookup comes first, then the form-wide DA if it is a string. With neither, an
  // empty string is run, which yields the default graphics state rather than an error.
  const char* da = zpFieldGetDA(r->widget);
  if (!da && r->acroForm) {
    ZPObj* v = zpDictProbe(r->acroForm, "DA");
    if (v && v->kind == ZPOBJ_STRING) da = zpFieldGetDA(r->acroForm);
  }
  if (!da) da = "";
  ZPGState state;
  memset(&state, 0, sizeof state);
  if (zpPageRunDA(page, da, &state)) return false;
  // Fractions are cut off, so 9.7 becomes 9 and 1.9 becomes 1, which then falls under the
  // automatic size below. A size that is not finite counts as 0.
  float size = std::isfinite(state.fontSize) ? std::trunc(state.fontSize) : 0;
  if (size > 10000) size = 10000;
  // A size of 1 or less asks for an automatic one. Multi-line fields get 10; others get 80 percent
  // of the height, so a field 20 high gets 16, and one with no height gets 8.
  if (size <= 1) {
    if (r->flags & ZPFIELD_MULTILINE) size = 10;
    else {
      size = std::round((r->rect.top - r->rect.bottom) * 0.8f);
      if (size < 1) size = 8;
      if (size > 10000) size = 10000;
    }
  }
  r->fontSize = int32_t(size);
  snprintf(r->fontResource, sizeof r->fontResource, "%s", state.fontResourceName);
  // The colour comes packed as 0xRRGGBB: 0xFF8000 is split into 255, 128 and 0.
  uint32_t rgb = zpColourGetRGBValue(page, &state.fillColour);
  r->textColour[0] = int32_t((rgb >> 16) & 0xFF);
  r->textColour[1] = int32_t((rgb >> 8) & 0xFF);
  r->textColour[2] = int32_t(rgb & 0xFF);
  return true;
}

void readAlignment(ZPAcroForm* r) {
  ZPObj* q = zpFieldGetInherited(r->widget, "Q", ZPOBJ_INT);
  // Only 1 (centred) and 2 (right) are taken over; a missing Q or another number is left-aligned.
  const int64_t v = q ? q->payload.i : 0;
  zpAcroFormSetAlignment(r, v == 1 || v == 2 ? int32_t(v) : 0, r->flags & ZPFIELD_MULTILINE ? 1 : 0);
}

// Depth-first over a display list, groups entered; fn returns false to stop.
template <typename Fn>
bool walkList(ZPVisual* first, Fn fn, int depth = 0) {
  // Groups nested too deeply are skipped, not treated as a stop: true lets the walk go on with the
  // next sibling.
  if (depth > ZP_DRAVIK_GROUP_LEVELS) return true;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    if (!fn(v)) return false;
    // A stop inside a group has to be passed up, or the outer levels would go on calling fn after
    // it had its answer.
    if (zpVisualIsGroup(v) && !walkList(zpGroupGetFirstChild(v), fn, depth + 1)) return false;
  }
  return true;
}

void readAppearance(ZPAcroForm* r, ZPPage* page) {
  // The pool is made only for a widget that has a normal appearance to read.
  ZPStream* n = zpAnnotGetAppearanceStream(r->widget, 1);
  // Having no appearance is normal for a widget, so no error is left behind.
  if (!n) {
    dvkErrorClear();
    return;
  }
  if (!r->pool) r->pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK);
  if (!r->pool) return;
  // A copy is handed over, so the call cannot alter the record's own rectangle.
  ZPRect box = r->rect;
  r->appearance = zpAnnotReadDictAppearance(page, r->widget, r->pool, &box);
  if (!r->appearance) dvkErrorClear();
  ZPDict* nd = zpStreamGetDict(n);
  ZPObj* bb = nd ? zpDictProbe(nd, "BBox") : nullptr;
  if (bb && bb->kind == ZPOBJ_ARRAY && zpArrayGetCount(bb->payload.array) == 4) {
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++) zpObjGetFiniteNumber(zpArrayGet(bb->payload.array, i), &v[i]);
    // The corners may come in any order and are sorted here: [10 30 0 5] gives top 30, left 0,
    // bottom 5, right 10.
    r->bbox = {std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
  }
  dvkErrorClear();
}

// Needs readDA and readAppearance to have run, as it uses the results of both. An existing
// appearance decides alone: its first text with a font supplies it, and if it has none the font
// stays null without trying the DA's resource name.
void readFont(ZPAcroForm* r, ZPPage* page) {
  ZPFont* font = nullptr;
  if (r->appearance) {
    walkList(r->appearance, [&](ZPVisual* v) {
      if (v->type == ZPVISUAL_TEXT) font = reinterpret_cast<ZPText*>(v)->font;
      return font == nullptr;
    });
  } else if (r->fontResource[0]) {
    ZPDict* dr = zpAcroFormGetDR(r, r->widget);
    ZPDict* fonts = dr ? zpDictProbeDict(dr, "Font") : nullptr;
    ZPDict* dict = fonts ? zpDictProbeDict(fonts, r->fontResource) : nullptr;
    if (dict) font = zpFontLoad(page->doc, dict, nullptr);
    if (!font) dvkErrorClear();
  }
  r->font = font;
  if (font) {
    char name[ZPACROFORM_FONT_TEXT] = "";
    zpFontGetName(font, name, sizeof name);
    zpFontNameSplitStyle(nullptr, r->fontFamily, sizeof r->fontFamily, name);
    // When splitting off the style leaves no family, the whole font name stands in.
    if (!r->fontFamily[0]) snprintf(r->fontFamily, sizeof r->fontFamily, "%s", name);
  }
}

// A push button's appearance is trivial when it paints no path, or one path that is not opaque.
bool trivialAppearance(ZPAcroForm* r) {
  if (!r->appearance) return true;
  int painted = 0;
  float alpha = 1;
  // Only painted paths count; text and images are passed over. The walk ends at the second one,
  // since two already settle the answer, so alpha matters only when exactly one was found.
  walkList(r->appearance, [&](ZPVisual* v) {
    if (v->type != ZPVISUAL_PATH) return true;
    const uint16_t paint = reinterpret_cast<ZPPath*>(v)->paintType;
    if (paint == ZPPAINT_FILL_STROKE || paint == ZPPAINT_FILL_STROKE_EO || paint == ZPPAINT_FILL ||
        paint == ZPPAINT_FILL_EO || paint == ZPPAINT_STROKE || paint == ZPPAINT_SHADE) {
      painted++;
      alpha = zpVisualComputeAlpha(v);
    }
    return painted < 2;
  });
  return painted == 0 || (painted == 1 && alpha != 1.0f);
}

// May change kind from a plain button to a link or icon button. If the DA cannot be run, the
// record is still kept with its caption.
void readButton(ZPAcroForm* r, ZPPage* page) {
  r->value = zpFieldGetButtonCaption(r->widget);
  if (!readDA(r, page)) return;
  if (!(r->flags & ZPFIELD_PUSHBUTTON)) {
    // Check boxes and radio buttons need only their state names; no appearance or font is read for
    // them.
    zpAcroFormReadStateNames(r);
    return;
  }
  ZPObj* tu = zpFieldOwn(r->widget, "TU");
  // The tooltip is considered as an address only when the widget has no AP. On a match the record
  // takes over tip; otherwise it is freed below.
  char* tip = tu && !zpDictProbe(r->widget, "AP") ? zpAnnotUTF8Of(tu) : nullptr;
  if (tip && dvkIsWebAddress(tip)) {
    r->kind = ZPFIELD_LINK_BUTTON;
    r->linkAddress = tip;
    return;
  }
  free(tip);
  readAppearance(r, page);
  if (trivialAppearance(r)) {
    r->kind = ZPFIELD_LINK_BUTTON;
  } else {
    ZPDict* mk = zpDictProbeDict(r->widget, "MK");
    ZPObj* icon = mk ? zpDictProbe(mk, "I") : nullptr;
    if (icon && icon->kind == ZPOBJ_STREAM) r->kind = ZPFIELD_ICON_BUTTON;
  }
  if (r->kind != ZPFIELD_LINK_BUTTON) zpAcroFormGetActionType(r);
}

// The order matters: readFont uses the resource name from readDA and the display list from
// readAppearance, and the test for a picture needs that display list too.
void readText(ZPAcroForm* r, ZPPage* page) {
  r->value = zpFieldGetTextValue(r->widget);
  r->maxLen = zpFieldGetMaxLen(r->widget);
  readAlignment(r);
  if (!readDA(r, page)) return;
  readAppearance(r, page);
  readFont(r, page);
  if ((r->flags & ZPFIELD_READONLY) && r->appearance) {
    bool text = false, picture = false;
    // A text settles the question and ends the walk; a picture does not, because a text may still
    // follow it.
    walkList(r->appearance, [&](ZPVisual* v) {
      text = text || v->type == ZPVISUAL_TEXT;
      picture = picture || v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE;
      return !text;
    });
    if (!text && picture) r->kind = ZPFIELD_IMAGE;
  }
}

// The options have to be loaded before the selection, since both lookups search the record's
// optionValues and optionCount.
void readChoice(ZPAcroForm* r, ZPPage* page) {
  readAlignment(r);
  if (!readDA(r, page)) return;
  r->optionTexts = zpFieldGetOptions(r->widget, &r->optionCount, r);
  if (!r->optionTexts) r->optionCount = 0;
  r->selected = zpFieldGetSelectedIndex(r->widget, r);
  // Tried only when the value matches no export value. This is the call that fills selectedIndexes
  // for a multiple selection, with selected then staying -1.
  if (r->selected < 0) r->selected = zpFieldGetISelectedIndex(r->widget, r);
  r->topIndex = zpFieldGetTopIndex(r->widget);
  readAppearance(r, page);
  readFont(r, page);
}

}  // namespace

// Works the names out afresh from the dictionaries, so it can be called again after AS or V has
// changed, as zpAcroFormRefreshValue does.
void zpAcroFormReadStateNames(ZPAcroForm* r) {
  if (!r) return;
  r->offState = zpNameIntern("Off");
  r->onState = nullptr;
  ZPDict* ap = zpDictProbeDict(r->widget, "AP");
  ZPObj* n = ap ? zpDictProbe(ap, "N") : nullptr;
  if (n && n->kind == ZPOBJ_DICT) {
    // The first key other than Off is the on state: an N with Off and Red gives Red.
    for (ZPDictEntry* e = zpDictFirstEntry(n->payload.dict); e && !r->onState; e = zpDictNextEntry(e))
      if (strcmp(e->key, "Off") != 0) r->onState = zpNameIntern(e->key);
  }
  // A single normal appearance names no states: the button is on when it shows it, by the name
  // of its AS (or its field's V) when that is not Off.
  ZPObj* as = zpFieldOwn(r->widget, "AS");
  ZPObj* v = zpFieldGetInherited(r->widget, "V", ZPOBJ_NAME);
  if (!r->onState && n && n->kind != ZPOBJ_DICT) {
    if (as && as->kind == ZPOBJ_NAME && !zpAnnotNameIs(as, "Off")) r->onState = as->payload.name;
    else if (v && !zpAnnotNameIs(v, "Off")) r->onState = v->payload.name;
  }
  if (!r->onState) r->onState = zpNameIntern("Yes");
  // The widget's own AS goes before the inherited V, because buttons of one group share V but each
  // shows its own state. With neither, the button is off.
  if (as && as->kind == ZPOBJ_NAME) r->state = as->payload.name;
  else if (v) r->state = v->payload.name;
  else r->state = r->offState;
}

// The caller frees the result. Null means either no value or no memory; only the error code tells
// them apart, which is why zpAcroFormRefreshValue clears it before calling.
ichar* zpFieldGetTextValue(ZPDict* dict) {
  ichar* v = zpFieldGetValueString(dict);
  if (!v) return nullptr;
  // Line breaks are kept as CR LF: a lone CR gets its LF.
  size_t n = istrlen(v), extra = 0;
  // At the last character v[i + 1] is the terminating zero, so a CR at the very end is counted
  // too. "a", CR, "b", CR, LF, "c" has 6 characters and one lone CR, which makes 7.
  for (size_t i = 0; i < n; i++) extra += v[i] == '\r' && v[i + 1] != '\n';
  ichar* out = static_cast<ichar*>(malloc((n + extra + 1) * sizeof(ichar)));
  if (out) {
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
      out[k++] = v[i];
      if (v[i] == '\r' && v[i + 1] != '\n') out[k++] = '\n';
    }
    out[k] = 0;
  } else {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFieldGetTextValue");
  }
  free(v);
  return out;
}

// Returns the new record as the tail, or the given tail when the widget is refused, so the caller
// has to compare the two to learn which happened.
ZPAcroForm* zpPageAddFieldWidget(ZPPage* page, ZPAcroForm* tail, ZPDict* widget, ZPDict* fallback, ZPDict* acroForm) {
  if (!page || !widget) return tail;
  const uint32_t pageId = zpFieldGetPageID(widget);
  // A widget that names another page is refused; an ID of 0 names no page and is accepted.
  if (pageId && page->dict && pageId != zpDictGetID(page->dict)) return tail;
  ZPAcroForm* r = zpAcroFormCreate();
  if (!r) return tail;
  r->widget = widget;
  ZPDict* parent = zpFieldParent(widget);
  // The widget's Parent comes first, then the caller's fallback: the enclosing node in the tree
  // walk, the AcroForm dictionary in the Annots walk. Failing both, the widget is its own field.
  r->field = parent ? parent : fallback ? fallback : widget;
  r->acroForm = acroForm;
  r->pageNum = uint32_t(std::max(page->index, 0));
  ZPObj* rect = zpDictProbe(widget, "Rect");
  float v[4];
  bool ok = rect && rect->kind == ZPOBJ_ARRAY && zpArrayGetCount(rect->payload.array) == 4;
  // Stops at the first entry that is no finite number. v is read further down only if all four
  // were filled, because otherwise kind is ZPFIELD_NONE and the record is dropped.
  for (int i = 0; ok && i < 4; i++) ok = zpObjGetFiniteNumber(zpArrayGet(rect->payload.array, i), &v[i]);
  r->kind = ok ? zpFieldGetType(widget) : uint8_t(ZPFIELD_NONE);
  if (r->kind == ZPFIELD_NONE) {
    dvkErrorClear();
    zpAcroFormFree(page, r);
    return tail;
  }
  // Rect may name any two opposite corners; sorting them keeps top at or above bottom, which the
  // automatic font size depends on.
  r->rect = {std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
  r->flags = zpFieldGetFlags(widget);
  ZPObj* t = zpFieldOwn(widget, "T");
  if (t && t->kind == ZPOBJ_STRING) {
    char* bytes = zpString2char(t->payload.str);
    int rc = bytes ? zpAcroFormsetNewName(r, bytes) : DVK_ERR_NO_MEMORY;
    free(bytes);
    if (rc) {
      zpAcroFormFree(page, r);
      return tail;
    }
  }
  readMK(r, page);
  // The readers may refine kind further, so later code can meet link, icon and image kinds that
  // zpFieldGetType did not give here.
  switch (r->kind) {
    case ZPFIELD_TEXT: readText(r, page); break;
    case ZPFIELD_BUTTON: readButton(r, page); break;
    case ZPFIELD_CHOICE: readChoice(r, page); break;
    case ZPFIELD_SIGNATURE: readAppearance(r, page); break;
    default: break;
  }
  // Linked only when fully read, so a record freed on one of the returns above was never part of
  // the list.
  return zpAcroFormAppend(r, tail);
}

// Reads a page's fields once; later calls return 0 without reading. The tree goes first and Annots
// second, so that the second step can leave out widgets that already have records.
int zpPageReadFields(ZPPage* page) {
  if (!page || !page->doc) return 0;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (part->fields || part->fieldsRead) return 0;
  FieldRead read;
  read.page = page;
  read.acroForm = zpDocGetAcroForm(page->doc);
  read.pageId = page->dict ? zpDictGetID(page->dict) : 0;
  // Without an AcroForm the tree step is skipped, but the page's widgets are still read from
  // Annots.
  if (read.acroForm) {
    ZPArray* fields = zpDocGetFieldsArray(page->doc);
    if (!fields) return ZPFIELD_ERR(DVK_ERR_MISSING_KEY, "/%s Missing from dictionary", "Fields");
    readTree(read, fields, nullptr, 0);
  }
  ZPObj* annots = page->dict ? zpDictProbe(page->dict, "Annots") : nullptr;
  if (annots && annots->kind == ZPOBJ_ARRAY) readAnnots(read, annots->payload.array);
  // Stored even when a limit ended the walk: the page keeps the records read so far, and the error
  // is reported by this call only.
  part->fields = read.first;
  part->fieldsRead = 1;
  // A save rebuilds the appearances of the fields changed from now on.
  if (read.first) zpSetAppearanceWriter(zpPageUpdateAppearances);
  return read.status;
}

// Lists the terminal fields that appear in no page's Annots. The caller frees the array but not
// the dictionaries, which belong to the document. Null means none found or a failure.
ZPDict** zpDocGetUnplacedWidgets(ZPDoc* doc, int32_t* count) {
  if (count) *count = 0;
  ZPArray* fields = zpDocGetFieldsArray(doc);
  if (!fields) return nullptr;
  // What the pages list.
  std::unordered_set<ZPDict*> placed;
  // One budget covers both walks. If the pages use it up, the tree is not walked at all, so an
  // incomplete placed set cannot make a placed widget look unplaced.
  int64_t budget = ZPFIELD_MAX_NODES;
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages && budget > 0; p++) {
    ZPDict* page = zpDocGetPageDict(doc, p);
    ZPObj* annots = page ? zpDictProbe(page, "Annots") : nullptr;
    if (!page) dvkErrorClear();
    for (int32_t i = 0, n = annots && annots->kind == ZPOBJ_ARRAY ? zpArrayGetCount(annots->payload.array) : 0;
         i < n && budget > 0; i++, budget--) {
      ZPObj* item = zpArrayGet(annots->payload.array, i);
      if (item && item->kind == ZPOBJ_DICT) placed.insert(item->payload.dict);
      else if (!item) dvkErrorClear();
    }
  }
  std::vector<ZPDict*> out;
  std::unordered_set<ZPDict*> seen;
  // Terminal nodes of the tree, depth-first, Kids cycles and depth bounded.
  std::vector<std::pair<ZPArray*, int>> stack = {{fields, 0}};
  while (!stack.empty() && budget > 0) {
    // The pair is copied before it is popped, and the push_back below may move the stack's
    // storage, so a reference into it would not last.
    auto [array, depth] = stack.back();
    stack.pop_back();
    for (int32_t i = zpArrayGetCount(array) - 1; i >= 0 && budget > 0; i--, budget--) {
      ZPObj* item = zpArrayGet(array, i);
      if (!item) dvkErrorClear();
      ZPDict* d = item && item->kind == ZPOBJ_DICT ? item->payload.dict : nullptr;
      if (!d || !seen.insert(d).second) continue;
      ZPObj* kids = zpDictProbe(d, "Kids");
      // A node with Kids is not terminal, so at the depth limit it is neither entered nor listed.
      if (kids && kids->kind == ZPOBJ_ARRAY && depth + 1 < ZPFIELD_MAX_DEPTH) stack.push_back({kids->payload.array, depth + 1});
      else if (!(kids && kids->kind == ZPOBJ_ARRAY) && !placed.count(d)) out.push_back(d);
    }
  }
  // Each array was walked from its end; reversing restores its order, so unplaced [A B], collected
  // as B, A, comes out as A, B.
  std::reverse(out.begin(), out.end());
  if (out.empty()) return nullptr;
  auto** list = static_cast<ZPDict**>(dvkMalloc(sizeof(ZPDict*) * out.size(), "zpDocGetUnplacedWidgets"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpDocGetUnplacedWidgets");
    return nullptr;
  }
  std::copy(out.begin(), out.end(), list);
  if (count) *count = int32_t(out.size());
  return list;
}
