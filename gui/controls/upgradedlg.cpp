// The update check and its dialog.
#include "gui/controls/upgradedlg.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>

#include "gui/controls/desktopopen.h"
#include "gui/controls/webaccess.h"
#include "gui/controls/xhyperlink.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {

// A string that is missing from the resources and one that is present but empty both give way to
// the English text.
wxString text(unsigned id, const char* english) {
  wxString s;
  return LoadString(id, s) && !s.empty() ? s : wxString::FromUTF8(english);
}

// The numbers of a version text ("6.1.2" -> 6, 1, 2); empty when it does not start with a digit.
std::vector<long> versionNumbers(const wxString& version) {
  std::vector<long> numbers;
  // Empty parts are kept, so "6..2" stops at its empty second part and gives only 6 instead of
  // passing for 6.2.
  for (const wxString& part : wxStringTokenize(version, ".", wxTOKEN_RET_EMPTY_ALL)) {
    long n = 0;
    size_t i = 0;
    // Digits are taken only while n is below 1000000, so n stays under ten million and cannot
    // overflow. "12345678" gives 1234567, and the digit left over then ends the list.
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9' && n < 1000000; i++) n = n * 10 + (part[i] - '0');
    if (i == 0) break;
    numbers.push_back(n);
    if (i < part.size()) break;  // "2rc1": the numbers end here
  }
  return numbers;
}

}  // namespace

// Works by turning both versions into lists of numbers and comparing those. With major 6, minor 1
// and build "1" the running list is 6, 1, 1, so a first line of "6.1.2:more" (6, 1, 2) counts as
// newer.
UpdateAnswer ParseUpdateAnswer(const std::string& body, int major, int minor, const wxString& build) {
  UpdateAnswer answer;
  // The lines count by position, so empty ones must survive the split: an empty first line means
  // no offer, and dropping it would move the page address into its place.
  wxArrayString lines = wxStringTokenize(wxString::FromUTF8(body), "\n", wxTOKEN_RET_EMPTY_ALL);
  // Trimming also removes the carriage return of lines that end in CR LF.
  for (wxString& line : lines) line.Trim(true).Trim(false);
  const wxString updateText = lines.empty() ? wxString() : lines[0];
  // BeforeFirst returns the whole text when there is no ':', so the plain form "6.1.2" works too.
  std::vector<long> offered = versionNumbers(updateText.BeforeFirst(':'));
  std::vector<long> running = {major, minor};
  for (long n : versionNumbers(build)) running.push_back(n);
  // Missing places count as 0: "6.1" and "6.1.0" are one version.
  const size_t places = std::max(offered.size(), running.size());
  // Vectors compare element by element and a shorter list that matches so far is the smaller one.
  // Without the padding, 6, 1, 0 would count as newer than 6, 1.
  offered.resize(places, 0);
  running.resize(places, 0);
  // The numbers are read again from the text because offered has been padded and is never empty
  // here.
  if (!versionNumbers(updateText).empty() && offered > running) answer.updateText = updateText;
  if (lines.size() > 1 && IsWebAddress(lines[1].utf8_string())) answer.page = lines[1];
  // The line feed goes before every note line but the first, so blank lines between notes are
  // kept; the Trim below drops those at the end.
  for (size_t i = 2; i < lines.size(); i++) answer.notes += (i > 2 ? "\n" : "") + lines[i];
  answer.notes.Trim(true);
  return answer;
}

// The answer is written only on success and the failure text only on failure; the other one keeps
// what the caller put in it.
int CheckForUpdate(const UpdateRequest& request, UpdateAnswer* answer, wxString* failure, const std::atomic<bool>* cancel) {
  if (request.address.empty()) {
    if (failure) *failure = wxString("No update service is set up in this installation.");
    return DVK_ERR_NOT_AVAILABLE;
  }
  std::string reply;
  CWebAccess web;
  const int rc = web.PostRequest(request.address, request.query.c_str(), &reply, cancel);
  if (rc != WEB_OK) {
    // With a bad status the reply holds whatever body the server sent, so a fixed sentence is
    // used; with the other codes it holds the reason.
    if (failure) *failure = rc == WEB_BAD_STATUS ? wxString("The service refused the request.") : wxString::FromUTF8(reply);
    return rc;
  }
  // The web client's success code is 1, not 0, so it is turned into 0 here for callers that test
  // against 0.
  if (answer) *answer = ParseUpdateAnswer(reply, request.major, request.minor, request.build);
  return 0;
}

wxString UpdateOutcomeText(int result, const UpdateAnswer& answer, const wxString& failure) {
  if (result == DVK_ERR_NOT_AVAILABLE)
    return wxString("No address of an update service is set in this installation, so it cannot check for updates.");
  if (result != 0) {
    wxString out = wxString("The update service could not be reached.");
    if (!failure.empty()) out += "\n" + failure;
    return out;
  }
  if (answer.updateText.empty()) return text(553, "You have the latest version of the software.");
  wxString out = wxString("Version %s is available.");
  // Only the part before ':' is shown: "6.1.2:more" reads "Version 6.1.2 is available."
  out.Replace("%s", answer.updateText.BeforeFirst(':'), false);
  return out;
}

// What the background check hands to the dialog.
struct CCheckForUpgradeDHtmlDialog::Pending {
  // Set by the dialog while the worker's exchange reads it, hence atomic and outside the mutex.
  // The mutex guards the fields after it.
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  bool done = false;
  int result = 0;
  UpdateAnswer answer;
  wxString failure;
};

CCheckForUpgradeDHtmlDialog::CCheckForUpgradeDHtmlDialog(wxWindow* parent, const UpdateRequest& request)
    : CBCGPDialogStyled(parent, wxID_ANY, "Check for Update") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pStatus = new wxStaticText(this, wxID_ANY, wxString("Checking for updates..."));
  column->Add(m_pStatus, 0, wxALL | wxEXPAND, gap);
  m_pNotes = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(380, 120)),
                            wxTE_MULTILINE | wxTE_READONLY);
  m_pNotes->Hide();
  column->Add(m_pNotes, 1, wxLEFT | wxRIGHT | wxEXPAND, gap);
  m_pLink = new CXHyperLink;
  // The page opens in the desktop's browser, and the dialog has done its work.
  m_pLink->m_bNotifyParent = true;
  m_pLink->Create(this, wxID_ANY, "Download the new version", "https://localhost/");
  m_pLink->Hide();
  column->Add(m_pLink, 0, wxALL, gap);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  column->Add(ok, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizer(column);
  SetMinSize(FromDIP(wxSize(400, 140)));
  Fit();
  SetEscapeId(wxID_OK);

  // EndModal needs the dialog to be running modally when the link is clicked.
  Bind(wxEVT_XHYPERLINK_CLICKED, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, m_pLink->GetId());

  if (request.address.empty()) {
    // No thread, timer or Pending is made on this path, so the destructor has to cope with all
    // three missing.
    ShowOutcome(DVK_ERR_NOT_AVAILABLE, {}, {});
  } else {
    m_pending = std::make_shared<Pending>();
    DVKGlobal* engine = dvkGlobalGet();
    // The lambda holds its own copy of the request and a share of Pending, and never touches the
    // dialog or its controls, which belong to the GUI thread.
    m_worker = std::thread([pending = m_pending, request, engine] {
      if (engine) dvkGlobalAttach(engine);
      UpdateAnswer answer;
      wxString failure;
      const int result = CheckForUpdate(request, &answer, &failure, &pending->cancel);
      dvkErrorClear();
      // The lock is taken only once the exchange is over, so Poll on the GUI thread never waits
      // for the network.
      std::lock_guard<std::mutex> hold(pending->mutex);
      pending->result = result;
      pending->answer = answer;
      pending->failure = failure;
      pending->done = true;
    });
    // The worker cannot update the window itself, so the GUI thread looks for the result ten times
    // a second.
    m_pTimer = new wxTimer(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    m_pTimer->Start(100);
  }
  ApplyVisualManagerStyle();
  CentreOnParent();
}

CCheckForUpgradeDHtmlDialog::~CCheckForUpgradeDHtmlDialog() {
  if (m_pTimer) m_pTimer->Stop();
  delete m_pTimer;
  // Cancel must be set before the join, or closing the dialog would wait for the whole exchange.
  // The join itself is needed because destroying a joinable std::thread ends the program.
  if (m_pending) m_pending->cancel = true;
  if (m_worker.joinable()) m_worker.join();
}

void CCheckForUpgradeDHtmlDialog::Poll() {
  int result = 0;
  UpdateAnswer answer;
  wxString failure;
  {
    std::lock_guard<std::mutex> hold(m_pending->mutex);
    // The timer keeps running, so the next tick looks again.
    if (!m_pending->done) return;
    result = m_pending->result;
    answer = m_pending->answer;
    failure = m_pending->failure;
  }
  // Stopping the timer first makes sure that the outcome is shown once.
  m_pTimer->Stop();
  ShowOutcome(result, answer, failure);
}

void CCheckForUpgradeDHtmlDialog::ShowOutcome(int result, const UpdateAnswer& answer, const wxString& failure) {
  m_pStatus->SetLabelText(UpdateOutcomeText(result, answer, failure));
  // Wrap puts line feeds into the label that is set at this moment, so it has to follow
  // SetLabelText, and GetOutcomeText can return a text with these breaks in it.
  m_pStatus->Wrap(FromDIP(380));
  const bool offered = result == 0 && !answer.updateText.empty();
  // ChangeValue, unlike SetValue, sends no text event.
  m_pNotes->ChangeValue(offered ? answer.notes : wxString());
  m_pNotes->Show(offered && !answer.notes.empty());
  if (offered && !answer.page.empty()) m_pLink->SetURL(answer.page);
  m_pLink->Show(offered && !answer.page.empty());
  m_bAnswered = true;
  // Showing or hiding the notes and the link changes the space needed, so the sizer runs again
  // before the dialog is fitted to it.
  Layout();
  Fit();
}

wxString CCheckForUpgradeDHtmlDialog::GetOutcomeText() const { return m_pStatus->GetLabelText(); }
