/*
 * Replaces a free-text comment's words in its appearance, then in the note object that shows it.
 * The note function runs the annotation function first and touches the note only if that succeeds.
 * Layout starts only once the editor's page and the loaded PDF page prove to be the same one.
 */
#include "gui/annots/annotfreetext.h"

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "gui/annots/annotobjects.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"
#include "runtime/pdfdate.h"

int AnnotFreeTextSetText(COrvaloUnekView* view, int32_t index, ZPAnnot* annot, const std::u16string& text) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!annot || annot->kind != ZPANNOT_FREETEXT || !editor || !pdf) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No free-text comment of an open document to change");
    return DVK_ERR_INVALID_ARG;
  }
  // The galley is laid out on the editor's page of the comment's own page.
  DVKPage* page = dvkDocGetPage(editor, index);
  ZPPage* core = zpDocGetLoadedPage(pdf, index);
  const ichar* words = reinterpret_cast<const ichar*>(text.c_str());
  int rc = 0;
  if (!page) {
    rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  } else if (!core || page->corePage != core) {
    DVKERR(DVK_ERR_INTERNAL, "%s", "the editor's page is not the comment's page");
    rc = DVK_ERR_INTERNAL;
  } else {
    rc = annot->normal.list ? dvkFreeTextSetString(page, annot, words) : dvkFreeTextCreateGalley(page, annot, words);
  }
  // Freed before the error check, so the failing paths give the page back too.
  dvkPageFree(page);
  if (rc) return rc;
  // An rc of 0 comes only from the branch where core was found non-null.
  zpPageSetEdited(core);
  doc->SetModifiedFlag(true);
  return 0;
}

int AnnotNoteSetFreeText(CAnnotNote* note, const std::u16string& text) {
  if (!note || !note->m_pView) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No free-text comment of an open document to change");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = AnnotFreeTextSetText(note->m_pView, note->m_nPage, note->GetAnnot(), text)) return rc;
  note->SetModDate(dvkPdfDateNow());
  // SetTexts takes all four texts, so the unchanged ones are read back first; the date is read
  // after SetModDate and is therefore the new one.
  const std::u16string subject = note->GetSubject(), author = note->GetAuthor(), date = note->GetDate();
  note->SetTexts(subject.c_str(), author.c_str(), date.c_str(), text.c_str());
  // The date reaches the annotation (a free text's other texts live in its appearance).
  const int rc = note->UpdateAnnot();
  // Repaints even when UpdateAnnot failed, because the note already holds the new text.
  note->Invalidate();
  return rc;
}
