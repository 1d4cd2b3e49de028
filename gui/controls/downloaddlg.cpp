#include "gui/controls/downloaddlg.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/controls/messagebox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/url.h"
#include "runtime/utils.h"

namespace {
constexpr int kFileTextId = 1515;
constexpr int kFromLabelId = 1020;
constexpr int kSourceTextId = 1553;
constexpr int kPercentTextId = 1468;

// The download's progress reports move the dialog; its cancel tests let the window's events run,
// so Stop and the keys reach the dialog.
void downloadMessage(void*, int, const char*) {}
void downloadPercent(void* user, int percent, int64_t, int64_t) {
  auto* dialog = static_cast<CDownloadDialog*>(user);
  dialog->SetDownloadPercent(percent);
  dialog->UpdateProgress();
}
}  // namespace

wxString DownloadDisplayName(const char* destination) {
  if (!destination) return wxString();
  std::string name(strlen(destination) + 1, '\0');
  dvkPathSplit(nullptr, name.data(), destination);
  name.resize(strlen(name.c_str()));
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, ".t") == 0) name.resize(name.size() - 2);
  return wxString::FromUTF8(name);
}

CDownloadDialog::CDownloadDialog(const char* destination, const char* source, DVKProgress* progress,
                                 wxWindow* parent, Hooks hooks)
    : m_pDestination(destination), m_pSource(source), m_pProgress(progress), m_hooks(std::move(hooks)) {
  if (!m_pProgress) {
    m_pProgress = dvkProgressCreate(100);
    m_bOwnProgress = true;
  }
  if (!Create(parent)) return;
  // The base's status lines would repeat the download's own messages: the fields below say it.
  for (int line = 0; line < 3; line++) GetStatusLine(line)->Hide();
  auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
  grid->AddGrowableCol(1);
  const auto field = [&](int labelId, const char* label, int id) {
    auto* title = new wxStaticText(this, labelId, label);
    auto* text = new wxStaticText(this, id, wxString(), wxDefaultPosition, wxSize(FromDIP(300), -1),
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    grid->Add(title, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(text, 1, wxEXPAND);
    return std::make_pair(title, text);
  };
  m_pFile = field(wxID_ANY, "Downloading:", kFileTextId).second;
  std::tie(m_pFromLabel, m_pSourceText) = field(kFromLabelId, "From:", kSourceTextId);
  m_pPercent = field(wxID_ANY, "Progress:", kPercentTextId).second;
  GetSizer()->Insert(0, grid, 0, wxALL | wxEXPAND, FromDIP(8));
  GetSizer()->SetSizeHints(this);
  SetTitle("Downloading File...");
  Bind(wxEVT_CHAR_HOOK, &CDownloadDialog::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CDownloadDialog::OnClose, this);
  ApplyVisualManagerStyle();
  if (parent) CentreOnParent();
}

CDownloadDialog::~CDownloadDialog() {
  if (m_bOwnProgress) dvkProgressFree(m_pProgress);
  if (m_hooks.gone) m_hooks.gone();
}

void CDownloadDialog::SetDownloadPercent(int percent) { m_nPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent; }

bool CDownloadDialog::OnInitDialog() {
  if (!CProgressDialog::OnInitDialog()) return false;
  m_pFile->SetLabel(DownloadDisplayName(m_pDestination));
  m_pSourceText->SetLabel(wxString::FromUTF8(m_pSource ? m_pSource : ""));
  m_pPercent->SetLabel("0%");
  SetRange(100);
  // The base took the caption from its text line; a title the caller set goes first, and
  // without either the dialog keeps its own.
  if (!m_strTitle.empty()) SetTitle(m_strTitle);
  else if (!m_szText[0]) SetTitle("Downloading File...");
  // A product of another name does not show the vendor's address.
  const bool showSource = m_hooks.productName.empty() || m_hooks.productName == "Pallex";
  m_pFromLabel->Show(showSource);
  m_pSourceText->Show(showSource);
  Layout();
  m_bPlaceSaved = false;
  return true;
}

int CDownloadDialog::DoModal() {
  const int answer = CProgressDialog::DoModal();
  SavePlace();
  return answer;
}

void CDownloadDialog::SavePlace() {
  if (m_bPlaceSaved) return;
  m_bPlaceSaved = true;
  if (m_hooks.savePosition) m_hooks.savePosition("DownloadDialog", this);
}

void CDownloadDialog::Run(void*) {
  m_bRunning = true;
  // The download reports to the caller's progress object through the dialog; the caller's own
  // callbacks come back afterwards.
  const DVKProgress kept = m_pProgress ? *m_pProgress : DVKProgress{};
  int result = DVK_ERR_NO_MEMORY;
  if (m_pProgress) {
    dvkProgressSetCallbacks(m_pProgress, downloadMessage, downloadPercent, ProgressDialogCancelTest, nullptr, this);
    result = dvkUrlDownload(m_pSource, m_pDestination, m_pProgress);
    m_pProgress->message = kept.message;
    m_pProgress->percent = kept.percent;
    m_pProgress->cancelTest = kept.cancelTest;
    m_pProgress->detail = kept.detail;
    m_pProgress->destroy = kept.destroy;
    m_pProgress->user = kept.user;
  }
  m_nDownloadResult = result;
  m_nResult = result;
  // Stopping is the user's choice and shows nothing.
  if (result != 0 && result != DVK_ERR_CANCEL)
    ShowMessageUtf8("An error occurred downloading the \"TaveloPDF\" User Manual.", false, true);
  m_bRunning = false;
}

void CDownloadDialog::UpdateProgress() {
  if (!m_pPercent) return;
  m_pPercent->SetLabel(wxString::Format("%d%%", m_nPercent));
  SetPercent(m_nPercent);
  GetStopButton()->Show();
}

void CDownloadDialog::OnStop() {
  CProgressDialog::OnStop();
  m_nDownloadResult = DVK_ERR_CANCEL;
}

void CDownloadDialog::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (m_bRunning && (key == WXK_BACK || key == WXK_ESCAPE || key == WXK_DELETE)) {
    m_bCancelled = 1;  // swallowed: the download's next cancel test ends it
    return;
  }
  if (key == WXK_ESCAPE) {
    Close();
    return;
  }
  event.Skip();
}

void CDownloadDialog::OnClose(wxCloseEvent& event) {
  if (m_bRunning && event.CanVeto()) {
    event.Veto();
    return;
  }
  SavePlace();
  event.Skip();  // the dialog's own close ends it
}
