// Accessors of the catalog, the trailer and the Info dictionary of a document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Answers questions about a document from its catalog, its cross-reference record and its Info
// dictionary, and edits a few of their entries. Readers look a key up by name and expected kind,
// and take a null result as "not there", so a null document or a missing entry gives null, 0 or -1
// rather than an error. Access to Info goes through zpDocGetInfoDict, which makes the dictionary
// when none can be read, so even a reader of Info can change the document. The setters build
// strings in the document's pool, and callers see failures as error codes.
ZPDict* catalogDict(ZPDoc* doc, const char* key) {
  if (!doc || !doc->catalog) return nullptr;
  ZPObj* value = zpDictGet(doc->catalog, key, ZPOBJ_DICT);
  return value ? value->payload.dict : nullptr;
}

// Value of one hexadecimal digit in either case: 'b' gives 98 - 97 + 10 = 11. The -1 for other
// characters lets the caller tell a bad digit from a zero.
int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ZPDict* zpDocGetCatalog(ZPDoc* doc) { return doc ? doc->catalog : nullptr; }

// Resolves the root reference through the object lookup instead of using doc->catalog, so it does
// not depend on the catalog having been set.
ZPObj* zpDocGetRootObj(ZPDoc* doc) {
  if (!doc) return nullptr;
  return zpDocGetObj(doc, zpDocGetRootRef(doc));
}

const char* zpDocGetPath(ZPDoc* doc) { return doc ? doc->file.path : nullptr; }
float zpDocGetVersion(ZPDoc* doc) { return doc ? doc->file.version : 0.0f; }
ZPSelect* zpDocGetSelect(ZPDoc* doc) { return doc ? doc->select : nullptr; }

// Size of the page map in memory; zpDocGetPageCount reads the Pages tree instead, and the two are
// separate values.
int32_t zpDocPageMapCount(ZPDoc* doc) { return doc ? doc->pageCount : 0; }

// Does not load anything: null means either an index outside the page map or a page that is not
// loaded yet. No reference is taken for the caller.
ZPPage* zpDocLoadedPage(ZPDoc* doc, int32_t index) {
  if (!doc || !doc->pages || index < 0 || index >= doc->pageCount) return nullptr;
  return doc->pages[index];
}

ZPStream* zpDocGetMetadata(ZPDoc* doc) {
  if (!doc || !doc->catalog) return nullptr;
  ZPObj* value = zpDictGet(doc->catalog, "Metadata", ZPOBJ_STREAM);
  return value ? value->payload.stream : nullptr;
}

ZPDict* zpDocGetEncryptDict(ZPDoc* doc) {
  if (!doc || !doc->file.xref || !doc->file.xref->encryptRef) return nullptr;
  ZPObj* value = zpDocGetObj(doc, doc->file.xref->encryptRef);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

// The first object must be a dictionary with a numeric Linearized entry and an integer L, the file
// length noted when it was written. An L of 5000 in a file that has grown to 5200 bytes by an
// appended update gives 0.
int zpDocIsLinearized(ZPDoc* doc) {
  if (!doc) return 0;
  uint32_t first = zpXRefGetFirstRef(doc);
  if (!first) return 0;
  ZPObj* value = zpDocGetObj(doc, first);
  if (!value || value->kind != ZPOBJ_DICT) return 0;
  ZPDict* dict = value->payload.dict;
  ZPDictEntry* linearized = zpDictFind(dict, zpNameIntern("Linearized"));
  if (!linearized) return 0;
  int kind = linearized->value.kind;
  if (kind != ZPOBJ_INT && kind != ZPOBJ_REAL) return 0;
  ZPDictEntry* length = zpDictFind(dict, zpNameIntern("L"));
  if (!length || length->value.kind != ZPOBJ_INT) return 0;
  return static_cast<int64_t>(length->value.payload.i) == dvkFileSize(doc->file.path) ? 1 : 0;
}

int zpDocIsMarked(ZPDoc* doc) {
  ZPDict* markInfo = catalogDict(doc, "MarkInfo");
  if (!markInfo) return 0;
  ZPObj* marked = zpDictGet(markInfo, "Marked", ZPOBJ_BOOL);
  return marked ? marked->payload.i != 0 : 0;
}

int zpDocHasFormFields(ZPDoc* doc) {
  ZPDict* form = catalogDict(doc, "AcroForm");
  if (!form) return 0;
  ZPObj* fields = zpDictGet(form, "Fields", ZPOBJ_ARRAY);
  // An AcroForm with an empty Fields array counts as having no fields.
  return fields && zpArrayGetCount(fields->payload.array) > 0 ? 1 : 0;
}

int zpDocHasJavaScript(ZPDoc* doc) {
  ZPDict* names = catalogDict(doc, "Names");
  if (!names) return 0;
  // Tests only that the name tree is there, not that it holds a script.
  return zpDictGet(names, "JavaScript", ZPOBJ_DICT) ? 1 : 0;
}

void zpDocRemovePerms(ZPDoc* doc) {
  if (doc && doc->catalog) zpDictRemove(doc->catalog, zpNameIntern("Perms"));
}

// Returns -1 when there is no catalog or no Pages dictionary can be found, and 0 when Count is
// missing or negative. It can write to the catalog, since a Pages dictionary found by the scan is
// put there.
int32_t zpDocGetPageCount(ZPDoc* doc) {
  if (!doc || !doc->catalog) return -1;
  ZPDict* pages = catalogDict(doc, "Pages");
  if (!pages) {
    // A catalog without Pages: the first Pages dictionary of the file stands in for it.
    int32_t n = zpXRefGetCount(doc);
    for (int32_t i = 0; i < n && !pages; i++) {
      uint32_t ref = zpXRefGetRef(doc, i);
      if (!ref || !zpXRefIsUsed(doc, ref)) continue;
      ZPObj* value = zpDocGetObj(doc, ref);
      if (!value || value->kind != ZPOBJ_DICT) continue;
      ZPObj* type = zpDictGet(value->payload.dict, "Type", ZPOBJ_NAME);
      if (type && strcmp(zpNameGetStr(type->payload.name), "Pages") == 0) pages = value->payload.dict;
    }
    if (!pages) return -1;
    // An indirect dictionary is entered by reference, one without an id directly. Later calls then
    // find it in the catalog and skip the scan.
    int rc = pages->id ? zpDictPutRef(doc->catalog, "Pages", pages->id) : zpDictPutDict(doc->catalog, "Pages", pages);
    if (rc != 0) return -1;
  }
  ZPObj* type = zpDictGet(pages, "Type", ZPOBJ_NAME);
  // The Pages entry may name a single page instead of a tree node; such a page has no Count, so
  // the answer is given here.
  if (type && strcmp(zpNameGetStr(type->payload.name), "Page") == 0) return 1;
  ZPObj* count = zpDictGet(pages, "Count", ZPOBJ_INT);
  if (count && count->payload.i >= 0) return count->payload.i;
  return 0;
}

// Replaces an existing integer Count on the root node only; neither the page map nor the nodes
// below are touched.
int zpDocSetPageCount(ZPDoc* doc, int32_t n) {
  if (!doc) return 0;
  ZPDict* pages = catalogDict(doc, "Pages");
  if (!pages || !zpDictGet(pages, "Count", ZPOBJ_INT)) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  return zpDictPutInt(pages, "Count", n);
}

// Executes the text as a content stream in the given context, then pops one operand, which must be
// of the wanted kind.
int zpDocEvalString(ZPDoc* doc, ZPParseContext* context, ZPObj* result, const char* text, int type) {
  if (!doc || !context || !text) return 0;
  ZPString* string = zpStringCreate(nullptr, text, strlen(text));
  if (!string) return dvkErrorGetCode();
  ZPFeed* feed = zpMemFeedCreate(string, 1);
  if (!feed) {
    free(string);
    return dvkErrorGetCode();
  }
  // From here only the feed is freed, never the string by itself; once set on the stream, the feed
  // goes with zpStreamCloseFeeds.
  ZPStream* stream = zpStreamCreate(doc, nullptr);
  if (!stream) {
    zpFeedFree(feed);
    return dvkErrorGetCode();
  }
  zpStreamSetFeed(stream, feed);
  int rc = zpStreamReset(stream);
  if (rc == 0) rc = zpStreamExec(context, stream, 0);
  // Released before rc is tested, so a failed run cleans up as well.
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  if (rc) return rc;
  if (result) result->kind = ZPOBJ_NULL;
  // In this mode no operand is expected on the stack, so success leaves the result as null.
  if (zpParseContextGetDAMode(context)) return 0;
  ZPObj* top = zpParseContextPop(context);
  if (!top) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  // The operand is already popped at this point, so a mismatch consumes it and leaves the result
  // null.
  if (top->kind != type) {
    DVKERR(DVK_ERR_TYPE_CHECK, zpGStrTr("Wrong type returned from '%s'"), text);
    return DVK_ERR_TYPE_CHECK;
  }
  // A plain structure copy: pointers in the payload are shared with the popped object.
  if (result) *result = *top;
  return 0;
}

// ---- Info dictionary ---------------------------------------------------------------------------

ZPObj* zpDocGetInfoDict(ZPDoc* doc) {
  // Tries a dictionary held directly in the record, then the referenced object, and finally
  // creates one. A reference that does not lead to a dictionary also ends in creation.
  if (!doc || !doc->file.xref) return nullptr;
  ZPXRef* table = doc->file.xref;
  if (table->info.kind == ZPOBJ_DICT && table->info.payload.dict) return &table->info;
  if (table->infoRef) {
    ZPObj* value = zpDocGetObj(doc, table->infoRef);
    if (value && value->kind == ZPOBJ_DICT) return value;
  }
  if (zpXRefCreateInfo(doc, doc->catalog) != 0) return nullptr;
  // infoRef is read again because the creation just before is what sets it.
  ZPObj* value = zpDocGetObj(doc, table->infoRef);
  return value && value->kind == ZPOBJ_DICT ? value : nullptr;
}

// Null means the key is absent or memory ran out; a document whose Info cannot be had gives
// "(Unknown)" instead.
ichar* zpDocGetInfoString(ZPDoc* doc, const char* key) {
  if (!doc || !key) return nullptr;
  ZPObj* info = zpDocGetInfoDict(doc);
  if (!info) {
    // A read error while loading Info leaves the file feed at its end.
    ZPFeed* feed = doc->file.stream ? zpStreamGetFeed(doc->file.stream) : nullptr;
    if (feed && zpFeedEof(feed)) zpStreamReset(doc->file.stream);
    return istrFromC("(Unknown)");
  }
  ZPObj* value = zpDictGet(info->payload.dict, key, ZPOBJ_STRING);
  if (!value || !value->payload.str) return nullptr;
  const ZPString* s = value->payload.str;
  if (s->length >= 2 && s->bytes[0] == '<' && s->bytes[s->length - 1] == '>') {
    // Hexadecimal text stored inside a literal string.
    size_t pairs = (s->length - 2) / 2;
    ichar* out = static_cast<ichar*>(dvkMalloc((pairs + 1) * sizeof(ichar), "zpDocGetInfoString"));
    if (!out) return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < pairs; i++) {
      int high = hexDigit(static_cast<unsigned char>(s->bytes[1 + 2 * i]));
      int low = hexDigit(static_cast<unsigned char>(s->bytes[2 + 2 * i]));
      // A bad digit ends the text, keeping the pairs decoded so far.
      if (high < 0 || low < 0) break;
      out[n++] = static_cast<ichar>(high * 16 + low);
    }
    out[n] = 0;
    return out;
  }
  size_t bytes = 0;
  return zpObjGetIString(value, &bytes);
}

int zpDictSetString(ZPDict* dict, const char* key, const char* text) {
  if (!dict || !key || !text) return 0;
  // The string comes from the document's pool when the dictionary belongs to one, so it lives as
  // long as the document.
  DVKChain* pool = dict->doc ? dict->doc->file.pool : dict->pool;
  ZPString* s = zpStringCreate(pool, text, strlen(text));
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

int zpDictSetIString(ZPDict* dict, const char* key, const ichar* text) {
  if (!dict || !key || !text) return 0;
  DVKChain* pool = dict->doc ? dict->doc->file.pool : dict->pool;
  ZPString* s = zpStringCreateFromIChar(pool, text, istrlen(text));
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

int zpDocSetInfoStrings(ZPDoc* doc, const ichar* title, const ichar* subject, const ichar* author,
                        const ichar* keywords) {
  ZPObj* info = doc ? zpDocGetInfoDict(doc) : nullptr;
  if (!info) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Unable to add to info dict"));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPDict* dict = info->payload.dict;
  // A null argument leaves its entry as it was, because the setter returns 0 for it. A failure
  // stops the chain with the earlier entries already changed and the document not marked modified.
  int rc = zpDictSetIString(dict, "Title", title);
  if (!rc) rc = zpDictSetIString(dict, "Subject", subject);
  if (!rc) rc = zpDictSetIString(dict, "Author", author);
  if (!rc) rc = zpDictSetIString(dict, "Keywords", keywords);
  if (rc) return rc;
  zpDocSetModified(doc);
  return 0;
}

int zpDocResetInfo(ZPDoc* doc, const char* creator, const ichar* author) {
  ZPObj* info = doc ? zpDocGetInfoDict(doc) : nullptr;
  if (!info) return doc ? (dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT)) : 0;
  ZPDict* dict = info->payload.dict;
  // The same text serves as Creator and Producer; a null creator leaves both alone.
  int rc = zpDictSetString(dict, "Creator", creator);
  if (!rc) rc = zpDictSetString(dict, "Producer", creator);
  if (!rc) rc = zpDictSetCreationDate(dict);
  if (rc) return rc;
  if (author) {
    // FF FE, the little-endian units and a zero unit, in a working buffer of 104 units; a longer
    // author is cut to what fits.
    enum { UNITS = 104 };
    uint8_t bytes[UNITS * 2];
    size_t n = 0;
    bytes[n++] = 0xFF;
    bytes[n++] = 0xFE;
    // The 4 keeps room for this unit and the closing zero. With 208 bytes and 2 used by the mark,
    // the last pass starts at n = 204, so 102 units fit and the zero ends at 208.
    for (size_t i = 0; author[i] && n + 4 <= sizeof(bytes); i++) {
      bytes[n++] = static_cast<uint8_t>(author[i] & 0xFF);
      bytes[n++] = static_cast<uint8_t>(author[i] >> 8);
    }
    bytes[n++] = 0;
    bytes[n++] = 0;
    ZPString* s = zpStringCreate(doc->file.pool, bytes, n);
    if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    rc = zpDictPutString(dict, "Author", s);
    if (rc) return rc;
  } else {
    // Here a null author removes the entry, whereas zpDocSetInfoStrings would keep it.
    zpDictRemove(dict, zpNameIntern("Author"));
  }
  // These describe the earlier state of the document; other keys, DocumentId among them, stay.
  for (const char* key : {"Title", "Subject", "Keywords", "ModDate", "Trapped"})
    zpDictRemove(dict, zpNameIntern(key));
  return 0;
}

int32_t zpDocGetDocumentId(ZPDoc* doc) {
  ZPObj* info = doc ? zpDocGetInfoDict(doc) : nullptr;
  if (!info) return 0;
  ZPObj* id = zpDictGet(info->payload.dict, "DocumentId", ZPOBJ_INT);
  if (id) return id->payload.i;
  // The current time becomes the id and is stored, so later calls return the same number.
  int32_t made = static_cast<int32_t>(time(nullptr));
  zpDictPutInt(info->payload.dict, "DocumentId", made);
  return made;
}
