// The trusted certificates dialog and its working lists.
#include "gui/controls/digitalsigtrustman.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/controls/filewindows.h"
#include "gui/controls/trustlistaddress.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {

// Takes ownership of a C string from the certificate calls: the bytes are converted first and
// freed after, so the caller must not use the pointer again. Null gives an empty string, which
// Rows reads as "no name" or "no issuer".
wxString takeText(char* text) {
  wxString out = text ? wxString::FromUTF8(text) : wxString();
  free(text);
  return out;
}

// A string of the table, or the text the dialog was made with when the table lacks it.
wxString text(unsigned id, const char* fallback) {
  const wxString loaded = LoadString(id);
  return loaded.empty() ? wxString::FromUTF8(fallback) : loaded;
}

}  // namespace

// ---- The working lists ------------------------------------------------------------------------

TrustManLists::~TrustManLists() {
  zpCertStoreFree(m_stores[0]);
  zpCertStoreFree(m_stores[1]);
}

// Both lists fetched from trust belong to this method, which frees them on either path. If a fetch
// fails, the working stores are left as they were; otherwise each is replaced by a new one, so
// calling it again drops unsaved edits.
int TrustManLists::Load(SignatureTrust& trust) {
  ZPCertStore* anchors = trust.getUserAnchors();
  // The second list is asked for only when the first arrived, so a null here stands for either
  // failure and one test covers both.
  ZPCertStore* selfSigned = anchors ? trust.getUserSelfSigned() : nullptr;
  if (!selfSigned) {
    zpCertStoreFree(anchors);
    return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  }
  ZPCertStore* copies[2] = {anchors, selfSigned};
  for (int tab = 0; tab < 2; tab++) {
    zpCertStoreFree(m_stores[tab]);
    m_stores[tab] = zpCertStoreNew();
    // The working store holds the certificates that have rows, stamped with the tab's trust.
    for (const ZPTrustEntry& entry : copies[tab]->entries) {
      char* name = zpCertGetEmail(entry.cert);
      if (name && m_stores[tab]) zpCertStoreAdd(m_stores[tab], entry.cert, TrustOfTab(tab));
      free(name);
    }
    zpCertStoreFree(copies[tab]);
  }
  // A store that could not be made was skipped in the loop above, so its absence is reported only
  // here, after both fetched lists have been freed.
  return m_stores[0] && m_stores[1] ? 0 : DVK_ERR_NO_MEMORY;
}

// The cert pointers in the rows belong to the working store, so rows are good only until that
// tab's store is replaced by Load or Delete. A certificate without an issuer name shows its own
// name there, and an end time of 0 gives an empty date.
std::vector<TrustManRow> TrustManLists::Rows(int tab) const {
  std::vector<TrustManRow> rows;
  const ZPCertStore* store = m_stores[tab == 1 ? 1 : 0];
  if (!store) return rows;
  for (const ZPTrustEntry& entry : store->entries) {
    const wxString name = takeText(zpCertGetEmail(entry.cert));
    if (name.empty()) continue;
    wxString issuer = takeText(zpCertGetIssuerName(entry.cert));
    const int64_t end = zpCertGetNotAfter(entry.cert);
    rows.push_back({entry.cert, name, issuer.empty() ? name : issuer,
                    end ? wxDateTime(time_t(end)).FormatISODate() : wxString()});
  }
  // Case is ignored, so "alpha" comes before "Beta". The sort is stable, so certificates with
  // equal names keep their order in the store.
  std::stable_sort(rows.begin(), rows.end(), [](const TrustManRow& a, const TrustManRow& b) { return a.name.CmpNoCase(b.name) < 0; });
  return rows;
}

TrustManLists::AddResult TrustManLists::Add(int tab, const std::string& path) {
  // Folding the index first keeps the store and the trust value in step: 7 becomes 0 and gets the
  // anchor trust, while TrustOfTab(7) alone would give the self-signed one.
  tab = tab == 1 ? 1 : 0;
  ZPTrustedCert record;
  zpTrustedCert(&record, path.c_str());
  // A status of 0 without a certificate also counts as not parsed. The recorded error is dropped
  // because AddFile shows its own text for this result.
  if (record.status != 0 || !record.cert) {
    dvkErrorClear();
    zpTrustedCertFree(&record);
    return NOT_PARSED;
  }
  if (!m_stores[tab]) m_stores[tab] = zpCertStoreNew();
  const int32_t before = zpCertStoreCount(m_stores[tab]);
  zpCertStoreAdd(m_stores[tab], record.cert, TrustOfTab(tab));
  // The count tells a new certificate from one already held: 3 before and 4 after is ADDED, 3 and
  // 3 is ALREADY_THERE.
  const bool grew = zpCertStoreCount(m_stores[tab]) > before;
  zpTrustedCertFree(&record);
  return grew ? ADDED : ALREADY_THERE;
}

// Certificates are matched by pointer, not by content, so certs must come from rows of the store
// as it is now. Pointers that match no row have no effect.
void TrustManLists::Delete(int tab, const std::vector<X509*>& certs) {
  tab = tab == 1 ? 1 : 0;
  std::vector<TrustManRow> rows = Rows(tab);
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const TrustManRow& row) { return std::find(certs.begin(), certs.end(), row.cert) != certs.end(); }),
             rows.end());
  RebuildStore(tab, rows);
}

void TrustManLists::RebuildStore(int tab, const std::vector<TrustManRow>& rows) {
  ZPCertStore* store = zpCertStoreNew();
  if (!store) return;
  for (const TrustManRow& row : rows) zpCertStoreAdd(store, row.cert, TrustOfTab(tab));
  // The old store goes last because the rows' certificates belong to it and are still read while
  // the new one is filled. When no new store can be made, the method returns earlier and the old
  // list stays whole.
  zpCertStoreFree(m_stores[tab]);
  m_stores[tab] = store;
}

int TrustManLists::Save(SignatureTrust& trust) const {
  // The user lists are emptied first, so certificates deleted from the working copies disappear
  // from the trust store too; the loop by itself only adds.
  if (const int status = trust.clearUserCerts(); status != 0) return status;
  for (const ZPCertStore* store : m_stores) {
    if (!store) continue;
    for (const ZPTrustEntry& entry : store->entries) {
      int status = 0;
      // The stamp on the entry picks the destination, not the index of its store. Load and Add set
      // that stamp through TrustOfTab, so the two agree.
      if (entry.trust == ZP_TRUST_USER_ANCHOR) status = trust.addUserAnchor(entry.cert);
      else if (entry.trust == ZP_TRUST_USER_SELF_SIGNED) status = trust.addUserSelfSigned(entry.cert);
      if (status != 0) return status;
    }
  }
  return 0;
}

std::unique_ptr<SignatureTrust> OpenAppSignatureTrust() {
  // The store is its file: each opening reads what the last one wrote.
  char path[512];
  if (!GetAppFile(APP_FILE_SIGNATURE_TRUST, path) || !*path) return nullptr;
  // Mode 0700 gives the folders made here to the user alone, and the full flag also makes missing
  // parents.
  wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), 0700, wxPATH_MKDIR_FULL);
  return std::make_unique<SignatureTrust>(path);
}

// ---- The trust-list update ---------------------------------------------------------------------

int RunTrustListUpdate(SignatureTrust& trust, const wxString& address, const std::function<bool()>& keepWaiting,
                       wxString* reason) {
  struct Run {
    std::atomic<bool> cancel{false}, done{false};
    int status = 0;
    std::string reason;
  };
  // Both threads use this record. Only the two flags are atomic: status and reason are plain
  // fields that the worker writes before it sets done, and the caller reads them after the join.
  auto run = std::make_shared<Run>();
  trust.setTrustListServer(address.utf8_string());
  DVKGlobal* engine = dvkGlobalGet();
  // The caller waits for the worker, so the store is never used by both at once.
  std::thread worker([run, &trust, engine] {
    // The worker takes on the calling thread's engine state before it makes any engine call.
    if (engine) dvkGlobalAttach(engine);
    run->status = trust.updateTrustLists(&run->cancel);
    // The error text is copied on the worker, right after the update and before the clear, so that
    // it reaches the caller through the record.
    if (run->status != 0) run->reason = dvkErrorGetMessage();
    dvkErrorClear();
    run->done = true;
  });
  while (!run->done) {
    // Once cancel is set, keepWaiting is not asked again, but the loop goes on until the worker
    // has seen the flag and finished. An empty keepWaiting means the update cannot be cancelled.
    // The calls stay on the caller's thread, so keepWaiting may work on windows.
    if (!run->cancel && keepWaiting && !keepWaiting()) run->cancel = true;
    wxMilliSleep(50);
  }
  worker.join();
  if (reason) *reason = wxString::FromUTF8(run->reason);
  return run->status;
}

// ---- The dialog -------------------------------------------------------------------------------

CDigitalSigTrustMan::CDigitalSigTrustMan(wxWindow* parent, SignatureTrust* trust, Hooks hooks)
    : m_pTrust(trust), m_hooks(std::move(hooks)) {
  Create(parent, wxID_ANY, "Manage Trusted Certificates", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_tab = new wxNotebook(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(560, 300)));
  // Without wxLC_SINGLE_SEL several rows can be selected at once, which is why OnDelete gathers a
  // vector.
  const long style = wxLC_REPORT;
  m_listAnchors = new wxListCtrl(m_tab, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  m_listSelfSigned = new wxListCtrl(m_tab, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  m_tab->AddPage(m_listAnchors, text(904, "Your Trusted Anchors"));
  m_tab->AddPage(m_listSelfSigned, text(905, "User Self Sign"));
  const int width = FromDIP(540);
  for (wxListCtrl* list : {m_listAnchors, m_listSelfSigned}) {
    // The first column takes what the division leaves over: a width of 1000 gives 334, 333 and
    // 333, and 540 gives 180 three times.
    list->AppendColumn(text(263, "Name"), wxLIST_FORMAT_LEFT, width - width / 3 * 2);
    list->AppendColumn(text(4843, "Certificate Issuer"), wxLIST_FORMAT_LEFT, width / 3);
    list->AppendColumn(text(4844, "Expires"), wxLIST_FORMAT_LEFT, width / 3);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateDelete(); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateDelete(); });
  }
  column->Add(m_tab, 1, wxEXPAND | wxALL, gap);

  auto* listButtons = new wxBoxSizer(wxHORIZONTAL);
  m_pDelete = new wxButton(this, wxID_ANY, "&Delete");
  auto* add = new wxButton(this, wxID_ANY, "&Add...");
  listButtons->Add(m_pDelete, 0, wxRIGHT, gap);
  listButtons->Add(add);
  listButtons->AddStretchSpacer();
  m_lblUpdated = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
  listButtons->Add(m_lblUpdated, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  auto* update = new wxButton(this, wxID_ANY, "&Update now");
  listButtons->Add(update);
  column->Add(listButtons, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "&OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"));
  column->Add(buttons, 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(column);

  m_pDelete->Disable();
  m_pCurrentList = m_listAnchors;
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  update->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdateNow(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) OnHelp();
    else event.Skip();
  });
  m_tab->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) { OnTabChanged(event.GetSelection()); });

  if (!m_pTrust) return;
  if (m_lists.Load(*m_pTrust) != 0) {
    // A damaged store is shown empty; OK would replace it, so say why it looks empty.
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_ICONWARNING);
    dvkErrorClear();
  }
  FillList(0);
  FillList(1);
  ShowUpdateTime();
}

// Has to run after each change to a tab's store, as the items carry certificate pointers of the
// store they were filled from.
void CDigitalSigTrustMan::FillList(int tab) {
  wxListCtrl* list = GetList(tab);
  list->DeleteAllItems();
  long index = 0;
  for (const TrustManRow& row : m_lists.Rows(tab)) {
    const long item = list->InsertItem(index++, row.name);
    list->SetItem(item, 1, row.issuer);
    list->SetItem(item, 2, row.expires);
    list->SetItemPtrData(item, wxUIntPtr(row.cert));
  }
  // Emptying the list also dropped its selection, so the Delete button is set afresh instead of
  // relying on deselection events.
  UpdateDelete();
}

void CDigitalSigTrustMan::ShowUpdateTime() {
  const int64_t time = m_pTrust ? m_pTrust->getUpdateTime() : 0;
  wxString date, clock;
  if (m_hooks.formatTime) {
    m_hooks.formatTime(time, &date, &clock);
  } else {
    const wxDateTime when{time_t(time)};
    date = when.FormatDate();
    clock = when.FormatTime();
  }
  m_strUpdated = wxString::Format(text(924, "Adobe and european trusted certificates last updated %s at %s"), date, clock);
  m_lblUpdated->SetLabel(m_strUpdated);
  // The new text can differ in width from the old one, so the row is laid out again.
  Layout();
}

void CDigitalSigTrustMan::UpdateDelete() {
  m_pDelete->Enable(m_listAnchors->GetSelectedItemCount() > 0 || m_listSelfSigned->GetSelectedItemCount() > 0);
}

// Carries column widths the user has dragged over to the list now shown, and clears the selection
// in the one left behind. Delete is thus enabled only for rows that can be seen.
void CDigitalSigTrustMan::OnTabChanged(int tab) {
  wxListCtrl* current = GetList(tab == 1 ? 1 : 0);
  wxListCtrl* other = current == m_listAnchors ? m_listSelfSigned : m_listAnchors;
  // m_pCurrentList still names the previous list here; if it is the same one, there is nothing to
  // carry over.
  if (current == m_pCurrentList) return;
  for (int c = 0; c < 3; c++) current->SetColumnWidth(c, other->GetColumnWidth(c));
  for (long item = -1; (item = other->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    other->SetItemState(item, 0, wxLIST_STATE_SELECTED);
  m_pCurrentList = current;
  UpdateDelete();
}

void CDigitalSigTrustMan::OnDelete() {
  std::vector<X509*> gone;
  // Starting at -1 makes the search begin with the first item. All pointers are gathered before
  // anything is removed, because FillList renumbers the items.
  for (long item = -1; (item = m_pCurrentList->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    gone.push_back(reinterpret_cast<X509*>(m_pCurrentList->GetItemData(item)));
  if (gone.empty()) return;
  m_lists.Delete(CurrentTab(), gone);
  FillList(CurrentTab());
}

void CDigitalSigTrustMan::OnAdd() {
  if (!m_hooks.documentOpen || !m_hooks.documentOpen()) return;
  const wxString title = text(919, "Select a certificate to add as a trusted certificate");
  wxString filter = text(920, "Trusted Certificate (*.P7C;*.CER)|*.p7c;*.cer||");
  // The toolkit's filter ends at the last pair; the closing bars of the table's form are not one.
  while (filter.EndsWith("|")) filter.RemoveLast();
  CMvFileDialog chooser(true, wxString(), wxString(), 0, filter, this, title,
                        m_hooks.lastFolder ? *m_hooks.lastFolder : wxString());
  wxString path;
  // Asks again until an existing file is chosen or the user cancels.
  for (;;) {
    if (chooser.DoModal() != IDOK) return;
    path = GetChosenPath(chooser);
    if (wxFileName::FileExists(path)) break;
    AfxMessageBox(wxString::Format(text(2422, "%s\nFile not found\nPlease verify the correct file name was given"), path),
                  MB_ICONWARNING);
  }
  // Set before the file is parsed, so the folder is remembered even when the certificate is then
  // rejected.
  if (m_hooks.lastFolder) *m_hooks.lastFolder = wxFileName(path).GetPath();
  AddFile(path);
}

void CDigitalSigTrustMan::AddFile(const wxString& path) {
  switch (m_lists.Add(CurrentTab(), path.utf8_string())) {
    case TrustManLists::ADDED:
      FillList(CurrentTab());
      break;
    case TrustManLists::NOT_PARSED:
      AfxMessageBox(wxString::Format(text(921, "Could not parse \"%s\" as a trusted certificate"), path), MB_ICONWARNING,
                    text(923, "Could not add the certificate"));
      break;
    case TrustManLists::ALREADY_THERE:
      AfxMessageBox(text(922, "Certificate is already in this trust list!"), MB_ICONWARNING,
                    text(923, "Could not add the certificate"));
      break;
  }
}

// Updates the downloaded lists only; the working lists are not reloaded, so edits not yet saved
// stay as they are.
void CDigitalSigTrustMan::OnUpdateNow() {
  if (!m_pTrust) return;
  const wxString address = m_hooks.trustListAddress ? m_hooks.trustListAddress() : GetTrustListAddress();
  int status;
  wxString reason;
  {
    wxBusyCursor wait;
    // The transfer is bounded by its time-outs; the progress window lets the user stop it sooner.
    wxProgressDialog progress("Manage Trusted Certificates", "Downloading the trusted certificate lists...", 100, this,
                              wxPD_APP_MODAL | wxPD_CAN_ABORT);
    status = RunTrustListUpdate(*m_pTrust, address, [&progress] { return progress.Pulse(); }, &reason);
  }
  if (status == DVK_ERR_CANCEL) return;
  // With an address set, the same code falls through to the failure message below.
  if (status == DVK_ERR_NOT_AVAILABLE && address.empty()) {
    // No server is set: nothing was asked and nothing changed.
    AfxMessageBox(reason, MB_ICONINFORMATION);
    return;
  }
  if (status != 0) {
    wxString message = text(925, "Could not update trusted root certificates from the web!");
    if (!reason.empty()) message += "\n\n" + reason;
    AfxMessageBox(message, MB_ICONWARNING);
    return;
  }
  ShowUpdateTime();
  AfxMessageBox(text(931, "The trusted certificates have been updated."), MB_ICONINFORMATION);
}

void CDigitalSigTrustMan::OnHelp() {
  if (m_hooks.showHelp) {
    m_hooks.showHelp("Managetrustedcertificates");
    return;
  }
  // With no help hook, the engine records a "not in this version" text, which is shown and then
  // cleared so that it does not linger as an error.
  dvkErrorNotInVersion("Manage Trusted Certificates help (topic \"Managetrustedcertificates\")");
  AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_ICONINFORMATION);
  dvkErrorClear();
}

// wxWidgets calls this for OK and not for Cancel, so leaving by Cancel simply drops the working
// copies.
bool CDigitalSigTrustMan::TransferDataFromWindow() {
  // A store that cannot be written keeps the dialog open, so the edits are not lost unsaid.
  return SaveLists() && CBCGPDialogStyled::TransferDataFromWindow();
}

bool CDigitalSigTrustMan::SaveLists() {
  if (!m_pTrust) return true;
  if (m_lists.Save(*m_pTrust) == 0) return true;
  AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_ICONWARNING);
  dvkErrorClear();
  return false;
}
