// Highlights and notes of the edited text, and the rulers.
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"

// "&Highlight" toggles: the highlights under the selection go when there are any.
void CMainFrame::OnTextHighlight() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->CanHighlightText()) return;
  if (view->TextSelectionHasHighlights(nullptr)) view->RemoveSelectionHighlights();
  else view->AddHighlight();
}

void CMainFrame::OnRemoveHighlight() {
  if (COrvaloUnekView* view = ActiveView()) view->RemoveSelectionHighlights();
}

void CMainFrame::OnHighlightProperties() {
  if (COrvaloUnekView* view = ActiveView()) view->EditSelectionHighlights();
}

void CMainFrame::OnShowHighlightNotes() {
  if (COrvaloUnekView* view = ActiveView()) view->ShowSelectionHighlightNotes();
}

// View > Rulers: the "Ruler Visible" switch, and the rulers shown or hidden with it. The rulers
// are there once the frame docks the ruler bar (CRulerBar) in its "Ruler" pane; until then the
// pane is an empty strip and the command says it is not available.
void CMainFrame::OnViewRulers() {
  if (!m_mgr.GetPane("Ruler").IsOk()) return;  // the frame is not set up yet
  AppPrefs* prefs = GetAppPrefs();
  if (!prefs) return;
  // The item is ticked while the switch is on and the ruler shows; choosing it flips that.
  const bool show = !(prefs->rulerVisible && m_mgr.GetPane("Ruler").IsShown());
  prefs->rulerVisible = show ? 1 : 0;
  for (const char* name : {"Ruler", "VRuler"}) {
    wxAuiPaneInfo& pane = m_mgr.GetPane(name);
    if (pane.IsOk()) pane.Show(show);
  }
  m_mgr.Update();
}
