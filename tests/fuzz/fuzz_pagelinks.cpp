// libFuzzer target: arbitrary bytes opened as a PDF document from memory, whose pages (at most
// four, from the second) are copied into a new document with their links carried by page link ids;
// then the marking and resolving are run on the source's own pages. A page of the source that
// carried no id before the copy carries none after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "annots/zphyperlinktargets.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  const int32_t pages = doc->pageCount;
  const int32_t first = pages > 1 ? 1 : 0;
  const int32_t count = pages - first < 4 ? pages - first : 4;
  ZPName* key = zpNameIntern("PageLinkID");
  auto hasId = [&](int32_t i) {
    ZPDict* pageDict = zpDocGetPageDict(doc, i);
    return pageDict && zpDictFind(pageDict, key);
  };
  std::vector<bool> had;
  for (int32_t i = 0; i < pages; i++) had.push_back(hasId(i));
  dvkErrorClear();
  if (ZPDoc* copy = zpDocCreate()) {
    zpDocCopyPagesTo(doc, copy, first, count, 0);
    dvkErrorClear();
    zpDocClose(copy);
  }
  for (int32_t i = 0; i < pages; i++)
    if (!had[static_cast<size_t>(i)] && hasId(i)) abort();
  dvkErrorClear();
  const int32_t end = pages < 8 ? pages : 8;
  zpDocMarkPageLinkIDs(doc, 0, end);
  dvkErrorClear();
  zpDocResolvePageLinkIDs(doc, 0, end);
  zpDocRemovePageLinkIDs(doc);
  dvkErrorClear();
  zpDocClose(doc);
  dvkErrorClear();
  return 0;
}
