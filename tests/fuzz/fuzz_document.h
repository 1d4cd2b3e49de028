// The set-up and input of the fuzz targets that open their input as a PDF document.
#pragma once
#include <cstddef>
#include <cstdint>

#include "document/zpdoc.h"
#include "document/zpdoc_internal.h"
#include "pdf/zpd.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/global.h"

// The global and core contexts of the fuzzing thread. A small decoder output limit keeps a
// decompression bomb from costing seconds per input.
inline int fuzzEngineInit(int64_t decoderOutputLimit) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  zpDecoderSetOutputLimit(decoderOutputLimit);
  return zpdInit();
}

// The input opened as a document from memory; NULL (error cleared) when it does not open.
inline ZPDoc* fuzzOpenDocument(const uint8_t* data, size_t size) {
  ZPString* bytes = zpStringCreate(nullptr, reinterpret_cast<const char*>(data), size);
  if (!bytes) return nullptr;
  ZPDoc* doc = zpDocOpenStream(zpMemFeedCreate(bytes, 1), "fuzz.pdf");
  if (!doc) dvkErrorClear();
  return doc;
}
