// Annotation editing: changes made on the parsed records and written at once into their
// dictionaries.
#include "annots/zpfannot_edit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zpformcreate.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "runtime/pdfdate.h"
#include "runtime/quad.h"
#include "runtime/range.h"
#include "runtime/realnum.h"
#include "text/zptext.h"

namespace {

// Coordinates and widths beyond this are no page geometry: refused rather than written.
constexpr float kMaxCoordinate = 1.0e6f;
// The setters refuse a larger width, while zpAnnotSetFromVisList treats one as 0.
constexpr float kMaxWidth = 1000.0f;
// Groups nest no deeper than this in a list the engine builds; deeper input is not walked.
constexpr int kMaxDepth = 64;
// Counted in UTF-8 bytes without the terminator, so a title outside ASCII holds fewer characters
// than this.
constexpr size_t kTitleBytes = 512;

// Icon and stamp names are names, never paths: letters, digits, '-' and '_', within the room a
// record has for them.
bool iconNameIsPlain(const char* name) {
  // The length must stay below the size, which leaves room for the terminator. An empty name is
  // refused too; zpAnnotCreate handles that case itself by choosing a default.
  if (!name || !*name || strlen(name) >= ZPANNOT_ICON_NAME_SIZE) return false;
  for (const char* c = name; *c; c++)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_'))
      return false;
  return true;
}

// The kinds whose area is given by QuadPoints and whose fill colour is kept in C.
bool isMarkup(uint8_t kind) {
  return kind == ZPANNOT_HIGHLIGHT || kind == ZPANNOT_STRIKEOUT || kind == ZPANNOT_UNDERLINE ||
         kind == ZPANNOT_SQUIGGLY;
}

// These are the kinds offsetPointList can move. It treats whatever is not ink, line or polygon as
// QuadPoints, so a kind added here needs its key added there.
bool hasPointList(uint8_t kind) {
  return kind == ZPANNOT_INK || kind == ZPANNOT_LINE || kind == ZPANNOT_POLYGON || isMarkup(kind);
}

// NaN and infinities fail the test as well as large values; the limit itself passes.
bool sane(float v, float limit = kMaxCoordinate) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Only the range of the four numbers is checked. Left may still exceed right, so callers that need
// an ordered rectangle normalise it themselves.
bool saneRect(const ZPRect* r) {
  return r && sane(r->left) && sane(r->right) && sane(r->top) && sane(r->bottom);
}

bool saneColour(const float* rgb) {
  if (!rgb) return false;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(rgb[i]) || rgb[i] < 0 || rgb[i] > 1) return false;
  return true;
}

// These helpers record the error and hand back its code, so a caller can report and leave in one
// return statement.
int badRect() { return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation rectangle is out of range"); }
int badColour() { return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation colour is not three numbers in 0..1"); }
int badKind() { return zpAnnotError(DVK_ERR_TYPE_CHECK, "Invalid annotation type"); }
int noAnnot() { return zpAnnotError(DVK_ERR_INVALID_ARG, "Not an annot"); }

// The rectangle resized from its top-left corner to the icon's box.
ZPRect iconRect(const ZPRect& at, const char* name) {
  float width = 0, height = 0;
  // A name without a fixed box gets the size of "Note". With top 700 and left 50, "Help" (21 by
  // 23) ends at bottom 677 and right 71, and an unknown name at bottom 680 and right 68.
  if (!zpAnnotStandardIconSize(name, &width, &height)) zpAnnotStandardIconSize("Note", &width, &height);
  return ZPRect{at.top, at.left, at.top - height, at.left + width};
}

// Text string entries. The title is written through its 8-bit (UTF-8) form cut to 512 bytes at a
// character boundary.
int putText(ZPDoc* doc, ZPDict* dict, const char* key, const ichar* text, bool title) {
  // NULL removes the entry, while an empty text is still written as an empty string.
  if (!text) return zpAnnotRemoveKey(dict, key);
  if (!title) return zpAnnotSetString(doc, dict, nullptr, text, key);
  char* utf8 = istrtoUTF8Alloc(text);
  if (!utf8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  size_t n = strlen(utf8);
  if (n > kTitleBytes) {
    // A byte of the form 10xxxxxx continues a character, so the cut moves back until it stands in
    // front of a first byte. If a two-byte character occupies bytes 511 and 512, the cut goes to
    // 511 and drops it whole.
    n = kTitleBytes;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) n--;
    utf8[n] = 0;
  }
  int rc = zpAnnotSetString(doc, dict, utf8, nullptr, key);
  free(utf8);
  return rc;
}

bool sameText(const ichar* a, const ichar* b) {
  if (a == b) return true;
  // NULL and empty text count as different, because one removes the key and the other writes an
  // empty string.
  if (!a || !b) return false;
  return istrcmp(a, b) == 0;
}

// Replaces *slot with text (taken over) and writes it under key when it differs: an unchanged text
// keeps the bytes it was read with.
int replaceText(ZPDoc* doc, ZPDict* dict, ichar** slot, ichar* text, const char* key, bool title) {
  if (sameText(*slot, text)) {
    // The caller may hand back the record's own pointer, which must not be freed here.
    if (text != *slot) free(text);
    return 0;
  }
  // The record takes the new text before the dictionary is written. Even when the write fails the
  // text has an owner, and the caller must not free it.
  free(*slot);
  *slot = text;
  return putText(doc, dict, key, text, title);
}

// With stroke set the colour goes to C, otherwise to IC, the interior colour.
int putColour(ZPDict* dict, const float rgb[3], bool stroke) {
  return zpAnnotSetColour(dict, rgb[0], rgb[1], rgb[2], stroke ? 1 : 0);
}

int putDate(ZPDoc* doc, ZPDict* dict, const char* date) {
  ZPString* text = zpAnnotNewBytes(doc, date, strlen(date));
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, "M", text);
}

void rgbColour(ZPColour* colour, const float rgb[3]) {
  *colour = ZPColour{};
  zpColourSetRGB(colour, rgb[0], rgb[1], rgb[2]);
}

// Visits every visual of a list and of its groups, but not inside Shade, form-control and Arrows
// groups, whose colours belong to their own drawing.
template <typename Fn>
void walkList(ZPVisual* v, Fn&& fn, int depth = 0) {
  // Depth counts the groups entered on the way down, so a damaged structure cannot exhaust the
  // stack.
  if (depth > kMaxDepth) return;
  // A group is entered but not itself passed to fn. fn may change a visual but must not free it,
  // since its next link is read afterwards.
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v)) {
      uint8_t kind = zpGroupGetKind(v);
      if (kind == ZPGROUP_SHADE || kind == ZPGROUP_FORM_CONTROL || kind == ZPGROUP_ARROWS) continue;
      walkList(zpGroupGetFirstChild(v), fn, depth + 1);
      continue;
    }
    fn(v);
  }
}

// NULL is accepted and gives NULL, which lets callers pass on the result of a search without a
// check. The type tag is tested before the cast.
ZPPath* pathOf(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

bool isPaintedPath(ZPVisual* v) {
  ZPPath* path = pathOf(v);
  if (!path || zpVisualIsClipPath(v)) return false;
  uint16_t type = zpPathGetPaintType(v);
  // The paint types between NONE and CLIP are those that put something on the page.
  return type != ZPPAINT_NONE && type < ZPPAINT_CLIP;
}

// The first visual of the list (groups entered) for which test holds.
template <typename Test>
ZPVisual* findInList(ZPVisual* list, Test&& test) {
  // walkList cannot be stopped early, so after the first match the remaining visuals are visited
  // but no longer tested.
  ZPVisual* found = nullptr;
  walkList(list, [&](ZPVisual* v) {
    if (!found && test(v)) found = v;
  });
  return found;
}

// The points of a path in order, x then y; a rectangle segment gives its four corners.
void pathPoints(ZPVisual* v, std::vector<float>* out) {
  ZPPath* path = pathOf(v);
  // A visual that is no path, or NULL, adds nothing, so the callers detect a missing path by the
  // number of points they get.
  if (!path) return;
  // Bounded: a segment chain built from a file is finite, but a damaged one may loop.
  int guard = 0;
  for (ZPPathSeg* s = path->segments; s && guard < 1000000; s = s->next, guard++) {
    const float* values = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    // The segment stores a corner and a size: x 10, y 20, width 30, height 40 become (10,20),
    // (40,20), (40,60), (10,60).
    if (zpPathSegKind(s) == ZPSEG_RECT && n >= 4) {
      const float x = values[0], y = values[1], w = values[2], h = values[3];
      out->insert(out->end(), {x, y, x + w, y, x + w, y + h, x, y + h});
      continue;
    }
    // The pairs are taken whatever the kind of segment; an odd last number is dropped.
    for (uint32_t i = 0; i + 1 < n; i += 2) out->insert(out->end(), {values[i], values[i + 1]});
  }
}

// A failed append gives NULL just like a failed allocation, so a half-filled array does not reach
// a dictionary.
ZPArray* realArray(ZPDoc* doc, const std::vector<float>& values) {
  ZPArray* array = zpAnnotNewArray(doc, 0);
  if (!array) return nullptr;
  ZPObj item;
  for (float v : values)
    if (zpArrayAppend(array, zpObjSetReal(v, &item))) return nullptr;
  return array;
}

// An empty list passes, so callers that need points test for them separately.
bool allSane(const std::vector<float>& values) {
  for (float v : values)
    if (!sane(v)) return false;
  return true;
}

// The numbers of an array, all finite; false (12 recorded) otherwise.
bool readNumbers(ZPArray* array, std::vector<float>* out) {
  const int32_t n = zpArrayGetCount(array);
  // The output is sized first and then filled. On false it is partly filled, and the callers leave
  // before they write anything back.
  out->resize(n > 0 ? n : 0);
  for (int32_t i = 0; i < n; i++)
    if (!zpObjGetFiniteNumber(zpArrayGet(array, i), &(*out)[i])) {
      zpAnnotError(DVK_ERR_SYNTAX, "Annotation point list holds something other than a number");
      return false;
    }
  return true;
}

// Elements are overwritten in place, so values must have the length the array was read with.
int writeNumbers(ZPArray* array, const std::vector<float>& values) {
  ZPObj item;
  for (size_t i = 0; i < values.size(); i++)
    if (int rc = zpArraySet(array, static_cast<int32_t>(i), zpObjSetReal(values[i], &item))) return rc;
  return 0;
}

ZPArray* arrayEntry(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  // A missing entry and one of another kind are treated alike.
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

// Moves the point list of the kind with the rectangle's lower-left corner.
int offsetPointList(ZPAnnot* annot, const ZPRect& oldRect) {
  const char* key = annot->kind == ZPANNOT_INK ? "InkList" : annot->kind == ZPANNOT_LINE ? "L"
                    : annot->kind == ZPANNOT_POLYGON ? "Vertices" : "QuadPoints";
  ZPArray* array = arrayEntry(annot->dict, key);
  // An annotation that has no such list has nothing to move, which counts as success.
  if (!array) return 0;
  if (annot->kind != ZPANNOT_INK) return zpAnnotOffsetPoints(array, &oldRect, &annot->rect);
  // InkList is an array of strokes, each an array of points, so the strokes are moved one after
  // the other; an entry that is no array is passed over.
  for (int32_t i = 0; i < zpArrayGetCount(array); i++) {
    ZPObj* stroke = zpArrayGet(array, i);
    if (!stroke || stroke->kind != ZPOBJ_ARRAY) continue;
    if (int rc = zpAnnotOffsetPoints(stroke->payload.array, &oldRect, &annot->rect)) return rc;
  }
  return 0;
}

// The record's popup; a file whose annotation names itself as its Popup has none.
ZPDict* popupOf(ZPAnnot* annot) { return annot->popupDict != annot->dict ? annot->popupDict : nullptr; }

int pageRef(ZPPage* page, ZPDict* dict) {
  // A page whose dictionary has no object number cannot be referred to; P is then left out and 0
  // is returned.
  uint32_t id = page && page->dict ? zpDictGetID(page->dict) : 0;
  return id ? zpDictPutRef(dict, "P", id) : 0;
}

// DA of a free text from its font, size and colour. A minimal writer until the form module's own
// takes this over.
int writeFreeTextDA(ZPDoc* doc, ZPDict* dict, const char* font, float size, const float rgb[3]) {
  std::string da = "/";
  // Spaces, delimiters and bytes outside printable ASCII would end or distort the name in the DA
  // string, so each becomes '_'. "My Font" at size 11.6 starts the string with "/My_Font 12 Tf",
  // the size being rounded to a whole number.
  for (const char* c = font; *c; c++) da += (*c > ' ' && *c < 127 && !strchr("()<>[]{}/%#", *c)) ? *c : '_';
  char number[64];
  snprintf(number, sizeof number, " %ld Tf", std::lround(size));
  da += number;
  for (int i = 0; i < 3; i++) {
    da += ' ';
    da += dvkRealToShortest(rgb[i]);
  }
  da += " rg";
  return zpAnnotSetString(doc, dict, da.c_str(), nullptr, "DA");
}

}  // namespace

// ---- Creation and writing -------------------------------------------------------------------------

ZPAnnot* zpAnnotCreate(ZPDoc* doc, int32_t pageIndex, const ZPRect* rect, const char* name, ichar* title,
                       ichar* contents, ichar* subject, const ZPRect* popupRect, int open, const float colour[3],
                       float width, float opacity, uint8_t kind) {
  // The texts are taken over in every outcome, so a refusal frees them here. The ignored parameter
  // lets the call that records the error stand inside the return statement.
  auto fail = [&](int) -> ZPAnnot* {
    free(title);
    free(contents);
    free(subject);
    return nullptr;
  };
  if (!doc || pageIndex < 0 || pageIndex >= zpDocGetPageCount(doc)) return fail(noAnnot());
  if (!rect || !saneRect(rect) || (popupRect && !saneRect(popupRect))) return fail(badRect());
  if (colour && !saneColour(colour)) return fail(badColour());
  if (!zpAnnotKindIsParsed(kind)) return fail(badKind());
  // An empty or NULL name is allowed and gets the default for its kind; a given one has to be
  // plain.
  if (name && *name && !iconNameIsPlain(name))
    return fail(zpAnnotError(DVK_ERR_INVALID_ARG, "Icon name is not a plain name"));
  ZPAnnot* annot = zpAnnotNew();
  if (!annot) return fail(DVK_ERR_NO_MEMORY);
  const float black[3] = {0, 0, 0};
  memcpy(annot->colour, colour ? colour : black, sizeof(annot->colour));
  memcpy(annot->parsedColour, annot->colour, sizeof(annot->colour));
  // Set even when no colour was given: the black stored above then counts as the annotation's
  // colour.
  annot->hasColour = 1;
  annot->kind = kind;
  annot->page = pageIndex;
  if (kind == ZPANNOT_TEXT || kind == ZPANNOT_STAMP)
    snprintf(annot->icon, sizeof annot->icon, "%s", name && *name ? name : kind == ZPANNOT_TEXT ? "Note" : "Draft");
  // A Text icon and a highlight take their place from the caller's rectangle. The other kinds
  // start with a zero rectangle; zpAnnotSetFromVisList and zpAnnotPlaceStamp compute one from the
  // drawing.
  if (kind == ZPANNOT_TEXT) {
    // The icon name must already be stored, because the size of the rectangle is looked up by it.
    annot->rect = iconRect(*rect, annot->icon);
    annot->normal.box = annot->down.box = annot->rect;
  } else if (kind == ZPANNOT_HIGHLIGHT) {
    annot->rect = *rect;
  }
  // From here on the record owns the texts. Later failures go through zpAnnotFree and not through
  // fail, which would free them a second time.
  annot->title = title;
  annot->contents = contents;
  annot->subject = subject;
  annot->open = open ? 1 : 0;
  if (popupRect) annot->popupRect = *popupRect;
  // An opacity of 0 means none was given and becomes 1, as does one that is not finite. Otherwise
  // the value is clamped: 0.4 stays, 1.7 becomes 1, -0.5 becomes 0.
  annot->opacity = opacity == 0 ? 1.0f : std::fmin(1.0f, std::fmax(0.0f, std::isfinite(opacity) ? opacity : 1.0f));
  annot->parsedOpacity = 1.0f;
  annot->iconDirty = 1;
  annot->normal.pool = dvkChainCreate(ZPANNOT_POOL_BLOCK);
  annot->down.pool = dvkChainCreate(ZPANNOT_POOL_BLOCK);
  if (!annot->normal.pool || !annot->down.pool) {
    zpAnnotFree(annot);
    zpAnnotError(DVK_ERR_NO_MEMORY, "No room for annots");
    return nullptr;
  }
  // A shape gets no interior colour, so zpAnnotWrite writes no IC for it. For other kinds the
  // given colour is passed on, and NULL there turns into yellow.
  const float* interior = zpAnnotKindIsShape(kind) ? nullptr : colour;
  if (zpAnnotWrite(doc, annot, kind, interior, width)) {
    zpAnnotFree(annot);
    return nullptr;
  }
  return annot;
}

// Writes the record into its dictionary, creating that and a popup on the first call. The work
// that needs the page comes first, then texts, date and colours go into the dictionary alone. It
// stops at the first error, and what was written before that stays.
int zpAnnotWrite(ZPDoc* doc, ZPAnnot* annot, uint8_t kind, const float* interiorColour, float width) {
  (void)width;  // the width of a highlight's drawn appearance, which the appearance writer builds
  if (!doc || !annot) return noAnnot();
  const float yellow[3] = {1, 1, 0};
  const bool shape = zpAnnotKindIsShape(kind);
  // After this line interiorColour can be NULL only for a shape; the markup branch below copies
  // from it without a check.
  if (!interiorColour && !shape) interiorColour = yellow;
  if (interiorColour && !saneColour(interiorColour)) return badColour();
  if (!saneRect(&annot->rect)) return badRect();
  // A page that is not in the document: nothing can be written, which is no success.
  if (annot->page < 0 || annot->page >= zpDocGetPageCount(doc))
    return zpAnnotError(DVK_ERR_OUT_OF_RANGE, "Annotation page is not in the document");
  ZPPage* page = zpDocGetPage(doc, annot->page);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  // The rotation works on copies, so the record keeps its rectangles as they were while the
  // dictionaries get the rotated ones.
  ZPRect rect = annot->rect, popupRect = annot->popupRect;
  dvkQuadSpaceRotateRect(&space, &rect);
  dvkQuadSpaceRotateRect(&space, &popupRect);
  // A popup rectangle without width and height means that no popup is wanted.
  const bool hasPopup = popupRect.right != popupRect.left || popupRect.top != popupRect.bottom;

  int rc = 0;
  if (annot->dict) {
    rc = zpAnnotSetRect(annot->dict, &rect);
    if (!rc && popupOf(annot)) rc = zpAnnotSetRect(annot->popupDict, &popupRect);
    if (!rc && popupOf(annot)) rc = zpAnnotSetOpen(annot->popupDict, annot->open);
  } else {
    ZPDict* dict = zpAnnotCreateDict(doc, page, &rect, hasPopup ? &popupRect : nullptr, annot->open, kind);
    if (!dict) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) {
      annot->popupDict = zpDictProbeDict(dict, "Popup");
      rc = zpPageAddAnnot(page, dict);
    }
    // Set only once the page has accepted the dictionary. A record with dict set therefore counts
    // as written, and the next call updates it instead of creating a second one.
    if (!rc) annot->dict = dict;
  }
  if (!rc && (kind == ZPANNOT_TEXT || kind == ZPANNOT_STAMP)) rc = zpAnnotSetIconName(doc, annot->dict, annot->icon);
  if (!rc && kind == ZPANNOT_TEXT) {
    // The icon in the note's colour, normal then down: a standard icon loses any AP (it is drawn
    // from its name) and its C becomes the colour, which nothing else writes for a note.
    annot->iconDirty = 1;
    // Rotating may exchange the edges, so the size is taken without its sign.
    const float w = std::fabs(rect.right - rect.left), h = std::fabs(rect.top - rect.bottom);
    rc = zpAnnotWriteIconAppearance(page, annot, annot->colour, annot->colour, annot->normal.list, 0, 1, w, h);
    if (!rc) rc = zpAnnotWriteIconAppearance(page, annot, annot->colour, annot->colour, annot->down.list, 1, 1, w, h);
    // A new note is drawn from its icon file at once; its boxes stay the icon's box.
    if (!rc && !annot->normal.list && zpAnnotHasStandardIcon(annot->dict)) {
      // Loading the appearance can replace the box, so the icon's box is saved here and put back
      // afterwards.
      const ZPRect box = annot->normal.box;
      if (zpAnnotLoadAppearance(page, annot) && !annot->down.list) annot->down.list = annot->normal.list;
      annot->normal.box = box;
      // A note whose icon could not be loaded is still a valid note, so an error from the loading
      // is dropped.
      dvkErrorClear();
    }
  }
  // The drawn highlight is written by the appearance writer at save: the mark tells it to.
  if (!rc && kind == ZPANNOT_HIGHLIGHT) annot->normal.changed = 1;
  // Released on success and failure alike, before rc is looked at; nothing below uses the page.
  zpPageRelease(page);
  if (rc) return rc;

  ZPDict* dict = annot->dict;
  if ((rc = putText(doc, dict, "T", annot->title, true))) return rc;
  if ((rc = putText(doc, dict, "Subj", annot->subject, false))) return rc;
  if ((rc = putText(doc, dict, "Contents", annot->contents, false))) return rc;
  if ((rc = zpAnnotSetOpen(dict, annot->open))) return rc;
  const char* now = dvkPdfDateNow();
  snprintf(annot->date, sizeof annot->date, "%s", now ? now : "");
  // When no current time is available the date is empty and M is left as it is.
  if (annot->date[0] && (rc = putDate(doc, dict, annot->date))) return rc;
  if (shape) {
    if ((rc = putColour(dict, annot->colour, true))) return rc;
    // IC is written only when an interior colour was given, so an unfilled shape does not gain
    // one.
    if (interiorColour && (rc = putColour(dict, interiorColour, false))) return rc;
  } else if (isMarkup(kind)) {
    // A markup's colour is its C: written now, so the annotation keeps its colour before its
    // appearance is.
    memcpy(annot->colour, interiorColour, sizeof(annot->colour));
    if ((rc = putColour(dict, annot->colour, true))) return rc;
    // A text markup needs QuadPoints (readers take nothing else for its area): the rectangle's
    // until a drawing gives its own.
    if (!zpDictProbe(dict, "QuadPoints")) {
      // The order is upper left, upper right, lower left, lower right. A rectangle from (10,20) to
      // (110,40) gives 10 40, 110 40, 10 20, 110 20.
      const std::vector<float> quad = {rect.left, rect.top, rect.right, rect.top,
                                       rect.left, rect.bottom, rect.right, rect.bottom};
      ZPArray* array = realArray(doc, quad);
      if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if ((rc = zpDictPutArray(dict, "QuadPoints", array))) return rc;
    }
  }
  return 0;
}

// Brings a record into a page, such as one taken out by zpAnnotDelete: dictionary and popup become
// indirect objects again, both join the page's Annots, and the record goes to the end of the list.
int zpPageInsertAnnot(ZPPage* page, ZPAnnot* annot) {
  if (!page || !page->doc || !annot || !annot->dict) return noAnnot();
  ZPDoc* doc = page->doc;
  // The old object number is dropped first, so that adding the dictionary gives it a new one.
  zpDictSetID(annot->dict, 0);
  if (!zpDocAddIndirectDict(doc, annot->dict)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  if (ZPDict* popup = popupOf(annot)) {
    zpDictSetID(popup, 0);
    if (!zpDocAddIndirectDict(doc, popup)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Both dictionaries now have new numbers, so the references between them are written again in
    // both directions.
    rc = zpDictPutRef(popup, "Parent", zpDictGetID(annot->dict));
    if (!rc) rc = zpDictPutRef(annot->dict, "Popup", zpDictGetID(popup));
    if (!rc) rc = zpPageAddAnnot(page, popup);
  }
  if (!rc) rc = zpPageAddAnnot(page, annot->dict);
  if (!rc) rc = zpPageAppendAnnot(page, annot);
  return rc;
}

int zpAnnotDeletePopup(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot) return noAnnot();
  // Having no popup is no error: there is nothing to delete.
  if (!popupOf(annot)) return 0;
  int32_t index = zpPageGetAnnotIndex(page, annot->popupDict);
  if (index < 0) return zpAnnotError(DVK_ERR_NO_SUCH_OBJECT, "Cannot find a corresponding annotation in the PDF");
  // popupDict in the record is kept, and through it zpPageInsertAnnot can put the popup back.
  int rc = zpPageDeleteAnnot(page, index, 0);
  // The annotation must not keep referring to an object that is gone; a restore names it again.
  if (!rc && annot->dict) rc = zpAnnotRemoveKey(annot->dict, "Popup");
  return rc;
}

int zpAnnotDelete(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot || !annot->dict) return noAnnot();
  // Looked up before anything is removed, so a record from another page fails with its popup still
  // in place.
  if (zpPageGetAnnotIndex(page, annot->dict) < 0)
    return zpAnnotError(DVK_ERR_NO_SUCH_OBJECT, "Cannot find a corresponding annotation in the PDF");
  // A popup that the page does not list is left alone and does not stop the deletion.
  if (popupOf(annot) && zpPageGetAnnotIndex(page, annot->popupDict) >= 0)
    if (int rc = zpAnnotDeletePopup(page, annot)) return rc;
  // The index is looked up again because deleting the popup can shift it: with the popup at 3 and
  // the annotation at 4, the annotation is at 3 by now.
  int rc = zpPageDeleteAnnot(page, zpPageGetAnnotIndex(page, annot->dict), 0);
  if (rc) return rc;
  // Mode 0 unlinks the record without freeing it, so it passes to the caller, who may insert it
  // again or free it.
  return zpPageRemoveAnnot(page, annot, 0);
}

// ---- Changing ---------------------------------------------------------------------------------------

int zpAnnotUpdate(ZPDoc* doc, ZPAnnot* annot, const ZPRect* rect, const ZPRect* popupRect, int open,
                  ichar* title, ichar* contents, ichar* subject, const char* date) {
  // The record takes the texts over; those it does not keep are freed here.
  auto drop = [&](int code) {
    // A caller may pass the record's own texts back to leave them unchanged, so only pointers the
    // record does not hold are freed.
    if (!annot || title != annot->title) free(title);
    if (!annot || contents != annot->contents) free(contents);
    if (!annot || subject != annot->subject) free(subject);
    return code;
  };
  if (!doc || !annot || !annot->dict) return drop(noAnnot());
  if (!rect || !saneRect(rect) || (popupRect && !saneRect(popupRect))) return drop(badRect());
  ZPRect newRect = *rect;
  // Normalised before it is stored, so the comparison below does not see a mere exchange of edges
  // as a move.
  dvkRectNormalise(&newRect);
  const ZPRect oldRect = annot->rect;
  annot->rect = newRect;
  int rc = zpAnnotSetRect(annot->dict, &annot->rect);
  const bool moved = memcmp(&oldRect, &annot->rect, sizeof oldRect) != 0;
  // A changed appearance is written from its list at save and carries its own geometry.
  if (!rc && moved && hasPointList(annot->kind) && !annot->normal.changed) rc = offsetPointList(annot, oldRect);
  // A NULL or empty date leaves both the record's date and M alone.
  if (!rc && date && *date) {
    snprintf(annot->date, sizeof annot->date, "%s", date);
    rc = putDate(doc, annot->dict, annot->date);
  }
  if (rc) return drop(rc);
  // A free text's texts live in its appearance.
  if (annot->kind == ZPANNOT_FREETEXT) return drop(0);
  // Without a popup both popupRect and open are ignored.
  if (popupOf(annot)) {
    if (popupRect) {
      annot->popupRect = *popupRect;
      rc = zpAnnotSetRect(annot->popupDict, popupRect);
    }
    // Open is written when it changes: a popup without the entry keeps that form.
    if (!rc && annot->open != (open ? 1 : 0)) {
      annot->open = open ? 1 : 0;
      rc = zpAnnotSetOpen(annot->popupDict, annot->open);
    }
    if (rc) return drop(rc);
  }
  // replaceText owns what it is given, written or not; after a failure the rest is freed.
  rc = replaceText(doc, annot->dict, &annot->title, title, "T", true);
  if (!rc) rc = replaceText(doc, annot->dict, &annot->contents, contents, "Contents", false);
  else if (contents != annot->contents) free(contents);
  if (!rc) rc = replaceText(doc, annot->dict, &annot->subject, subject, "Subj", false);
  else if (subject != annot->subject) free(subject);
  return rc;
}

// The caller keeps its text, since a copy is stored. NULL removes Contents from the dictionary,
// and a free text is left unchanged with 0 returned.
int zpAnnotSetContents(ZPDoc* doc, ZPAnnot* annot, const ichar* contents) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  if (annot->kind == ZPANNOT_FREETEXT) return 0;
  ichar* copy = nullptr;
  if (contents) {
    // Copied before anything is changed, so running out of memory leaves record and dictionary as
    // they were.
    copy = istrdup(contents);
    if (!copy) return zpAnnotError(DVK_ERR_NO_MEMORY, "No room for annots");
  }
  return replaceText(doc, annot->dict, &annot->contents, copy, "Contents", false);
}

int zpAnnotSetIcon(ZPDoc* doc, ZPAnnot* annot, const char* name, const ZPRect* rect) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  if (annot->kind != ZPANNOT_TEXT) return badKind();
  if (!iconNameIsPlain(name)) return zpAnnotError(DVK_ERR_INVALID_ARG, "Icon name is not a plain name");
  // Without a rectangle the note stays where it is: its top-left corner is kept and the size
  // follows the new icon.
  const ZPRect at = rect ? *rect : annot->rect;
  if (!saneRect(&at)) return badRect();
  if (int rc = zpAnnotSetIconName(doc, annot->dict, name)) return rc;
  snprintf(annot->icon, sizeof annot->icon, "%s", name);
  // The stored appearance shows the old icon, so it goes. From here until a new drawing is made
  // the record has no list either.
  zpAnnotRemoveKey(annot->dict, "AP");
  dvkChainFree(annot->normal.pool);
  dvkChainFree(annot->down.pool);
  // The lists lie in the pools just freed, so pools and lists are cleared together; a list pointer
  // left behind would lead to freed memory.
  annot->normal.pool = annot->down.pool = nullptr;
  annot->normal.list = annot->down.list = nullptr;
  annot->rect = iconRect(at, annot->icon);
  annot->normal.box = annot->down.box = annot->rect;
  annot->iconDirty = 1;
  // The dictionary's rectangle follows the record's, or the saved note would keep the old size.
  return zpAnnotSetRect(annot->dict, &annot->rect);
}

// Makes a drawing given in page coordinates the annotation's appearance. Rectangle and point lists
// are taken from it first, while it still has page coordinates; then it is moved to the
// annotation's own origin, and colours and border width are read back from it.
int zpAnnotSetFromVisList(ZPPage* page, ZPAnnot* annot, ZPVisual* list, ZPRect* rect, float* width) {
  if (!page || !page->doc || !annot || !annot->dict || !list) return noAnnot();
  ZPDoc* doc = page->doc;
  // A missing, negative or excessive width counts as 0 and is not an error here.
  const float w = width && sane(*width, kMaxWidth) && *width >= 0 ? *width : 0;
  ZPRect box{};
  zpVisualListGetBounds(&box, list);
  dvkRectNormalise(&box);
  if (!saneRect(&box)) return badRect();
  annot->rect = box;
  annot->rect.top += w;
  annot->rect.right += w;
  if (rect) *rect = annot->rect;
  int rc = zpAnnotSetRect(annot->dict, &annot->rect);
  if (!rc) {
    // Kinds without a point list, such as squares and circles, are described by their rectangle
    // alone.
    if (annot->kind == ZPANNOT_INK || annot->kind == ZPANNOT_POLYGON)
      rc = zpAnnotPutPathPoints(doc, annot, list, annot->kind == ZPANNOT_POLYGON);
    else if (isMarkup(annot->kind))
      rc = zpAnnotPutQuadPoints(doc, annot, list);
    else if (annot->kind == ZPANNOT_LINE)
      rc = zpAnnotPutLine(doc, annot, list);
  }
  if (rc) return rc;
  // The rectangle grew by w to the right and top, and the drawing is set w/2 in from the corner,
  // which leaves half a line width on each side. With x from 100 to 200 and w 4, the rectangle is
  // 104 wide and the drawing runs from 2 to 102.
  const ZPMatrix move = {1, 0, 0, 1, -box.left + w / 2, -box.bottom + w / 2};
  zpVisualListTransform(page, list, nullptr, &move, 1);
  // Both states share this list. It has to be stored before the colours are read, because the
  // queries below walk normal.list.
  annot->normal.list = annot->down.list = list;
  zpAnnotTouch(annot);
  // zpAnnotTouch recomputes just the normal box, so the down box is copied after it.
  annot->down.box = annot->normal.box;

  float rgb[3];
  int found = 0;
  float listWidth = 1;
  if (isMarkup(annot->kind)) {
    // A markup is painted by filling, so its C comes from the fill; for the other kinds C is the
    // stroke colour and IC the fill.
    zpAnnotGetFillColour(annot, rgb, &found);
    memcpy(annot->colour, rgb, sizeof rgb);
    rc = putColour(annot->dict, rgb, true);
    listWidth = w;
  } else {
    zpAnnotGetStrokeColour(annot, rgb, &found, &listWidth);
    memcpy(annot->colour, rgb, sizeof rgb);
    rc = putColour(annot->dict, rgb, true);
    zpAnnotGetFillColour(annot, rgb, &found);
    // IC is written only when a filled path was found, because the query reports black when there
    // is none.
    if (!rc && found) rc = putColour(annot->dict, rgb, false);
    // The caller gets back the width the drawing really uses, which may differ from the one passed
    // in.
    if (width) *width = listWidth;
  }
  annot->hasColour = 1;
  if (!rc) rc = zpAnnotPutBorderWidth(doc, annot->dict, listWidth, 0);
  if (!rc) rc = pageRef(page, annot->dict);
  return rc;
}

int zpAnnotPlaceStamp(ZPDoc* doc, ZPPage* page, ZPAnnot* annot, const ZPRect* rect, int32_t userStamp) {
  if (!doc || !page || !annot || !annot->dict) return noAnnot();
  if (annot->kind != ZPANNOT_STAMP) return badKind();
  const ZPRect at = rect ? *rect : annot->rect;
  if (!saneRect(&at)) return badRect();
  if (!annot->normal.pool && !(annot->normal.pool = dvkChainCreate(ZPANNOT_POOL_BLOCK)))
    return zpAnnotError(DVK_ERR_NO_MEMORY, "No room for annots");
  ZPRect box{};
  // The request gets a copy, so the corner needed below does not depend on what the build does
  // with its rectangle.
  ZPRect where = at;
  ZPAnnotAppearanceRequest request;
  zpAnnotAppearanceRequestFor(&request, page, annot, 1, annot->normal.pool, &where, &box);
  // Every negative number is passed on as -1.
  request.userStamp = userStamp < 0 ? -1 : userStamp;
  ZPVisual* list = zpAnnotBuildAppearance(&request);
  // Up to here the record's rectangle, list and boxes are untouched, so a stamp that cannot be
  // built keeps its old look.
  if (!list) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  // The top-left corner stays and the size comes from the drawing: top 700 and left 50 with a box
  // of 200 by 60 give bottom 640 and right 250.
  annot->rect = ZPRect{at.top, at.left, at.top - (box.top - box.bottom), at.left + (box.right - box.left)};
  annot->normal.list = annot->down.list = list;
  annot->normal.box = annot->down.box = box;
  annot->normal.changed = 1;
  int rc = zpAnnotSetRect(annot->dict, &annot->rect);
  return rc ? rc : pageRef(page, annot->dict);
}

// ---- Colours and widths -------------------------------------------------------------------------------

void zpAnnotInitColourRecord(ZPAnnot* annot, ZPColour* colour) {
  if (!colour) return;
  *colour = ZPColour{};
  colour->kind = ZP_CS_DEVICE_RGB;
  colour->count = 3;
  // Without a record the colour is black.
  for (int i = 0; i < 3; i++) colour->components[i] = annot ? annot->colour[i] : 0;
}

int zpVisListSetFillColour(ZPAnnot* annot, ZPVisual* list, const float rgb[3]) {
  (void)annot;
  // A bad colour changes nothing and gives 0, the same answer as a list without filled paths; no
  // error is recorded.
  if (!saneColour(rgb)) return 0;
  ZPColour colour;
  rgbColour(&colour, rgb);
  int changed = 0;
  walkList(list, [&](ZPVisual* v) {
    // Just paths that already fill are recoloured. Their paint type stays, so an outline is not
    // filled by this.
    if (!pathOf(v) || !zpPathUsesFillColour(v)) return;
    zpPathSetColours(v, &colour, nullptr);
    zpFormMarkModified(nullptr, v);
    changed = 1;
  });
  return changed;
}

int zpVisListSetStrokeColour(ZPAnnot* annot, ZPVisual* list, const float rgb[3], ZPFont** font, float* size) {
  (void)annot;
  // The outputs are cleared before the colour is checked. *font still NULL afterwards tells the
  // caller that no text with a font came first.
  if (font) *font = nullptr;
  if (size) *size = 0;
  if (!saneColour(rgb)) return 0;
  ZPColour colour;
  rgbColour(&colour, rgb);
  int changed = 0;
  bool first = true;
  walkList(list, [&](ZPVisual* v) {
    if (pathOf(v) && zpVisualIsStroked(v) && !zpVisualIsClipPath(v)) {
      zpPathSetColours(v, nullptr, &colour);
    } else if (v->type == ZPVISUAL_TEXT) {
      // For text the given colour becomes the fill colour, since that is what colours ordinary
      // glyphs.
      zpTextSetColours(v, &colour, nullptr);
      if (first) {
        first = false;
        // Font and size are those of the first text met; later texts are recoloured but not
        // reported.
        if (size) *size = zpTextGetFontSize(v);
        if (font) *font = zpTextGetFont(v);
      }
    } else {
      return;
    }
    zpFormMarkModified(nullptr, v);
    changed = 1;
  });
  return changed;
}

int zpVisListSetLineWidth(ZPAnnot* annot, ZPVisual* list, float width) {
  (void)annot;
  if (!sane(width, kMaxWidth) || width < 0) return 0;
  int changed = 0;
  walkList(list, [&](ZPVisual* v) {
    if (!pathOf(v) || !zpVisualIsStroked(v) || zpVisualIsClipPath(v)) return;
    // A path that refuses the width does not stop the walk, and its error is cleared. The result
    // is 1 as soon as one path took it.
    if (zpVisualSetLineWidth(nullptr, v, width, width) == 0) changed = 1;
    else dvkErrorClear();
  });
  return changed;
}

int zpAnnotSetFillColour(ZPAnnot* annot, int set, const float rgb[3]) {
  if (!annot || !annot->dict) return noAnnot();
  if (annot->kind == ZPANNOT_TEXT) return badKind();
  if (set && !saneColour(rgb)) return badColour();
  if (set) {
    ZPColour colour;
    rgbColour(&colour, rgb);
    walkList(annot->normal.list, [&](ZPVisual* v) {
      // The stroked paths are the outlines of the shape, so they receive the fill, whether or not
      // they had one before.
      if (!pathOf(v) || !zpVisualIsStroked(v) || zpVisualIsClipPath(v)) return;
      zpPathSetColours(v, &colour, nullptr);
      // The new paint type makes the outline fill as well as stroke; setting the colour alone
      // would not show on a path that only strokes.
      zpPathSetPaintType(v, ZPPAINT_FILL_STROKE_EO);
      zpFormMarkModified(nullptr, v);
    });
    annot->normal.changed = 1;
    return putColour(annot->dict, rgb, false);
  }
  walkList(annot->normal.list, [&](ZPVisual* v) {
    if (!pathOf(v) || !zpPathUsesFillColour(v) || zpVisualIsClipPath(v)) return;
    // Filled paths are switched to stroking, so the shape keeps an outline when its interior is
    // taken away.
    zpPathSetPaintType(v, ZPPAINT_STROKE);
    zpFormMarkModified(nullptr, v);
  });
  // Marked even when the list held nothing to change, so that the save rewrites the appearance.
  annot->normal.changed = 1;
  return zpAnnotRemoveKey(annot->dict, "IC");
}

// Unlike zpAnnotSetFillColour this recolours what is already filled and adds no fill to a bare
// outline.
int zpAnnotSetInteriorColour(ZPAnnot* annot, const float rgb[3]) {
  if (!annot || !annot->dict) return noAnnot();
  if (annot->kind == ZPANNOT_TEXT) return badKind();
  if (!saneColour(rgb)) return badColour();
  if (zpVisListSetFillColour(annot, annot->normal.list, rgb)) annot->normal.changed = 1;
  // For free text and markups this colour is the annotation's main one, kept in the record and in
  // C. For other kinds the record's colour is the stroke colour and stays, and only IC changes.
  if (annot->kind == ZPANNOT_FREETEXT || isMarkup(annot->kind)) {
    memcpy(annot->colour, rgb, sizeof annot->colour);
    annot->hasColour = 1;
    return putColour(annot->dict, rgb, true);
  }
  return putColour(annot->dict, rgb, false);
}

int zpAnnotSetStrokeColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  // A note is silently left as it is, while the fill colour functions refuse it with an error.
  if (annot->kind == ZPANNOT_TEXT) return 0;
  if (!saneColour(rgb)) return badColour();
  // Free text has its colour in DA and DS too, so it takes a path of its own.
  if (annot->kind == ZPANNOT_FREETEXT) return zpFreeTextAnnotSetTextColour(doc, annot, rgb);
  if (zpVisListSetStrokeColour(annot, annot->normal.list, rgb, nullptr, nullptr)) annot->normal.changed = 1;
  memcpy(annot->colour, rgb, sizeof annot->colour);
  annot->hasColour = 1;
  return putColour(annot->dict, rgb, true);
}

int zpAnnotSetLineWidth(ZPDoc* doc, ZPAnnot* annot, float width) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  if (annot->kind == ZPANNOT_TEXT || annot->kind == ZPANNOT_HIGHLIGHT) return badKind();
  if (!sane(width, kMaxWidth) || width < 0)
    return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation line width is out of range");
  if (zpVisListSetLineWidth(annot, annot->normal.list, width)) annot->normal.changed = 1;
  // The width goes into the dictionary even when the list has no stroked path to carry it.
  return zpAnnotPutBorderWidth(doc, annot->dict, width, 0);
}

// ---- Free text ------------------------------------------------------------------------------------------

char* zpFreeTextStyleWithColour(const char* ds, const float rgb[3]) {
  char digits[8];
  unsigned v[3];
  for (int i = 0; i < 3; i++) {
    // A NULL or out-of-range colour is written as black, which also keeps every component within
    // two hex digits.
    float c = saneColour(rgb) ? rgb[i] : 0;
    // Rounded to the nearest step: (1, 0.5, 0) becomes 255, 128, 0 and so FF8000.
    v[i] = static_cast<unsigned>(std::lround(c * 255));
  }
  snprintf(digits, sizeof digits, "%.2X%.2X%.2X", v[0], v[1], v[2]);
  std::string text = ds ? ds : "";
  const size_t at = text.find("color:#");
  if (at == std::string::npos) {
    // A style without a colour gets one at its end; a NULL style gives ";color:#" and the digits.
    text += ";color:#";
    text += digits;
  } else {
    // Seven is the length of "color:#", so this is where the digits begin. Text behind the old six
    // digits is kept.
    const size_t start = at + 7;
    // Six characters after the mark are the old colour; a shorter rest is replaced whole.
    if (text.size() - start >= 6)
      text.replace(start, 6, digits);
    else
      text = text.substr(0, start) + digits;
  }
  // Allocated with malloc because the callers release the result with free.
  char* out = static_cast<char*>(malloc(text.size() + 1));
  if (!out) {
    zpAnnotError(DVK_ERR_NO_MEMORY, "No room for annots");
    return nullptr;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

char* zpFreeTextAnnotGetFont(ZPDoc* doc, ZPAnnot* annot, float* size) {
  (void)doc;
  if (size) *size = 0;
  if (!annot || annot->kind != ZPANNOT_FREETEXT) return nullptr;
  // The first text of the normal list, looked for inside groups too, stands for the whole
  // annotation.
  ZPVisual* text = findInList(annot->normal.list, [](ZPVisual* v) { return v->type == ZPVISUAL_TEXT; });
  if (!text) return nullptr;
  char name[256] = "";
  if (ZPFont* font = zpTextGetFont(text)) zpFontGetName(font, name, sizeof name);
  if (size) *size = zpTextGetFontSize(text);
  // A subset font's name starts with a tag, as in "ABCDEF+Arial"; the plain "Arial" is what a
  // style can use.
  const char* tidy = dvkFontNameSkipSubset(name);
  // The name lies in a local buffer, so a copy is returned, which the caller frees.
  return strdup(tidy ? tidy : name);
}

int zpFreeTextAnnotWriteDS(ZPDoc* doc, ZPAnnot* annot, const float* rgb) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  float colour[3] = {0, 0, 0};
  int found = 0;
  float width = 1;
  // A given colour wins; otherwise the colour is taken from the drawing, where the first filled
  // text decides.
  if (rgb && saneColour(rgb))
    memcpy(colour, rgb, sizeof colour);
  else
    zpAnnotGetStrokeColour(annot, colour, &found, &width);
  float size = 0;
  char* font = zpFreeTextAnnotGetFont(doc, annot, &size);
  std::string ds = "font: ";
  // Without a text in the drawing there is no font name, and Courier is written with a size of 0.
  ds += font ? font : "Courier";
  free(font);
  char number[64];
  dvkFixedToChars(number, sizeof number, std::isfinite(size) ? size : 0, 1);
  ds += ' ';
  ds += number;
  // The size is written with a decimal part: "10.5" just gets "pt", while a number without a
  // point, such as "12", becomes "12.0pt".
  ds += strchr(number, '.') ? "pt" : ".0pt";
  ds += ";font - stretch:Normal; text - align:left; ";
  // The colour part starts as black and is replaced by the same routine that changes an existing
  // style.
  char* text = zpFreeTextStyleWithColour("color:#000000", colour);
  if (!text) return DVK_ERR_NO_MEMORY;
  ds += text;
  free(text);
  return zpAnnotSetString(doc, annot->dict, ds.c_str(), nullptr, "DS");
}

int zpFreeTextAnnotUpdateStrokeColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  if (!saneColour(rgb)) return badColour();
  char* ds = zpAnnotUTF8Of(zpDictProbe(annot->dict, "DS"));
  // Without a readable DS there is no style to change, so a complete one is written from the
  // drawing. An existing one keeps everything but its colour.
  if (!ds) return zpFreeTextAnnotWriteDS(doc, annot, rgb);
  char* text = zpFreeTextStyleWithColour(ds, rgb);
  free(ds);
  if (!text) return DVK_ERR_NO_MEMORY;
  int rc = zpAnnotSetString(doc, annot->dict, text, nullptr, "DS");
  free(text);
  return rc;
}

int zpFreeTextAnnotSetTextColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  if (!saneColour(rgb)) return badColour();
  ZPFont* fontRecord = nullptr;
  float size = 0;
  // Recolours the drawing and fetches font and size in one walk, because the new DA needs both.
  if (zpVisListSetStrokeColour(annot, annot->normal.list, rgb, &fontRecord, &size)) annot->normal.changed = 1;
  // DA cannot be written without a font, so this returns before the dictionary is touched.
  if (!fontRecord)
    return zpAnnotError(DVK_ERR_DOES_NOT_EXIST, "Cannot update annot stroke colour, no text in vis list");
  char name[256] = "";
  zpFontGetName(fontRecord, name, sizeof name);
  const char* tidy = dvkFontNameSkipSubset(name);
  // A font whose name is empty is written as "Helv".
  int rc = writeFreeTextDA(doc, annot->dict, tidy && *tidy ? tidy : "Helv", size, rgb);
  if (!rc) rc = zpFreeTextAnnotUpdateStrokeColour(doc, annot, rgb);
  // RC, the rich text, has formatting of its own that could still name the old colour, so it is
  // removed once DA and DS are written.
  if (!rc) rc = zpAnnotRemoveKey(annot->dict, "RC");
  if (!rc) rc = zpAnnotRemoveKey(annot->dict, "IT");
  return rc;
}

// To be called after the normal list was replaced or altered: it measures the list again and marks
// the stream for rewriting at save. An empty list keeps the old box but is marked all the same.
void zpAnnotTouch(ZPAnnot* annot) {
  if (!annot) return;
  if (annot->normal.list) {
    ZPRect box{};
    zpVisualListGetBounds(&box, annot->normal.list);
    dvkRectNormalise(&box);
    annot->normal.box = box;
  }
  annot->normal.changed = 1;
}

// ---- Point lists ------------------------------------------------------------------------------------------

int zpAnnotPutQuadPoints(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list) {
  // Each visual at the top level of the list gives one quad of eight numbers, so a markup over two
  // lines of text drawn as two visuals writes sixteen.
  if (!doc || !annot || !annot->dict) return noAnnot();
  std::vector<float> values;
  for (ZPVisual* v = list; v; v = v->next) {
    const ZPQuad q = zpVisualGetQuad(v);
    // Upper-left, upper-right, lower-left, lower-right, as readers take them.
    for (const ZPPoint& p : {q.pt[1], q.pt[2], q.pt[0], q.pt[3]}) values.insert(values.end(), {p.x, p.y});
  }
  if (values.empty() || !allSane(values)) return badRect();
  ZPArray* array = realArray(doc, values);
  return array ? zpDictPutArray(annot->dict, "QuadPoints", array) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int zpAnnotPutLine(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  // The line proper is stroked and not filled. Arrowheads in an Arrows group are not met, because
  // the walk does not enter such groups.
  ZPVisual* line = findInList(list, [](ZPVisual* v) {
    return pathOf(v) && zpVisualIsStroked(v) && !zpVisualIsFilled(v) && !zpVisualIsClipPath(v);
  });
  std::vector<float> points;
  pathPoints(line, &points);
  // Two points are four numbers. A list without a line yields no points and fails here too.
  if (points.size() < 4 || !allSane(points))
    return zpAnnotError(DVK_ERR_DOES_NOT_EXIST, "No line in the drawing");
  // L holds just the two ends, so points between them are left out: (0,0), (50,10), (100,0) gives
  // 0 0 100 0.
  std::vector<float> ends = {points[0], points[1], points[points.size() - 2], points[points.size() - 1]};
  ZPArray* array = realArray(doc, ends);
  return array ? zpDictPutArray(annot->dict, "L", array) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int zpAnnotPutPathPoints(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list, int isPolygon) {
  if (!doc || !annot || !annot->dict) return noAnnot();
  // The points come from the first painted path alone; further paths in the drawing do not add to
  // them.
  ZPVisual* path = findInList(list, isPaintedPath);
  std::vector<float> points;
  pathPoints(path, &points);
  if (points.empty() || !allSane(points)) return zpAnnotError(DVK_ERR_DOES_NOT_EXIST, "No path in the drawing");
  ZPArray* array = realArray(doc, points);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (isPolygon) return zpDictPutArray(annot->dict, "Vertices", array);
  // Vertices is one flat array, but InkList holds an array for each stroke, so the points are
  // wrapped once more as a single stroke.
  ZPArray* ink = zpAnnotNewArray(doc, 0);
  if (!ink) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item{};
  item.kind = ZPOBJ_ARRAY;
  item.payload.array = array;
  int rc = zpArrayAppend(ink, &item);
  return rc ? rc : zpDictPutArray(annot->dict, "InkList", ink);
}

int zpAnnotPutBorderWidth(ZPDoc* doc, ZPDict* dict, float width, int asInteger) {
  if (!doc || !dict) return noAnnot();
  if (!sane(width, kMaxWidth) || width < 0)
    return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation line width is out of range");
  ZPDict* bs = nullptr;
  ZPName* key = zpNameFind("BS");
  // The entry itself is examined here, not what it refers to, which is how a direct BS is told
  // from an indirect one.
  ZPDictEntry* entry = key ? zpDictFind(dict, key) : nullptr;
  // A BS of our own is changed in place; a shared (indirect) one is replaced.
  if (entry && entry->value.kind == ZPOBJ_DICT) bs = entry->value.payload.dict;
  if (!bs) {
    bs = zpDictCreate(doc);
    if (!bs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The old entries are copied into the new dictionary first, so a style or dash pattern
    // survives; W is then set below.
    if (ZPDict* old = zpDictProbeDict(dict, "BS"))
      for (ZPDictEntry* e = zpDictFirstEntry(old); e; e = zpDictNextEntry(e))
        if (int rc = zpDictPut(bs, zpNameFind(e->key), &e->value)) return rc;
    if (int rc = zpDictPutDict(dict, "BS", bs)) return rc;
  }
  // The integer form is rounded, so 1.5 is written as 2.
  return asInteger ? zpDictPutInt(bs, "W", static_cast<int32_t>(std::lround(width))) : zpDictPutReal(bs, "W", width);
}

int zpAnnotOffsetPoints(ZPArray* array, const ZPRect* oldRect, const ZPRect* newRect) {
  if (!array || !oldRect || !newRect) return noAnnot();
  // The shift is that of the lower-left corner. From (10,20) to (15,18) the point (12,30) moves to
  // (17,28); a change of size alone moves nothing.
  const float dx = newRect->left - oldRect->left, dy = newRect->bottom - oldRect->bottom;
  std::vector<float> values;
  if (!readNumbers(array, &values)) return DVK_ERR_SYNTAX;
  for (size_t i = 0; i < values.size(); i++) values[i] += (i % 2 == 0) ? dx : dy;
  // The moved numbers are checked before the first is written back, so a list that would leave the
  // range stays unchanged.
  if (!allSane(values)) return badRect();
  return writeNumbers(array, values);
}

int zpArrayTransformPoints(ZPArray* array, const ZPMatrix* matrix) {
  if (!array || !matrix) return noAnnot();
  std::vector<float> values;
  if (!readNumbers(array, &values)) return DVK_ERR_SYNTAX;
  for (size_t i = 0; i + 1 < values.size(); i += 2) {
    // Both old coordinates are kept aside, because the new y still needs the old x. With a and d
    // 2, e 10 and the rest 0, the point (3,4) goes to (16,8).
    const float x = values[i], y = values[i + 1];
    values[i] = matrix->a * x + matrix->c * y + matrix->e;
    values[i + 1] = matrix->b * x + matrix->d * y + matrix->f;
  }
  if (!allSane(values)) return badRect();
  return writeNumbers(array, values);
}

// ---- Widgets and link actions --------------------------------------------------------------------------

int zpWidgetSetRotation(ZPPage* page, ZPDict* widgetDict) {
  // Stores the page's rotation in the widget's MK, creating MK when the widget has none.
  if (!page || !page->doc || !widgetDict) return noAnnot();
  ZPDict* mk = zpDictProbeDict(widgetDict, "MK");
  if (!mk) {
    mk = zpDictCreate(page->doc);
    if (!mk) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutDict(widgetDict, "MK", mk)) return rc;
  }
  return zpDictPutInt(mk, "R", zpPageGetRotate(page));
}

// Writes the chosen check style as the widget's caption. It returns the caption in prefs, which
// the caller must not free, or NULL when nothing was written.
const char* zpRadioSetCaption(ZPPage* page, ZPDict* widgetDict, const ZPWidgetPrefs* prefs, int kind) {
  if (!page || !page->doc || !widgetDict || !prefs) return nullptr;
  if ((kind != ZPNEWFIELD_CHECKBOX && kind != ZPNEWFIELD_RADIO) || !prefs->checkCaption[0]) return nullptr;
  ZPDict* mk = zpDictProbeDict(widgetDict, "MK");
  // MK is not created here: a widget without one gets no caption.
  if (!mk) return nullptr;
  // The buffer may lack its terminator; the caption is what fits.
  char caption[sizeof prefs->checkCaption];
  memcpy(caption, prefs->checkCaption, sizeof caption);
  caption[sizeof caption - 1] = '\0';
  ZPString* text = zpFieldTextStringUTF8(page->doc, caption);
  if (!text || zpDictPutString(mk, "CA", text)) return nullptr;
  return prefs->checkCaption;
}

namespace {

// The action of a link, NULL when it has none; 35 recorded (*rc) when the dictionary is no link.
ZPDict* linkAction(ZPDict* dict, int* rc) {
  *rc = 0;
  if (zpAnnotGetKind(dict) != ZPANNOT_LINK) {
    *rc = zpAnnotError(DVK_ERR_TYPE_CHECK, "Invalid annotation type, not a link");
    return nullptr;
  }
  // NULL with *rc 0 means a link without an action, so callers must look at *rc to tell it from an
  // error.
  return zpDictProbeDict(dict, "A");
}

}  // namespace

int zpAnnotSetLinkActionFlags(ZPDict* dict, int32_t flags) {
  int rc = 0;
  ZPDict* action = linkAction(dict, &rc);
  // A link without an action gives 0 and nothing is written.
  return action ? zpDictPutInt(action, "Flags", flags) : rc;
}

int zpAnnotGetLinkActionFlags(ZPDict* dict, int32_t* flags) {
  // Cleared first, so the caller finds 0 after an error, for a link without an action, and for one
  // whose Flags is missing or no integer.
  if (flags) *flags = 0;
  int rc = 0;
  ZPDict* action = linkAction(dict, &rc);
  if (!action) return rc;
  ZPObj* value = zpDictProbe(action, "Flags");
  if (flags && value && value->kind == ZPOBJ_INT) *flags = zpObjGetInt(value);
  return 0;
}

int zpAnnotSetLinkActionEnd(ZPDict* dict, const DVKPageRange* range) {
  int rc = 0;
  ZPDict* action = linkAction(dict, &rc);
  // The kind of the annotation is checked before the range, so a dictionary that is no link gives
  // the type error even when range is NULL.
  if (rc) return rc;
  if (!range) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetLinkActionEnd: no range");
  // Without an action there is nothing to hold the entry.
  return action ? zpDictPutInt(action, "End", dvkRangePartLength(range, 0)) : 0;
}
