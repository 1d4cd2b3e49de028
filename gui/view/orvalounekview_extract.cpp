// The page view's commands that write part of the document into new files: pages (one file, or
// one file a page), the parts of a split, and a copy whose text is outlines.
#include "gui/view/orvalounekview_extract.h"

#include <cstring>
#include <vector>

#include <wx/filename.h>
#include <wx/utils.h>

#include "analysis/runway.h"
#include "document/zpdocapi.h"
#include "document/zpdocmerge.h"
#include "document/zpdocsplit.h"
#include "document/zpresourcepages.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/docprogress.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "text/zpconverttexttooutline.h"

namespace {

constexpr unsigned kStringExtractFailed = 2446;   // "Unable To Extract Page/s from Document\n"
constexpr unsigned kStringResourceFailed = 2475;  // "Unable To Extract Resource Page from Document\n"
constexpr unsigned kStringOutlinesFailed = 2503;  // "Unable To create text outlines from Document\n"
constexpr const char* kPdfFilter = "All Files (*.*)|*|PDF (*.PDF)|*.pdf;*.PDF";

// The document's path as the extraction names it: its file, or what the view shows while it has
// none.
std::string documentPath(const COrvaloUnekView& view) {
  const COrvaloUnekDoc* doc = view.GetDocument();
  return doc ? doc->GetLoadedPath() : std::string();
}

wxWindow* dialogParent() {
  ViewHost* host = ViewHost::Get();
  return host ? host->HostWindow() : nullptr;
}

// The failure box of string id with the engine's message appended; the error is then cleared.
void showFailure(unsigned id, const char* english) {
  ShowMessageUtf8(LoadStringOr(id, english).utf8_str(), false, true);
  dvkErrorClear();
}

// A new file is opened in a window of its own; when that cannot be done the user is told why.
// Without a frame (a view on its own) there is no window to open it in, and nothing is said.
void openWritten(const std::string& path) {
  ViewHost* host = ViewHost::Get();
  if (!host) return;
  if (host->OpenWrittenFile(path) != 0) {
    ShowMessageUtf8(dvkErrorGetMessage());
    dvkErrorClear();
  }
}

// A save dialog over the frame; the chosen path, empty on Cancel or without the window system.
wxString chooseSavePath(const wxString& proposal, const wxString& folder, unsigned titleId, const char* title) {
  if (!OnGuiThread()) return wxString();
  SkipActiveViewPaints(1);
  // The table's filter ends in "||" as the resource's did; the chooser takes ours.
  CMvFileDialog dialog(false, wxString(), proposal, wxFD_OVERWRITE_PROMPT, kPdfFilter,
                       dialogParent(), LoadStringOr(titleId, title), folder);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return wxString();
  }
  return GetChosenPath(dialog);
}

// A path for the engine with ".pdf" unless it ends so (any case); empty when it is too long.
std::string pdfTarget(const wxString& chosen) {
  char buffer[512];
  const std::string utf8 = chosen.utf8_string();
  if (utf8.empty() || utf8.size() + 4 >= sizeof buffer) return std::string();
  memcpy(buffer, utf8.c_str(), utf8.size() + 1);
  dvkEnsurePdfExtension(buffer, sizeof buffer);
  return buffer;
}

}  // namespace

void DocumentFolderAndBase(const std::string& path, std::string* folder, std::string* base) {
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  *base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (base->empty()) *base = "document";
}

wxString ExtractPagesProposal(const wxString& base, int32_t first, int32_t count) {
  if (count == 0) return base + "-resource.pdf";
  if (count == 1) return wxString::Format("%s-%03d.pdf", base, first + 1);
  return wxString::Format("%s-%03d-%03d.pdf", base, first + 1, first + count);
}

std::string ExtractedPagePath(const std::string& folder, const std::string& base, int32_t index) {
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return prefix + wxString::Format("%s-%.3d.pdf", wxString::FromUTF8(base), index + 1).utf8_string();
}

wxString ExtractedPagesReport(int32_t written, int32_t failed) {
  wxString text = wxString::Format(LoadStringOr(677, "Extracted %d pages"), written);
  if (failed > 0) text += wxString::Format("\n%d could not be extracted.", failed);
  return text;
}

wxString TextOutlinesProposal(const wxString& base) { return "outlines from " + base + ".pdf"; }

wxString TextOutlinesPath(const wxString& chosen) {
  if (chosen.Contains(".pdf") || chosen.Contains(".PDF")) return chosen;
  return chosen + ".pdf";
}

int32_t COrvaloUnekView::ExtractPages(int32_t first, int32_t count, bool onePerFile) {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = Pdf();
  if (!pdf || first < 0 || count < 0 || (count > 0 && first + count > zpDocGetPageCount(pdf))) return 0;
  if (count > 0) {
    std::vector<int32_t> pages;
    for (int32_t i = first; i < first + count; i++) pages.push_back(i);
    return ExtractPageList(pages, onePerFile && count > 1, std::string());
  }
  std::string folder, base;
  DocumentFolderAndBase(documentPath(*this), &folder, &base);
  const wxString chosen = chooseSavePath(ExtractPagesProposal(wxString::FromUTF8(base), first, count),
                                         wxString::FromUTF8(folder), 2464, "Choose a filename for the extracted page(s)");
  if (chosen.empty()) return 0;
  const std::string path = pdfTarget(chosen);
  if (path.empty()) {
    showFailure(kStringResourceFailed, "Unable To Extract Resource Page from Document\n");
    return 0;
  }
  int rc;
  {
    wxBusyCursor wait;
    rc = zpDocExtractResourcePages(pdf, path.c_str(), 0);
  }
  if (rc != 0) {
    showFailure(kStringResourceFailed, "Unable To Extract Resource Page from Document\n");
    return 0;
  }
  openWritten(path);
  return 1;
}

int32_t COrvaloUnekView::ExtractPageList(const std::vector<int32_t>& pages, bool onePerFile, const std::string& target) {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = Pdf();
  if (!pdf || pages.empty() || pages.front() < 0 || pages.back() >= zpDocGetPageCount(pdf)) return 0;
  std::string folder, base;
  DocumentFolderAndBase(documentPath(*this), &folder, &base);
  if (onePerFile) {
    wxString chosen = wxString::FromUTF8(target.empty() ? folder : target);
    if (target.empty() && (!OnGuiThread() || !BrowseForFolder(dialogParent(), 552, chosen))) return 0;
    int32_t written = 0, failed = 0;
    {
      wxBusyCursor wait;
      for (int32_t i : pages) {
        const std::string path = ExtractedPagePath(chosen.utf8_string(), base, i);
        if (zpDocExtractPages(pdf, path.c_str(), i, 1, 0, 0, nullptr) == 0) {
          written++;
          continue;
        }
        // The other pages are still written; this one is not counted.
        failed++;
        showFailure(kStringExtractFailed, "Unable To Extract Page/s from Document\n");
      }
    }
    ShowMessageUtf8(ExtractedPagesReport(written, failed).utf8_str());
    return written;
  }
  const int32_t first = pages.front(), count = static_cast<int32_t>(pages.size());
  const bool run = pages.back() - first + 1 == count;
  std::string path = target;
  if (path.empty()) {
    const wxString chosen =
        chooseSavePath(run ? ExtractPagesProposal(wxString::FromUTF8(base), first, count)
                           : ExtractPagesProposal(wxString::FromUTF8(base), first, pages.back() - first + 1),
                       wxString::FromUTF8(folder), 2464, "Choose a filename for the extracted page(s)");
    if (chosen.empty()) return 0;
    path = pdfTarget(chosen);
  }
  if (path.empty()) {
    showFailure(kStringExtractFailed, "Unable To Extract Page/s from Document\n");
    return 0;
  }
  int rc;
  {
    wxBusyCursor wait;
    rc = run ? zpDocExtractPages(pdf, path.c_str(), first, count, 0, 0, nullptr)
             : zpDocExtractPageList(pdf, path.c_str(), pages.data(), count, 0, 0, nullptr);
  }
  if (rc != 0) {
    showFailure(kStringExtractFailed, "Unable To Extract Page/s from Document\n");
    return 0;
  }
  openWritten(path);
  return 1;
}

int COrvaloUnekView::SplitDocument(int32_t pagesPerPart, const std::string& intoFolder, int32_t* writtenOut) {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = Pdf();
  if (!pdf) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "There is no document to split");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Parts of no pages would never end; the engine refuses them too, before any folder is asked.
  const int32_t parts = zpDocSplitPartCount(zpDocGetPageCount(pdf), pagesPerPart);
  if (parts == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "Each new file needs at least one page (%d given)", static_cast<int>(pagesPerPart));
    ShowMessageUtf8(dvkErrorGetMessage());
    return DVK_ERR_INVALID_ARG;
  }
  std::string folder, base;
  DocumentFolderAndBase(documentPath(*this), &folder, &base);
  if (writtenOut) *writtenOut = 0;
  wxString chosen = wxString::FromUTF8(intoFolder.empty() ? folder : intoFolder);
  if (intoFolder.empty() && (!OnGuiThread() || !BrowseForFolder(dialogParent(), 552, chosen))) {
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString());
    DVKERR(DVK_ERR_CANCEL, "%s", "User cancelled operation");
    return DVK_ERR_CANCEL;
  }
  int rc;
  int32_t written = 0;
  // The progress window over the frame must not move the view off its page.
  const int32_t shown = GetCurPageNum();
  {
    wxBusyCursor wait;
    DocProgressScope scope(dialogParent(), GetDocRunway(), LoadStringOr(747, "Splitting Document"));
    rc = scope.Error();
    if (rc == 0)
      rc = zpDocSplit(pdf, chosen.utf8_string().c_str(), base.c_str(), pagesPerPart,
                      runwayGetProgress(GetDocRunway()), &written);
  }
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString());
  if (shown >= 0 && GetCurPageNum() != shown) GoToPage(shown, 1);
  if (writtenOut) *writtenOut = written;
  if (rc == DVK_ERR_CANCEL) return rc;
  if (rc != 0) {
    const int code = rc;
    showFailure(kStringExtractFailed, "Unable To Extract Page/s from Document\n");
    return code;
  }
  ShowMessageUtf8(wxString::Format(LoadStringOr(805, "%d new files created from split"), written).utf8_str());
  return 0;
}

int COrvaloUnekView::CreateTextOutlines() {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = Pdf();
  if (!doc || !pdf) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "There is no document to convert");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  std::string folder, base;
  DocumentFolderAndBase(documentPath(*this), &folder, &base);
  const wxString chosen = chooseSavePath(TextOutlinesProposal(wxString::FromUTF8(base)), wxString::FromUTF8(folder),
                                         247, "Select filename for converted pages");
  if (chosen.empty()) {
    DVKERR(DVK_ERR_CANCEL, "%s", "User cancelled operation");
    return DVK_ERR_CANCEL;
  }
  const wxString path = TextOutlinesPath(chosen);
  int rc;
  {
    wxBusyCursor wait;
    rc = zpDocCreateTextOutlines(pdf);
  }
  if (rc != 0) {
    showFailure(kStringOutlinesFailed, "Unable To create text outlines from Document\n");
    return rc;
  }
  // Saved under the new name, the converted document is what the window shows from now on; the
  // file it was read from stays as it was.
  doc->SetModifiedFlag(true);
  if (!doc->OnSaveDocument(path)) {
    rc = dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    showFailure(kStringOutlinesFailed, "Unable To create text outlines from Document\n");
  }
  doc->UpdateTitle();
  return rc;
}
