// The stream record and running the interpreter over a stream.
#include "pdf/zpfstream.h"

#include <cstdlib>

#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

ZPStream* zpStreamCreate(ZPDoc* doc, DVKChain* pool) {
  ZPStream* s = pool ? static_cast<ZPStream*>(dvkChainAlloc(pool, sizeof(ZPStream)))
                     : static_cast<ZPStream*>(dvkMalloc(sizeof(ZPStream), "zpStreamCreate"));
  if (!s) return nullptr;
  *s = ZPStream{};
  s->doc = doc;
  s->pool = pool;
  return s;
}

void zpStreamFree(ZPStream* stream) {
  if (stream && !stream->pool) std::free(stream);
}

void zpStreamDetachPool(ZPStream* stream) {
  if (stream) stream->pool = nullptr;
}

ZPDict* zpStreamGetDict(ZPStream* stream) { return stream ? stream->dict : nullptr; }
void zpStreamSetDict(ZPStream* stream, ZPDict* dict) {
  if (stream) stream->dict = dict;
}
ZPFeed* zpStreamGetFeed(ZPStream* stream) { return stream ? stream->feed : nullptr; }
void zpStreamSetFeed(ZPStream* stream, ZPFeed* feed) {
  if (stream) stream->feed = feed;
}
ZPDoc* zpStreamGetDoc(ZPStream* stream) { return stream ? stream->doc : nullptr; }
void zpStreamSetLength(ZPStream* stream, int64_t n) {
  if (stream) stream->length = n;
}

ZPFeed* zpStreamGetBaseFeed(ZPStream* stream) {
  if (!stream || !stream->feed) return nullptr;
  ZPFeed* f = stream->feed;
  while (f->underlying) f = f->underlying;
  return f;
}

int zpStreamGetFeedKind(ZPStream* stream) {
  return stream && stream->feed ? stream->feed->kind : 0;
}

int zpStreamReset(ZPStream* stream) { return stream ? zpFeedReset(stream->feed) : 0; }

int64_t zpStreamRead(ZPStream* stream, void* buffer, int64_t n) {
  return stream ? zpFeedRead(stream->feed, buffer, n) : 0;
}

void zpStreamReleaseFeeds(ZPStream* stream) {
  if (!stream) return;
  for (ZPFeed* f = stream->feed; f; f = f->underlying) zpFeedClose(f);
}

ZPFeed* zpStreamCloseFeedsTo(ZPStream* stream, ZPFeed* stop) {
  if (!stream) return nullptr;
  while (stream->feed && stream->feed != stop) {
    ZPFeed* below = stream->feed->underlying;
    zpFeedFree(stream->feed);
    stream->feed = below;
  }
  return stream->feed;
}

void zpStreamCloseFeeds(ZPStream* stream) {
  zpStreamCloseFeedsTo(stream, nullptr);
  if (stream) stream->feed = nullptr;
}

int zpStreamExec(ZPParseContext* ctx, ZPStream* stream, int flags) {
  if (!ctx || !stream) return 0;
  int depth = ctx->execTop;
  DVKChain* pool = ctx->pool;
  ZPObj entry{};
  entry.kind = ZPOBJ_STREAM;
  entry.payload.stream = stream;
  int rc = zpParseContextExecPush(ctx, &entry);
  if (rc == 0) rc = zpScanExec(ctx, flags & 1);
  ctx->pool = pool;
  if (ctx->execTop > depth) ctx->execTop = depth;
  return rc;
}
