// The document's editor items deleted: the annotation leaves its page and the item its list.
#include <algorithm>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/view/orvalounekdoc.h"
#include "runtime/diag.h"

namespace {

// Removes the annotation from the page's Annots; true when it was there.
bool removeFromPage(ZPDoc* pdf, int32_t index, ZPDict* annot, int* rc) {
  ZPPage* page = zpDocGetPage(pdf, index);
  if (!page) {
    dvkErrorClear();
    return false;
  }
  const int32_t at = zpPageGetAnnotIndex(page, annot);
  if (at >= 0) *rc = zpPageDeleteAnnot(page, at, 0);
  zpPageRelease(page);
  return at >= 0;
}

}  // namespace

int COrvaloUnekDoc::DeleteAnnotItem(DVKAnnot* item, ZPDoc* pdf) {
  if (!item) return 0;
  if (!pdf) pdf = GetPdfDoc();
  int rc = 0;
  if (item->annot && pdf) {
    // The item's first page holds its annotation; a file may have put it elsewhere.
    const int32_t first =
        item->pages.count > 0 ? std::min(item->pages.parts[0][0], item->pages.parts[0][1]) : -1;
    bool removed = first >= 0 && first < pdf->pageCount && removeFromPage(pdf, first, item->annot, &rc);
    for (int32_t page = 0; !removed && page < pdf->pageCount; page++)
      if (page != first) removed = removeFromPage(pdf, page, item->annot, &rc);
    zpDocSetModified(pdf);
  }
  dvkDocRemoveAnnotItem(GetEditorDoc(), item);
  SetModifiedFlag(true);
  return rc;
}
