/*
 * Keeps the one process-wide pointer to the registered ViewHost and holds the fallback bodies that
 * a host inherits when it does not override them. A host enters and leaves the slot through
 * SetHosting; Get reads it, and the paint helpers go through Get, doing nothing when there is no
 * host or no active view. Fallbacks for dialogs and file commands record an error and return a
 * failure value, so callers handle a missing feature like any other failure.
 */
#include "gui/view/viewhost.h"

#include <atomic>

#include <wx/app.h>

#include "gui/view/orvalounekview_public.h"
#include "gui/view/signatureimages.h"
#include "platform/gui/dialog.h"
#include "runtime/diag.h"

namespace {
// The frame is found from any thread (status texts of a load) and from tests that run it on the
// toolkit's own application object, so its one slot is here rather than in our application.
std::atomic<ViewHost*>& hostSlot() {
  static std::atomic<ViewHost*> host{nullptr};
  return host;
}
}  // namespace

ViewHost* ViewHost::Get() { return hostSlot().load(); }

ViewHost::~ViewHost() { SetHosting(false); }

int ViewHost::CompareWithFile(COrvaloUnekView*, const std::string&) { return dvkErrorNotInVersion("CMainFrame::CompareWithFile"); }

int ViewHost::OpenWrittenFile(const std::string& path) {
  DVKERR(DVK_ERR_NOT_AVAILABLE, "Opening %s in a new window is not available in this version", path.c_str());
  return DVK_ERR_NOT_AVAILABLE;
}

void ViewHost::SetHosting(bool hosting) {
  if (hosting) {
    hostSlot().store(this);
  } else {
    ViewHost* self = this;
    // Empties the slot only if it still holds this host. If A registers, then B, and A withdraws
    // last, the exchange fails and Get still returns B. A failed exchange overwrites its first
    // argument, hence the local copy of this.
    hostSlot().compare_exchange_strong(self, nullptr);
  }
}

// A cross-cast between two bases of the application object; it gives null both when there is no
// application object and when that object does not derive from ViewAppState.
ViewAppState* GetViewAppState() { return dynamic_cast<ViewAppState*>(wxApp::GetInstance()); }

void SkipActiveViewPaints(int count) {
  ViewHost* host = ViewHost::Get();
  if (!host) return;
  if (COrvaloUnekView* view = host->ActiveView()) view->SetSkipPaints(count);
}

int RunModalOverView(CDialog& dialog) {
  SkipActiveViewPaints(1);
  const int answer = dialog.DoModal();
  if (answer != IDOK) SkipActiveViewPaints(1);
  return answer;
}

int ViewHost::ShowLinkDialog(COrvaloUnekView*, DVKAnnot*, int, int, int, int) {
  return dvkErrorNotInVersion("ViewHost::ShowLinkDialog");
}

bool ViewHost::EditAreaAttributes(COrvaloUnekView*, ZPDict*) {
  dvkErrorNotInVersion("ViewHost::EditAreaAttributes");
  return false;
}

int ViewHost::CreatePortfolioFromFiles(const std::vector<std::string>&) {
  return dvkErrorNotInVersion("CMainFrame::OnCreateCollection");
}

int ViewHost::CompareFilesSideBySide(const std::string&, const std::string&) {
  return dvkErrorNotInVersion("CMainFrame::CompareSideBySide");
}

int ViewHost::CompareFilesForDifferences(const std::string&, const std::string&) {
  return dvkErrorNotInVersion("CMainFrame::ComparePDFs");
}

bool ViewHost::ShowCropDialog(COrvaloUnekView*, int, const ZPRect*) {
  dvkErrorNotInVersion("ViewHost::ShowCropDialog");
  return false;
}

zpDigitalSig* ViewHost::RunSignDialog(COrvaloUnekView*, std::string* appearanceFile) {
  // Cleared before the failure is returned, so the caller cannot take an earlier path for the
  // chosen appearance.
  if (appearanceFile) appearanceFile->clear();
  dvkErrorNotInVersion("ViewHost::RunSignDialog (the Sign Document dialog)");
  return nullptr;
}

const std::vector<SignatureImage>& ViewHost::GetSignatureImages() {
  // Static because a reference is returned and must stay valid after the call.
  static const std::vector<SignatureImage> none;
  return none;
}
