// The Fonts command (the font browser) and the font-example worker of the frame.
#include <wx/utils.h>

#include <cstdlib>

#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zptlselect_attribs.h"
#include "fonts/zpfont.h"
#include "gui/dialogs/fontdlg.h"
#include "gui/shell/fontexamples.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "text/zptlselect.h"

FontDlg* CMainFrame::GetFontDlg() {
  if (!m_pFontDlg) m_pFontDlg = new FontDlg(this);
  return m_pFontDlg;
}

void CMainFrame::RefreshFontLists() {
  // A browser that was never opened reads its lists when it opens.
  if (m_pFontDlg) m_pFontDlg->ReloadFontLists(ActiveView());
}

void CMainFrame::OnFonts() {
  COrvaloUnekView* view = ActiveView();
  ichar* sample = nullptr;
  char* fontName = nullptr;
  if (CTextEditor* editor = view ? view->FindTextEditor() : nullptr) {
    if (ZPTLSelect* selection = editor->HasSelection() ? editor->Cursor().Selection() : nullptr) {
      sample = zpTLSelectGetText(selection);
      int paragraphFont = 0;
      fontName = zpTLSelectGetCommonFontName(selection, &paragraphFont);
    } else if (ZPFont* font = editor->GetCurrentFont()) {
      char name[512] = "";
      zpFontGetName(font, name, sizeof name);
      fontName = strdup(name);
    }
  } else if (view && view->GetPdfDoc() && view->IsObjectOrRotateMode(view->GetMouseMode())) {
    // The Object tool's picked text blocks: their common font (the preview keeps the standard sample).
    ZPSelect* picked = zpDocGetSelect(view->GetPdfDoc());
    if (picked && zpSelectCount(picked) > 0) fontName = zpSelectGetCommonFontName(picked, view->GetCurPageNum());
  }
  dvkErrorClear();
  FontDlg* dialog = GetFontDlg();
  dialog->SetSelectionInfo(sample, fontName);
  free(fontName);
  dialog->ReloadFontLists(view);
  dialog->DoModal();
}

void CMainFrame::StartFontExamples() {
  // The examples are the program's: a frame that tests make on the toolkit's own application object
  // draws none (its folders are the test's, and the worker's files would be counted as the test's).
  if (!GetApp()) return;
  if (!m_pFontExamples) m_pFontExamples = std::make_unique<FontExampleWorker>();
  if (m_pFontExamples->IsDone() || m_pFontExamples->IsRunning() || !IsShown()) return;
  FontExampleJob job;
  char path[APP_PATH_SIZE] = "";
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, path);
  job.templatePath = path;
  path[0] = '\0';
  GetAppFolder(APP_FOLDER_FONT_EXAMPLE, path);
  job.folder = path;
  if (job.templatePath.empty() || job.folder.empty()) return;
  // The worker never touches the window: the wait cursor and the browser are the main thread's.
  job.readingFonts = [this](bool reading) {
    CallAfter([this, reading] {
      if (reading == m_bFontListWait) return;
      m_bFontListWait = reading;
      if (reading) wxBeginBusyCursor();
      else wxEndBusyCursor();
    });
  };
  job.finished = [this](int, int) {
    CallAfter([this] {
      if (m_pFontDlg && m_pFontDlg->IsShown()) m_pFontDlg->LoadVisibleExamples();
    });
  };
  m_pFontExamples->Start(dvkGlobalGet(), std::move(job));
}
