// The frame's view commands: zoom, page navigation, the page-number and zoom boxes.
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "runtime/diag.h"

void CMainFrame::SetPageBoxText(const wxString&) {}
wxString CMainFrame::GetPageBoxText() const { return {}; }
bool CMainFrame::PageBoxHasFocus() const { return false; }
void CMainFrame::SetZoomPercent(float) { dvkErrorNotInVersion("CMainFrame::SetZoomPercent"); }
void CMainFrame::UpdateSizeIndicators() {}
void ApplyZoomPreset(unsigned, COrvaloUnekDoc*) { dvkErrorNotInVersion("ApplyZoomPreset"); }
