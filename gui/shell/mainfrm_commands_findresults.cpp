// The frame's result windows: find results, find and redact, and the problem report.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/findredactdlg.h"
#include "gui/text/findresults.h"
#include "gui/text/flightcheckresults.h"

void CMainFrame::OnShowFindResults() {
  CFindResults* results = GetFindResults(this);
  if (!results) return;
  // The command toggles: a second one hides what the first showed.
  if (results->IsShown()) {
    results->Hide();
    return;
  }
  results->ShowFileNameColumn(false);
  results->Show();
}

void CMainFrame::OnFindRedact() {
  CFindRedactDialog* dialog = GetFindRedactDialog(this);
  if (!dialog) return;
  dialog->Show();
  dialog->Raise();
  dialog->ShowForRedaction();
}

void CMainFrame::OnFlightCheck() { RunFlightCheck(this, 1); }
