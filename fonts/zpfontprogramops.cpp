// The interpreter operators of font programs: eexec, closefile, StandardEncoding and WMode.
#include "fonts/zpfontprogramops.h"
#include <algorithm>
#include <vector>
#include "fonts/zpglyphnames.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The decrypting feeds made by eexec on this thread and not yet ended by closefile. A program that
// stops before its closefile leaves its feed here until the run that read it releases it.
struct EexecEntry {
  ZPStream* stream;
  ZPFeed* feed;
};
thread_local std::vector<EexecEntry> tEexecFeeds;

void releaseEntry(const EexecEntry& entry) {
  zpStreamSetFeed(entry.stream, nullptr);
  zpFeedFree(entry.feed);
  zpStreamFree(entry.stream);
}

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

}  // namespace

size_t zpEexecFeedsMark() { return tEexecFeeds.size(); }

void zpEexecFeedsRelease(size_t mark) {
  while (tEexecFeeds.size() > mark) {
    releaseEntry(tEexecFeeds.back());
    tEexecFeeds.pop_back();
  }
}

int zpEexecOp(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return DVK_ERR_INVALID_ARG;
  ZPObj* top = zpParseContextPop(ctx);
  if (!top) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (top->kind != ZPOBJ_STREAM || !top->payload.stream) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Stream expected for 'eexec'"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPStream* source = top->payload.stream;
  ZPDict* dict = zpStreamGetDict(source);
  ZPObj* length2 = dict ? zpDictProbe(dict, "Length2") : nullptr;
  if (!length2 || length2->kind != ZPOBJ_INT) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPFeed* feed = zpStreamGetFeed(source);
  int c = zpFeedGetc(feed);
  while (c >= 0 && isSpace(c)) c = zpFeedGetc(feed);
  uint8_t bytes[4];
  int second = zpFeedGetc(feed);
  if (c < 0 || second < 0) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  bytes[0] = static_cast<uint8_t>(c);
  bytes[1] = static_cast<uint8_t>(second);
  int have = 2;
  if (bytes[0] == 128 && bytes[1] == 2) {
    // A PFB segment header: its length says no more than Length2 does.
    uint8_t skip[4];
    if (zpFeedRead(feed, skip, 4) != 4) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
    have = 0;
  }
  if (zpFeedRead(feed, bytes + have, 4 - have) != 4 - have) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  int64_t length = std::max<int64_t>(0, length2->payload.i);
  ZPFeed* clear = zpEexecFeedCreate(feed, bytes, length);
  if (!clear) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPStream* stream = zpStreamCreate(zpStreamGetDoc(source), nullptr);
  if (!stream) {
    zpFeedFree(clear);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamSetDict(stream, dict);
  zpStreamSetFeed(stream, clear);
  tEexecFeeds.push_back({stream, clear});
  ZPObj entry;
  int rc = zpParseContextExecPush(ctx, zpObjSetStream(stream, &entry));
  if (rc) {
    releaseEntry(tEexecFeeds.back());
    tEexecFeeds.pop_back();
  }
  return rc;
}

int zpCloseFileOp(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return DVK_ERR_INVALID_ARG;
  ZPObj* top = zpParseContextPop(ctx);
  if (!top) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (top->kind != ZPOBJ_STREAM || !top->payload.stream) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Stream expected for 'closefile'"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPStream* stream = top->payload.stream;
  uint8_t tail[50];
  zpFeedRead(zpStreamGetFeed(stream), tail, sizeof tail);
  // The exec entries from the stream up (procedures that ran closefile) end with it.
  for (int i = ctx->execTop; i >= 0; i--)
    if (ctx->execStack[i].kind == ZPOBJ_STREAM && ctx->execStack[i].payload.stream == stream) {
      ctx->execTop = i - 1;
      break;
    }
  // Only a stream that eexec made is freed: any other is the caller's (the program stream itself).
  auto found = std::find_if(tEexecFeeds.begin(), tEexecFeeds.end(),
                            [stream](const EexecEntry& e) { return e.stream == stream; });
  if (found != tEexecFeeds.end()) {
    releaseEntry(*found);
    tEexecFeeds.erase(found);
  }
  ZPObj marker{};
  marker.kind = ZPOBJ_STOP;
  return zpParseContextExecPush(ctx, &marker);
}

int zpStandardEncodingOp(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return DVK_ERR_INVALID_ARG;
  // The array lives as long as the values the program keeps (the document's pool without a run pool).
  DVKChain* pool = ctx->pool ? ctx->pool : (ctx->doc ? zpDocFile(ctx->doc)->pool : nullptr);
  if (!pool) return DVK_ERR_INVALID_ARG;
  ZPArray* array = zpArrayCreateInPool(ctx->doc, 256, pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int code = 0; code < 256; code++) {
    const char* name = zpEncodingGlyphName(code, ZP_ENC_COLUMN_STANDARD);
    ZPObj value;
    zpObjSetName(name && *name ? name : ".notdef", &value);
    int rc = zpArraySet(array, code, &value);
    if (rc) return rc;
  }
  ZPObj result;
  return zpParseContextPush(ctx, zpObjSetArray(array, &result));
}

int zpWModeOp(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return DVK_ERR_INVALID_ARG;
  ZPObj name;
  return zpParseContextPush(ctx, zpObjSetName("WMode", &name));
}
