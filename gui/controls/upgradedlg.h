// The update check and its dialog. The check POSTs the update query to the update service
// (GetUpdateServiceAddress) and reads its answer:
//   line 1: the newest version's update text ("6.1.2", optionally ":" and more), empty when the
//           running version is the newest;
//   line 2: the address of the download page (optional);
//   the rest: notes shown with the offer (optional).
#pragma once
#include <atomic>
#include <memory>
#include <thread>
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class CXHyperLink;
class wxStaticText;
class wxTextCtrl;
class wxTimer;

struct UpdateAnswer {
  wxString updateText;  // the offered version's update text; empty when none is newer
  wxString page;        // the download page (an http or https address), or empty
  wxString notes;
};

// What the check sends and what it compares with.
struct UpdateRequest {
  wxString address;   // the update service; empty when none is set
  std::string query;  // the update query (form-urlencoded)
  int major = 0, minor = 0;
  wxString build;     // the running version
};

// Reads the service's answer. An update text is kept only when its version is newer than
// major.minor.build; a page address that is not http or https is dropped.
UpdateAnswer ParseUpdateAnswer(const std::string& body, int major, int minor, const wxString& build);

// Asks the service with the request's query: 0 with *answer filled, else the web client's code
// with *failure saying what went wrong. An empty address asks nothing and gives
// DVK_ERR_NOT_AVAILABLE. Any thread; cancel (may be null) stops the exchange.
int CheckForUpdate(const UpdateRequest& request, UpdateAnswer* answer, wxString* failure,
                   const std::atomic<bool>* cancel = nullptr);

// The text that tells the user the outcome of a check.
wxString UpdateOutcomeText(int result, const UpdateAnswer& answer, const wxString& failure);

// The update dialog: asks the service in the background and shows the outcome, with the download
// page as a link that opens in the desktop's browser. Closed before the answer came, it stops the
// request.
class CCheckForUpgradeDHtmlDialog : public CBCGPDialogStyled {
 public:
  CCheckForUpgradeDHtmlDialog(wxWindow* parent, const UpdateRequest& request);
  ~CCheckForUpgradeDHtmlDialog() override;
  // Whether the outcome is shown (at once without an address).
  bool IsAnswered() const { return m_bAnswered; }
  wxString GetOutcomeText() const;
  CXHyperLink* GetDownloadLink() const { return m_pLink; }

 private:
  struct Pending;
  void ShowOutcome(int result, const UpdateAnswer& answer, const wxString& failure);
  void Poll();

  wxStaticText* m_pStatus = nullptr;
  wxTextCtrl* m_pNotes = nullptr;
  CXHyperLink* m_pLink = nullptr;
  wxTimer* m_pTimer = nullptr;
  std::shared_ptr<Pending> m_pending;
  // Asks the service; stopped and joined when the dialog goes.
  std::thread m_worker;
  bool m_bAnswered = false;
};
