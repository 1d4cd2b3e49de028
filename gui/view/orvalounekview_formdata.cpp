// The view's form data commands: Export writes the document's field values to a file the user
// names, Import sets the fields from one.
#include "gui/view/orvalounekview_formdata.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include "annots/zpformdata.h"
#include "annots/zpformextract.h"
#include "gui/annots/annotmaster.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

constexpr unsigned kExportFilter = 783;    // "FDF (*.FDF)|*.fdf|XML (*.XML)|*.xml||"
constexpr unsigned kExportTitle = 784;     // "Enter filename for extracted form data"
constexpr unsigned kUnableToExport = 785;  // "Unable To Extract Form data from Document\n"
constexpr unsigned kImportFilter = 786;    // FDF, XFDF and all files
constexpr unsigned kImportTitle = 787;     // "Select FDF file to import"
constexpr unsigned kUnableToImport = 788;  // "Unable To Import Form data into Document\n"
constexpr unsigned kFileNotFound = 2422;   // "%s\nFile not found\nPlease verify ..."
constexpr const char* kImportFallback = "FDF (*.FDF)|*.fdf|XFDF (*.XFDF; *.XML)|*.xfdf;*.xml|All Files (*.*)|*";
constexpr const char* kSection = "Extract Form Data Dialog";
constexpr const char* kFormatKey = "Extract Form Format";

// A string table's file filter ("DESC|PATTERNS|...||") as the toolkit's chooser takes it.
wxString chooserFilter(wxString filter, const char* fallback) {
  if (filter.empty()) filter = fallback;
  while (filter.EndsWith("|")) filter.RemoveLast();
  filter.Replace("; ", ";");
  return filter;
}

// Where the dialogs start: the folder last chosen in the application, else the document's.
wxString startFolder(const COrvaloUnekView& view) {
  if (const ViewAppState* app = GetViewAppState(); app && !app->m_strOpenFolder.empty()) return app->m_strOpenFolder;
  const COrvaloUnekDoc* doc = view.GetDocument();
  return doc ? wxFileName(wxString::FromUTF8(doc->GetPathName())).GetPath() : wxString();
}

void rememberFolder(const wxString& path) {
  if (ViewAppState* app = GetViewAppState()) app->m_strOpenFolder = wxFileName(path).GetPath();
}

}  // namespace

int FormDataFilterFromProfile(const wxString& kept) {
  return kept == "2" ? FORMDATA_FILTER_XML : FORMDATA_FILTER_FDF;
}

wxString FormDataExportPath(const wxString& chosen, int filter, int32_t* format) {
  const bool xml = filter == FORMDATA_FILTER_XML;
  if (format) *format = xml ? ZP_FORMDATA_XFDF : ZP_FORMDATA_FDF;
  const wxString suffix = xml ? ".xml" : ".fdf";
  return chosen.Lower().EndsWith(suffix) ? chosen : chosen + suffix;
}

wxString FormDataExportProposal(const wxString& documentPath) {
  return wxFileName(documentPath).GetName() + "-data";
}

void COrvaloUnekView::ExportFormData() {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = GetViewPdfDoc(this);
  if (!pdf) return;
  const COrvaloUnekDoc* doc = GetDocument();
  CMvFileDialog chooser(false, wxString(),
                        FormDataExportProposal(wxString::FromUTF8(doc ? doc->GetPathName() : std::string())),
                        wxFD_OVERWRITE_PROMPT,
                        chooserFilter(LoadString(kExportFilter), "FDF (*.FDF)|*.fdf|XML (*.XML)|*.xml"), GetCanvas(),
                        LoadString(kExportTitle), startFolder(*this));
  chooser.SetFilterIndex(FormDataFilterFromProfile(GetProfileString(kSection, kFormatKey)) - 1);
  SkipActiveViewPaints(1);
  const int answer = chooser.DoModal();
  const int filter = chooser.GetFilterIndex() + 1;
  WriteProfileString(kSection, kFormatKey, wxString::Format("%d", filter));
  if (answer != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  int32_t format = ZP_FORMDATA_FDF;
  const wxString path = FormDataExportPath(GetChosenPath(chooser), filter, &format);
  rememberFolder(path);
  int rc = 0;
  {
    wxBusyCursor wait;
    // Every field with a value; push buttons have none.
    rc = zpDocExtractFormToFile(pdf, path.utf8_string().c_str(), format, 1, nullptr, 0, 0);
  }
  if (rc != 0) {
    ShowMessageId(kUnableToExport, false, true);
    dvkErrorClear();
  }
}

void COrvaloUnekView::ImportFormData() {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = GetViewPdfDoc(this);
  if (!pdf) return;
  const wxString title = LoadString(kImportTitle);
  wxString path;
  for (;;) {
    CMvFileDialog chooser(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST,
                          chooserFilter(LoadString(kImportFilter), kImportFallback), GetCanvas(), title,
                          startFolder(*this));
    chooser.SetFilterIndex(0);
    SkipActiveViewPaints(1);
    if (chooser.DoModal() != IDOK) {
      SkipActiveViewPaints(1);
      return;
    }
    path = GetChosenPath(chooser);
    if (!path.empty() && wxFileName::FileExists(path)) break;
    AfxMessageBox(wxString::Format(LoadString(kFileNotFound), path), MB_OK | MB_ICONWARNING);
  }
  rememberFolder(path);
  ResetMouseMode();
  int32_t changed = 0;
  int rc = 0;
  {
    wxBusyCursor wait;
    rc = zpDocImportForm(pdf, path.utf8_string().c_str(), &changed);
  }
  if (rc != 0) {
    ShowMessageId(kUnableToImport, false, true);
    dvkErrorClear();
  }
  // Values set before a failure stay set, so the document changed in both cases.
  if (!changed) return;
  if (COrvaloUnekDoc* owner = GetDocument()) owner->SetModifiedFlag();
  if (CAnnotMaster* layer = GetAnnotMaster()) layer->Reload();
}
