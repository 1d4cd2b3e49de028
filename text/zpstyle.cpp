// Style dictionaries and their Parent chains, the document's named styles by kind, derivation of
// paragraph and character dictionaries, and the layout stamp saved beside the named styles.
#include "text/zpstyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "document/zptag.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"
#include "text/zpdoclayout.h"
#include "fonts/zpdocfonts.h"

namespace {

constexpr float kSizeTolerance = 5e-4f;
// Reals of two styles that differ by less than this are the same setting (sizes, indents).
constexpr float kMatchTolerance = 1.0f;

ZPObj* resolved(ZPDict* owner, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) return zpDocGetObj(owner->doc, value->payload.ref);
  return value;
}

// The dictionary's own value of key, a reference resolved; NULL without an error when absent.
ZPObj* ownValue(ZPDict* dict, const ZPName* key) {
  if (!dict || !key) return nullptr;
  ZPDictEntry* entry = zpDictFind(dict, key);
  return entry ? resolved(dict, &entry->value) : nullptr;
}

ZPDict* asDict(ZPObj* value) { return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr; }

const ZPName* name(const char* text) { return zpNameIntern(text); }

ZPDict* ownParent(ZPDict* dict) { return asDict(ownValue(dict, name("Parent"))); }

// Walks dict and its ancestors, calling visit until it gives true; that dictionary, else NULL. A
// chain that meets itself or outgrows ZPSTYLE_MAX_DEPTH (a damaged or hostile file) ends with
// DVK_ERR_LIMIT_CHECK recorded, as if the rest of it were absent.
template <class Visit>
ZPDict* walkChain(ZPDict* dict, Visit&& visit) {
  ZPDict* seen[ZPSTYLE_MAX_DEPTH];
  int depth = 0;
  for (ZPDict* d = dict; d; d = ownParent(d)) {
    if (depth == ZPSTYLE_MAX_DEPTH || std::find(seen, seen + depth, d) != seen + depth) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Style Parent chain is circular or deeper than %d", ZPSTYLE_MAX_DEPTH);
      return nullptr;
    }
    seen[depth++] = d;
    if (visit(d)) return d;
  }
  return nullptr;
}

// The document's repair guard: while set, an object that cannot be loaded is simply absent rather
// than the start of a rebuild of the cross-reference data under a scan of named styles.
struct RepairGuard {
  ZPDoc* doc;
  int32_t previous;
  explicit RepairGuard(ZPDoc* d) : doc(d), previous(d ? d->file.xrefRebuilt : 0) {
    if (doc) doc->file.xrefRebuilt = 1;
  }
  ~RepairGuard() {
    if (doc) doc->file.xrefRebuilt = previous;
  }
  RepairGuard(const RepairGuard&) = delete;
  RepairGuard& operator=(const RepairGuard&) = delete;
};

// The style dictionary of item i of a kind's array (a direct dictionary or a reference to one).
ZPDict* styleAt(ZPArray* array, int32_t i) {
  if (!array || i < 0 || i >= array->count) return nullptr;
  ZPObj* item = &array->items[i];
  if (item->kind == ZPOBJ_REF) item = zpDocGetObj(array->doc, item->payload.ref);
  return asDict(item);
}

// The kind's array when it exists (no array is made).
ZPArray* existingStyles(ZPDoc* doc, const char* kind) {
  if (!doc || !zpDocText(doc)->namedStyles || !kind) return nullptr;
  ZPObj* value = ownValue(zpDocText(doc)->namedStyles, name(kind));
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

int32_t listCount(DVKBuffer* list) {
  return list ? static_cast<int32_t>(dvkBufferGetLength(list) / static_cast<int64_t>(sizeof(ZPDict*))) : 0;
}

ZPDict* listAt(DVKBuffer* list, int32_t i) { return reinterpret_cast<ZPDict**>(dvkBufferGetData(list))[i]; }

// Appends to one of the document's lists, made on first use (a document made in memory has none).
int listAppend(DVKBuffer** list, ZPDict* dict) {
  if (!*list && !(*list = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return dvkBufferPutPointer(*list, dict) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

bool nameIs(const ZPName* n, const char* text) { return n && strcmp(n->text, text) == 0; }

bool typeIs(ZPDict* dict, const char* type) { return nameIs(zpStyleGetType(dict), type); }

// Whether the kind's array already holds dict (directly or through its reference).
bool holds(ZPArray* array, ZPDict* dict) {
  for (int32_t i = 0; array && i < array->count; i++) {
    const ZPObj& item = array->items[i];
    if ((item.kind == ZPOBJ_DICT && item.payload.dict == dict) ||
        (item.kind == ZPOBJ_REF && dict->id && item.payload.ref == dict->id))
      return true;
  }
  return false;
}

ZPDict* privateDict(ZPDoc* doc) {
  if (!doc || !doc->catalog) return nullptr;
  return zpDocHasPrivateDict(doc) ? zpDocGetPrivateDict(doc) : nullptr;
}

// The Info dictionary as the file has it (none is made here).
ZPDict* infoDict(ZPDoc* doc) {
  if (!doc || !doc->file.xref) return nullptr;
  if (doc->file.xref->info.kind == ZPOBJ_DICT) return doc->file.xref->info.payload.dict;
  if (!doc->file.xref->infoRef) return nullptr;
  return asDict(zpDocGetObj(doc, doc->file.xref->infoRef));
}

ichar* stringOf(ZPDict* dict, const char* key) {
  ZPObj* value = ownValue(dict, name(key));
  if (!value || value->kind != ZPOBJ_STRING) return nullptr;
  size_t bytes = 0;
  return zpObjGetIString(value, &bytes);
}

bool readNumbers(ZPDict* dict, const char* key, float* out, int32_t n) {
  ZPObj* value = ownValue(dict, name(key));
  if (!value || value->kind != ZPOBJ_ARRAY || value->payload.array->count != n) return false;
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = resolved(dict, &value->payload.array->items[i]);
    if (!zpObjGetFiniteNumber(item, &out[i])) return false;
  }
  return true;
}

int writeNumbers(ZPDict* dict, const char* key, const float* values, int32_t n) {
  ZPObj* existing = ownValue(dict, name(key));
  ZPArray* array = existing && existing->kind == ZPOBJ_ARRAY && existing->payload.array->count == n
                       ? existing->payload.array
                       : nullptr;
  bool fresh = !array;
  if (fresh && !(array = zpArrayCreateInPool(dict->doc, n, dict->doc->file.pool))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item;
  for (int32_t i = 0; i < n; i++)
    if (int rc = zpArraySet(array, i, zpObjSetReal(values[i], &item))) return rc;
  return fresh ? zpDictPutArray(dict, key, array) : 0;
}

// A new empty NamedStyles dictionary, kept in the private dictionary from the start: the save's
// pruning of unreachable objects then keeps the indirect styles that it lists.
ZPDict* attachedStyles(ZPDoc* doc) {
  ZPDict* styles = zpDictCreate(doc);
  ZPDict* priv = styles && doc->catalog ? zpDocGetPrivateDict(doc) : nullptr;
  if (priv && zpDictPutDict(priv, "NamedStyles", styles) != 0) return nullptr;
  return styles;
}

}  // namespace

// ---- Accessors --------------------------------------------------------------------------------

ZPObj* zpStyleLookup(ZPDict* dict, const ZPName* key, ZPDict** holder) {
  if (holder) *holder = nullptr;
  if (!dict || !key) return nullptr;
  ZPObj* found = nullptr;
  ZPDict* at = walkChain(dict, [&](ZPDict* d) { return (found = ownValue(d, key)) != nullptr; });
  if (at) {
    if (holder) *holder = at;
    return found;
  }
  // Layout attributes of the structure element that the marked content is linked to.
  ZPDict* element = zpTagGetStructDef(dict);
  if (!element) return nullptr;
  found = zpTagFindAttribute(element, "Layout", key->text);
  if (found && holder) *holder = element;
  return found;
}

ZPObj* zpStyleGetObj(ZPDict* dict, const char* key) {
  return dict && key ? zpStyleLookup(dict, name(key), nullptr) : nullptr;
}

int32_t zpStyleGetIntDef(ZPDict* dict, const char* key, int32_t def) {
  ZPObj* value = zpStyleGetObj(dict, key);
  if (!value) return def;
  if (value->kind == ZPOBJ_INT) return zpObjGetInt(value);
  if (value->kind == ZPOBJ_OPERATOR) return static_cast<int32_t>(value->payload.i);
  return def;
}

int32_t zpStyleGetInt(ZPDict* dict, const char* key) { return zpStyleGetIntDef(dict, key, 0); }

float zpStyleGetReal(ZPDict* dict, const char* key) {
  ZPObj* value = zpStyleGetObj(dict, key);
  float x = 0;
  return zpObjGetFiniteNumber(value, &x) ? x : 0.0f;
}

float zpStyleGetFirstIndent(ZPDict* dict) { return zpStyleGetReal(dict, "TextIndent"); }

ZPName* zpStyleGetName(ZPDict* dict, const char* key) {
  ZPObj* value = zpStyleGetObj(dict, key);
  return value && value->kind == ZPOBJ_NAME ? value->payload.name : nullptr;
}

char* zpStyleGetStr(ZPDict* dict, const char* key) {
  ZPObj* value = zpStyleGetObj(dict, key);
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  size_t n = 0;
  char* bytes = zpObjGetString(value, &n);
  auto* copy = static_cast<char*>(dvkMalloc(n + 1, "zpStyleGetStr"));
  if (!copy) return nullptr;
  if (n) memcpy(copy, bytes, n);
  copy[n] = 0;
  return copy;
}

int zpStyleSetObj(ZPDict* dict, const char* key, const ZPObj* value) {
  if (!dict || !key || !value) return 0;
  return zpDictPutKey(dict, key, value);
}

int zpStyleSetInt(ZPDict* dict, const char* key, int32_t n) { return dict ? zpDictPutInt(dict, key, n) : 0; }

int zpStyleSetReal(ZPDict* dict, const char* key, float x) { return dict ? zpDictPutReal(dict, key, x) : 0; }

int zpStyleSetName(ZPDict* dict, const char* key, const ZPName* value) {
  if (!dict || !value) return 0;
  return zpDictPutName(dict, key, value->text);
}

int zpStyleSetStr(ZPDict* dict, const char* key, const char* text) {
  return dict ? zpDictSetString(dict, key, text) : 0;
}

int zpStyleSetInternal(ZPDict* dict, const char* key, void* pointer) {
  if (!dict) return 0;
  ZPObj value{};
  value.kind = ZPOBJ_OPERATOR;
  value.payload.p = pointer;
  return zpDictPutKey(dict, key, &value);
}

int zpStyleSetQuad(ZPDict* dict, const float quad[8]) { return dict && quad ? writeNumbers(dict, "Quad", quad, 8) : 0; }

int zpStyleSetFont(ZPDict* dict, ZPFont* font) {
  if (!dict || !font) return 0;
  char text[100];
  if (zpFontGetName(font, text, sizeof text) > 0)
    if (int rc = zpDictPutName(dict, "FontName", text)) return rc;
  return zpStyleSetInternal(dict, "Font", font);
}

ZPFont* zpStyleGetFontX(ZPDict* dict, int allowLoad) {
  if (!dict) return nullptr;
  ZPObj* cached = zpStyleGetObj(dict, "Font");
  if (cached && cached->kind == ZPOBJ_OPERATOR && cached->payload.p) return static_cast<ZPFont*>(cached->payload.p);
  ZPName* fontName = allowLoad ? zpStyleGetName(dict, "FontName") : nullptr;
  ZPDoc* doc = dict->doc;
  if (!fontName || !doc) return nullptr;
  ZPFont* font = nullptr;
  char text[100];
  for (ZPFont* f = zpDocFonts(doc)->fonts; f && !font; f = f->next)
    if (zpFontGetName(f, text, sizeof text) > 0 && strcmp(text, fontName->text) == 0) font = f;
  if (!font) font = zpDocGetFontByName(doc, fontName->text, 1, 0);
  if (font && zpStyleSetFont(dict, font) != 0) return nullptr;
  return font;
}

ZPFont* zpStyleGetFont(ZPDict* dict) { return zpStyleGetFontX(dict, 1); }

int zpStyleHasParent(ZPDict* dict) { return dict && zpDictFind(dict, name("Parent")) ? 1 : 0; }

ZPDict* zpStyleGetParent(ZPDict* dict) {
  ZPDict* parent = ownParent(dict);
  if (!parent) dvkErrorClear();
  return parent;
}

ZPName* zpStyleGetType(ZPDict* dict) {
  ZPObj* value = ownValue(dict, name("Type"));
  return value && value->kind == ZPOBJ_NAME ? value->payload.name : nullptr;
}

void zpStyleRemoveTabOrder(ZPDict* dict) {
  if (dict) zpDictRemove(dict, name("TabOrder"));
}

int zpStyleEnumKeys(ZPDict* dict, int (*callback)(const char* key, ZPObj* value, void* user), void* user) {
  if (!dict || !callback) return 0;
  const ZPName* parentKey = name("Parent");
  int result = 0;
  walkChain(dict, [&](ZPDict* d) {
    for (ZPDictEntry* e = zpDictFirstEntry(d); e && !result; e = zpDictNextEntry(e)) {
      const ZPName* key = zpNameIntern(e->key);
      if (key == parentKey || e->value.kind == ZPOBJ_OPERATOR) continue;
      // Shown already by a nearer dictionary of the chain?
      ZPDict* holder = nullptr;
      zpStyleLookup(dict, key, &holder);
      if (holder == d) result = callback(e->key, resolved(d, &e->value), user);
    }
    return result != 0;
  });
  return result;
}

// ---- Name tables ------------------------------------------------------------------------------

namespace {

struct AlignName {
  uint8_t code;
  const char* name;
  const char* css;
};
constexpr AlignName kAlignNames[] = {
    {ZPALIGN_START, "Start", "left"},          {ZPALIGN_CENTER, "Center", "center"},
    {ZPALIGN_END, "End", "right"},             {ZPALIGN_JUSTIFY, "Justify", "justify"},
    {ZPALIGN_JUSTIFY_ALL, "JustifyAll", "justifyAll"}, {ZPALIGN_JUSTIFY_RIGHT, "JustifyRight", "justifyRight"},
};

const AlignName* alignOf(uint8_t code) {
  for (const AlignName& a : kAlignNames)
    if (a.code == code) return &a;
  return nullptr;
}

}  // namespace

uint8_t zpStyleAlignFromName(const ZPName* value) {
  if (!value) return ZPALIGN_START;
  for (const AlignName& a : kAlignNames)
    if (nameIs(value, a.name)) return a.code;
  return ZPALIGN_AUTO;
}

const char* zpStyleAlignToName(uint8_t code) {
  const AlignName* a = alignOf(code);
  return a ? a->name : "Start";
}

const char* zpStyleAlignToCssName(uint8_t code) {
  const AlignName* a = alignOf(code);
  return a ? a->css : "left";
}

const char* zpStyleControlName(int code) { return code == ZPSTYLE_CONTROL_DELETE_PARA ? "DeletePara" : "None"; }

int zpStyleIsDeletePara(const ZPName* value) { return nameIs(value, "DeletePara") ? 1 : 0; }

int zpStyleSameName(ZPDict* a, ZPDict* b) {
  auto styleName = [](ZPDict* d) -> ZPName* {
    ZPObj* value = ownValue(d, name("Name"));
    if (!value) value = ownValue(ownParent(d), name("Name"));
    return value && value->kind == ZPOBJ_NAME ? value->payload.name : nullptr;
  };
  ZPName* first = styleName(a);
  ZPName* second = styleName(b);
  return first && first == second ? 1 : 0;
}

int zpStyleMatches(ZPDict* reference, ZPDict* dict) {
  if (!reference || !dict) return 0;
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
    const ZPObj& mine = e->value;
    if (strcmp(e->key, "Name") == 0 || mine.kind == ZPOBJ_OPERATOR || mine.kind == ZPOBJ_REF) continue;
    ZPObj* theirs = ownValue(reference, zpNameIntern(e->key));
    if (!theirs) return 0;
    if (strcmp(e->key, "FontName") == 0 && mine.kind == ZPOBJ_NAME && theirs->kind == ZPOBJ_NAME) {
      char left[ZPFONTNAME_SIZE];
      char right[ZPFONTNAME_SIZE];
      zpFontNameTidy(nullptr, left, mine.payload.name->text, nullptr, 0);
      zpFontNameTidy(nullptr, right, theirs->payload.name->text, nullptr, 0);
      if (strcasecmp(left, right) != 0) return 0;
      continue;
    }
    // Reals (either side; "12" in a file is as good a size as 12.0) agree within the tolerance.
    if (mine.kind == ZPOBJ_REAL || (mine.kind == ZPOBJ_INT && theirs->kind == ZPOBJ_REAL)) {
      float x = 0;
      float y = 0;
      if (!zpObjGetFiniteNumber(theirs, &x) || !zpObjGetFiniteNumber(&mine, &y) || !(std::fabs(x - y) < kMatchTolerance))
        return 0;
      continue;
    }
    if (!zpObjEqual(&mine, theirs)) return 0;
  }
  return 1;
}

// ---- Named styles -----------------------------------------------------------------------------

ZPArray* zpDocGetNamedStyles(ZPDoc* doc, const ZPName* kind) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc || !kind) return nullptr;
  if (!docText->namedStyles && !(docText->namedStyles = attachedStyles(doc))) return nullptr;
  if (ZPArray* array = existingStyles(doc, kind->text)) return array;
  // Missing, or a value of another kind in a damaged file: a new empty array takes its place.
  ZPArray* array = zpArrayCreateInPool(doc, 0, doc->file.pool);
  if (!array || zpDictPutArray(docText->namedStyles, kind->text, array) != 0) return nullptr;
  // After a save (a page snapshot is one) the private dictionary holds the copy that was written,
  // which shares the arrays but not a kind made since: the new array goes there too, or the next
  // save's pruning would not reach its styles and write references to nothing. Galley dicts live
  // in the page content and stay out of what is written.
  ZPDict* priv = privateDict(doc);
  ZPDict* written = priv ? asDict(ownValue(priv, name("NamedStyles"))) : nullptr;
  if (written && written != docText->namedStyles && !nameIs(kind, "Galley") &&
      zpDictPutArray(written, kind->text, array) != 0)
    return nullptr;
  return array;
}

int zpDocAddNamedStyle(const ZPName* kind, ZPDict* dict) {
  if (!kind || !dict) return 0;
  ZPArray* array = zpDocGetNamedStyles(dict->doc, kind);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item;
  if (dict->id)
    zpObjSetRef(dict->id, &item);
  else
    zpObjSetDict(dict, &item);
  return zpArrayAppend(array, &item);
}

ZPDict* zpDocFindNamedStyle(ZPDoc* doc, const char* kind, const char* key, const ZPObj* value) {
  if (!doc || !kind || !key || !value) return nullptr;
  RepairGuard guard(doc);
  const ZPName* k = name(key);
  ZPArray* array = existingStyles(doc, kind);
  for (int32_t i = array ? array->count - 1 : -1; i >= 0; i--) {
    ZPDict* style = styleAt(array, i);
    if (style && zpObjEqual(ownValue(style, k), value)) return style;
  }
  if (strcmp(kind, "Para") != 0) return nullptr;
  for (int32_t i = 0; i < listCount(zpDocText(doc)->anonParaDicts); i++) {
    ZPDict* style = listAt(zpDocText(doc)->anonParaDicts, i);
    if (zpObjEqual(ownValue(style, k), value)) return style;
  }
  return nullptr;
}

int zpDocEnumNamedStyles(ZPDoc* doc, const char* kind, ZPStyleEnumFn callback, void* user) {
  if (!doc || !kind || !callback) return 0;
  RepairGuard guard(doc);
  ZPArray* array = existingStyles(doc, kind);
  for (int32_t i = array ? array->count - 1 : -1; i >= 0; i--) {
    ZPDict* style = styleAt(array, i);
    if (!style) continue;
    if (int rc = callback(style, user)) return rc;
  }
  return 0;
}

namespace {

// Brings the document's index of galley ids up to date with its Galley styles, which only grow
// (or are replaced when a file's styles are read): a galley is found in one step rather than by
// a scan of every galley of the document, which made opening each page of a long document for
// editing cost as much as all the pages before it. Ids far above the number of galleys (only
// hostile files have them) are left out, and then a search that misses scans. False when the
// index cannot be made.
bool updateGalleyIndex(ZPDoc* doc, ZPArray* array, const ZPName* key) {
  ZPDocText* text = zpDocText(doc);
  if (!text->galleyIndex && !(text->galleyIndex = dvkBufferCreateX())) return false;
  if (text->galleyIndexArray != array || text->galleyIndexed > array->count) {
    dvkBufferClear(text->galleyIndex);
    text->galleyIndexArray = array;
    text->galleyIndexed = 0;
    text->galleyIndexPartial = 0;
  }
  for (; text->galleyIndexed < array->count; text->galleyIndexed++) {
    int32_t at = text->galleyIndexed;
    ZPObj* n = ownValue(styleAt(array, at), key);
    if (!n || n->kind != ZPOBJ_INT || n->payload.i <= 0) continue;
    int64_t id = n->payload.i;
    if (id > 2 * static_cast<int64_t>(array->count) + 1024) {
      text->galleyIndexPartial = 1;
      continue;
    }
    int64_t slots = dvkBufferGetLength(text->galleyIndex) / static_cast<int64_t>(sizeof(int32_t));
    if (id >= slots) {
      std::vector<int32_t> zeros(static_cast<size_t>(id + 1 - slots + slots / 2), 0);
      if (dvkBufferAppend(text->galleyIndex, zeros.data(), zeros.size() * sizeof(int32_t)) != 0) {
        dvkBufferClear(text->galleyIndex);
        text->galleyIndexArray = nullptr;
        return false;
      }
    }
    int32_t* place = reinterpret_cast<int32_t*>(dvkBufferGetData(text->galleyIndex)) + id;
    if (*place == 0) *place = at + 1;
  }
  return true;
}

}  // namespace

ZPDict* zpDocGetGalleyDict(ZPDoc* doc, int32_t id) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc || id == 0) return nullptr;
  int64_t wanted = std::llabs(static_cast<int64_t>(id));
  ZPArray* array = existingStyles(doc, "Galley");
  if (!array) return nullptr;
  const ZPName* key = name("ID");
  if (updateGalleyIndex(doc, array, key)) {
    int64_t slots = dvkBufferGetLength(docText->galleyIndex) / static_cast<int64_t>(sizeof(int32_t));
    int32_t at = wanted < slots ? reinterpret_cast<int32_t*>(dvkBufferGetData(docText->galleyIndex))[wanted] : 0;
    if (at > 0) {
      // A style changed in place since it was indexed is found by the scan below.
      ZPDict* style = styleAt(array, at - 1);
      ZPObj* n = ownValue(style, key);
      if (n && n->kind == ZPOBJ_INT && n->payload.i == wanted) return style;
    } else if (!docText->galleyIndexPartial) {
      return nullptr;
    }
  }
  for (int32_t i = 0; i < array->count; i++) {
    ZPDict* style = styleAt(array, i);
    ZPObj* n = ownValue(style, key);
    if (n && n->kind == ZPOBJ_INT && n->payload.i == wanted) return style;
  }
  return nullptr;
}

int32_t zpDocNextStyleNumber(ZPDoc* doc, const char* kind) {
  if (!doc || !kind) return -1;
  ZPArray* array = existingStyles(doc, kind);
  int64_t largest = -1;
  for (int32_t i = 0; array && i < array->count; i++) {
    ZPObj* n = ownValue(styleAt(array, i), name("ID"));
    if (n && n->kind == ZPOBJ_INT) largest = std::max<int64_t>(largest, n->payload.i);
  }
  int64_t next = largest >= 0 ? largest + 1 : (array ? array->count : 0) + 1;
  if (next > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "No style number is left after %lld", static_cast<long long>(largest));
    return -1;
  }
  return static_cast<int32_t>(next);
}

ZPDict* zpDocNewNamedStyle(ZPDoc* doc, const ZPName* kind) {
  if (!doc || !kind) return nullptr;
  int32_t number = zpDocNextStyleNumber(doc, kind->text);
  if (number < 0) return nullptr;
  char text[ZPNAME_MAX + 16];
  snprintf(text, sizeof text, "%s%d", kind->text, number);
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict || zpDictPutName(dict, "Name", text) != 0 || zpDictPutName(dict, "Type", kind->text) != 0) return nullptr;
  return dict;
}

namespace {

// Whether the style is in the font: the font it holds, or, for a style read from the file that
// has not met its font yet, the font its FontName names (only the given font is asked: nothing
// is loaded, and a file's styles are not made again at every open).
bool namesFont(ZPDict* style, ZPFont* font) {
  if (ZPFont* held = zpStyleGetFontX(style, 0)) return held == font;
  ZPName* wanted = zpStyleGetName(style, "FontName");
  char text[100];
  return wanted && zpFontGetName(font, text, sizeof text) > 0 && strcmp(text, wanted->text) == 0;
}

}  // namespace

ZPDict* zpDocGetParaStyle(ZPDoc* doc, ZPFont* font, float size) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc || !font) return nullptr;
  ZPArray* array = nullptr;
  {
    RepairGuard guard(doc);
    array = existingStyles(doc, "Para");
    for (int32_t i = array ? array->count - 1 : -1; i >= 0; i--) {
      ZPDict* style = styleAt(array, i);
      if (!style || zpStyleHasParent(style) || !namesFont(style, font)) continue;
      if (std::fabs(zpStyleGetReal(style, "FontSize") - size) < kSizeTolerance) {
        // A style read from the file meets its font here: it keeps it from now on.
        if (!zpStyleGetFontX(style, 0) && zpStyleSetFont(style, font) != 0) return nullptr;
        return style;
      }
    }
  }
  // The next number whose name no Para style bears; at most one try more than there are styles.
  char text[32];
  ZPObj wanted;
  do {
    docText->paraStyleCounter++;
    snprintf(text, sizeof text, "PStyle%u", docText->paraStyleCounter);
  } while (zpDocFindNamedStyle(doc, "Para", "Name", zpObjSetName(text, &wanted)));
  ZPDict* style = zpDictCreateIndirect(doc);
  if (!style) return nullptr;
  ZPObj autoMode;
  bool stored = zpDictPutName(style, "Name", text) == 0 && zpDictPutName(style, "Type", "Para") == 0 &&
                zpDictPutReal(style, "FontSize", size) == 0 && zpStyleSetFont(style, font) == 0 &&
                zpDictPutKey(style, "LeadingMode", zpObjSetName("Auto", &autoMode)) == 0 &&
                zpDictPutReal(style, "Leading", 1.2f) == 0 && zpStyleRegisterPara(nullptr, style) == 0;
  if (stored) docText->newParaStyles = 1;
  return stored ? style : nullptr;
}

ZPDict* zpDocFindBulletStyle(ZPDoc* doc, ZPDict* bullet) {
  if (!doc || !bullet) return nullptr;
  RepairGuard guard(doc);
  ZPArray* array = existingStyles(doc, "Bullet");
  for (int32_t i = array ? array->count - 1 : -1; i >= 0; i--) {
    ZPDict* style = styleAt(array, i);
    if (style && zpStyleMatches(style, bullet)) return style;
  }
  return nullptr;
}

// ---- Registration from page content -----------------------------------------------------------

int zpStyleRegisterPara(ZPParseContext* context, ZPDict* dict) {
  if (!dict) return 0;
  ZPDoc* doc = dict->doc;
  if (!zpStyleHasParent(dict)) {
    // A named style: filed once however many pages (or parses of a page) name it. A paragraph
    // that has it for its attributes is marked with it too: the text after the mark is its.
    if (context) context->textParaStyle = dict;
    if (holds(existingStyles(doc, "Para"), dict)) return 0;
    return zpDocAddNamedStyle(name("Para"), dict);
  }
  if (context) context->textParaStyle = dict;
  zpDictRemove(dict, name("EditCount"));
  return doc ? listAppend(&zpDocText(doc)->anonParaDicts, dict) : 0;
}

// The parent is a named style of the document, whichever page is being read.
int zpStyleRegisterParent(ZPParseContext*, ZPDict* dict) {
  ZPDict* parent = zpStyleGetParent(dict);
  if (!parent || holds(existingStyles(parent->doc, "Para"), parent)) return 0;
  return zpDocAddNamedStyle(name("Para"), parent);
}

namespace {

// A page index read from content as the reference of that page (0 for an index out of range).
int pageRefOf(ZPDict* galley, const char* key) {
  ZPObj* value = ownValue(galley, name(key));
  if (!value || value->kind != ZPOBJ_INT) return 0;
  ZPDoc* doc = galley->doc;
  int64_t index = value->payload.i;
  if (index >= 0 && index < doc->pageCount && doc->pageRefs && doc->pageRefs[index])
    return zpDictPutRef(galley, key, static_cast<uint32_t>(doc->pageRefs[index]));
  return zpDictPutInt(galley, key, 0);
}

int registerGalley(ZPParseContext* context, ZPDict* dict) {
  ZPDoc* doc = dict->doc;
  ZPObj* idValue = ownValue(dict, name("ID"));
  if (!idValue || idValue->kind != ZPOBJ_INT) return zpDocAddNamedStyle(name("Galley"), dict);
  ZPPage* page = static_cast<ZPPage*>(zpParseContextGetTarget(context));
  int32_t pageIndex = page ? zpPageGetIndex(page) : 0;
  int32_t id = zpObjGetInt(idValue);
  // An id defined on two pages (a copied box) or a placed page's boxes: the box leaves its chain.
  ZPDict* known = zpDocGetGalleyDict(doc, id);
  bool otherPage = known && known != dict && zpStyleGetIntDef(known, "Pg", pageIndex) != pageIndex;
  if (zpDocText(doc)->renumberGalleys || otherPage || id == INT32_MIN) {
    // A MaxGID read from a file may leave no id to give.
    if (zpDocText(doc)->maxGalleyId == INT32_MAX) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "No galley id is left");
      return DVK_ERR_LIMIT_CHECK;
    }
    id = zpDocNewGalleyId(doc);
    if (int rc = zpDictPutInt(dict, "ID", id)) return rc;
    zpDictRemove(dict, name("NextID"));
    zpDictRemove(dict, name("PrevID"));
  }
  if (int rc = zpDictPutInt(dict, "Pg", pageIndex)) return rc;
  if (context) context->textGalleyId = id;
  zpDocText(doc)->maxGalleyId = std::max(zpDocText(doc)->maxGalleyId, id < 0 ? -id : id);
  if (int rc = pageRefOf(dict, "NextPg")) return rc;
  if (int rc = pageRefOf(dict, "PrevPg")) return rc;
  return zpDocAddNamedStyle(name("Galley"), dict);
}

}  // namespace

int zpStyleRegister(ZPParseContext* context, ZPDict* dict) {
  ZPName* type = zpStyleGetType(dict);
  if (!type || !context) return 0;
  if (nameIs(type, "Galley")) return registerGalley(context, dict);
  if (nameIs(type, "Field")) {
    if (!dict->id) return zpDocAddNamedStyle(type, dict);
    ZPArray* array = zpDocGetNamedStyles(dict->doc, type);
    ZPObj ref;
    return array ? zpArrayAppend(array, zpObjSetRef(dict->id, &ref)) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (nameIs(type, "Para")) {
    ZPObj* styleName = ownValue(dict, name("Name"));
    if (!styleName || styleName->kind != ZPOBJ_NAME) {
      zpDocSetStructureValid(dict->doc, 0);
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Name for para");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    ZPPage* page = static_cast<ZPPage*>(zpParseContextGetTarget(context));
    ZPDict* style = asDict(page ? zpPageFindResource(page, "Para", styleName->payload.name->text) : nullptr);
    dvkErrorClear();  // a style the resources lack is passed over
    return style ? zpStyleRegisterPara(context, style) : 0;
  }
  if (nameIs(type, "TextAttribs")) {
    context->textAttribs = dict;
    return 0;
  }
  return zpDocAddNamedStyle(type, dict);
}

// ---- Derivation -------------------------------------------------------------------------------

ZPDict* zpStyleDeriveFromPara(ZPDict* style) {
  if (!style || !style->doc) return nullptr;
  ZPDoc* doc = style->doc;
  bool para = typeIs(style, "Para");
  bool hasParent = zpStyleHasParent(style);
  if (!para && hasParent) return style;
  ZPDict* derived = zpDictCreate(doc);
  if (!derived) return nullptr;
  int rc = para && hasParent ? zpDictCopyEntries(derived, style) : zpDictPutDict(derived, "Parent", style);
  if (!rc) rc = listAppend(para ? &zpDocText(doc)->anonParaDicts : &zpDocText(doc)->derivedStyles, derived);
  return rc ? nullptr : derived;
}

ZPDict* zpStyleDeriveChild(ZPDict* dict) {
  if (!dict) return nullptr;
  ZPDict* parent = zpStyleGetParent(dict);
  if (!zpStyleHasParent(dict) || !parent) return zpStyleDeriveFromPara(dict);
  ZPDict* derived = zpStyleDeriveFromPara(parent);
  if (!derived) return nullptr;
  const ZPName* parentKey = name("Parent");
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
    const ZPName* key = zpNameIntern(e->key);
    if (key == parentKey || zpDictFind(derived, key)) continue;
    ZPObj copy;
    if (zpObjDeepCopy(dict->doc, &e->value, &copy) != 0 || zpDictPut(derived, key, &copy) != 0) return nullptr;
  }
  return derived;
}

// ---- Galley geometry --------------------------------------------------------------------------

int zpGalleyDictSetGeometry(ZPDoc* doc, ZPDict* galley, const ZPMatrix* matrix) {
  if (!doc || !galley || !matrix) return 0;
  ZPObj* stamp = ownValue(galley, name("ModCount"));
  if (stamp && stamp->kind == ZPOBJ_INT && stamp->payload.i == zpDocText(doc)->transformPass) return 0;
  float box[4];
  float quad[8];
  if (!readNumbers(galley, "BBox", box, 4) || !readNumbers(galley, "Quad", quad, 8)) {
    dvkErrorClear();
    return 0;  // unreadable geometry is left as it is, unstamped
  }
  ZPPoint corners[2] = {{box[0], box[1]}, {box[2], box[3]}};
  for (ZPPoint& p : corners) zpMatrixTransformPoint(&p, matrix, &p);
  const float newBox[4] = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                           std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  for (int i = 0; i < 4; i++) {
    ZPPoint p{quad[2 * i], quad[2 * i + 1]};
    zpMatrixTransformPoint(&p, matrix, &p);
    quad[2 * i] = p.x;
    quad[2 * i + 1] = p.y;
  }
  int rc = writeNumbers(galley, "BBox", newBox, 4);
  if (!rc) rc = writeNumbers(galley, "Quad", quad, 8);
  if (!rc) rc = zpDictPutInt(galley, "ModCount", zpDocText(doc)->transformPass);
  return rc;
}

int zpDocTransformGalleyDict(ZPDoc* doc, int32_t id, const ZPMatrix* matrix) {
  if (!doc || id == 0) return 0;
  return zpGalleyDictSetGeometry(doc, zpDocGetGalleyDict(doc, id), matrix);
}

void zpDocAdvanceTransformPass(ZPDoc* doc) {
  if (doc) zpDocText(doc)->transformPass++;
}

void zpDocSetRenumberGalleys(ZPDoc* doc, int on) {
  if (doc) zpDocText(doc)->renumberGalleys = on ? 1 : 0;
}

// ---- Loading and saving -----------------------------------------------------------------------

void zpDocLoadNamedStyles(ZPDoc* doc) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc) return;
  docText->paraStyleCounter = 0;
  zpDocChanges(doc)->structureValid = zpDocLayoutStampIsCurrent(doc);
  ZPDict* priv = privateDict(doc);
  ZPDict* styles = asDict(ownValue(priv, name("NamedStyles")));
  docText->namedStyles = styles ? styles : attachedStyles(doc);
  dvkErrorClear();  // a damaged private dictionary leaves empty named styles
  if (!styles) return;
  // Galley dictionaries of the old form: their largest id is kept and the array emptied; galleys
  // of the current form are registered again from the page content.
  ZPArray* galleys = existingStyles(doc, "Galley");
  for (int32_t i = 0; galleys && i < galleys->count; i++) {
    ZPObj* id = ownValue(styleAt(galleys, i), name("ID"));
    if (id && id->kind == ZPOBJ_INT) docText->maxGalleyId = std::max(docText->maxGalleyId, zpObjGetInt(id));
  }
  if (galleys) zpArrayClear(galleys);
  dvkErrorClear();
}

int zpDocWriteLayoutStamp(ZPDoc* doc) {
  ZPDict* priv = doc ? zpDocGetPrivateDict(doc) : nullptr;
  if (!priv) return doc ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  ZPObj* info = zpGetAddPallexInfo() ? zpDocGetInfoDict(doc) : nullptr;
  ZPObj* date = info && info->kind == ZPOBJ_DICT ? ownValue(info->payload.dict, name("ModDate")) : nullptr;
  if (!date || date->kind != ZPOBJ_STRING) {
    zpDictRemove(priv, name("ModDate"));
    return 0;
  }
  return zpDictPutKey(priv, "ModDate", date);
}

int zpDocSaveNamedStyles(ZPDoc* doc) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // What is written is a copy without the Galley array: galley dicts live in the page content,
  // and the document keeps its own array untouched by the save.
  ZPDict* written = zpDictCreate(doc);
  if (!written) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = docText->namedStyles ? zpDictCopyEntries(written, docText->namedStyles) : 0;
  zpDictRemove(written, name("Galley"));
  if (!rc) rc = zpDictPutDict(priv, "NamedStyles", written);
  if (!rc) rc = zpDictPutInt(priv, "MaxGID", docText->maxGalleyId);
  if (!rc) rc = zpDocWriteLayoutStamp(doc);
  return rc;
}

int zpDocLayoutStampIsCurrent(ZPDoc* doc) {
  ichar* mine = stringOf(privateDict(doc), "ModDate");
  ichar* theirs = mine ? stringOf(infoDict(doc), "ModDate") : nullptr;
  int current = mine && theirs && istrcmp(mine, theirs) == 0;
  free(mine);
  free(theirs);
  dvkErrorClear();
  return current ? 1 : 0;
}

int zpDocEditorStructureValid(ZPDoc* doc) { return zpDocLayoutStampIsCurrent(doc); }
