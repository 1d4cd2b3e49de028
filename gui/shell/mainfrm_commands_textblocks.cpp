// The frame's text-block commands: vertical alignment of the selected text boxes, splitting a box
// at its paragraphs and merging boxes that lie one under another go to the active page view
// (orvalounekview_textblocks.cpp).
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"

void CMainFrame::OnTextBlockAlign(unsigned id) {
  if (id < ID_TEXTBLOCKALIGNMENT_TOP || id > ID_TEXTBLOCKALIGNMENT_TOP_LAST) {
    // The fitting dialog of the same handler comes with the text editor's fitting.
    ReportCommandNotInVersion("CMainFrame::OnTextBlockAlign");
    return;
  }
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
