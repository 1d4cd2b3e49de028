// The page view's operations on the members of the shown portfolio: deleting, adding, reordering
// and writing them out as files of their own. The portfolio pane calls them and keeps its list in
// step with what they report.
#include <cstring>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zpdocmerge.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

void status(const wxString& text) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(text);
}

// The failure box of string id with the engine's message appended; the error is then cleared.
void showFailure(unsigned id, const char* english) {
  ShowMessageUtf8(LoadStringOr(id, english).utf8_str(), false, true);
  dvkErrorClear();
}

ZPDoc* portfolioOf(ZPDoc* pdf) {
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  return portfolio && zpDocIsCollection(portfolio) ? portfolio : nullptr;
}

wxWindow* dialogParent() {
  ViewHost* host = ViewHost::Get();
  return host ? host->HostWindow() : nullptr;
}

}  // namespace

int32_t COrvaloUnekView::DeleteCollectionMembers(const int32_t* indexes, int32_t count) {
  if (!indexes || count <= 0) return 0;
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  ZPDoc* portfolio = portfolioOf(pdf);
  if (!portfolio || zpDocGetCollectionCount(portfolio) <= 0) return 0;
  const int32_t shown = pdf != portfolio ? zpDocGetCollectionIndex(pdf) : -1;
  EndTools(true);
  int32_t reopen = 0;  // 1-based position of the member to show afterwards, 0 for the portfolio
  int32_t deleted = 0;
  {
    wxBusyCursor wait;
    // What the window shows may be one of the members that go: the portfolio is shown first.
    if (shown >= 0 && doc->ShowPortfolioDocument(portfolio, -1) != 0) {
      ShowMessageUtf8(dvkErrorGetMessage());
      dvkErrorClear();
      return 0;
    }
    for (int32_t i = count - 1; i >= 0; i--) {
      status(wxString::Format("deleting doc %d from portfolio", indexes[i] + 1));
      if (zpDocDeletePortfolio(portfolio, indexes[i]) != 0) {
        showFailure(625, "Unable To Delete Document/s from portfolio\n");
        break;
      }
      deleted++;
      if (indexes[i] == shown) reopen = indexes[i] + 1;
    }
  }
  // The member that took the deleted one's place is shown; otherwise the portfolio stays shown.
  const int32_t remaining = zpDocGetCollectionCount(portfolio);
  const int32_t showAgain = reopen > 0 ? (reopen < remaining ? reopen : remaining) - 1 : -1;
  if (showAgain >= 0 && doc->ShowPortfolioDocument(portfolio, showAgain) != 0) {
    ShowMessageUtf8(dvkErrorGetMessage());
    dvkErrorClear();
  }
  status(wxString());
  RedrawAll();
  if (deleted > 0) doc->SetModifiedFlag(true);
  return deleted;
}

int COrvaloUnekView::AddToCollection(const std::vector<std::string>& paths) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* portfolio = portfolioOf(doc ? doc->GetPdfDoc() : nullptr);
  if (!portfolio || paths.empty()) return 0;
  std::vector<const char*> texts;
  for (const std::string& p : paths) texts.push_back(p.c_str());
  int rc;
  {
    wxBusyCursor wait;
    dvkErrorClear();
    rc = zpDocAddToCollection(portfolio, texts.data(), static_cast<int32_t>(texts.size()));
  }
  if (rc) showFailure(619, "Unable To Insert Document/s into portfolio\n");
  else doc->SetModifiedFlag(true);
  status(wxString());
  return rc;
}

int COrvaloUnekView::MoveCollectionMember(ZPDoc* portfolio, int32_t from, int32_t to, bool before) {
  CViewPresetBracket preset(this);
  status("re-ordering collection");
  dvkErrorClear();
  const int rc = zpDocMoveCollectionFiles(portfolio, from, to, before ? 1 : 0);
  if (rc) showFailure(2448, "Unable To Reorder Pages/s\n");
  status(wxString());
  if (!rc && GetDocument()) GetDocument()->SetModifiedFlag(true);
  return rc;
}

int32_t COrvaloUnekView::ExtractCollectionMembers(ZPDoc* portfolio) {
  CViewPresetBracket preset(this);
  int32_t count = 0;
  ZPExternalFile* files = portfolio ? zpDocGetCollectionFiles(portfolio, &count) : nullptr;
  std::vector<int32_t> chosen;
  for (int32_t i = 0; files && i < count; i++)
    if (files[i].mark == 1) chosen.push_back(i);
  if (chosen.empty() || !OnGuiThread()) return 0;
  int32_t written = 0;
  if (chosen.size() == 1) {
    ZPExternalFile& member = files[chosen[0]];
    char leaf[ZPCOLLECTION_PATH_SIZE];
    if (!zpCollectionFileNameOf(member.name, leaf, sizeof leaf)) return 0;
    SkipActiveViewPaints(1);
    CMvFileDialog dialog(false, wxString(), wxString::FromUTF8(leaf), wxFD_OVERWRITE_PROMPT, "All Files (*.*)|*|PDF (*.PDF)|*.pdf;*.PDF",
                         dialogParent(), LoadStringOr(2464, "Choose a filename for the extracted page(s)"));
    if (dialog.DoModal() != IDOK) {
      SkipActiveViewPaints(1);
      return 0;
    }
    char target[512];
    const std::string utf8 = GetChosenPath(dialog).utf8_string();
    if (utf8.empty() || utf8.size() + 4 >= sizeof target) return 0;
    memcpy(target, utf8.c_str(), utf8.size() + 1);
    wxBusyCursor wait;
    int rc;
    if (member.kind == ZPEXTFILE_PDF) {
      // A PDF member is written from its pages, with the changes made to it in the window.
      dvkEnsurePdfExtension(target, sizeof target);
      ZPDoc* pdf = zpDocOpenCollectionFile(portfolio, chosen[0]);
      rc = pdf ? zpDocExtractPages(pdf, target, 0, zpDocGetPageCount(pdf), 0, 0, nullptr) : dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    } else {
      // Any other member is its own bytes: its placeholder page is not the file.
      rc = dvkCopyFile(member.extractedPath, target, nullptr);
    }
    if (rc) {
      showFailure(2446, "Unable To Extract Page/s from Document\n");
      return 0;
    }
    if (member.kind == ZPEXTFILE_PDF)
      if (ViewHost* host = ViewHost::Get(); host && host->OpenWrittenFile(target) != 0) {
        ShowMessageUtf8(dvkErrorGetMessage());
        dvkErrorClear();
      }
    return 1;
  }
  wxString folder;
  bool picked = false;
  PickFolderDialog(dialogParent(), LoadStringOr(552, "Select a folder for the extracted pages"), folder, picked);
  if (!picked || folder.empty()) return 0;
  wxBusyCursor wait;
  for (int32_t index : chosen) {
    status(wxString::Format("extracting %s", wxString::FromUTF8(files[index].name)));
    if (zpDocExportCollectionFile(portfolio, index, folder.utf8_string().c_str(), nullptr) != 0) {
      showFailure(2446, "Unable To Extract Page/s from Document\n");
      continue;
    }
    written++;
  }
  status(wxString());
  return written;
}
