// Lazy loading of indirect objects from the document's file.
#include <cstdio>

#include "document/zpdoc.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

ZPObj* zpDocLoadObjRepair(ZPDoc* doc, uint32_t ref, DVKChain* pool) {
  if (!doc) return nullptr;
  // Objects that are not in use (or not in the table) are absent, which is no error.
  if (!zpXRefIsUsed(doc, ref)) return nullptr;
  // The one rebuild of the cross-reference data by scanning the file, after a failed load, belongs
  // to the cross-reference reader and joins here when it is built.
  return zpDocLoadObj(doc, ref, pool);
}

ZPObj* zpDocLoadObj(ZPDoc* doc, uint32_t ref, DVKChain* pool) {
  if (!doc || !doc->parseContext) return nullptr;
  ZPParseContext* ctx = doc->parseContext;
  uint32_t number = zpRefNumber(ref);
  uint32_t generation = zpRefGen(ref);
  int64_t offset = zpXRefGetOffset(doc, ref);
  int32_t savedObjNum = ctx->objNum;
  ctx->objNum = 0;
  if (offset == -1) {
    dvkTrace(__FILE__, __LINE__, "*** Ignoring kReusedPreSz object during serialisation\n");
    ctx->objNum = savedObjNum;
    return nullptr;
  }
  ZPFeed* feed = doc->stream ? zpStreamGetFeed(doc->stream) : nullptr;
  // Objects inside object streams are read by the cross-reference reader's object-stream access,
  // which joins here when it is built; until then they are not available.
  if (offset == 0 || !feed) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "Object does not exist [%u %u]", number, generation);
    ctx->objNum = savedObjNum;
    return nullptr;
  }
  zpFeedSeek(feed, offset, SEEK_SET);
  DVKChain* previous = zpParseContextSetPool(ctx, pool ? pool : doc->pool);
  int rc = zpStreamExec(ctx, doc->stream, 0);
  zpParseContextSetPool(ctx, previous);
  ctx->objNum = savedObjNum;
  if (rc) return nullptr;
  int32_t i = zpDocFindObjIndex(doc, ref);
  if (i < 0) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrGet(nullptr, 0, "Error finding object [%d %d]"), static_cast<int>(number),
           static_cast<int>(generation));
    return nullptr;
  }
  return doc->objects->entries[i].value;
}
