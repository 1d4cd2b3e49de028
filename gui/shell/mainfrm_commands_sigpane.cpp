// The frame's signatures pane, its command, and the status bar's verdict on the signatures of the
// active document.
#include "gui/features/ui/signatureview.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/statusbar.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/controls/digitalsigtrustman.h"
#include "runtime/diag.h"
#include "security/zpdocsignatures.h"
#include "security/zpsecurity.h"
#include "security/zpsignature_verify.h"

namespace {

CSignatureView* signaturePane(CMainFrame& frame) {
  return dynamic_cast<CSignatureView*>(frame.FindPaneWindow("Signatures"));
}

}  // namespace

void CMainFrame::ResetSignaturePane() {
  if (CSignatureView* pane = signaturePane(*this)) pane->Reset();
}

void CMainFrame::ShowDocumentSignatures(COrvaloUnekDoc* doc) {
  if (CSignatureView* pane = signaturePane(*this)) pane->SetDocument(this, doc, doc ? doc->GetPdfDoc() : nullptr);
}

void CMainFrame::OnViewSignatures() {
  wxAuiPaneInfo& info = GetAuiManager().GetPane("Signatures");
  if (!info.IsOk()) return;
  ShowBarOrPane("Signatures", !info.IsShown());
  // Shown now, the pane fills from the active document (once: it keeps what it filled).
  COrvaloUnekDoc* doc = GetActiveDoc();
  CSignatureView* pane = signaturePane(*this);
  if (!pane || !doc) return;
  ZPDoc* pdf = doc->GetPdfDoc();
  if (pane->GetShownPdf() != pdf) pane->SetDocument(this, doc, pdf);
  else pane->fillSignatureTree(doc, pdf);
}

DocStatusFacts CMainFrame::GatherDocStatusFacts() {
  DocStatusFacts facts;
  COrvaloUnekDoc* doc = GetActiveDoc();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return facts;
  facts.hasPdf = true;
  facts.encryptionVersion = zpDocGetEncryption(pdf, nullptr);
  // The flags are read first: an unsigned document is never checked. A signed one is checked
  // once per load, and a check that failed is not run again.
  if (doc->IsLoaded() && zpDocHasSignatures(pdf, nullptr)) {
    const bool first = !zpDocSignaturesChecked(pdf);
    std::unique_ptr<SignatureTrust> trust = first ? OpenAppSignatureTrust() : nullptr;
    int verdict = 2;
    if (zpDocGetSignatureList(pdf, trust.get(), &verdict)) {
      facts.verdictKnown = true;
      facts.verdict = verdict;
    }
    dvkErrorClear();
    // A document saved and read again (a new engine document) shows its signatures anew.
    if (CSignatureView* pane = signaturePane(*this); pane && pane->IsShown() && pane->GetShownPdf() != pdf)
      pane->SetDocument(this, doc, pdf);
  }
  return facts;
}
