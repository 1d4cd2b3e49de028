// The frame's text-block commands: vertical alignment of the selected text boxes, splitting a box
// at its paragraphs and merging boxes that lie one under another go to the active page view
// (orvalounekview_textblocks.cpp); the fitting command opens the text fitting dialog.
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/galleyfittingdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"

namespace {

// The fitting dialog over the view; after OK the edited block is laid out again so that the new
// settings take effect.
void runTextFitting(wxWindow* frame, COrvaloUnekView* view) {
  CGalleyFittingSimple dialog(view, frame);
  if (RunModalOverView(dialog) != IDOK || !dialog.m_pGalley || !view) return;
  CTextEditor* editor = view->FindTextEditor();
  if (!editor) return;
  if (editor->ReflowAndAlign(2) != 0) ShowLastError();
  if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
  view->RedrawEditedPages();
}

}  // namespace

void CMainFrame::OnTextBlockAlign(unsigned id) {
  if (id == ID_TEXTFITTING) {
    runTextFitting(this, ActiveView());
    return;
  }
  if (id < ID_TEXTBLOCKALIGNMENT_TOP || id > ID_TEXTBLOCKALIGNMENT_TOP_LAST) return;
  static const char kCodes[] = {COrvaloUnekView::TEXT_VALIGN_TOP, COrvaloUnekView::TEXT_VALIGN_MIDDLE,
                                COrvaloUnekView::TEXT_VALIGN_BOTTOM};
  if (COrvaloUnekView* view = ActiveView()) view->SetTextBlockVAlign(kCodes[id - ID_TEXTBLOCKALIGNMENT_TOP]);
}

void CMainFrame::OnSplitText() {
  if (COrvaloUnekView* view = ActiveView()) view->SplitTextBoxes();
}

void CMainFrame::OnJoinGalleys() {
  if (COrvaloUnekView* view = ActiveView()) view->MergeTextBoxes();
}
