/*
 * Holds the loaded PDF as two layers, the ZPDoc and the editor document (DVKDoc) built over it,
 * and hands them out only while m_loadState is 1. The editor layer can be released and built anew
 * over the same ZPDoc, which RebuildEditorDoc does in one step. The rest keeps the path and recent
 * files list, drops the page layout when the page count changes and routes the save commands.
 */
#include "gui/view/orvalounekdoc.h"

#include <strings.h>

#include "document/dvkdoc.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/secrettext.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/file.h"

#include <wx/filehistory.h>

COrvaloUnekDoc::COrvaloUnekDoc() = default;

COrvaloUnekDoc::~COrvaloUnekDoc() {
  DestroyHistory();
  if (m_dvkDoc) {
    // Unlike ReleaseEditorDoc, this does not keep the ZPDoc, so pdDoc is cleared below as well.
    dvkDocFree(m_dvkDoc);
    m_dvkDoc = nullptr;
    MarkClosing();
  }
  pdDoc = nullptr;
  m_loadState = 0;
  WipePassword();
}

DVKDoc* COrvaloUnekDoc::GetEditorDoc() const { return m_loadState == 1 ? m_dvkDoc : nullptr; }

ZPDoc* COrvaloUnekDoc::GetPdfDoc() const {
  if (m_loadState != 1 || !m_dvkDoc) return nullptr;
  // Asked anew on each call, so pdDoc follows whichever editor document is current.
  pdDoc = dvkDocGetZPDoc(m_dvkDoc);
  return pdDoc;
}

COrvaloUnekView* COrvaloUnekDoc::GetPageView() const {
  for (wxView* view : GetViewsVector())
    if (auto* page = dynamic_cast<COrvaloUnekView*>(view)) return page;
  return nullptr;
}

void COrvaloUnekDoc::SetPageCount(int n) {
  if (n != m_pageCount)
    if (COrvaloUnekView* view = GetPageView()) view->FreePageLayout();
  // Stored last: while the layout is being freed, m_pageCount still has the old number.
  m_pageCount = n;
}

std::string COrvaloUnekDoc::GetLoadedPath() const { return m_loadState == 1 ? m_loadedPath : std::string(); }

void COrvaloUnekDoc::WipePassword() { WipeSecret(m_openPassword); }

std::string COrvaloUnekDoc::GetPathName() const { return m_path; }

void COrvaloUnekDoc::SetPathName(const std::string& path, bool addToRecentFiles) {
  ViewAppState* app = GetViewAppState();
  bool add = addToRecentFiles && app && !app->m_bPrintJob && dvkFileExists(path.c_str()) &&
             GetAppPrefs()->showRecentFiles;
  if (add) {
    char blank[APP_PATH_SIZE];
    // The blank template is left out of the recent files, compared without regard to case. It
    // still becomes the document's path.
    if (GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, blank) && strcasecmp(blank, path.c_str()) == 0) add = false;
  }
  m_path = path;
  SetFilename(wxString::FromUTF8(path), true);
  // add is only true when app is not null, so app needs no test of its own here.
  if (add && app->GetRecentFileList()) app->GetRecentFileList()->AddFileToHistory(wxString::FromUTF8(path));
}


void COrvaloUnekDoc::ReleaseEditorDoc(bool force) {
  if (!force && m_loadState == 0) return;
  if (!m_dvkDoc) return;
  // The views' text editors hold pages of this document (the page under edit, those of their copied
  // text), which go with it: the editors let go of them first. (Save As after Delete Pages read the
  // freed page of a word selected before.)
  for (wxView* view : GetViewsVector())
    if (auto* page = dynamic_cast<COrvaloUnekView*>(view))
      if (CTextEditor* editor = page->FindTextEditor()) {
        if (editor->Cursor().CaretLine()) editor->EndEditing();
        editor->ForgetDocument();
      }
  // Fetched before the editor document is freed, as afterwards m_dvkDoc can no longer give it.
  pdDoc = dvkDocGetZPDoc(m_dvkDoc);
  dvkDocFreeKeepZPDoc(m_dvkDoc);
  m_dvkDoc = nullptr;
}

int COrvaloUnekDoc::CreateEditorDoc(ZPDoc* pdf) {
  dvkErrorClear();
  DVKDoc* doc = dvkDocCreateFromZPDoc(GetDocRunway(), pdf, 0);
  if (!doc) return dvkErrorCodeOr(4);
  m_dvkDoc = doc;
  // The ZPDoc is reached through m_dvkDoc again, and GetPdfDoc fills this in when asked.
  pdDoc = nullptr;
  return 0;
}

int COrvaloUnekDoc::RebuildEditorDoc() {
  // Must be held in a local before the release: with m_dvkDoc null, GetPdfDoc returns null.
  ZPDoc* pdf = GetPdfDoc();
  if (!pdf) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "No document loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ReleaseEditorDoc(false);
  return CreateEditorDoc(pdf);
}

std::span<const CmdMapEntry<COrvaloUnekDoc>> COrvaloUnekDoc::GetMessageMap() {
  using D = COrvaloUnekDoc;
  // Static, because the returned span only points to the entries and must outlive the call.
  static const CmdMapEntry<D> kMap[] = {
      OnCommand<D>(ID_FILE_SAVE, &D::OnFileSave, "COrvaloUnekDoc::OnFileSave"),
      OnCommand<D>(ID_FILE_SAVE_AS, &D::OnFileSaveAs, "COrvaloUnekDoc::OnFileSaveAs"),
  };
  return kMap;
}

bool COrvaloUnekDoc::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekDoc>(*this, GetMessageMap(), id, code, ui);
}
