// The application's annotation services over the active document: its editor items, and the
// annotations of the active view's current page.
#include <cstdint>

#include "annots/dvkannot.h"
#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zppageannots.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "gui/shell/appannotitems.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

DVKDoc* activeEditorDoc() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  return doc ? doc->GetEditorDoc() : nullptr;
}

// The active view's current page (one reference, given back by the caller), or null with the code.
ZPPage* currentPage(ZPDoc** pdf, int* code) {
  COrvaloUnekDoc* doc = GetActiveDoc();
  *pdf = GetDocPdf(doc);
  const int index = GetViewCurPage(GetDocView(doc));
  ZPPage* page = *pdf && index >= 0 ? zpDocGetPage(*pdf, index) : nullptr;
  *code = page ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  return page;
}

}  // namespace

DVKAnnot* GetAnnotItems() {
  DVKDoc* editor = activeEditorDoc();
  return editor ? editor->itemList : nullptr;
}

int AddAnnotItem(DVKAnnot* item) {
  DVKDoc* editor = activeEditorDoc();
  if (item && editor) editor->itemList = dvkAnnotListPrepend(editor->itemList, item);
  return 0;
}

int DeleteAnnotItem(DVKAnnot* item) {
  if (!item) return 0;
  COrvaloUnekDoc* doc = GetActiveDoc();
  ZPDoc* pdf = GetDocPdf(doc);
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  if (!pdf || !item->annot) {
    if (editor) editor->itemList = dvkAnnotListRemove(editor->itemList, item);
    return 0;
  }
  // The page whose Annots holds it; a file may have put it elsewhere than the item's first page.
  if (zpDocFindAnnotPage(pdf, item->annot) < 0) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Cannot find a corresponding annotation in the PDF");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return doc->DeleteAnnotItem(item, pdf);
}

int RegisterNewAnnot(ZPAnnot* annot) {
  if (!annot) return 0;
  ZPDoc* pdf = nullptr;
  int rc = 0;
  ZPPage* page = currentPage(&pdf, &rc);
  if (!page) return rc;
  zpPageAppendAnnot(page, annot);
  rc = zpAnnotWrite(pdf, annot, annot->kind, nullptr, 1.0f);
  zpPageRelease(page);
  return rc;
}

int DeletePageAnnot(ZPAcroForm* widget, ZPAnnot* annot, int freeRecord) {
  ZPDoc* pdf = nullptr;
  int rc = 0;
  ZPPage* page = currentPage(&pdf, &rc);
  if (!page) return rc;
  ZPDict* dict = nullptr;
  int keep = 0;
  if (widget) {
    dict = zpAcroFormGetWidgetDict(widget);
    keep = 1;
  } else if (annot) {
    dict = annot->dict;
    // Its pop-up goes with it; an annotation Annots no longer holds is no failure here.
    if (zpAnnotDeletePopup(page, annot) != 0) dvkErrorClear();
  }
  if (dict) {
    const int32_t index = zpPageGetAnnotIndex(page, dict);
    if (index >= 0) zpPageDeleteAnnot(page, index, keep);
    dvkErrorClear();
    zpDocSetModified(pdf);
  }
  if (widget) {
    if (ZPPageAnnots* part = zpPageAnnots(page)) {
      for (ZPAcroForm** link = &part->fields; *link; link = &(*link)->next) {
        if (*link != widget) continue;
        *link = widget->next;
        widget->next = nullptr;
        if (freeRecord == 1) zpAcroFormFree(page, widget);
        break;
      }
    }
  } else if (annot) {
    zpPageRemoveAnnot(page, annot, freeRecord == 1 ? 1 : 0);
  }
  zpPageRelease(page);
  return 0;
}
