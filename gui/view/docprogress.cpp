/*
 * Makes a progress object the run's progress for the length of a scope and, on the GUI thread,
 * puts a dialog before it. DocProgressScope builds the dialog, then the progress, then the bridge
 * between them; a failure of either leaves an error code and no dialog. While the run has a
 * progress object, DocWorkUnderWay answers true.
 */
#include "gui/view/docprogress.h"

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>

#include "analysis/runway.h"
#include "gui/controls/progressdialog.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"

bool DocWorkUnderWay() {
  Runway* runway = GetDocRunway();
  return runway && runwayGetProgress(runway) != nullptr;
}

DocWorkScope::DocWorkScope(Runway* runway) : m_pRunway(runway) {
  m_pProgress = dvkProgressCreate(100);
  if (!m_pProgress) return;
  // Read before the new progress is set, because the destructor gives this one back to the thread.
  m_pPrevious = zpGetTLocalProgress();
  runwaySetProgress(m_pRunway, m_pProgress);
}

DocWorkScope::~DocWorkScope() {
  if (!m_pProgress) return;
  // Run and thread must both let go of the object before it is freed.
  runwaySetProgress(m_pRunway, nullptr);
  zpSetTLocalProgress(m_pPrevious);
  dvkProgressFree(m_pProgress);
}

DocProgressScope::DocProgressScope(wxWindow* parent, Runway* runway, const wxString& caption) {
  if (OnGuiThread()) {
    m_pDialog = new CProgressDialog;
    if (!m_pDialog->Create(parent ? parent : wxTheApp->GetTopWindow())) {
      delete m_pDialog;
      m_pDialog = nullptr;
      m_error = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      return;
    }
    std::u16string text;
    if (ichar* t = utf8toistrAlloc(caption.utf8_str())) {
      text = t;
      free(t);
    }
    m_pDialog->SetText(text.c_str());
    m_pDialog->SetRange(100);
    m_pDialog->m_bWorkPending = 0;
    m_pDialog->OnInitDialog();
  }
  m_pWork = std::make_unique<DocWorkScope>(runway);
  if (!m_pWork->Progress()) {
    // With no work scope left, the destructor returns early and Cancelled answers false.
    m_pWork.reset();
    if (m_pDialog) m_pDialog->Destroy();
    m_pDialog = nullptr;
    m_error = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return;
  }
  SetProgressDialogBridge(m_pWork->Progress(), m_pDialog);
  if (m_pDialog) {
    m_pDisabler = std::make_unique<wxWindowDisabler>(m_pDialog);
    m_pDialog->m_bCancelled = 0;
    m_pDialog->Show();
    m_pDialog->Update();
  }
}

DocProgressScope::~DocProgressScope() {
  if (m_pDialog) m_pDialog->Hide();
  m_pDisabler.reset();
  if (!m_pWork) return;
  // The progress goes while the dialog that the bridge tied to it still exists; Destroy comes
  // after.
  m_pWork.reset();
  if (m_pDialog) m_pDialog->Destroy();
}

bool DocProgressScope::Cancelled() const { return m_pWork && dvkProgressCancelled(m_pWork->Progress()); }
