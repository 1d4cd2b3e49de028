/*
 * Asks for a number of pages and a folder, then has the view cut the document into new files
 * there. The constructor fills the form from the profile and the document's path. DoModal runs the
 * form, works out the names of the files to come, asks before replacing existing ones and lets the
 * view write. The worked-out names serve both the replace question and the list of written files,
 * so they must keep the names and the order of the engine's split.
 */
#include "gui/dialogs/splitdocdialog.h"

#include <algorithm>
#include <cstddef>

#include <wx/filefn.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zpdocmerge.h"
#include "document/zpdocsplit.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

constexpr const char* kSection = "SplitDocDialog";
constexpr const char* kKey = "splitNum";

// The document's folder (without the last '/') and its file name without the extension.
void documentFolderAndBase(COrvaloUnekView* view, std::string* folder, std::string* base) {
  // Without a view or document the path is empty, which gives the folder "." and the base "split".
  // "/a/b/report.v2.pdf" gives "/a/b" and "report.v2"; a file directly under the root keeps "/" as
  // its folder.
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  const std::string path = doc ? doc->GetLoadedPath() : std::string();
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A dot in first place is part of the name, not the start of an extension: ".notes" stays whole.
  const size_t dot = name.rfind('.');
  *base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (base->empty()) *base = "split";
}

int32_t pageCountOf(COrvaloUnekView* view) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc ? doc->GetPageCount() : 0;
}

}  // namespace

std::vector<std::string> SplitDocumentFileNames(const std::string& folder, const std::string& base, int32_t pageCount,
                                                int32_t pagesPerFile) {
  std::vector<std::string> files;
  const int32_t parts = zpDocSplitPartCount(pageCount, pagesPerFile);
  for (int32_t part = 0; part < parts; part++) {
    // first and last are 0-based, the names 1-based. Ten pages by 4 give 0 to 3, 4 to 7 and 8 to
    // 9, named as pages 1-4, 5-8 and 9-10.
    const int32_t first = part * pagesPerFile;
    const int32_t last = first + pagesPerFile < pageCount ? first + pagesPerFile - 1 : pageCount - 1;
    files.push_back(zpDocSplitPartPath(folder.c_str(), base.c_str(), first + 1, last + 1));
  }
  return files;
}

CSplitDoc::CSplitDoc(wxWindow* parent, COrvaloUnekView* view)
    : PageFormDialog(parent, "Split Document"), m_pView(view), m_nPageCount(pageCountOf(view)) {
  int32_t stored = GetProfileInt(kSection, kKey, 2);
  if (stored < 1 || m_nPageCount < stored) stored = 2;
  std::string folder, base;
  documentFolderAndBase(view, &folder, &base);
  // The order of the two fields is fixed: GetSplitNum reads field 0 and GetFolder field 1.
  AddNumberField("Number of pages in each new file:", stored, 1, m_nPageCount < 1 ? 1 : m_nPageCount, true);
  AddTextField("&Folder for the new files:", wxString::FromUTF8(folder));
  FinishForm();
}

bool CSplitDoc::CheckForm() {
  if (!wxDirExists(GetFolder())) m_error = "There is no folder " + GetFolder();
  return m_error.empty();
}

int CSplitDoc::DoModal() {
  m_written.clear();
  if (PageFormDialog::DoModal() != IDOK) return IDCANCEL;
  const int32_t perFile = GetSplitNum();
  // Stored before the replace question, so the number is remembered even when the user then
  // declines.
  WriteProfileInt(kSection, kKey, perFile);
  ZPDoc* pdf = GetViewPdfDoc(m_pView);
  if (!pdf) return IDCANCEL;
  std::string folder, base;
  documentFolderAndBase(m_pView, &folder, &base);
  const std::vector<std::string> files =
      SplitDocumentFileNames(GetFolder().utf8_string(), base, zpDocGetPageCount(pdf), perFile);
  size_t existing = 0;
  for (const std::string& file : files) existing += dvkFileExists(file.c_str()) ? 1 : 0;
  if (existing &&
      !ShowMessageUtf8(wxString::Format("%zu of the %zu new files already exist in %s.\nDo you want to replace them?",
                                        existing, files.size(), GetFolder())
                           .utf8_str(),
                       true))
    return IDCANCEL;
  // The view writes the parts and reports; the parts written before a failure stay.
  int32_t written = 0;
  const int rc = m_pView->SplitDocument(perFile, GetFolder().utf8_string(), &written);
  // The names are in page order, so the first ones are the parts that were written. The count is
  // held between 0 and the number of names to keep the iterator range valid.
  const size_t kept = written > 0 ? std::min(files.size(), static_cast<size_t>(written)) : 0;
  m_written.assign(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(kept));
  // After a failure part way the answer is IDCANCEL, while m_written still lists the finished
  // parts.
  return rc == 0 ? IDOK : IDCANCEL;
}
