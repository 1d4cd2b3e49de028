// Lazy loading of indirect objects from the document's file or from object streams, with one
// rebuild of the cross-reference table when an object cannot be loaded.
#include <cstdio>
#include <utility>
#include <vector>

#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// Objects being loaded on this thread, innermost last. A load that needs an object already being
// loaded (a stream whose Length refers to the stream itself) is refused, and the nesting is bounded.
thread_local std::vector<std::pair<const ZPDoc*, uint32_t>> t_loading;

struct LoadingGuard {
  LoadingGuard(const ZPDoc* doc, uint32_t ref) { t_loading.emplace_back(doc, ref); }
  ~LoadingGuard() { t_loading.pop_back(); }
};

ZPObj* storedValue(ZPDoc* doc, uint32_t ref) {
  int32_t i = zpDocFindObjIndex(doc, ref);
  return i < 0 ? nullptr : zpDocFile(doc)->objects->entries[i].value;
}

}  // namespace

bool zpxref::isLoading(const ZPDoc* doc, uint32_t ref) {
  for (const auto& [d, r] : t_loading)
    if (d == doc && r == ref) return true;
  return false;
}

ZPObj* zpDocLoadObjRepair(ZPDoc* doc, uint32_t ref, DVKChain* pool) {
  if (!doc) return nullptr;
  // Objects that are not in use (or not in the table) are absent, which is no error.
  if (!zpXRefIsUsed(doc, ref)) return nullptr;
  if (zpxref::isLoading(doc, ref)) {
    DVKERR(DVK_ERR_PARSING, "Object [%u %u] refers to itself while it is loaded", zpRefNumber(ref), zpRefGen(ref));
    return nullptr;
  }
  if (t_loading.size() >= ZPXREF_MAX_LOAD_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Objects nested too deeply [%u %u]", zpRefNumber(ref), zpRefGen(ref));
    return nullptr;
  }
  LoadingGuard guard(doc, ref);
  ZPObj* value = zpDocLoadObj(doc, ref, pool);
  if (!value && !zpDocFile(doc)->xrefRebuilt && ref != 0 && zpDocFile(doc)->xref) {
    dvkTrace(__FILE__, __LINE__, "Attempting XRef repair - missing %d %d obj\n", zpRefNumber(ref), zpRefGen(ref));
    zpDocRebuildXRef(doc, zpDocFile(doc)->xref);
    value = storedValue(doc, ref);
    if (!value && zpXRefIsUsed(doc, ref)) value = zpDocLoadObj(doc, ref, pool);
  }
  return value;
}

ZPObj* zpDocLoadObj(ZPDoc* doc, uint32_t ref, DVKChain* pool) {
  if (!doc || !zpDocFile(doc)->parseContext || !zpDocFile(doc)->objects) return nullptr;
  uint32_t number = zpRefNumber(ref);
  uint32_t generation = zpRefGen(ref);
  int64_t offset = zpXRefGetOffset(doc, ref);
  if (offset == -1) {
    dvkTrace(__FILE__, __LINE__, "*** Ignoring kReusedPreSz object during serialisation\n");
    return nullptr;
  }
  zpxref::RunContext run(doc);
  ZPParseContext* ctx = run.get();
  if (!ctx) return nullptr;
  ctx->objNum = 0;
  DVKChain* previous = zpParseContextSetPool(ctx, pool ? pool : zpDocFile(doc)->pool);
  int rc;
  if (offset != 0) {
    if (!zpDocFile(doc)->stream || !zpxref::seekTo(doc, offset)) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "Object does not exist [%u %u]", number, generation);
      return nullptr;
    }
    rc = zpStreamExec(ctx, zpDocFile(doc)->stream, 0);
  } else {
    int64_t length = 0;
    ZPFeed* feed = zpxref::streamObjectFeed(doc, ref, &length);
    ZPStream* source = feed ? zpStreamCreate(doc, nullptr) : nullptr;
    if (!source) {
      zpFeedFree(feed);
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "Object does not exist [%u %u]", number, generation);
      return nullptr;
    }
    zpStreamSetFeed(source, feed);
    // The data holds only the value: number and generation 0 go first, as "N 0 obj" would.
    int base = zpParseContextCount(ctx);
    ZPObj v;
    rc = zpParseContextPush(ctx, zpObjSetInt(static_cast<int32_t>(number), &v));
    if (!rc) rc = zpParseContextPush(ctx, zpObjSetInt(0, &v));
    if (!rc) rc = zpObjOp(ctx, nullptr);
    if (!rc) rc = zpStreamExec(ctx, source, 0);
    if (!rc) {
      int count = zpParseContextCount(ctx) - base;
      if (count == 3) {
        rc = zpEndObjOp(ctx, nullptr);
        if (!rc) zpParseContextExecPop(ctx);  // the stop entry endobj pushed
      } else if (count > 3) {
        // More than one value between this object's offset and the next one's.
        rc = DVK_ERR_SYNTAX;
      }
    }
    zpStreamCloseFeeds(source);
    zpStreamFree(source);
  }
  zpParseContextSetPool(ctx, previous);
  if (rc) {
    run.dropExtra();
    return nullptr;
  }
  ZPObj* value = storedValue(doc, ref);
  if (!value)
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Error finding object [%d %d]"), static_cast<int>(number),
           static_cast<int>(generation));
  return value;
}
