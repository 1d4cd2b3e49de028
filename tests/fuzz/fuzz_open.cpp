// libFuzzer target: arbitrary bytes opened as a PDF document from memory; every object of the
// cross-reference table is loaded (stream data read to its end) and every page is parsed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_internal.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "pdf/zpflate.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(16 << 20, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  std::vector<char> buffer(65536);
  int32_t count = zpXRefGetCount(doc);
  for (int32_t i = 0; i < count; i++) {
    uint32_t ref = zpXRefGetRef(doc, i);
    if (!ref || !zpXRefIsUsed(doc, ref)) continue;
    ZPObj* value = zpDocGetObj(doc, ref);
    if (value && value->kind == ZPOBJ_STREAM && zpStreamReset(value->payload.stream) == 0) {
      while (zpStreamRead(value->payload.stream, buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
      }
      zpStreamReleaseFeeds(value->payload.stream);
    }
    dvkErrorClear();
  }
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (page) {
      zpPageLoadContents(page);
      zpPageRelease(page);
    }
    dvkErrorClear();
  }
  zpDocClose(doc);
  dvkErrorClear();
  return 0;
}
