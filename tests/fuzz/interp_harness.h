// A new empty document with its parse context, and a helper that runs the interpreter over a text
// held in memory. Shared by the interpreter's tests, its fuzz target and its benchmark; the
// calling thread must have the global context and zpdInit.
#pragma once
#include <cstdlib>
#include <string_view>

#include "document/zpdoc.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/dvkchainbuff.h"

struct InterpHarness {
  ZPDoc* doc = nullptr;
  DVKChain* pool = nullptr;      // the document's pool, where parsed values live
  ZPParseContext* ctx = nullptr;

  InterpHarness() { open(); }
  ~InterpHarness() { zpDocClose(doc); }
  InterpHarness(const InterpHarness&) = delete;
  InterpHarness& operator=(const InterpHarness&) = delete;

  void open() {
    doc = zpDocCreate();
    pool = doc ? doc->file.pool : nullptr;
    ctx = doc ? doc->file.parseContext : nullptr;
  }

  // A fresh document, so that independent runs share nothing.
  void reset() {
    zpDocClose(doc);
    open();
  }

  // A memory feed over a heap copy of the bytes (freed with the feed); NULL when memory runs out.
  static ZPFeed* feedOf(std::string_view bytes) {
    ZPString* s = zpStringCreate(nullptr, bytes.data(), bytes.size());
    if (!s) return nullptr;
    ZPFeed* feed = zpMemFeedCreate(s, 1);
    if (!feed) std::free(s);
    return feed;
  }

  // Runs the interpreter over the bytes (tolerant 1, strict 0); its result, or -1 when the feed
  // could not be made. The stream record stays in the pool without its feed, so that a stream
  // value the text kept (currentfile) reads nothing afterwards.
  int run(std::string_view bytes, int tolerant) {
    ZPFeed* feed = feedOf(bytes);
    ZPStream* stream = feed ? zpStreamCreate(nullptr, pool) : nullptr;
    if (!stream) {
      zpFeedFree(feed);
      return -1;
    }
    stream->feed = feed;
    int rc = zpStreamExec(ctx, stream, tolerant);
    stream->feed = nullptr;
    zpFeedFree(feed);
    return rc;
  }
};
