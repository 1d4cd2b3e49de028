// The document record: a bare document made in memory, and closing a document.
#include "document/zpdoc.h"

#include <cstdlib>
#include <cstring>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

int putName(ZPDict* dict, const char* key, const char* name) {
  ZPObj value;
  zpObjSetName(name, &value);
  return zpDictPut(dict, zpNameIntern(key), &value);
}

int putValue(ZPDict* dict, const char* key, uint8_t kind, void* pointer) {
  ZPObj value;
  value.kind = kind;
  value.payload.raw = 0;
  value.payload.p = pointer;
  return zpDictPut(dict, zpNameIntern(key), &value);
}

int failed() { return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY; }

// Catalog with an empty Pages tree, an Info dictionary, and the document's user dictionary.
int buildEmpty(ZPDoc* doc) {
  ZPDict* catalog = zpDictCreateIndirect(doc);
  ZPDict* pages = zpDictCreate(doc);
  ZPArray* kids = zpArrayCreateInPool(doc, 0, doc->pool);
  if (!catalog || !pages || !kids) return failed();
  ZPObj count;
  zpObjSetInt(0, &count);
  int rc = putName(catalog, "Type", "Catalog");
  if (!rc) rc = putName(pages, "Type", "Pages");
  if (!rc) rc = putValue(pages, "Kids", ZPOBJ_ARRAY, kids);
  if (!rc) rc = zpDictPut(pages, zpNameIntern("Count"), &count);
  if (!rc) rc = putValue(catalog, "Pages", ZPOBJ_DICT, pages);
  if (rc) return rc;
  doc->catalog = catalog;

  ZPDict* info = zpDictCreateIndirect(doc);
  if (!info) return failed();
  const char* producer = zpGStrGet(nullptr, 0, "TaveloPDF");
  ZPString* s = zpStringCreate(doc->pool, producer, strlen(producer));
  if (!s) return failed();
  ZPObj value;
  rc = zpDictPut(info, zpNameIntern("Producer"), zpObjSetString(s, &value));
  if (!rc) rc = zpDictSetCreationDate(info);
  if (rc) return rc;
  zpXRefSetRootInfo(doc, catalog->id, info->id);

  ZPDict* user = zpDictCreate(doc);
  if (!user) return failed();
  return zpParseContextDictPush(doc->parseContext, user);
}

}  // namespace

ZPDoc* zpDocCreate() {
  ZPDoc* doc = static_cast<ZPDoc*>(dvkCalloc(sizeof(ZPDoc), "ZPDoc"));
  if (!doc) return nullptr;
  doc->pool = dvkChainCreate(ZPDOC_POOL_BLOCK_CREATED);
  if (!doc->pool) {
    free(doc);
    return nullptr;
  }
  doc->parseContext = zpParseContextCreate(doc, nullptr, doc->pool);
  if (doc->parseContext) zpParseContextReset(doc->parseContext);
  doc->objects = doc->parseContext ? zpObjArrayCreate() : nullptr;
  if (!doc->objects || zpXRefCreate(doc) != 0 || buildEmpty(doc) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  doc->pageRefs = static_cast<int32_t*>(dvkCalloc(ZPDOC_PAGE_CAPACITY_CREATED * sizeof(int32_t), "zpDocCreate"));
  if (!doc->pageRefs) {
    zpDocClose(doc);
    return nullptr;
  }
  doc->pageCapacity = ZPDOC_PAGE_CAPACITY_CREATED;
  doc->pageCount = 0;
  return doc;
}

void zpDocClose(ZPDoc* doc) {
  if (!doc) return;
  if (doc->stream) zpStreamCloseFeeds(doc->stream);
  zpObjArrayFree(doc);
  if (doc->xref) zpXRefFreeImports(doc->xref);
  free(doc->pageRefs);
  zpParseContextFree(doc->parseContext);
  dvkChainFree(doc->pool);
  free(doc);
}

ZPDict* zpDocGetCatalog(ZPDoc* doc) { return doc ? doc->catalog : nullptr; }
const char* zpDocGetPath(ZPDoc* doc) { return doc ? doc->path : nullptr; }
float zpDocGetVersion(ZPDoc* doc) { return doc ? doc->version : 0.0f; }
