// libFuzzer target: arbitrary bytes opened as a PDF document from memory, then every stamped
// header, footer and Bates number is refreshed from the items its stamp keeps in the file (Update
// Fields), once over the whole document and once over its second page alone; a stored dictionary
// put under the catalog's key is read on its own too. Damaged items must be left out with an
// error, never read past their bounds.
#include <cstddef>
#include <cstdint>

#include "annots/zpheaderfooter_stamp.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  // Every page is looked at for its stamp: a file of many pages costs time, not coverage.
  if (doc->pageCount <= 200) {
    ZPFieldUpdateReport report{};
    zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, 0, -1, &report);
    dvkErrorClear();
    zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, 1, 1, &report);
    dvkErrorClear();
  }
  ZPObj value{};
  ZPHeaderFooterJob job{};
  if (ZPDict* root = zpDocGetCatalog(doc)) {
    // A file may put items anywhere: the catalog's own entry is read as a stored dictionary too.
    if (ZPObj* stored = zpDictProbe(root, ZP_HEADER_ITEMS_KEY)) value = *stored;
    if (zpHeaderFooterJobRead(doc, &value, &job) == 0) zpHeaderFooterJobFree(&job);
  }
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
