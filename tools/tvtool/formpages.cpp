#include "tools/tvtool/formpages.h"

#include "annots/zpacroform.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "runtime/diag.h"

TvFormPages::~TvFormPages() {
  for (ZPPage* page : pages) zpPageRelease(page);
}

int TvFormPages::takeAll(ZPDoc* doc, bool readFields) {
  for (int32_t n = 0, count = zpDocGetPageCount(doc); n < count; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    pages.push_back(page);
    if (readFields && zpPageReadFields(page)) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  }
  return 0;
}

bool TvFormPages::anyDirty() const {
  for (ZPPage* page : pages)
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpAcroFormIsDirty(r)) return true;
  return false;
}
