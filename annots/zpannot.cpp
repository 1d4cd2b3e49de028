// Annotation dictionaries of a page.
#include "annots/zpannot.h"
#include "annots/zpfannot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "annots/zparrow.h"
#include "annots/zpannot_internal.h"
#include "content/zpdocencoding.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

// Reads and edits the annotation dictionaries listed in a page's Annots array, and passes the two
// arrow calls on to the path code. Page-level calls reach the list through annotsOf, so a page
// without a usable array counts as having no annotations. Adding an annotation takes two steps:
// zpAnnotCreateDict builds an indirect dictionary, then zpPageAddAnnot lists it by object number;
// during creation only a popup is listed. Setters build arrays and strings in the document's pool
// and store them under PDF keys, returning 0 or an error code. Getters probe those keys, check the
// object's kind and convert the value.
int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path) {
  zpPathRemoveArrowHeads(page, path);
  return 0;
}

int zpArrowAddHeads(ZPPage* page, ZPVisual* path) {
  zpPathAddArrowHeads(page, path);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Shared with the link half of the module

int zpAnnotError(int code, const char* english) {
  // The message goes in as an argument of "%s", so a percent sign in a translation is printed, not
  // taken as a format. The code comes back unchanged, which lets callers post and return in one
  // statement.
  DVKERR(code, "%s", zpGStrTr(english));
  return code;
}

// Arrays made here live in the pool of the document's file, so callers in this module don't free
// them, not even on their error paths.
ZPArray* zpAnnotNewArray(ZPDoc* doc, int32_t n) { return doc ? zpArrayCreateInPool(doc, n, zpDocFile(doc)->pool) : nullptr; }

ZPString* zpAnnotNewBytes(ZPDoc* doc, const char* bytes, size_t n) {
  return doc ? zpStringCreate(zpDocFile(doc)->pool, bytes, n) : nullptr;
}

bool zpAnnotNameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

// Returns null for anything but a string object. Otherwise the result is a heap copy that the
// caller releases with free, as zpAnnotUTF8Of and zpAnnotGetSummary do.
ichar* zpAnnotTextOf(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  const ZPString* s = value->payload.str;
  return zpICharFromPDFDoc(s->bytes, static_cast<size_t>(s->length));
}

// Goes through ichar text, so the PDF string's own encoding is resolved before UTF-8 is made. The
// intermediate copy is freed here; the returned one belongs to the caller.
char* zpAnnotUTF8Of(const ZPObj* value) {
  ichar* text = zpAnnotTextOf(value);
  if (!text) return nullptr;
  char* utf8 = istrtoUTF8Alloc(text);
  free(text);
  return utf8;
}

// Looks at the stored entry without following a reference: an Annots-style "5 0 R" value has kind
// ZPOBJ_REF and gives null. Setters rely on this to change an array in place only when it belongs
// to this dictionary alone.
ZPArray* zpAnnotDirectArray(ZPDict* dict, const char* key) {
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  return entry && entry->value.kind == ZPOBJ_ARRAY ? entry->value.payload.array : nullptr;
}

namespace {

// Index 1, "Note", is also what the lookups return for a missing or unknown name, so the index
// alone can't tell a real Note from a fallback.
constexpr struct {
  const char* name;
  int index;
} kIcons[] = {{"Comment", 2}, {"Help", 3}, {"Insert", 4}, {"Key", 5}, {"NewParagraph", 6}, {"Note", 1}, {"Paragraph", 7}};

// The Annots array of the page when it is an array and the page dictionary is the page's own.
ZPArray* annotsOf(ZPPage* page) {
  if (!page || !page->dict || page->dict->doc != page->doc) return nullptr;
  ZPObj* value = zpDictProbe(page->dict, "Annots");
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

bool finiteRect(const ZPRect* rect) {
  return std::isfinite(rect->top) && std::isfinite(rect->left) && std::isfinite(rect->bottom) &&
         std::isfinite(rect->right);
}

// The annotation object a deleted entry refers to may go only when it is one: a hostile Annots
// can name the page itself, the catalog or another page, which must stay.
bool mayFreeAnnot(ZPPage* page, uint32_t ref) {
  // Refuses what doesn't resolve to a dictionary, and the page's own dictionary whatever its Type
  // says. A dictionary without Type passes, since Type is optional in an annotation; one with
  // another Type, such as Page or Catalog, does not.
  ZPObj* value = zpDocGetObj(page->doc, ref);
  if (!value || value->kind != ZPOBJ_DICT || !value->payload.dict || value->payload.dict == page->dict) return false;
  ZPObj* type = zpDictProbe(value->payload.dict, "Type");
  return !type || zpAnnotNameIs(type, "Annot");
}

// A group of QuadPoints as the quad's corners (bottom-left, top-left, top-right, bottom-right).
// Writers give the top edge first (upper-left, upper-right, lower-left, lower-right), others go
// round from the lower left; which edge is on top follows from the text's direction.
void quadOfGroup(const float v[8], ZPQuad* quad) {
  // Example, top edge first: (0,10) (100,10) (0,0) (100,0). Both edges run right, so ring is
  // false; up is 100 * (20 - 0) = 2000, nothing is swapped, and the corners come out as (0,0)
  // (0,10) (100,10) (100,0). Going round from the lower left, (0,0) (100,0) (100,10) (0,10), ring
  // is true, up is -2000, and the swap gives the same four corners.
  const ZPPoint p[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
  const ZPPoint d = {p[1].x - p[0].x, p[1].y - p[0].y};
  // Both edges run the same way in the first order; in the second the far edge runs back.
  const bool ring = d.x * (p[3].x - p[2].x) + d.y * (p[3].y - p[2].y) < 0;
  // The b points are paired so that b0 lies opposite a0 and b1 opposite a1. The edges can then be
  // swapped whole without crossing the quad's sides.
  ZPPoint a0 = p[0], a1 = p[1];
  ZPPoint b0 = ring ? p[3] : p[2], b1 = ring ? p[2] : p[3];
  // "Up" is the direction turned a quarter to the left; the edge further that way is the top.
  const double up = -d.y * ((a0.x + a1.x) - (b0.x + b1.x)) + d.x * ((a0.y + a1.y) - (b0.y + b1.y));
  if (up < 0) {
    std::swap(a0, b0);
    std::swap(a1, b1);
  }
  quad->pt[0] = b0;
  quad->pt[1] = a0;
  quad->pt[2] = a1;
  quad->pt[3] = b1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The page's Annots array

int32_t zpPageGetAnnotCount(ZPPage* page) {
  ZPArray* annots = annotsOf(page);
  return annots ? zpArrayGetCount(annots) : 0;
}

// Null has two meanings: an index outside the list posts an error, while a page without a list, or
// an entry that is no dictionary, gives null silently. Callers that walk the list should expect
// null entries among good ones.
ZPDict* zpPageGetAnnot(ZPPage* page, int32_t index) {
  ZPArray* annots = annotsOf(page);
  if (!annots) return nullptr;
  if (index < 0 || index >= zpArrayGetCount(annots)) {
    zpAnnotError(DVK_ERR_OUT_OF_RANGE, "Array index out of bounds");
    return nullptr;
  }
  const ZPObj& item = annots->items[index];
  if (item.kind == ZPOBJ_DICT) return item.payload.dict;
  if (item.kind != ZPOBJ_REF) return nullptr;
  ZPObj* value = zpDocGetObj(page->doc, item.payload.ref);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

int zpPageAddAnnot(ZPPage* page, ZPDict* dict) {
  if (!dict) return 0;
  if (!page || !page->dict) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpPageAddAnnot: no page");
  // The list gets a reference, not the dictionary itself, so the dictionary must already have an
  // object number. Zero means it is a direct object and can't be referred to.
  const uint32_t id = zpDictGetID(dict);
  if (!id) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpPageAddAnnot: not an indirect object");
  ZPArray* annots = annotsOf(page);
  if (!annots) {
    // A missing Annots, or one that is no array (which no reader takes for a list), is made anew.
    annots = zpAnnotNewArray(page->doc, 0);
    if (!annots) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The new array is put in the page dictionary before the append, so the entry added below
    // lands in the list the page now owns.
    int rc = zpDictPutArray(page->dict, "Annots", annots);
    if (rc) return rc;
  }
  ZPObj ref;
  return zpArrayAppend(annots, zpObjSetRef(id, &ref));
}

int zpPageDeleteAnnot(ZPPage* page, int32_t index, int keep) {
  ZPArray* annots = annotsOf(page);
  if (!annots) return 0;
  if (index < 0 || index >= zpArrayGetCount(annots))
    return zpAnnotError(DVK_ERR_OUT_OF_RANGE, "Index for zpPageDeleteAnnot");
  // The entry is copied and the object examined before the array changes, because after
  // zpArrayDelete the slot at this index no longer holds this entry.
  const ZPObj item = annots->items[index];
  // With keep set, or for a direct dictionary, only the list entry goes. Otherwise the referenced
  // object is released and its cross-reference entry deleted, so other references to that number
  // would no longer find it.
  const bool freeIt = !keep && item.kind == ZPOBJ_REF && mayFreeAnnot(page, item.payload.ref);
  int rc = zpArrayDelete(annots, index);
  if (rc || !freeIt) return rc;
  zpDocFreeObj(page->doc, item.payload.ref);
  return zpXRefDeleteObj(page->doc, item.payload.ref);
}

void zpPageDeleteAnnots(ZPPage* page) {
  // The count is read once and entry 0 is deleted that many times, since the rest move down after
  // each deletion. Stopping at the first error leaves the remaining entries listed.
  const int32_t count = zpPageGetAnnotCount(page);
  for (int32_t i = 0; i < count; i++)
    if (zpPageDeleteAnnot(page, 0, 0)) break;
}

int32_t zpPageGetAnnotIndex(ZPPage* page, ZPDict* dict) {
  ZPArray* annots = dict ? annotsOf(page) : nullptr;
  if (!annots) return -1;
  // A direct dictionary has ID 0; the "id &&" test below keeps it from matching a reference whose
  // number is 0. Direct entries are matched by pointer instead. If the dictionary is listed twice,
  // the first index is returned.
  const uint32_t id = zpDictGetID(dict);
  for (int32_t i = 0; i < zpArrayGetCount(annots); i++) {
    const ZPObj& item = annots->items[i];
    if ((item.kind == ZPOBJ_REF && id && item.payload.ref == id) ||
        (item.kind == ZPOBJ_DICT && item.payload.dict == dict))
      return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// New dictionaries

ZPDict* zpAnnotCreateDict(ZPDoc* doc, ZPPage* page, const ZPRect* rect, const ZPRect* popupRect, int open,
                          uint8_t kind) {
  if (!doc || !rect) {
    zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotCreateDict: no document or rectangle");
    return nullptr;
  }
  // The dictionary is created indirect because both the popup's Parent and a later zpPageAddAnnot
  // need its object number.
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict || zpDictPutName(dict, "Subtype", zpAnnotKindName(kind))) return nullptr;
  // The popup and its annotation point at each other through Parent and Popup. The popup is added
  // to the page at once, so asking for one with a null page fails. Only the low byte of open
  // counts: 256 gives a closed popup.
  if (popupRect) {
    ZPDict* popup = zpDictCreateIndirect(doc);
    if (!popup || zpDictPutName(popup, "Subtype", "Popup") || zpDictPutName(popup, "Type", "Annot") ||
        zpAnnotNewRect(doc, popup, popupRect) || zpDictPutRef(popup, "Parent", zpDictGetID(dict)) ||
        zpDictPutInt(popup, "F", 28) || zpDictPutBool(popup, "Open", (open & 0xFF) != 0) ||
        zpPageAddAnnot(page, popup) || zpDictPutRef(dict, "Popup", zpDictGetID(popup)))
      return nullptr;
  }
  if (zpAnnotNewRect(doc, dict, rect) || zpDictPutName(dict, "Type", "Annot")) return nullptr;
  if (kind != 2 && zpDictPutInt(dict, "F", kind == 1 || kind == 10 ? 28 : 4)) return nullptr;
  // The annotation itself is not in the page's list yet; the caller passes the returned dictionary
  // to zpPageAddAnnot.
  if (page) zpPageSetEdited(page);
  return dict;
}

int zpAnnotNewRect(ZPDoc* doc, ZPDict* dict, const ZPRect* rect) {
  if (!doc || !dict || !rect) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotNewRect: no rectangle");
  // NaN or infinity would make the saved file unreadable.
  if (!finiteRect(rect)) return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation rectangle is not finite");
  ZPArray* array = zpAnnotNewArray(doc, 4);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpRectToArray(rect, array);
  return rc ? rc : zpDictPutArray(dict, "Rect", array);
}

// ---------------------------------------------------------------------------------------------
// Entries every kind has

ZPName* zpAnnotGetSubtype(ZPDict* dict) {
  ZPObj* value = zpDictProbe(dict, "Subtype");
  return value && value->kind == ZPOBJ_NAME ? value->payload.name : nullptr;
}

bool zpAnnotIsText(ZPDict* dict) {
  ZPName* subtype = zpAnnotGetSubtype(dict);
  return subtype && strcmp(subtype->text, "Text") == 0;
}

int zpAnnotSetRect(ZPDict* dict, const ZPRect* rect) {
  if (!dict || !rect) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetRect: no rectangle");
  if (!finiteRect(rect)) return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation rectangle is not finite");
  // "R" wins over "Rect" when it is present, the same preference as in zpAnnotGetRect. Writing the
  // other key would leave the getter returning the old rectangle.
  const char* key = zpDictProbe(dict, "R") ? "R" : "Rect";
  // An array of our own is changed in place; a shared (indirect) or malformed one is replaced, so
  // that no other object changes with it.
  ZPArray* array = zpAnnotDirectArray(dict, key);
  if (array && zpArrayGetCount(array) == 4) return zpRectToArray(rect, array);
  array = zpAnnotNewArray(dict->doc, 4);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpRectToArray(rect, array);
  return rc ? rc : zpDictPutArray(dict, key, array);
}

int zpAnnotGetRect(ZPDict* dict, ZPRect* rect) {
  if (!rect) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotGetRect: no rectangle");
  ZPObj* value = zpDictProbe(dict, "R");
  if (!value) value = zpDictProbe(dict, "Rect");
  // This code is returned without posting an error, so callers can tell a missing rectangle from a
  // malformed one.
  if (!value) return DVK_ERR_MISSING_KEY;  // nothing found is no error
  if (value->kind != ZPOBJ_ARRAY || zpArrayGetCount(value->payload.array) != 4)
    return zpAnnotError(DVK_ERR_SYNTAX, "Annotation rectangle is not four numbers");
  float v[4];
  for (int i = 0; i < 4; i++) {
    ZPObj* item = zpArrayGet(value->payload.array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL))
      return zpAnnotError(DVK_ERR_SYNTAX, "Annotation rectangle is not four numbers");
    if (!zpObjGetFiniteNumber(item, &v[i]))
      return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation rectangle is not finite");
  }
  // The array may name any two opposite corners, so they are put in order here: [200 50 100 80]
  // gives left 100, right 200, bottom 50, top 80. The caller's rectangle is written only after all
  // four numbers have passed.
  rect->left = std::min(v[0], v[2]);
  rect->right = std::max(v[0], v[2]);
  rect->bottom = std::min(v[1], v[3]);
  rect->top = std::max(v[1], v[3]);
  return 0;
}

int zpAnnotSetColour(ZPDict* dict, float r, float g, float b, int stroke) {
  if (!dict) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetColour: Not an annot");
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
    return zpAnnotError(DVK_ERR_INVALID_ARG, "Annotation colour is not finite");
  // A nonzero stroke selects C, otherwise IC. zpAnnotGetColour reads C only.
  const char* key = stroke ? "C" : "IC";
  ZPArray* array = zpAnnotDirectArray(dict, key);
  // The number of components tells a reader the colour space, so a four-number CMYK array must be
  // cut to three before it holds RGB. An array with fewer than three is replaced by a new one.
  if (array && zpArrayGetCount(array) >= 3) {
    while (zpArrayGetCount(array) > 3)
      if (int rc = zpArrayDelete(array, zpArrayGetCount(array) - 1)) return rc;
  } else {
    array = zpAnnotNewArray(dict->doc, 3);
    if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  const float v[3] = {r, g, b};
  ZPObj item;
  for (int i = 0; i < 3; i++)
    if (int rc = zpArraySet(array, i, zpObjSetReal(v[i], &item))) return rc;
  return zpDictPutArray(dict, key, array);
}

int zpAnnotGetColour(ZPDict* dict, float* r, float* g, float* b) {
  if (!r || !g || !b) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotGetColour: no output");
  *r = *g = *b = 0;
  // The outputs are already 0 here and are set again only once every component has been read.
  // Missing or empty C therefore returns success with black, and so does a real black; a bad array
  // leaves black with an error code.
  ZPObj* value = zpDictProbe(dict, "C");
  // No C, or one that is no array, is no colour; so is the empty array (transparent).
  if (!value || value->kind != ZPOBJ_ARRAY) return 0;
  const int32_t n = zpArrayGetCount(value->payload.array);
  if (n == 0) return 0;
  if (n == 2) return zpAnnotError(DVK_ERR_SYNTAX, "Array too short for annot colour");
  if (n > 4) return zpAnnotError(DVK_ERR_SYNTAX, "Bad annot colour");
  float c[4];
  for (int32_t i = 0; i < n; i++) {
    if (!zpObjGetFiniteNumber(zpArrayGet(value->payload.array, i), &c[i]))
      return zpAnnotError(DVK_ERR_SYNTAX, "Bad annot colour");
    // Values outside the range are limited, not refused: a stored 1.5 reads as 1.
    c[i] = std::clamp(c[i], 0.0f, 1.0f);
  }
  // The count picks the colour space. For four, take 0.2 0.5 0 0.6: red is 1 - 0.8 = 0.2, green is
  // 1 - min(1, 1.1) = 0, and blue is 1 - 0.6 = 0.4. Without the min, green would be negative.
  if (n == 1) {
    *r = *g = *b = c[0];  // grey
  } else if (n == 3) {
    *r = c[0], *g = c[1], *b = c[2];
  } else {
    // CMYK as PDF converts it to RGB without a profile.
    *r = 1 - std::min(1.0f, c[0] + c[3]);
    *g = 1 - std::min(1.0f, c[1] + c[3]);
    *b = 1 - std::min(1.0f, c[2] + c[3]);
  }
  return 0;
}

int zpAnnotGetBorderWidth(ZPDict* dict, int32_t* width, int* dashed) {
  if (!dict) return zpAnnotError(DVK_ERR_TYPE_CHECK, "zpAnnotSetBorderWidth: Not an annot");
  int32_t w = 0;
  int d = 0;
  ZPObj* value = zpDictProbe(dict, "Border");
  // The width is the third element and a fourth marks the border as dashed: [0 0 2] gives 2 and 0,
  // [0 0 2 [3]] gives 2 and 1. An array whose third element is missing or not a finite number
  // gives width 1; without a Border array both results are 0.
  if (value && value->kind == ZPOBJ_ARRAY) {
    ZPArray* border = value->payload.array;
    const int32_t n = zpArrayGetCount(border);
    ZPObj* item = n > 2 ? zpArrayGet(border, 2) : nullptr;
    float f = 0;
    if (item && item->kind == ZPOBJ_INT)
      w = zpObjGetInt(item);
    else if (item && item->kind == ZPOBJ_REAL && zpObjGetFiniteNumber(item, &f))
      w = zpObjGetInt(item);
    else
      w = 1;
    d = n == 4;
  }
  if (width) *width = w;
  if (dashed) *dashed = d;
  return 0;
}

int zpAnnotSetBorderWidth(ZPDict* dict, int32_t width) {
  if (!dict) return zpAnnotError(DVK_ERR_TYPE_CHECK, "zpAnnotSetBorderWidth: Not an annot");
  ZPObj item;
  // A direct array of three or more elements keeps its first two values, the corner radii.
  // Otherwise a new array starts with both at 0, for square corners.
  ZPArray* border = zpAnnotDirectArray(dict, "Border");
  if (!border || zpArrayGetCount(border) < 3) {
    border = zpAnnotNewArray(dict->doc, 3);
    if (!border) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpArraySet(border, 0, zpObjSetInt(0, &item));
    zpArraySet(border, 1, zpObjSetInt(0, &item));
  }
  if (int rc = zpArraySet(border, 2, zpObjSetInt(width, &item))) return rc;
  // The dash array (and anything after it) goes.
  while (zpArrayGetCount(border) > 3)
    if (int rc = zpArrayDelete(border, zpArrayGetCount(border) - 1)) return rc;
  return zpDictPutArray(dict, "Border", border);
}

ichar* zpAnnotGetContents(ZPDict* dict) { return zpAnnotTextOf(zpDictProbe(dict, "Contents")); }

char* zpAnnotGetTitle(ZPDict* dict) {
  ZPObj* value = zpDictProbe(dict, "T");
  return value && value->kind == ZPOBJ_STRING ? zpString2char(value->payload.str) : nullptr;
}

ichar* zpAnnotGetTitleIStr(ZPDict* dict) { return zpAnnotTextOf(zpDictProbe(dict, "T")); }

// UTF-8 text takes precedence over wideText when both are given, and with neither the key is
// removed. A null document or dictionary is accepted as nothing to do.
int zpAnnotSetString(ZPDoc* doc, ZPDict* dict, const char* text, const ichar* wideText, const char* key) {
  if (!doc || !dict) return 0;
  if (!key) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetString: no key");
  if (!text && !wideText) return zpAnnotRemoveKey(dict, key);
  // A text string: single bytes when every character is plain ASCII, else UTF-16BE with its mark;
  // UTF-8 bytes as they are would read as other characters.
  ZPString* string = text ? zpStringCreateFromUTF8(zpDocFile(doc)->pool, text)
                          : zpStringCreateFromIStr(zpDocFile(doc)->pool, wideText, istrlen(wideText));
  if (!string) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, string);
}

// Removing a key that isn't there succeeds, so setters can use this for "no value" without
// checking first.
int zpAnnotRemoveKey(ZPDict* dict, const char* key) {
  ZPName* name = dict && key ? zpNameFind(key) : nullptr;
  if (name) zpDictRemove(dict, name);
  return 0;
}

int zpAnnotSetOpen(ZPDict* dict, int open) { return dict ? zpDictPutBool(dict, "Open", open != 0) : 0; }

int zpAnnotSetIconName(ZPDoc* doc, ZPDict* dict, const char* name) {
  if (!doc || !dict) return 0;
  if (!name) return zpAnnotRemoveKey(dict, "Name");
  int rc = zpDictPutName(dict, "Name", name);
  // Setting an icon also drops the NM entry; removing the icon through a null name leaves NM
  // alone.
  return rc ? rc : zpAnnotRemoveKey(dict, "NM");
}

int zpAnnotSetIID(ZPDict* dict, const char* label) {
  if (!dict) return zpAnnotError(DVK_ERR_TYPE_CHECK, "zpAnnotAddAction: Not an annot");
  // An empty label counts as none, so the entry is removed rather than stored as an empty string.
  if (!label || !*label) return zpAnnotRemoveKey(dict, "IID");
  ZPString* string = zpStringCreateFromUTF8(dict->doc ? zpDocFile(dict->doc)->pool : nullptr, label);
  if (!string) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, "IID", string);
}

char* zpAnnotGetIID(ZPDict* dict) {
  if (!dict) {
    zpAnnotError(DVK_ERR_TYPE_CHECK, "Not an annot");
    return nullptr;
  }
  return zpAnnotUTF8Of(zpDictProbe(dict, "IID"));
}

int zpAnnotSetRenderSettings(ZPDict* dict, int32_t format, int32_t depth, int32_t rez, int32_t transparent) {
  if (!dict) return zpAnnotError(DVK_ERR_TYPE_CHECK, "zpAnnotSetRenderSettings: Not an annot");
  // The entries are written in turn up to the first failure; those written before it stay in the
  // dictionary.
  int rc = zpDictPutInt(dict, "Format", format);
  if (!rc) rc = zpDictPutInt(dict, "Depth", depth);
  if (!rc) rc = zpDictPutInt(dict, "Rez", rez);
  if (!rc) rc = zpDictPutInt(dict, "Transparent", transparent);
  return rc;
}

int zpAnnotGetRenderSettings(ZPDict* dict, int32_t* format, int32_t* depth, int32_t* rez, int32_t* transparent,
                             int* found) {
  int any = 0;
  const struct {
    const char* key;
    int32_t* out;
  } settings[] = {{"Format", format}, {"Depth", depth}, {"Rez", rez}, {"Transparent", transparent}};
  for (const auto& s : settings) {
    ZPObj* value = zpDictProbe(dict, s.key);
    // An output whose entry is missing or no integer keeps the caller's value, so callers can load
    // defaults first. Such a setting does not count towards found, nor does one whose output
    // pointer is null.
    if (!s.out || !value || value->kind != ZPOBJ_INT) continue;
    *s.out = zpObjGetInt(value);
    any = 1;
  }
  if (found) *found = any;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Icons of Text annotations

void zpAnnotGetIconName(ZPDict* dict, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (!dict) return;
  ZPObj* value = zpDictProbe(dict, "Name");
  const char* name = value && value->kind == ZPOBJ_NAME && value->payload.name ? value->payload.name->text : "Note";
  // A leading "SB" or "SH" is dropped, so "SBComment" is reported as "Comment". The name is then
  // cut to fit the buffer and is still terminated.
  if (strncmp(name, "SB", 2) == 0 || strncmp(name, "SH", 2) == 0) name += 2;
  snprintf(out, size, "%s", name);
}

int zpAnnotIconIndexFromName(const char* name) {
  for (const auto& icon : kIcons)
    if (name && strcmp(name, icon.name) == 0) return icon.index;
  return 1;
}

int zpAnnotGetIconIndex(ZPDict* dict) {
  ZPObj* value = zpDictProbe(dict, "Name");
  return value && value->kind == ZPOBJ_NAME && value->payload.name ? zpAnnotIconIndexFromName(value->payload.name->text)
                                                                   : 1;
}

bool zpAnnotHasStandardIcon(ZPDict* dict) {
  if (!zpAnnotIsText(dict)) return false;
  ZPObj* value = zpDictProbe(dict, "Name");
  // A Text annotation without Name is shown as Note, so it counts as standard. Unlike the index
  // lookups, an unknown name is reported as such here, not turned into Note.
  if (!value) return true;
  if (value->kind != ZPOBJ_NAME || !value->payload.name) return false;
  for (const auto& icon : kIcons)
    if (strcmp(value->payload.name->text, icon.name) == 0) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Texts for lists and geometry

ichar* zpAnnotGetSummary(ZPDict* dict, int withKind, int stampName) {
  // With withKind set, a Text annotation containing "Hi" gives "Text: Hi". If neither prefix nor
  // text was added, the bare subtype is used, so a list row is not blank. The caller frees the
  // result.
  ZPName* subtype = zpAnnotGetSubtype(dict);
  if (!subtype) return nullptr;
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  int rc = 0;
  // Only the low byte of stampName counts. For a stamp this branch replaces the kind prefix even
  // when withKind is set, and a stamp without a usable Name gets no prefix.
  if ((stampName & 0xFF) && strcmp(subtype->text, "Stamp") == 0) {
    ZPObj* name = zpDictProbe(dict, "Name");
    if (name && name->kind == ZPOBJ_NAME && name->payload.name) {
      rc |= dvkBufferAppendStr(buffer, name->payload.name->text);
      rc |= dvkBufferAppendStr(buffer, ": ");
    }
  } else if (withKind) {
    rc |= dvkBufferAppendStr(buffer, subtype->text);
    rc |= dvkBufferAppendStr(buffer, ": ");
  }
  char* text = nullptr;
  if (strcmp(subtype->text, "Link") == 0) {
    text = zpAnnotGetLinkTarget(dict);
  } else if (ichar* contents = zpAnnotGetContents(dict)) {
    text = istrtoUTF8Alloc(contents);
    free(contents);
  }
  if (text) rc |= dvkBufferAppendStr(buffer, text);
  free(text);
  if (dvkBufferGetLength(buffer) == 0) rc |= dvkBufferAppendStr(buffer, subtype->text);
  ichar* summary = nullptr;
  // The buffer holds counted bytes, so the zero must be appended before the data is read as a C
  // string. Any earlier append failure leaves the summary null instead of cutting it short.
  if (rc == 0 && dvkBufferPutChar(buffer, 0) == 0) summary = utf8toistrAlloc(dvkBufferGetData(buffer));
  dvkBufferFree(buffer);
  istrRemoveControls(summary);
  return summary;
}

// Compacts in place; out never gets ahead of in, so no unread character is overwritten. Tabs and
// line breaks are dropped, not replaced by spaces: "a", newline, "b" becomes "ab".
void istrRemoveControls(ichar* text) {
  if (!text) return;
  ichar* out = text;
  for (const ichar* in = text; *in; in++)
    if (*in >= 32) *out++ = *in;
  *out = 0;
}

void zpAnnotGetMarkupQuad(ZPDict* dict, uint8_t kind, const ZPRect* rect, ZPQuad* quad) {
  if (!quad) return;
  const bool markup = kind == 12 || kind == 14 || kind == 15 || kind == 17;
  ZPObj* value = markup ? zpDictProbe(dict, "QuadPoints") : nullptr;
  if (value && value->kind == ZPOBJ_ARRAY) {
    ZPArray* points = value->payload.array;
    // Each group is eight numbers and a partial group at the end is ignored: 20 numbers make two
    // groups.
    const int32_t groups = zpArrayGetCount(points) / 8;
    bool any = false;
    for (int32_t g = 0; g < groups; g++) {
      float v[8];
      bool ok = true;
      for (int i = 0; i < 8 && ok; i++) ok = zpObjGetFiniteNumber(zpArrayGet(points, 8 * g + i), &v[i]);
      if (!ok) continue;
      ZPQuad one;
      quadOfGroup(v, &one);
      // The first good group is copied, not united, because the caller's quad may hold anything.
      // Later groups widen it, and groups with a missing or non-finite number are skipped.
      if (any)
        dvkQuadUnion(quad, quad, &one);
      else
        *quad = one;
      any = true;
    }
    // Fewer than eight numbers leave the caller's quad as it was.
    if (groups == 0 || any) return;
  }
  // Reached for other kinds, for markup without a QuadPoints array, and when no group was
  // readable. A null rect then leaves the quad unchanged.
  if (!rect) return;
  quad->pt[0] = {rect->left, rect->bottom};
  quad->pt[1] = {rect->left, rect->top};
  quad->pt[2] = {rect->right, rect->top};
  quad->pt[3] = {rect->right, rect->bottom};
}

void zpAnnotGetQuadRects(ZPAnnot* annot, ZPQuad* quad) {
  if (!annot || !quad) return;
  zpAnnotGetMarkupQuad(annot->dict, annot->kind, &annot->rect, quad);
}
