// The set-up and input of the fuzz targets that open their input as a PDF document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/zpdoc.h"
#include "document/zpdoc_internal.h"
#include "pdf/zpd.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "seekable_feed_testutil.h"

// The global and core contexts of the fuzzing thread. A small decoder output limit keeps a
// decompression bomb from costing seconds per input.
inline int fuzzEngineInit(int64_t decoderOutputLimit) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  zpDecoderSetOutputLimit(decoderOutputLimit);
  return zpdInit();
}

// The input opened as a document, through a seekable feed over a copy of the bytes (the
// engine's memory feed cannot seek, so no document would ever open); NULL (error cleared) when it
// does not open.
inline ZPDoc* fuzzOpenDocument(const uint8_t* data, size_t size) {
  ZPFeed* feed = seekableFeed(std::string(reinterpret_cast<const char*>(data), size));
  ZPDoc* doc = zpDocOpenStream(feed, "fuzz.pdf");
  if (!doc) dvkErrorClear();
  return doc;
}
