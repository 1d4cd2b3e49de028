#include "gui/view/orvalounekdoc.h"

#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

COrvaloUnekDoc::COrvaloUnekDoc() = default;
COrvaloUnekDoc::~COrvaloUnekDoc() = default;

DVKDoc* COrvaloUnekDoc::GetEditorDoc() const { return nullptr; }
ZPDoc* COrvaloUnekDoc::GetPdfDoc() const { return nullptr; }

COrvaloUnekView* COrvaloUnekDoc::GetPageView() const {
  for (wxView* view : GetViewsVector())
    if (auto* page = dynamic_cast<COrvaloUnekView*>(view)) return page;
  return nullptr;
}

int COrvaloUnekDoc::GetPageCount() const { return 0; }
std::string COrvaloUnekDoc::GetLoadedPath() const { return {}; }
const std::string& COrvaloUnekDoc::GetOpenPassword() const { return m_openPassword; }

std::string COrvaloUnekDoc::GetPathName() const { return m_path; }

void COrvaloUnekDoc::SetPathName(const std::string& path, bool) {
  // The recent-files list belongs to the document manager, which does not exist yet; the path
  // itself is kept so that the title and the revert rule see it.
  m_path = path;
  SetFilename(wxString::FromUTF8(path), true);
}

int COrvaloUnekDoc::HistoryBack() { return dvkErrorNotInVersion("COrvaloUnekDoc::HistoryBack"); }
int COrvaloUnekDoc::HistoryForward() { return dvkErrorNotInVersion("COrvaloUnekDoc::HistoryForward"); }
int COrvaloUnekDoc::AddHistory() { return dvkErrorNotInVersion("COrvaloUnekDoc::AddHistory"); }

bool COrvaloUnekDoc::OnOpenDocument(const wxString&) {
  dvkErrorNotInVersion("COrvaloUnekDoc::OnOpenDocument");
  return false;
}
bool COrvaloUnekDoc::OnNewDocument() {
  dvkErrorNotInVersion("COrvaloUnekDoc::OnNewDocument");
  return false;
}
bool COrvaloUnekDoc::OnSaveDocument(const wxString&) {
  dvkErrorNotInVersion("COrvaloUnekDoc::OnSaveDocument");
  return false;
}

std::span<const CmdMapEntry<COrvaloUnekDoc>> COrvaloUnekDoc::GetMessageMap() { return {}; }

bool COrvaloUnekDoc::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekDoc>(*this, GetMessageMap(), id, code, ui);
}
