#include "gui/dialogs/createcollectiondlg.h"

#include <strings.h>

#include <cstring>

#include <wx/filename.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "gui/controls/filewindows.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/viewhost.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

std::string CreateCollectionOutputPath(const std::string& chosen) {
  const size_t n = chosen.size();
  return n >= 4 && strcasecmp(chosen.c_str() + n - 4, ".pdf") == 0 ? chosen : chosen + ".pdf";
}

CreateCollectionDlg::CreateCollectionDlg(wxWindow* parent, const std::vector<std::string>& files)
    : CMultiFileDialog(parent, files) {
  m_strPositionKey = "CreateCollectionDlg";
  SetDefaultFilter();
  SetTitle("Choose Files for New Portfolio");
  SetOkLabel("C&reate");  // Cancel has alt+C
  BindHelpTopic(this, FindWindow(wxID_HELP), "Creation");
}

bool CreateCollectionDlg::IsAcceptedFile(const std::string& name, const std::string& path) {
  return zpDocIsCollectionFileType((path.empty() ? name : path).c_str()) != 0;
}

void CreateCollectionDlg::OnOK() {
  const int rows = RowCount();
  CMvFileDialog chooser(false, wxString(), "portfolio.pdf", wxFD_OVERWRITE_PROMPT, "All Files (*.*)|*.*|PDF (*.pdf)|*.pdf",
                        this, "Save Portfolio As...");
  if (chooser.DoModal() != IDOK) return;
  if (!GetDocRunway()) {
    wxBusyCursor wait;
    if (COrvaloUnekDoc::InitEngine() != 0 || !GetDocRunway()) {
      AfxMessageBox("Unable to start processing\n" + wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  SetFocus();
  const std::string output = CreateCollectionOutputPath(GetChosenPath(chooser).utf8_string());
  DVKProgress* progress = BeginBatch();
  const std::vector<std::string> paths = RowPaths();
  std::vector<const char*> texts;
  for (const std::string& p : paths) texts.push_back(p.c_str());
  // The program's new-document page carries the portfolio; without it the engine makes a blank one.
  char blank[APP_PATH_SIZE] = "";
  const char* templatePath = GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, blank) && wxFileExists(wxString::FromUTF8(blank)) ? blank
                                                                                                                     : nullptr;
  int rc = 0;
  {
    wxBusyCursor wait;
    dvkErrorClear();
    rc = SaveMadeDocument(zpDocCreateCollection(texts.data(), static_cast<int32_t>(texts.size()), templatePath), output,
                          progress, rows);
  }
  const std::string why = rc ? dvkErrorGetMessage() : std::string();
  EndBatch(progress);
  if (rc != 0 || !wxFileExists(wxString::FromUTF8(output))) {
    AfxMessageBox(wxString::FromUTF8(why.empty() ? "The portfolio was not written" : why), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndModal(wxID_OK);
  if (AfxMessageBox("Document creation complete.\nWould you like to open the new document?", MB_YESNO | MB_ICONQUESTION) ==
      IDYES)
    m_strResultPath = wxString::FromUTF8(output);
}

std::string RunCreateCollectionDialog(wxWindow* parent, const std::vector<std::string>& files) {
  CreateCollectionDlg dialog(parent, files);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
  const std::string result = dialog.GetResultPath().utf8_string();
  if (result.empty()) return result;
  if (ViewAppState* app = GetViewAppState()) app->OpenDocumentFile(wxString::FromUTF8(result));
  return result;
}
