// "Manage Trusted Certificates": the two user lists of the signature trust store (trusted anchors
// and self-signed certificates) edited as working copies, written back only on OK; and the update
// of the downloaded trust lists.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"
#include "security/zpsigtrust.h"

class wxButton;
class wxListCtrl;
class wxNotebook;
class wxStaticText;

// One row of a list: the certificate (owned by the working store) and its columns.
struct TrustManRow {
  X509* cert;
  wxString name, issuer, expires;
};

// The working copies of the two lists; tab 0 the anchors (trust 3), tab 1 the self-signed (5).
class TrustManLists {
 public:
  enum AddResult { ADDED = 0, NOT_PARSED = 921, ALREADY_THERE = 922 };

  TrustManLists() = default;
  ~TrustManLists();
  TrustManLists(const TrustManLists&) = delete;
  TrustManLists& operator=(const TrustManLists&) = delete;

  // Copies the user lists of trust: 0, or the error code with its text recorded.
  int Load(SignatureTrust& trust);
  // The rows of a tab sorted by name; certificates without a name have none.
  std::vector<TrustManRow> Rows(int tab) const;
  // Imports the file into the tab's list.
  AddResult Add(int tab, const std::string& path);
  // Removes the rows' certificates; the list is rebuilt from the rows that remain.
  void Delete(int tab, const std::vector<X509*>& certs);
  // Replaces the trust store's user lists by the working copies: 0 or the error code.
  int Save(SignatureTrust& trust) const;

  static int TrustOfTab(int tab) { return tab == 0 ? ZP_TRUST_USER_ANCHOR : ZP_TRUST_USER_SELF_SIGNED; }

 private:
  void RebuildStore(int tab, const std::vector<TrustManRow>& rows);
  ZPCertStore* m_stores[2] = {nullptr, nullptr};
};

// The application's signature trust store: its file in the user's data folder (the folder made
// when missing), read when first needed; NULL when the user has no data folder.
std::unique_ptr<SignatureTrust> OpenAppSignatureTrust();

// Updates the trust lists of trust from address on a worker thread while the calling thread asks
// keepWaiting about every 50 ms; false from it cancels the transfer. The update's result: 0, or
// its error code with *reason (may be null) set to its text (nothing stays recorded).
int RunTrustListUpdate(SignatureTrust& trust, const wxString& address, const std::function<bool()>& keepWaiting,
                       wxString* reason);

class CDigitalSigTrustMan : public CBCGPDialogStyled {
 public:
  struct Hooks {
    // The update time as the label shows it ("%s at %s" takes the date and the time).
    std::function<void(int64_t time, wxString* date, wxString* clock)> formatTime;
    // Whether a document is open: Add does nothing without one.
    std::function<bool()> documentOpen;
    // The folder the file dialog starts in; set to the chosen file's folder.
    wxString* lastFolder = nullptr;
    // The trust lists' server; none given: the installation's (GetTrustListAddress).
    std::function<wxString()> trustListAddress;
    // Opens a topic of the online help (Help and F1).
    std::function<void(const char* topic)> showHelp;
  };
  CDigitalSigTrustMan(wxWindow* parent, SignatureTrust* trust, Hooks hooks);

  void OnDelete();
  void OnAdd();
  // Adds a chosen file to the current list, with the warnings of a failure.
  void AddFile(const wxString& path);
  void OnUpdateNow();
  void OnHelp();
  void OnTabChanged(int tab);
  bool SaveLists();
  // OK: the working lists replace the store's user lists.
  bool TransferDataFromWindow() override;

  wxNotebook* GetTabs() const { return m_tab; }
  wxListCtrl* GetList(int tab) const { return tab == 0 ? m_listAnchors : m_listSelfSigned; }
  wxListCtrl* GetCurrentList() const { return m_pCurrentList; }
  wxButton* GetDeleteButton() const { return m_pDelete; }
  wxStaticText* GetUpdatedLabel() const { return m_lblUpdated; }
  const TrustManLists& GetLists() const { return m_lists; }

 private:
  void FillList(int tab);
  void ShowUpdateTime();
  void UpdateDelete();
  int CurrentTab() const { return m_pCurrentList == m_listSelfSigned ? 1 : 0; }

  wxNotebook* m_tab = nullptr;
  wxListCtrl* m_listAnchors = nullptr;
  wxString m_strUpdated;
  wxStaticText* m_lblUpdated = nullptr;
  wxListCtrl* m_listSelfSigned = nullptr;
  SignatureTrust* m_pTrust = nullptr;
  TrustManLists m_lists;
  wxListCtrl* m_pCurrentList = nullptr;
  wxButton* m_pDelete = nullptr;
  Hooks m_hooks;
};
