// Parsed annotations of a page.
#include "annots/zpfannot.h"
#include "annots/zpannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zppageannots.h"
#include "pdf/zpserialise.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "annots/zpannot_appear.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zplayer.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "text/zptext.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Both lookups, from code to name and from name to code, scan one table of these rows, so a kind
// that is added in one row is known to both.
struct KindRow {
  uint8_t code;
  const char* name;
};

// The order of the rows does not matter, because each row carries its own code. Names are compared
// exactly, so "text" or "Strikeout" finds nothing.
constexpr KindRow kKinds[] = {
    {ZPANNOT_TEXT, "Text"},           {ZPANNOT_LINK, "Link"},          {ZPANNOT_FREETEXT, "FreeText"},
    {ZPANNOT_SQUARE, "Square"},       {ZPANNOT_INK, "Ink"},            {ZPANNOT_CIRCLE, "Circle"},
    {ZPANNOT_LINE, "Line"},           {ZPANNOT_POLYGON, "Polygon"},    {ZPANNOT_POPUP, "Popup"},
    {ZPANNOT_WIDGET, "Widget"},       {ZPANNOT_HIGHLIGHT, "Highlight"}, {ZPANNOT_STAMP, "Stamp"},
    {ZPANNOT_STRIKEOUT, "StrikeOut"}, {ZPANNOT_UNDERLINE, "Underline"}, {ZPANNOT_CARET, "Caret"},
    {ZPANNOT_SQUIGGLY, "Squiggly"},
};

// The fixed boxes of the standard Text icons, in points.
struct IconBox {
  const char* name;
  float width, height;
};
// A Text annotation whose icon name has no row here keeps the box that building its appearance
// gave.
constexpr IconBox kIcons[] = {
    {"Note", 18, 20},  {"Comment", 19, 20},      {"Help", 21, 23},      {"Insert", 12, 13},
    {"Key", 25, 13},   {"NewParagraph", 21, 24}, {"Paragraph", 21, 24},
};

// The name goes straight to strcmp and must not be NULL. The result points into the static table
// and is not to be freed.
const IconBox* standardIcon(const char* name) {
  for (const IconBox& icon : kIcons)
    if (strcmp(icon.name, name) == 0) return &icon;
  return nullptr;
}

// Rect (or R) normalised; false, with nothing recorded, when neither holds a finite rectangle.
bool annotRect(ZPDict* dict, ZPRect* out) {
  if (zpAnnotGetRect(dict, out) == 0) return true;
  dvkErrorClear();
  return false;
}

// A missing entry gives false without a conversion attempt, so callers can pass the result of a
// probe directly.
bool numberOf(ZPObj* value, float* out) { return value && zpObjGetFiniteNumber(value, out); }

// A text string entry as new 16-bit text (caller frees); NULL when absent. *failed on no memory.
ichar* textOf(ZPDict* dict, const char* key, bool* failed) {
  ZPObj* value = zpDictProbe(dict, key);
  // An absent entry and one of another kind both give NULL with *failed untouched. That lets the
  // caller tell a text that is not there from one there was no memory for.
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  ichar* text = zpString2ichar(value->payload.str);
  if (!text) {
    *failed = true;
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for annots"));
  }
  return text;
}

// CR LF, LF and CR all become one CR.
void normaliseLineEnds(ichar* text) {
  if (!text) return;
  // The text is rewritten in place. The write position never passes the read position, because one
  // character read gives at most one written.
  ichar* out = text;
  for (const ichar* in = text; *in; in++) {
    // The CR of a CR LF pair is dropped here and its LF becomes the CR on the next round:
    // "a\r\nb\nc" ends as "a\rb\rc".
    if (*in == u'\r' && in[1] == u'\n') continue;
    *out++ = *in == u'\n' ? u'\r' : *in;
  }
  *out = 0;
}

// C: absent gives black without colour; empty gives black; one number is grey, three RGB, four
// CMYK. false for a colour of two numbers (no colour space has two components).
bool readColour(ZPDict* dict, float rgb[3], uint8_t* hasColour) {
  // The defaults are stored before the first return, so a missing C leaves a defined black and
  // *hasColour 0.
  rgb[0] = rgb[1] = rgb[2] = 0;
  *hasColour = 0;
  ZPObj* value = zpDictProbe(dict, "C");
  if (!value || value->kind != ZPOBJ_ARRAY || !value->payload.array) return true;
  ZPArray* c = value->payload.array;
  int32_t n = zpArrayGetCount(c);
  float v[4] = {0, 0, 0, 0};
  // At most four numbers are read; a longer array is treated as CMYK from its first four.
  for (int32_t i = 0; i < n && i < 4; i++) {
    if (!numberOf(zpArrayGet(c, i), &v[i])) {
      // The bad entry is reported through the return value alone, so the recorded error is
      // cleared.
      dvkErrorClear();
      return false;
    }
    v[i] = std::fmin(1.0f, std::fmax(0.0f, v[i]));
  }
  *hasColour = 1;
  if (n == 0) return true;
  if (n == 1) {
    rgb[0] = rgb[1] = rgb[2] = v[0];
  } else if (n == 3) {
    rgb[0] = v[0], rgb[1] = v[1], rgb[2] = v[2];
  } else if (n >= 4) {
    // Black is added to each ink and the sum is capped at 1, which keeps the result from going
    // negative: cyan 0.2 with black 0.3 gives red 0.5, and cyan 0.8 with black 0.6 gives red 0.
    for (int i = 0; i < 3; i++) rgb[i] = 1.0f - std::fmin(1.0f, v[i] + v[3]);
  } else {
    return false;
  }
  return true;
}

// FillOpacity wins over CA. With neither a finite number the annotation is opaque, and a value
// outside 0..1 is clamped.
float readOpacity(ZPDict* dict) {
  float opacity = 1.0f;
  if (!numberOf(zpDictProbe(dict, "FillOpacity"), &opacity) && !numberOf(zpDictProbe(dict, "CA"), &opacity))
    opacity = 1.0f;
  return std::fmin(1.0f, std::fmax(0.0f, opacity));
}

// The annotation flags: F, the entry of the PDF standard; a file that holds only Flags is read
// from that.
uint32_t readFlags(ZPDict* dict) {
  ZPObj* value = zpDictProbe(dict, "F");
  if (!value || value->kind != ZPOBJ_INT) value = zpDictProbe(dict, "Flags");
  if (!value || value->kind != ZPOBJ_INT) return 0;
  // The mask keeps the low 32 bits, so a flags entry stored as a negative integer keeps its bit
  // pattern: -1 becomes 0xFFFFFFFF.
  return static_cast<uint32_t>(zpObjGetInt64(value) & 0xFFFFFFFF);
}

// Each appearance slot gets a pool of its own, and the visuals built for that slot live in it
// until zpAnnotFree releases it.
DVKChain* makePool() { return dvkChainCreate(ZPANNOT_POOL_BLOCK); }

// The bounds go into slot->box and the head of the list is returned, NULL when nothing could be
// built. slot->pool must exist before the call; the caller stores the list in the slot itself.
ZPVisual* buildAppearance(ZPPage* page, ZPAnnot* annot, int normal, ZPAnnotAppearance* slot) {
  ZPAnnotAppearanceRequest request;
  zpAnnotAppearanceRequestFor(&request, page, annot, normal, slot->pool, &annot->rect, &slot->box);
  return zpAnnotBuildAppearance(&request);
}

}  // namespace

// ---- Kinds --------------------------------------------------------------------------------------

const char* zpAnnotKindName(uint8_t kind) {
  // A code without a row is answered with "Text", so the result is never NULL but does not prove
  // that the code is known.
  for (const KindRow& row : kKinds)
    if (row.code == kind) return row.name;
  return "Text";
}

uint8_t zpAnnotKindFromName(const char* name) {
  if (!name) return ZPANNOT_NONE;
  for (const KindRow& row : kKinds)
    if (strcmp(row.name, name) == 0) return row.code;
  return ZPANNOT_NONE;
}

// Subtype has to be a name object; a missing one, or one stored as a string, gives ZPANNOT_NONE.
uint8_t zpAnnotGetKind(ZPDict* dict) {
  ZPObj* subtype = dict ? zpDictProbe(dict, "Subtype") : nullptr;
  if (!subtype || subtype->kind != ZPOBJ_NAME) return ZPANNOT_NONE;
  return zpAnnotKindFromName(zpNameGetStr(subtype->payload.name));
}

// This relies on the codes from Square to Polygon (4 to 8) being contiguous: Square, Ink, Circle,
// Line and Polygon.
int zpAnnotKindIsShape(uint8_t kind) { return kind >= ZPANNOT_SQUARE && kind <= ZPANNOT_POLYGON; }

int zpAnnotKindIsParsed(uint8_t kind) {
  // The round trip through the name rejects codes without a row: 9 is named "Text", which maps
  // back to 1, and 1 is not 9.
  return kind != ZPANNOT_NONE && kind != ZPANNOT_LINK && kind != ZPANNOT_POPUP && kind != ZPANNOT_WIDGET &&
         zpAnnotKindFromName(zpAnnotKindName(kind)) == kind;
}

// ---- Record life --------------------------------------------------------------------------------

ZPAnnot* zpAnnotNew() {
  auto* annot = static_cast<ZPAnnot*>(dvkCalloc(sizeof(ZPAnnot), "Annot Item"));
  if (!annot) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for annots"));
    return nullptr;
  }
  // The allocation is zero-filled, so just the members whose neutral value is not zero are set
  // here.
  annot->scaleX = annot->scaleY = 1.0f;
  annot->opacity = annot->parsedOpacity = 1.0f;
  return annot;
}

// dict and popupDict are borrowed and stay alive. The record is not unlinked here: one that is
// still in a page's list must be taken out first, as zpPageRemoveAnnot does.
void zpAnnotFree(ZPAnnot* annot) {
  if (!annot) return;
  free(annot->title);
  free(annot->contents);
  free(annot->subject);
  // The pools are released, not the lists: the down slot may point at the normal slot's list,
  // whose visuals lie in the normal pool.
  dvkChainFree(annot->normal.pool);
  dvkChainFree(annot->down.pool);
  free(annot);
}

void zpAnnotListFree(ZPAnnot* list) {
  while (list) {
    // The link is read before its record is freed.
    ZPAnnot* next = list->next;
    zpAnnotFree(list);
    list = next;
  }
}

// Despite the name this takes every parsed kind, not just Text. Rectangle and colour are checked
// before the record is allocated, so an unusable dictionary costs no allocation.
ZPAnnot* parseTextAnnot(ZPPage* page, ZPDict* dict, ZPAnnot* next, uint8_t kind) {
  if (!page || !dict) return nullptr;
  ZPRect rect{};
  // An annotation without a rectangle has nowhere to be.
  if (!annotRect(dict, &rect)) return nullptr;
  float colour[3];
  uint8_t hasColour = 0;
  if (!readColour(dict, colour, &hasColour)) return nullptr;

  ZPAnnot* annot = zpAnnotNew();
  if (!annot) return nullptr;
  annot->kind = kind;
  // The dictionary is kept by pointer, and that pointer is the record's identity: the duplicate
  // check and zpPageFindAnnot both compare it.
  annot->dict = dict;
  annot->rect = rect;
  annot->flags = readFlags(dict);
  annot->page = page->index;
  annot->hasColour = hasColour;
  memcpy(annot->colour, colour, sizeof(colour));
  memcpy(annot->parsedColour, colour, sizeof(colour));
  annot->opacity = annot->parsedOpacity = readOpacity(dict);

  ZPObj* open = zpDictProbe(dict, "Open");
  annot->open = open && open->kind == ZPOBJ_BOOL && open->payload.i ? 1 : 0;
  if (ZPDict* popup = zpDictProbeDict(dict, "Popup")) {
    annot->popupDict = popup;
    // A boolean Open in the popup overrides the annotation's own Open read just before.
    if (ZPObj* popupOpen = zpDictProbe(popup, "Open"); popupOpen && popupOpen->kind == ZPOBJ_BOOL)
      annot->open = popupOpen->payload.i ? 1 : 0;
    ZPRect popupRect{};
    if (annotRect(popup, &popupRect)) {
      popupRect.bottom = std::fabs(popupRect.bottom);
      popupRect.right = std::fabs(popupRect.right);
      annot->popupRect = popupRect;
    }
  }

  bool failed = false;
  annot->title = textOf(dict, "T", &failed);
  // Each text is read only while nothing has failed, and zpAnnotFree then releases those already
  // stored.
  if (!failed) annot->subject = textOf(dict, "Subj", &failed);
  if (!failed) annot->contents = textOf(dict, "Contents", &failed);
  if (failed) {
    zpAnnotFree(annot);
    return nullptr;
  }
  normaliseLineEnds(annot->contents);
  // A record with Contents gets a computed 150 by 200 rectangle in place of the popup's own. For
  // an annotation with right edge 100 and bottom 500 it is left 110, right 260, top 510, bottom
  // 310.
  if (annot->contents) {
    // The note opens beside the annotation's right edge.
    annot->popupRect.left = rect.right + 10;
    annot->popupRect.right = annot->popupRect.left + 150;
    annot->popupRect.top = rect.bottom + 10;
    annot->popupRect.bottom = annot->popupRect.top - 200;
  }
  if (ZPObj* date = zpDictProbe(dict, "M"); date && date->kind == ZPOBJ_STRING && date->payload.str) {
    // The length is cut to 99 bytes so that the terminator still fits in the buffer.
    size_t n = std::min<size_t>(date->payload.str->length, ZPANNOT_DATE_SIZE - 1);
    memcpy(annot->date, date->payload.str->bytes, n);
    annot->date[n] = 0;
  }
  zpAnnotGetIconName(dict, annot->icon, sizeof(annot->icon));

  annot->normal.pool = makePool();
  annot->down.pool = makePool();
  if (!annot->normal.pool || !annot->down.pool) {
    zpAnnotFree(annot);
    return nullptr;
  }
  // An annotation whose appearance is not stored (or cannot be read) keeps its record without a
  // list: it is still listed, selected and edited, and its appearance can be built later.
  annot->normal.list = buildAppearance(page, annot, 1, &annot->normal);
  annot->down.list = buildAppearance(page, annot, 0, &annot->down);
  // Without a down appearance the normal one serves for both states. The two slots then share one
  // list, so a change to its visuals shows in both.
  if (!annot->down.list) {
    annot->down.list = annot->normal.list;
    annot->down.box = annot->normal.box;
  }
  if (kind == ZPANNOT_TEXT) {
    ZPObj* name = zpDictProbe(dict, "Name");
    // A Text annotation without a Name counts as "Note". The box is built up from the lower-left
    // corner: left 50 and bottom 100 with "Note" (18 by 20) give top 120 and right 68.
    const IconBox* icon = standardIcon(name && name->kind == ZPOBJ_NAME ? zpNameGetStr(name->payload.name) : "Note");
    if (icon) {
      annot->normal.box = ZPRect{rect.bottom + icon->height, rect.left, rect.bottom, rect.left + icon->width};
      annot->down.box = annot->normal.box;
    }
  }
  // Taken after both appearances are built, so it matches the rectangle as the builds left it.
  annot->parsedRect = annot->rect;
  annot->next = next;
  // A failed appearance build may have recorded an error, but the record itself is good.
  dvkErrorClear();
  return annot;
}

// ---- List and lookup ----------------------------------------------------------------------------

int zpPageParseAnnots(ZPPage* page) {
  if (!page) return 0;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A page that already has records is left alone; parsing again would lose the edits held in
  // them.
  if (part->annots) return 0;
  // A save writes the appearances of records changed from now on.
  zpSetAppearanceWriter(zpPageUpdateAppearances);
  const int32_t count = zpPageGetAnnotCount(page);
  dvkErrorClear();
  if (count <= 0) return 0;
  // The progress display is optional and belongs to the thread. Its message counts pages from 1,
  // its position from 0.
  if (DVKProgress* progress = zpGetTLocalProgress()) {
    dvkProgressMessage(progress, 0, zpGStrTr("Reading page %d..."), page->index + 1);
    dvkProgressSetPosition(progress, 0, page->index, page->doc ? zpDocGetPageCount(page->doc) : 0);
  }
  ZPAnnot* head = nullptr;
  // Backwards, each record put in front: the list ends up in Annots order.
  for (int32_t i = count - 1; i >= 0; i--) {
    ZPDict* dict = zpPageGetAnnot(page, i);
    if (!dict) continue;
    uint8_t kind = zpAnnotGetKind(dict);
    if (!zpAnnotKindIsParsed(kind)) continue;
    // An annotation listed twice is one annotation.
    bool seen = false;
    for (ZPAnnot* a = head; a && !seen; a = a->next) seen = a->dict == dict;
    if (seen) continue;
    // An annotation that cannot be parsed is traced and passed over. head stays as it was, so the
    // others are still listed.
    if (ZPAnnot* annot = parseTextAnnot(page, dict, head, kind)) head = annot;
    else dvkTrace(__FILE__, __LINE__, "Got bad/unsupported annot on page %d\n", page->index + 1);
  }
  dvkErrorClear();
  part->annots = head;
  return 0;
}

// The records belong to the page's list. A parse that fails also ends in NULL, because the list is
// then still empty.
ZPAnnot* zpPageGetAnnotList(ZPPage* page) {
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return nullptr;
  if (!part->annots) zpPageParseAnnots(page);
  return part->annots;
}

// This searches the list as it stands and does not start a parse, so before the first
// zpPageGetAnnotList it finds nothing.
ZPAnnot* zpPageFindAnnot(ZPPage* page, ZPDict* dict) {
  if (!page || !dict) return nullptr;
  ZPPageAnnots* part = zpPageAnnots(page);
  for (ZPAnnot* a = part ? part->annots : nullptr; a; a = a->next)
    if (a->dict == dict) return a;
  return nullptr;
}

// The record must not be in the list already: clearing its next would cut off the records behind
// it, and the append would then link it to itself.
int zpPageAppendAnnot(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot) return 0;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  annot->next = nullptr;
  ZPAnnot** at = &part->annots;
  while (*at) at = &(*at)->next;
  *at = annot;
  return 0;
}

int zpPageRemoveAnnot(ZPPage* page, ZPAnnot* annot, int mode) {
  ZPPageAnnots* part = page && annot ? zpPageAnnots(page) : nullptr;
  if (!part) return 0;
  // Walking the links rather than the records makes removing the head the same as removing a later
  // record.
  for (ZPAnnot** at = &part->annots; *at; at = &(*at)->next) {
    if (*at != annot) continue;
    *at = annot->next;
    annot->next = nullptr;
    // With another mode the record stays alive and passes to the caller; zpAnnotDelete uses that
    // so that the record can be inserted again.
    if (mode == 1) zpAnnotFree(annot);
    break;
  }
  return 0;
}

int32_t zpDocFindAnnotPage(ZPDoc* doc, ZPDict* dict) {
  if (!doc || !dict) return -1;
  int32_t count = zpDocGetPageCount(doc);
  for (int32_t n = 0; n < count; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    // A page that cannot be loaded is skipped, and the error it may have left is cleared before
    // the return.
    if (!page) continue;
    bool found = false;
    for (int32_t i = 0, m = zpPageGetAnnotCount(page); i < m && !found; i++) found = zpPageGetAnnot(page, i) == dict;
    // Released before the result is looked at, so the page that matches is let go as well.
    zpPageRelease(page);
    if (found) {
      dvkErrorClear();
      return n;
    }
  }
  dvkErrorClear();
  return -1;
}

// ---- Queries ------------------------------------------------------------------------------------

void zpAnnotGetInfo(ZPAnnot* annot, ZPRect* rect, ichar** title, ichar** subject, ichar** contents, char** date,
                    uint8_t* open, ZPRect* popupRect) {
  // Each output may be NULL when it is not wanted. Texts and date are the record's own buffers:
  // the caller must not free them, and an edit may replace the texts.
  if (!annot) return;
  if (rect) *rect = annot->rect;
  if (title) *title = annot->title;
  if (subject) *subject = annot->subject;
  if (contents) *contents = annot->contents;
  if (date) *date = annot->date;
  if (open) *open = annot->open;
  if (popupRect) *popupRect = annot->popupRect;
}

const char* zpAnnotGetIcon(ZPAnnot* annot) { return annot ? annot->icon : ""; }
ZPDict* zpAnnotGetDict(ZPAnnot* annot) { return annot ? annot->dict : nullptr; }
ZPAnnotAppearance* zpAnnotGetAppearance(ZPAnnot* annot) { return annot ? &annot->normal : nullptr; }
ZPAnnotAppearance* zpAnnotGetDownAppearance(ZPAnnot* annot) { return annot ? &annot->down : nullptr; }
ZPVisual* zpAnnotGetVisList(ZPAnnot* annot) { return annot ? annot->normal.list : nullptr; }

// Just the pointer changes. The box and the changed mark stay as they are; zpAnnotTouch brings
// them up to date.
void zpAnnotSetVisList(ZPAnnot* annot, ZPVisual* list) {
  if (annot) annot->normal.list = list;
}

// The pointer leads into the record, so a write through it changes the record's colour but not the
// dictionary's C.
float* zpAnnotGetColourRef(ZPAnnot* annot) { return annot ? annot->colour : nullptr; }
int zpAnnotHasPopup(ZPAnnot* annot) { return annot && annot->popupDict ? 1 : 0; }

int zpAnnotIsRotated(ZPAnnot* annot) {
  if (!annot || !annot->dict) return 0;
  for (const char* key : {"Rotate", "Rotation"}) {
    ZPObj* value = zpDictProbe(annot->dict, key);
    // The first key holding an integer decides, even when it is 0: Rotate 0 with Rotation 90
    // counts as not rotated.
    if (value && value->kind == ZPOBJ_INT) return zpObjGetInt64(value) != 0 ? 1 : 0;
  }
  return 0;
}

void zpAnnotGetFillColour(ZPAnnot* annot, float rgb[3], int* found) {
  if (found) *found = 0;
  if (!annot || !rgb || annot->kind == ZPANNOT_TEXT) return;
  rgb[0] = rgb[1] = rgb[2] = 0;
  // The walk stays inside the list: its head has no parent to climb back to.
  for (ZPVisual* v = annot->normal.list; v; v = zpVisualWalkNext(v)) {
    // A clipping path limits other drawing and shows no colour of its own, so it is passed over.
    if (v->type != ZPVISUAL_PATH || zpVisualIsClipPath(v) || !zpPathUsesFillColour(v)) continue;
    ZPColour fill{}, stroke{};
    zpPathGetColours(v, &fill, &stroke, 1);
    zpColourGetRGB(nullptr, rgb, &fill);
    if (found) *found = 1;
    return;
  }
}

void zpAnnotGetStrokeColour(ZPAnnot* annot, float rgb[3], int* found, float* width) {
  if (found) *found = 0;
  if (!annot || !rgb || annot->kind == ZPANNOT_TEXT) return;
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (width) *width = 1;
  for (ZPVisual* v = annot->normal.list; v; v = zpVisualWalkNext(v)) {
    ZPColour fill{}, stroke{};
    if (v->type == ZPVISUAL_PATH && zpVisualIsStroked(v) && !zpVisualIsClipPath(v)) {
      zpPathGetColours(v, &fill, &stroke, 1);
      zpColourGetRGB(nullptr, rgb, &stroke);
      // The walk goes on after a path, so a later stroked path replaces both colour and width.
      if (width) *width = zpVisualGetLineWidth(v);
      if (found) *found = 1;
    } else if (v->type == ZPVISUAL_TEXT && zpTextIsFilled(v)) {
      // The text's colour replaces a stroke colour found earlier, while *width stays that of the
      // last stroked path, or 1 when there was none.
      zpTextGetColours(v, &fill, &stroke, 1);
      zpColourGetRGB(nullptr, rgb, &fill);
      if (found) *found = 1;
      return;
    }
  }
}

int zpAnnotHitTest(ZPPage* page, ZPAnnot* annot, const ZPPoint* point) {
  (void)page;
  if (!annot || !point || !annot->normal.list) return 0;
  float sx = 1, sy = 1;
  zpAnnotGetScale(annot, &sx, &sy);
  // Only the top level of the list is tested, a group by its own quad, and a hit means the upright
  // bounds of that quad, not the painted shape.
  for (ZPVisual* v = annot->normal.list; v; v = v->next) {
    ZPQuad quad = zpVisualGetQuad(v);
    for (ZPPoint& p : quad.pt) {
      // List coordinates are relative to the rectangle's lower-left corner, so the scale comes
      // first and the shift second: x 10 at scale 2 with left 100 lands at 120.
      p.x = p.x * sx + annot->rect.left;
      p.y = p.y * sy + annot->rect.bottom;
    }
    ZPRect bounds{};
    zpQuadBounds(&bounds, &quad);
    dvkRectNormalise(&bounds);
    if (dvkRectIncludesPoint(&bounds, point)) return 1;
  }
  return 0;
}

int zpAnnotIsViewable(ZPPage* page, ZPAnnot* annot) {
  if (!annot) return 0;
  if (annot->flags & (ZPANNOT_FLAG_HIDDEN | ZPANNOT_FLAG_NOVIEW)) return 0;
  ZPDict* oc = annot->dict ? zpDictProbeDict(annot->dict, "OC") : nullptr;
  // An annotation without OC belongs to no layer and is visible. The Print and Invisible flags
  // play no part here.
  return !oc || zpLayerIsVisible(page, oc) ? 1 : 0;
}

bool zpAnnotStandardIconSize(const char* name, float* width, float* height) {
  const IconBox* icon = name ? standardIcon(name) : nullptr;
  // For an unknown name width and height are left untouched, which lets iconRect ask again with
  // "Note". Either output may be NULL.
  if (!icon) return false;
  if (width) *width = icon->width;
  if (height) *height = icon->height;
  return true;
}
