// Fields in text: Field dicts, the FID of characters, selecting and stepping through fields, and
// the character-attribute blocks of written page content.
#include "text/zptlfield.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <unordered_set>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "text/zptltab.h"
#include "content/zpdisplaylist.h"

namespace {

// Display lists and chains are the editor's own, but a damaged one must not keep a walk going.
constexpr int32_t kMaxSteps = 1 << 24;
// Ids one page lists: far more fields than a page shows, and a bound on every look-up in a list
// read from a file.
constexpr int32_t kMaxPageFields = 4096;
// Nesting of a written attribute value, and length of the Parent chain whose entries are written.
constexpr int kMaxValueDepth = 16;
constexpr int kMaxParentDepth = 16;
// Values of an attribute block read from content: every text object after it takes a copy.
constexpr int32_t kMaxReadValues = 256;

ZPText* asText(const ZPVisual* v) { return v ? zpVisualAsText(const_cast<ZPVisual*>(v)) : nullptr; }

ZPObj* fidOf(const ZPText* t) {
  if (!t || !t->textAttribs) return nullptr;
  ZPDictEntry* e = zpDictFind(t->textAttribs, zpNameIntern("FID"));
  return e ? &e->value : nullptr;
}

// A FID as the id it names: an integer that fits in 32 bits, else none (-1).
int32_t idOf(const ZPObj* fid) {
  if (!fid || fid->kind != ZPOBJ_INT) return -1;
  int64_t v = fid->payload.i;
  return v >= 0 && v <= INT32_MAX ? int32_t(v) : -1;
}

bool pageListsId(ZPPage* page, int32_t id) {
  ZPArray* ids = page ? page->fidArray : nullptr;
  for (int32_t i = 0, n = std::min(zpArrayGetCount(ids), kMaxPageFields); i < n; i++) {
    ZPObj* item = zpArrayGet(ids, i);
    if (item && item->kind == ZPOBJ_INT && item->payload.i == id) return true;
  }
  return false;
}

ZPArray* fieldArray(ZPDoc* doc) {
  ZPArray* fields = doc ? zpDocGetNamedStyles(doc, zpNameIntern("Field")) : nullptr;
  dvkErrorClear();
  return fields;
}

// A copy of the dict without key; NULL when nothing else is left.
ZPDict* copyWithout(ZPDict* dict, const char* key) {
  ZPDict* copy = zpDictCopy(dict);
  if (!copy) return nullptr;
  zpDictRemove(copy, zpNameIntern(key));
  return zpDictGetCount(copy) > 0 ? copy : nullptr;
}

bool isParaMark(ZPTLine* line, int32_t index) { return zpTLIsParaMarkAt(line, index) && index < line->count; }

}  // namespace

// ---- Field dicts -------------------------------------------------------------------------------

ZPDict* zpDocCreateFieldDict(ZPPage* page, const char* calloutName) {
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc) return nullptr;
  int32_t id = zpDocNextStyleNumber(doc, "Field");
  if (id <= 0) id = 1;
  ZPDict* field = zpDictCreateIndirect(doc);
  if (!field || zpDictPutInt(field, "ID", id) || (calloutName && zpStyleSetStr(field, "CalloutName", calloutName)) ||
      zpDictPutName(field, "Type", "Field") || zpDocAddNamedStyle(zpNameIntern("Field"), field))
    return nullptr;
  return field;
}

uint32_t zpFieldGetId(ZPDict* field) {
  // The look-up through Parent is bounded and stops at a cycle (zpStyleLookup).
  ZPObj* id = field ? zpStyleLookup(field, zpNameIntern("ID"), nullptr) : nullptr;
  dvkErrorClear();
  int32_t v = idOf(id);
  return v > 0 ? uint32_t(v) : 0;
}

void zpFieldGetColour(ZPDict* field, ZPColour* colour) {
  if (!colour) return;
  ZPObj* rgb = field ? zpStyleGetObj(field, "Colour") : nullptr;
  ZPArray* parts = rgb && rgb->kind == ZPOBJ_ARRAY ? rgb->payload.array : nullptr;
  float c[3] = {0, 0, 0};
  bool given = zpArrayGetCount(parts) == 3;
  for (int i = 0; given && i < 3; i++) given = zpObjGetFiniteNumber(zpArrayGet(parts, i), &c[i]);
  dvkErrorClear();
  if (given)
    zpColourSetRGB(colour, c[0], c[1], c[2]);
  else
    zpColourFromIndex(colour, int(zpFieldGetId(field)));
}

void zpFieldSetVisited(ZPDict* field, int on) {
  if (!field) return;
  if (on)
    zpStyleSetInternal(field, "Visited", field);
  else
    zpDictRemove(field, zpNameIntern("Visited"));
}

int zpFieldIsVisited(ZPDict* field) { return field && zpDictFind(field, zpNameIntern("Visited")) ? 1 : 0; }

void zpDocClearVisited(ZPDoc* doc) {
  ZPArray* fields = fieldArray(doc);
  for (int32_t i = 0, n = zpArrayGetCount(fields); i < n; i++) {
    ZPObj* item = zpArrayGet(fields, i);
    zpFieldSetVisited(item ? zpDocGetDict(doc, item) : nullptr, 0);
  }
  dvkErrorClear();
}

// ---- Field numbers of characters ------------------------------------------------------------------

int32_t zpTextGetFID(const ZPVisual* character) { return idOf(fidOf(asText(character))); }

ZPDict* zpTextGetFieldDict(const ZPVisual* character) {
  ZPText* t = asText(character);
  ZPObj* fid = fidOf(t);
  if (idOf(fid) < 0) return nullptr;
  ZPDict* field = zpDocFindNamedStyle(zpDictGetDoc(t->textAttribs), "Field", "ID", fid);
  dvkErrorClear();
  return field;
}

void zpTextClearFID(ZPVisual* character) {
  ZPText* t = asText(character);
  if (fidOf(t)) t->textAttribs = copyWithout(t->textAttribs, "FID");
}

void zpTLClearMarkFID(ZPTLine* line) {
  if (line && line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1)) zpTextClearFID(line->chars[line->count - 1]);
}

void zpTLTrimFieldMarkers(ZPTLine* line) {
  int32_t steps = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && steps < kMaxSteps; l = l->next, steps++)
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = asText(l->chars[i]);
      if (!t || !zpTextIsBlankMarker(&t->header) || !fidOf(t)) continue;
      ZPTLine* nl = l;
      int32_t ni = i;
      ZPText* next = zpTLGotoNextChar(&nl, &ni) ? asText(nl->chars[ni]) : nullptr;
      ZPObj* a = fidOf(t);
      ZPObj* b = fidOf(next);
      if (!b || !zpObjEqual(a, b)) zpTextClearFID(&t->header);
    }
}

// ---- Selections ----------------------------------------------------------------------------------

ZPTLSelect* zpTLSelectFieldRun(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || index >= line->count) return nullptr;
  ZPObj* fid = fidOf(asText(line->chars[index]));
  if (!fid) return nullptr;
  ZPVisual* first = line->chars[index];
  ZPVisual* last = first;
  ZPTLine* l = line;
  int32_t i = index;
  for (int32_t n = 0; n < kMaxSteps && zpTLGotoPrevChar(&l, &i); n++) {
    ZPObj* other = fidOf(asText(l->chars[i]));
    if (!other || !zpObjEqual(other, fid)) break;
    first = l->chars[i];
  }
  l = line;
  i = index;
  for (int32_t n = 0; n < kMaxSteps && zpTLGotoNextChar(&l, &i); n++) {
    ZPObj* other = fidOf(asText(l->chars[i]));
    if (!other || !zpObjEqual(other, fid)) break;
    last = l->chars[i];
  }
  return zpTLCreateSelection(line, first, last);
}

namespace {

struct Tagging {
  ZPDoc* doc;
  int32_t id;
  ZPDict* shared;                     // the one dict the tagged characters share
  std::map<ZPDict*, ZPDict*> copies;  // untagging: each shared dict's copy without FID
  int rc;
};

int addPageOf(ZPVisual*, ZPTLine* line, int32_t, void* data) {
  auto* tag = static_cast<Tagging*>(data);
  if (line && line->page && !pageListsId(line->page, tag->id)) tag->rc = zpPageAddFID(line->page, tag->id);
  return tag->rc;
}

int giveShared(ZPVisual* c, ZPTLine*, int32_t, void* data) {
  if (ZPText* t = asText(c)) t->textAttribs = static_cast<Tagging*>(data)->shared;
  return 0;
}

int untag(ZPVisual* c, ZPTLine*, int32_t, void* data) {
  auto* tag = static_cast<Tagging*>(data);
  ZPText* t = asText(c);
  if (!fidOf(t)) return 0;
  auto found = tag->copies.find(t->textAttribs);
  if (found == tag->copies.end()) found = tag->copies.emplace(t->textAttribs, copyWithout(t->textAttribs, "FID")).first;
  t->textAttribs = found->second;
  return 0;
}

struct Common {
  ZPObj fid;
  ZPDoc* doc;
  bool any;
};

int sameFid(ZPVisual* c, ZPTLine*, int32_t, void* data) {
  auto* common = static_cast<Common*>(data);
  ZPText* t = asText(c);
  ZPObj* fid = fidOf(t);
  if (idOf(fid) < 0) return 1;
  if (!common->any) {
    common->fid = *fid;
    common->doc = zpDictGetDoc(t->textAttribs);
    common->any = true;
    return 0;
  }
  return zpObjEqual(fid, &common->fid) ? 0 : 1;
}

}  // namespace

int zpTLSelectSetField(ZPDict* field, ZPTLSelect* selection) {
  ZPTLine* startLine = nullptr;
  int32_t startIndex = 0;
  if (!selection || !zpTLSelectGetStart(selection, &startLine, &startIndex)) return 0;
  Tagging tag{};
  if (!field) {
    int rc = zpTLSelectEnumChars(selection, untag, &tag);
    dvkErrorClear();
    return rc;
  }
  uint32_t id = zpFieldGetId(field);
  if (!id) return 0;
  tag.doc = zpDictGetDoc(field);
  tag.id = int32_t(id);
  if (int rc = zpTLSelectEnumChars(selection, addPageOf, &tag)) return rc;
  ZPText* first = asText(startLine->chars[startIndex]);
  if (!first) return 0;
  tag.shared = first->textAttribs ? zpDictCopy(first->textAttribs) : zpDictCreate(tag.doc);
  ZPObj value;
  if (!tag.shared) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPut(tag.shared, zpNameIntern("FID"), zpObjSetInt(tag.id, &value))) return rc;
  return zpTLSelectEnumChars(selection, giveShared, &tag);
}

ZPDict* zpTLSelectGetFieldDict(ZPTLSelect* selection) {
  if (!selection) return nullptr;
  Common common{};
  if (zpTLSelectEnumChars(selection, sameFid, &common) != 0 || !common.any) {
    dvkErrorClear();
    return nullptr;
  }
  ZPDict* field = zpDocFindNamedStyle(common.doc, "Field", "ID", &common.fid);
  dvkErrorClear();
  return field;
}

// ---- Pages -------------------------------------------------------------------------------------

int zpPageAddFID(ZPPage* page, int32_t id) {
  if (!page || !page->doc) return DVK_ERR_INVALID_ARG;
  if (pageListsId(page, id)) return 0;
  if (zpArrayGetCount(page->fidArray) >= kMaxPageFields) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "The page lists %d fields already", kMaxPageFields);
    return DVK_ERR_LIMIT_CHECK;
  }
  if (!page->fidArray) {
    ZPArray* ids = zpArrayCreate(page->doc, 4);
    if (!ids) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ids->count = 0;
    if (page->dict)
      if (int rc = zpDictPutArray(page->dict, "FIDArray", ids)) return rc;
    page->fidArray = ids;
  }
  ZPObj value;
  return zpArrayAppend(page->fidArray, zpObjSetInt(id, &value));
}

ZPPage* zpDocFindFieldPage(ZPPage* page, int32_t id) {
  if (!page || !page->doc || id < 0) return nullptr;
  if (pageListsId(page, id)) {
    zpPageAddRef(page);
    return page;
  }
  // Each step takes the next page with ids; the walk ends when it comes round to the start, and in
  // any case after one step per page.
  ZPPage* at = zpDocFindNextPageWithFIDs(page, 1);
  for (int32_t n = 0; at && n <= zpDocPageMapCount(page->doc); n++) {
    if (at->index == page->index) break;
    if (pageListsId(at, id)) return at;
    ZPPage* next = zpDocFindNextPageWithFIDs(at, 1);
    zpPageRelease(at);
    at = next;
  }
  if (at) zpPageRelease(at);
  dvkErrorClear();
  return nullptr;
}

ZPVisual* zpPageFindFieldChar(ZPPage* page, int32_t id) {
  if (!page || !page->galleysBuilt || id < 0) return nullptr;
  int32_t steps = 0;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v && steps < kMaxSteps; v = zpVisualWalkNext(v), steps++) {
    if (zpTextGetFID(v) != id) continue;
    ZPVisual* parent = zpVisualGetParent(v);
    if (parent && zpVisualIsGroup(parent) && zpGroupGetKind(parent) == ZPGROUP_TEXT) return v;
    DVKLOG("Rogue field[%d] char outside of galley\n", id);
  }
  return nullptr;
}

ZPTLSelect* zpDocSelectField(ZPPage* page, int32_t id) {
  if (!page || !page->doc) return nullptr;
  ZPPage* holder = page;
  ZPVisual* c = zpPageFindFieldChar(page, id);
  for (int32_t i = 0; !c && i < zpDocPageMapCount(page->doc); i++) {
    ZPPage* other = zpDocGetLoadedPage(page->doc, i);
    if (!other || other == page) continue;
    c = zpPageFindFieldChar(other, id);
    holder = other;
  }
  int32_t index = 0;
  ZPTLine* line = c ? zpPageFindCharLine(holder, c, &index) : nullptr;
  dvkErrorClear();
  return line ? zpTLSelectFieldRun(line, index) : nullptr;
}

ZPTLSelect* zpDocSelectFieldById(ZPPage* page, int32_t id, ZPFieldPageFilter filter, void* data) {
  ZPPage* at = zpDocFindFieldPage(page, id);
  if (!at) return nullptr;
  if (!at->galleysBuilt && filter && filter(at->index, data)) {
    zpPageRelease(at);
    return nullptr;
  }
  ZPTLSelect* selection = zpDocSelectField(at, id);
  zpPageRelease(at);
  ZPTLine* l = nullptr;
  int32_t i = 0;
  ZPTLine* startLine = nullptr;
  int32_t startIndex = 0;
  if (!selection || !zpTLSelectGetStart(selection, &startLine, &startIndex) || !zpTLSelectGetEndChar(selection, &l, &i)) {
    free(selection);
    return nullptr;
  }
  // The field's own text, without the paragraph marks that end it.
  ZPVisual* first = startLine->chars[startIndex];
  bool trimmed = false;
  for (int32_t n = 0; n < kMaxSteps && isParaMark(l, i); n++) {
    if (l->chars[i] == first || !zpTLGotoPrevChar(&l, &i)) {
      free(selection);
      return nullptr;
    }
    trimmed = true;
  }
  if (!trimmed) return selection;
  free(selection);
  return zpTLCreateSelection(startLine, first, l->chars[i]);
}

int zpDocFindNextField(ZPPage* page, ZPTLine** line, int32_t* index) {
  if (!page) return 0;
  int32_t steps = 0;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v && steps < kMaxSteps; v = zpVisualWalkNext(v), steps++) {
    if (!asText(v) || (uint8_t(v->removed) & 0x80)) continue;
    ZPDict* field = zpTextGetFieldDict(v);
    if (!field || zpFieldIsVisited(field)) continue;
    int32_t at = 0;
    ZPTLine* l = zpPageFindCharLineAny(page, v, &at);
    dvkErrorClear();
    if (!l) continue;
    zpFieldSetVisited(field, 1);
    if (line) *line = l;
    if (index) *index = at;
    return 1;
  }
  zpDocClearVisited(page->doc);
  return 0;
}

// ---- Writing -------------------------------------------------------------------------------------

namespace {

int writeFailed() {
  DVKERR(DVK_ERR_WRITE_FAILED, "zpTLWriteTextAttribs: write failed");
  return DVK_ERR_WRITE_FAILED;
}

// Whether a value can stand in page content as it is: direct values only (a reference, an
// indirect dict or array, a stream cannot), and never the process's internal pointers. Each value
// met takes one from *budget (when given); none left is a no.
bool contentValue(const ZPObj& v, int depth, int32_t* budget = nullptr) {
  if (budget && --*budget < 0) return false;
  switch (v.kind) {
    case ZPOBJ_NULL:
    case ZPOBJ_NAME:
    case ZPOBJ_STRING:
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
    case ZPOBJ_REAL:
      return true;
    case ZPOBJ_ARRAY: {
      const ZPArray* a = v.payload.array;
      if (!a || a->id || depth >= kMaxValueDepth) return false;
      for (int32_t i = 0; i < a->count; i++)
        if (!contentValue(a->items[i], depth + 1, budget)) return false;
      return true;
    }
    case ZPOBJ_DICT: {
      ZPDict* d = v.payload.dict;
      if (!d || d->id || depth >= kMaxValueDepth) return false;
      for (ZPDictEntry* e = zpDictFirstEntry(d); e; e = zpDictNextEntry(e))
        if (!contentValue(e->value, depth + 1, budget)) return false;
      return true;
    }
    default:
      return false;
  }
}

// The character attributes as written: the dict's own entries and those it takes from the direct
// character dicts of its Parent chain (a paragraph style or a named one ends the chain: paragraph
// attributes are written as paragraph marks), each key once, nearest first. Parent, Type and what
// cannot stand in content stay out. The id of an integer FID among them in *fid (-1 none).
int writeEntries(FILE* file, ZPDoc* doc, ZPDict* dict, int32_t* fid) {
  *fid = -1;
  char name[ZPSER_NAME_BUFFER];
  const char* parentKey = zpNameIntern("Parent")->text;
  const char* typeKey = zpNameIntern("Type")->text;
  const char* tagKey = zpNameIntern("TagName")->text;
  const char* fidKey = zpNameIntern("FID")->text;
  std::unordered_set<const char*> written{parentKey, typeKey, tagKey};
  for (int depth = 0; dict && depth < kMaxParentDepth; depth++) {
    for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
      if (!written.insert(e->key).second || !contentValue(e->value, 0)) continue;
      if (e->key == fidKey) *fid = idOf(&e->value);
      int64_t length = 0;
      const char* text = zpObjSerialiseToMem(doc, &e->value, &length);  // in the document's pool
      if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (fprintf(file, "%s ", zpNameEscape(e->key, name)) < 0 ||
          fwrite(text, 1, size_t(length), file) != size_t(length) || fputc(' ', file) == EOF)
        return writeFailed();
    }
    ZPDictEntry* parent = zpDictFind(dict, zpNameIntern("Parent"));
    ZPDict* next = parent && parent->value.kind == ZPOBJ_DICT ? parent->value.payload.dict : nullptr;
    ZPObj* type = next ? zpDictProbe(next, "Type") : nullptr;
    bool para = type && type->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(type->payload.name), "Para") == 0;
    dict = next && !next->id && !para && next != dict ? next : nullptr;
  }
  return 0;
}

}  // namespace

int zpTLTextAttribsReadable(ZPDict* dict) {
  if (!dict || dict->id) return 0;
  int32_t budget = kMaxReadValues;
  ZPObj value{};
  value.kind = ZPOBJ_DICT;
  value.payload.dict = dict;
  return contentValue(value, 0, &budget) ? 1 : 0;
}

int zpTLWriteTextAttribs(FILE* file, ZPPage* page, ZPVisual* character, ZPDict** open) {
  if (!file || !open) return DVK_ERR_INVALID_ARG;
  ZPText* t = asText(character);
  ZPDict* attribs = t && t->textAttribs && zpDictGetCount(t->textAttribs) > 0 ? t->textAttribs : nullptr;
  if (!attribs) {
    if (!*open) return 0;
    *open = nullptr;
    return fprintf(file, "\n/%s MP\n", "TextAttribsEnd") < 0 ? writeFailed() : 0;
  }
  if (*open && (*open == attribs || zpDictCompare(attribs, *open) == 0)) return 0;
  // The block says TextAttribs; the character's dict itself is left as it is (it may be shared,
  // or a paragraph dict's copy whose Type others read).
  if (fprintf(file, "/%s <<\n/Type /TextAttribs ", "DravikObject") < 0) return writeFailed();
  int32_t id = -1;
  if (int rc = writeEntries(file, zpDictGetDoc(attribs), attribs, &id)) return rc;
  if (fprintf(file, ">> DP\n") < 0) return writeFailed();
  *open = attribs;
  // A page whose id list is full keeps its content; the field is then not found by its page.
  if (id >= 0 && page && zpPageAddFID(page, id)) {
    DVKLOG("Field %d not listed on page %d\n", id, page->index);
    dvkErrorClear();
  }
  if (page && page->dict && zpTextIsUnicode(character))
    if (int rc = zpDictPutBool(page->dict, "TextIsUnicode", 1)) return rc;
  return 0;
}
