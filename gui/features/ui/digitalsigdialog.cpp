/*
 * Collects what a signature needs: the identity that signs, its appearance file and its image.
 * OnInitDialog builds m_entries from the profile's certificate file history followed by the token
 * keys, and the choice control shows them in the same order, so one index serves both. Sign runs
 * TransferDataFromWindow, which saves the history, gets the password or PIN accepted and leaves
 * either m_szCertFile with m_szPasswordUtf8 or an open token identity in m_pWinCert. GetSigner
 * turns that state into an identity and so has to come after Sign. Cancel saves only the window
 * position.
 */
#include "gui/features/ui/digitalsigdialog.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/filewindows.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/signatureimages.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/zpcrypto.h"
#include "security/zpsigtrust.h"

namespace {

constexpr unsigned kDefineImageCommand = 4132;
// The code a PKCS#12 file that refuses its password gives.
constexpr int kInvalidPassword = 61;

wxString text(unsigned id, const char* fallback) { return LoadStringOr(id, fallback); }

// Limits a UTF-8 string to what a 512-byte field holds beside its terminator. With a three-byte
// character at bytes 510 to 512, s[511] is a continuation byte, so n steps back to 510 and the
// character is dropped whole.
std::string cut511(const std::string& s) {
  if (s.size() <= 511) return s;
  size_t n = 511;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // whole characters
  return s.substr(0, n);
}

// The cut leaves at most 511 bytes, so copying size + 1 bytes brings the terminator along and
// stays inside the array. Bytes behind the terminator keep their old content, which is why
// SetPassword wipes first.
void copyField(char (&to)[512], const std::string& from) {
  const std::string cut = cut511(from);
  std::memcpy(to, cut.c_str(), cut.size() + 1);
}

// An empty result means the folder could not be had; ListSignatureAppearances then finds no names,
// and the dialog offers no appearance.
std::string sigTempFolder() {
  char folder[APP_PATH_SIZE] = {};
  return GetAppFolder(APP_FOLDER_SIGN_TEMP, folder) ? std::string(folder) : std::string();
}

// The token module whose keys the list offers beside the certificate files: the one the profile
// names, else the system's (empty when it has none).
std::string tokenModule() {
  // Read anew at each call. OnInitDialog lists the keys and OpenTokenIdentity opens one of them
  // through this same lookup, so both have to come to the same module.
  const std::string named = GetProfileString(kDigitalSigSection, "Pkcs11Module").utf8_string();
  return named.empty() ? zpPkcs11SystemModule() : named;
}

}  // namespace

// Undoes AppendHistoryField: "A\n \nB\n" gives "A", "" and "B". The empty middle piece must stay,
// because the position of a piece says which entry it belongs to.
std::vector<std::string> CertificateHistoryPieces(const std::string& stored) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = stored.find('\n'); at != std::string::npos; at = stored.find('\n', start)) {
    std::string piece = stored.substr(start, at - start);
    pieces.push_back(piece == " " ? std::string() : piece);
    start = at + 1;
  }
  // A last piece without its "\n" still counts, so "A\nB" gives two pieces, while "A\n" gives one.
  if (start < stored.size()) {
    std::string piece = stored.substr(start);
    pieces.push_back(piece == " " ? std::string() : piece);
  }
  return pieces;
}

void AppendHistoryField(std::string& list, const std::string& value) {
  list += value.empty() ? std::string(" ") : value;
  list += '\n';
}

void PlaceCertificateFile(std::vector<CertificateEntry>& entries, CertificateEntry entry) {
  // The file entries before the one of the same path (all of them when there is none).
  std::vector<size_t> before;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Token entries are never matched or pushed out here, though they do count towards the limit
    // below.
    if (entries[i].data.store) continue;
    if (entries[i].data.file == entry.data.file) {
      entries.erase(entries.begin() + static_cast<long>(i));
      // Stopping here keeps the indexes in before valid: they are all smaller than the erased one,
      // so the erase does not shift them.
      break;
    }
    before.push_back(i);
  }
  // With 20 file entries and a new path, before holds 20 indexes, entry 19 goes and the insert
  // makes 20 again. If the path was already at index 5, the erase has left 19 entries and nothing
  // more is dropped. A lone file entry among token keys stays, and the list may then grow past the
  // limit.
  if (static_cast<int>(entries.size()) >= kMaxCertificateEntries && before.size() > 1)
    entries.erase(entries.begin() + static_cast<long>(before.back()));
  entries.insert(entries.begin(), std::move(entry));
}

int SignatureImageSelection(const std::vector<std::string>& names, const std::string& wanted) {
  if (names.empty()) return -1;
  // Starting at 0 makes the first image the answer when wanted is empty or no longer among the
  // names.
  int found = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) found = static_cast<int>(i);
  return found;
}

// The inverse of the cut in ListSignatureAppearances: the name "Stamp" in folder "/s" gives
// "/s/Stamp.pdf" again.
std::string SignatureAppearancePath(const std::string& folder, const wxString& name) {
  return folder + "/" + name.utf8_string() + ".pdf";
}

std::vector<wxString> ListSignatureAppearances(const std::string& folder) {
  std::vector<wxString> names;
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The length test leaves out a file called just ".pdf", which would give an empty name. The
    // comparison is case-sensitive, so "Stamp.PDF" is not listed.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
      names.push_back(wxString::FromUTF8(name.substr(0, name.size() - 4)));
  }
  closedir(dir);
  return names;
}

DigitalSigDialog::DigitalSigDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, text(4834, "Sign Document"));
  const int gap = FromDIP(6);
  // Three columns: label, field, and a button or a spacer. Each row must fill all three cells,
  // since the sizer places items purely in the order they are added; a missing spacer would move
  // every later control one cell on.
  auto* grid = new wxFlexGridSizer(3, gap, gap);
  grid->AddGrowableCol(1, 1);
  auto label = [&](const char* s) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(s)), 0, wxALIGN_CENTER_VERTICAL);
  };
  auto readOnly = [&]() {
    auto* edit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    grid->Add(edit, 1, wxEXPAND);
    grid->AddSpacer(0);
    return edit;
  };
  label("Certificate:");
  m_pCertificates = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(260), -1));
  grid->Add(m_pCertificates, 1, wxEXPAND);
  auto* browse = new wxButton(this, wxID_ANY, "Bro&wse...");
  grid->Add(browse, 0);
  label("Organisation:");
  m_pOrganisation = readOnly();
  label("Valid from:");
  m_pValidFrom = readOnly();
  label("Valid to:");
  m_pValidTo = readOnly();
  label("Appearance:");
  m_pAppearances = new wxChoice(this, wxID_ANY);
  grid->Add(m_pAppearances, 1, wxEXPAND);
  grid->AddSpacer(0);
  label("Signature &image:");
  m_pImages = new wxChoice(this, wxID_ANY);
  grid->Add(m_pImages, 1, wxEXPAND);
  m_pDefine = new wxButton(this, wxID_ANY, "&Define...");
  grid->Add(m_pDefine, 0);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* sign = new wxButton(this, wxID_OK, "Sign");
  sign->SetDefault();
  buttons->Add(sign, 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, gap);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
  column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  SetSizerAndFit(column);

  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  m_pDefine->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefineImage(); });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("DigitalSignatures"); });
  // Another certificate needs another password, so a choice by the user drops the stored one; Sign
  // then tries an empty password first and asks if that is refused.
  m_pCertificates->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SelectCertificate(std::string()); });
  m_pAppearances->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetAppearance(m_pAppearances->GetSelection()); });
  // The dialog closes only when the transfer succeeds. The event is not skipped, so it does not
  // travel on to the dialog and start a second transfer.
  sign->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (TransferDataFromWindow()) EndModal(wxID_OK);
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    OnCancel();
    EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  ApplyVisualManagerStyle();
}

// GetSigner leaves null in m_pWinCert when it hands the identity over, so what is freed here is
// only an identity that nobody collected.
DigitalSigDialog::~DigitalSigDialog() {
  zpSecWipe(m_szPasswordUtf8, sizeof m_szPasswordUtf8);
  zpDigitalSigFree(m_pWinCert);
}

void DigitalSigDialog::SetPassword(const std::string& password) {
  // The whole array is wiped, not just overwritten: after a ten-character password, copying "abc"
  // would leave the last characters of the old one behind the new terminator.
  zpSecWipe(m_szPasswordUtf8, sizeof m_szPasswordUtf8);
  copyField(m_szPasswordUtf8, password);
}

// The strings that come back from the certificate are heap copies to be freed here. The name
// decides success; a missing organisation just becomes an empty field.
bool DigitalSigDialog::AddToCombo(X509* cert, wxString* out, CertificateData* record) {
  char* name = cert ? zpCertGetEmail(cert) : nullptr;
  if (!name) return false;
  *out = wxString::FromUTF8(name);
  free(name);
  char* organisation = zpCertGetOrganisation(cert);
  record->organisation = cut511(organisation ? organisation : "");
  free(organisation);
  record->validFrom = cut511(FormatSigTime(zpCertGetNotBefore(cert)).utf8_string());
  record->validTo = cut511(FormatSigTime(zpCertGetNotAfter(cert)).utf8_string());
  return true;
}

// Piece i belongs to entry i. Surplus pieces are ignored, and entries without a piece keep an
// empty field. The member pointer lets one loop serve all four detail lists.
void DigitalSigDialog::LoadCertificateData(const char* key, std::string CertificateData::*field) {
  const std::vector<std::string> pieces =
      CertificateHistoryPieces(GetProfileString(kDigitalSigSection, key).utf8_string());
  for (size_t i = 0; i < pieces.size() && i < m_entries.size(); ++i) m_entries[i].data.*field = cut511(pieces[i]);
}

void DigitalSigDialog::LoadCertificateHistory() {
  LoadCertificateData("CertificateFileName", &CertificateData::file);
  LoadCertificateData("Organisations", &CertificateData::organisation);
  LoadCertificateData("StartTimes", &CertificateData::validFrom);
  LoadCertificateData("EndTimes", &CertificateData::validTo);
}

void DigitalSigDialog::RefillCertificateList(int select) {
  m_pCertificates->Clear();
  for (const CertificateEntry& entry : m_entries) m_pCertificates->Append(entry.text);
  // An index outside the list leaves nothing selected, and TransferDataFromWindow then asks for a
  // certificate. SetSelection sends no choice event, so callers run SelectCertificate themselves.
  if (select >= 0 && select < static_cast<int>(m_entries.size())) m_pCertificates->SetSelection(select);
}

bool DigitalSigDialog::OnInitDialog() {
  // DoModal calls this method too, so a dialog that was already filled keeps its entries and
  // selections instead of being reset from the profile.
  if (m_bInitDone) return true;
  m_bInitDone = true;
  m_entries.clear();
  // The history of certificate files.
  const wxString texts = GetProfileString(kDigitalSigSection, "Certificate");
  for (const std::string& piece : CertificateHistoryPieces(texts.utf8_string()))
    if (!piece.empty()) m_entries.push_back({wxString::FromUTF8(piece), {}});
  // Has to run while m_entries holds file entries only, because the details are matched by
  // position; the token keys follow after it.
  LoadCertificateHistory();
  // The keys of the configured token module stand for the personal store.
  const std::string module = tokenModule();
  std::vector<ZPTokenIdentity> keys;
  // A listing that fails counts as no keys, even if some had been gathered. The error is cleared
  // next, since certificate files can be used without a token.
  if (!module.empty() && zpPkcs11ListIdentities(module.c_str(), &keys) != 0) keys.clear();
  dvkErrorClear();
  for (const ZPTokenIdentity& key : keys) {
    // A key without a subject would show as a blank line in the list.
    if (key.subject.empty()) continue;
    CertificateEntry entry;
    entry.text = wxString::FromUTF8(key.subject);
    entry.data.store = true;
    entry.data.token = key;
    // Only the end of the validity is filled in for a key, so its organisation and start show
    // empty.
    entry.data.validTo = FormatSigTime(key.notAfter).utf8_string();
    m_entries.push_back(std::move(entry));
  }
  // The stored index counts over files and keys together. With two files and one key, 2 means the
  // key; if the token is absent next time, 2 is out of range and nothing is selected.
  RefillCertificateList(std::max(GetProfileInt(kDigitalSigSection, "initCertificateSel", 0), 0));
  SelectCertificate(std::string());
  FillAppearances();
  FillSignatureImages();
  RestoreDialogPosition("DigitalSig", this);
  return true;
}

int DigitalSigDialog::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

void DigitalSigDialog::ShowCertificateDetails() {
  const int at = m_pCertificates->GetSelection();
  const CertificateData* data = at >= 0 && at < static_cast<int>(m_entries.size()) ? &m_entries[at].data : nullptr;
  m_pOrganisation->ChangeValue(data ? wxString::FromUTF8(data->organisation) : wxString());
  m_pValidFrom->ChangeValue(data ? wxString::FromUTF8(data->validFrom) : wxString());
  m_pValidTo->ChangeValue(data ? wxString::FromUTF8(data->validTo) : wxString());
}

// Sets password and details together so that both belong to the selected entry. Without a
// selection it changes nothing.
void DigitalSigDialog::SelectCertificate(const std::string& password) {
  if (m_pCertificates->GetSelection() == wxNOT_FOUND) return;
  SetPassword(password);
  ShowCertificateDetails();
}

// An empty m_szAppearanceFile stands for no appearance, which is also the result for wxNOT_FOUND.
void DigitalSigDialog::SetAppearance(int index) {
  if (index < 0 || index >= static_cast<int>(m_pAppearances->GetCount())) {
    m_szAppearanceFile[0] = 0;
    return;
  }
  copyField(m_szAppearanceFile, SignatureAppearancePath(sigTempFolder(), m_pAppearances->GetString(index)));
}

void DigitalSigDialog::FillAppearances() {
  m_pAppearances->Clear();
  for (const wxString& name : ListSignatureAppearances(sigTempFolder())) m_pAppearances->Append(name);
  const int index = std::max(GetProfileInt(kDigitalSigSection, "signatureFileIndex", 0), 0);
  if (index < static_cast<int>(m_pAppearances->GetCount())) {
    m_pAppearances->SetSelection(index);
    // Called directly because setting the selection from code raises no event, and the path would
    // otherwise stay unset.
    SetAppearance(index);
  } else {
    m_szAppearanceFile[0] = 0;
  }
}

void DigitalSigDialog::FillSignatureImages() {
  m_pImages->Clear();
  m_imageNames.clear();
  ViewHost* host = ViewHost::Get();
  // The host is asked to read its images only when it has none yet.
  if (host && host->GetSignatureImages().empty()) host->RefreshSignatureList();
  std::vector<std::string> names;
  if (host)
    for (const SignatureImage& image : host->GetSignatureImages()) names.push_back(image.name);
  if (names.empty()) {
    // The disabled state is read again at Sign, where it means that no image is chosen.
    m_pImages->Disable();
    return;
  }
  m_pImages->Enable();
  for (const std::string& name : names) {
    m_pImages->Append(wxString::FromUTF8(name));
    m_imageNames.push_back(wxString::FromUTF8(name));
  }
  // The image is remembered by name, not by index, so it is found again after the host's list has
  // changed order.
  const wxString wanted = GetProfileString(kDigitalSigSection, "SignatureImage");
  m_pImages->SetSelection(SignatureImageSelection(names, wanted.utf8_string()));
}

void DigitalSigDialog::OnBrowse() {
  ViewHost* host = ViewHost::Get();
  if (!host || !host->ActiveView()) return;  // only while a document is open
  ViewAppState* app = GetViewAppState();
  const wxString title = text(895, "Select a certificate file to sign the document with");
  wxString filter = text(894, "Certificates (*.PFX;*.P12)|*.pfx; *.p12||");
  // The toolkit's filter has no empty last pair.
  while (filter.EndsWith("|")) filter.RemoveLast();
  // The text ends as "Certificates (*.PFX;*.P12)|*.pfx;*.p12" when the fallback is used: the
  // closing bars are gone and the blank no longer becomes part of the second pattern.
  filter.Replace("; ", ";");
  std::string path;
  // Comes back to the chooser after the warning until an existing file is picked or the user
  // cancels.
  for (;;) {
    CMvFileDialog chooser(true, wxString(), wxString(), 0, filter, this, title, app ? app->m_strOpenFolder : wxString());
    if (chooser.DoModal() != IDOK) return;
    path = chooser.GetPathName().utf8_string();
    if (dvkFileExists(path.c_str())) break;
    AfxMessageBox(wxString::Format(text(2422, "%s\nFile not found\nPlease verify the correct file name was given"),
                                   wxString::FromUTF8(path)),
                  MB_OK | MB_ICONWARNING);
  }
  // Keeps the folder for the next chooser: "/home/a/c.pfx" leaves "/home/a".
  if (app) app->m_strOpenFolder = wxString::FromUTF8(path.substr(0, path.rfind('/')));
  AddCertificateFile(path);
}

// True says only that the password was not refused. A file that fails for another reason also
// returns true with its error left in place, so callers learn of it when they open the file again.
bool DigitalSigDialog::OpenCertificateFile(const std::string& path, std::string& password) {
  // An object comes back even for a failed open, with the reason in its status, so it has to be
  // freed on each path.
  zpDigitalSig* identity = zpDigitalSigPfx(path.c_str(), password.c_str());
  int status = identity->status;
  zpDigitalSigFree(identity);
  if (status != kInvalidPassword) return true;
  dvkErrorClear();
  zpSecWipe(password.data(), password.size());
  password.clear();
  // The attempt number starts at 0 with the first prompt; the password passed in by the caller is
  // not counted.
  for (int attempt = 0;; ++attempt) {
    SigPasswordDlg ask(attempt);
    if (ask.DoModal() != IDOK) return false;
    // Cut in the same way as the m_szPasswordUtf8 field, so the password tested here is the one
    // that GetSigner uses later.
    password = cut511(ask.m_strPassword.utf8_string());
    ask.m_strPassword.clear();
    identity = zpDigitalSigPfx(path.c_str(), password.c_str());
    status = identity->status;
    zpDigitalSigFree(identity);
    if (status != kInvalidPassword) return true;
    dvkErrorClear();
  }
}

void DigitalSigDialog::AddCertificateFile(const std::string& path) {
  std::string password;
  if (!OpenCertificateFile(path, password)) return;
  SetPassword(password);
  // The first opening only settled the password and freed its identity; this one reads the
  // certificate's name and details and reports any other error.
  zpDigitalSig* identity = zpDigitalSigPfx(path.c_str(), m_szPasswordUtf8);
  zpSecWipe(password.data(), password.size());
  if (identity->status != 0) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONWARNING,
                  text(898, "Signature Loading Error"));
    dvkErrorClear();
    zpDigitalSigFree(identity);
    return;
  }
  CertificateEntry entry;
  const bool named = AddToCombo(identity->cert, &entry.text, &entry.data);
  zpDigitalSigFree(identity);
  if (!named) return;
  entry.data.file = cut511(path);
  const std::string keep(m_szPasswordUtf8);
  PlaceCertificateFile(m_entries, std::move(entry));
  RefillCertificateList(0);
  // The refill has selected entry 0, the new file. Handing over the accepted password keeps it
  // stored, so Sign need not ask for it again.
  SelectCertificate(keep);
}

// Writes five parallel lists, one line per file entry in each. An entry without an organisation
// adds " \n" to that list, so the lines after it keep their places. Token keys are left out
// because they are read from the token each time.
void DigitalSigDialog::StoreHistory() {
  WriteProfileInt(kDigitalSigSection, "signatureFileIndex", std::max(m_pAppearances->GetSelection(), 0));
  WriteProfileInt(kDigitalSigSection, "initCertificateSel", std::max(m_pCertificates->GetSelection(), 0));
  std::string texts, files, organisations, starts, ends;
  for (const CertificateEntry& entry : m_entries) {
    if (entry.data.store) continue;
    texts += entry.text.utf8_string() + "\n";
    AppendHistoryField(files, entry.data.file);
    AppendHistoryField(organisations, entry.data.organisation);
    AppendHistoryField(starts, entry.data.validFrom);
    AppendHistoryField(ends, entry.data.validTo);
  }
  WriteProfileString(kDigitalSigSection, "Certificate", wxString::FromUTF8(texts));
  WriteProfileString(kDigitalSigSection, "CertificateFileName", wxString::FromUTF8(files));
  WriteProfileString(kDigitalSigSection, "Organisations", wxString::FromUTF8(organisations));
  WriteProfileString(kDigitalSigSection, "StartTimes", wxString::FromUTF8(starts));
  WriteProfileString(kDigitalSigSection, "EndTimes", wxString::FromUTF8(ends));
}

// A wrong PIN brings the prompt back; any other failure is shown and ends the attempt.
bool DigitalSigDialog::OpenTokenIdentity(const CertificateData& data) {
  const std::string module = tokenModule();
  for (int attempt = 0;; ++attempt) {
    SigPasswordDlg ask(attempt);
    if (ask.DoModal() != IDOK) return false;
    std::string pin = ask.m_strPassword.utf8_string();
    ask.m_strPassword.clear();
    zpDigitalSig* identity = zpDigitalSigPkcs11(module.c_str(), data.token.token.c_str(), pin.c_str(),
                                                data.token.key.empty() ? nullptr : data.token.key.c_str());
    // Wiped before the status is looked at, so no way out of the loop leaves the PIN in this
    // string.
    zpSecWipe(pin.data(), pin.size());
    if (identity->status == 0) {
      // An earlier Sign may have left an identity here; it is released before the new one takes
      // its place.
      zpDigitalSigFree(m_pWinCert);
      m_pWinCert = identity;
      return true;
    }
    const int status = identity->status;
    zpDigitalSigFree(identity);
    if (status != DVK_ERR_PASSWORD) {
      AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONWARNING);
      dvkErrorClear();
      return false;
    }
    dvkErrorClear();
  }
}

bool DigitalSigDialog::TransferDataFromWindow() {
  // Comes before the checks, so newly added files are remembered even when Sign is then turned
  // down.
  StoreHistory();
  const int at = m_pCertificates->GetSelection();
  if (at < 0 || at >= static_cast<int>(m_entries.size())) {
    AfxMessageBox(text(896, "Please enter the file name of the Certificate to sign the document with"),
                  MB_OK | MB_ICONERROR);
    return false;
  }
  const CertificateEntry& entry = m_entries[at];
  if (entry.data.store) {
    if (!OpenTokenIdentity(entry.data)) return false;
  } else {
    if (!dvkFileExists(entry.data.file.c_str())) {
      AfxMessageBox(text(897, "Cannot open certificate file.\nPlease check the file name and try again.\n\n") + entry.text,
                    MB_OK | MB_ICONERROR);
      return false;
    }
    std::string password(m_szPasswordUtf8);
    const bool opened = OpenCertificateFile(entry.data.file, password);
    // Stores what the prompt accepted, for GetSigner to open the file again. It runs before the
    // result is tested so that the local copy is wiped after a cancel too.
    SetPassword(password);
    zpSecWipe(password.data(), password.size());
    if (!opened) return false;
    copyField(m_szCertFile, entry.data.file);
  }
  // Blanks the token records, so it must come after OpenTokenIdentity, which reads the token and
  // key names from them.
  FreeCertificateData();
  // The signature image becomes the frame's current one.
  const int image = m_pImages->IsEnabled() ? m_pImages->GetSelection() : wxNOT_FOUND;
  if (ViewHost* host = ViewHost::Get()) {
    // The choice was filled in the order of the host's images, so its index is also the host's;
    // wxNOT_FOUND is passed on when there is no image.
    host->SetSignatureIndex(image);
    host->SelectSignature();
  }
  if (image != wxNOT_FOUND && image < static_cast<int>(m_imageNames.size()))
    WriteProfileString(kDigitalSigSection, "SignatureImage", m_imageNames[image]);
  SaveWindowPosition("DigitalSig", this);
  return true;
}

void DigitalSigDialog::FreeCertificateData() {
  // The records hold no identities of their own: a token's is opened only at Sign and kept in
  // m_pWinCert for GetSigner.
  for (CertificateEntry& entry : m_entries) entry.data.token = ZPTokenIdentity{};
}

// Does not store the history, so a file added with Browse is forgotten unless Sign was pressed.
void DigitalSigDialog::OnCancel() {
  FreeCertificateData();
  dvkErrorClear();
  SaveWindowPosition("DigitalSig", this);
}

void DigitalSigDialog::OnDefineImage() {
  if (ViewHost* host = ViewHost::Get()) host->RunCommand(kDefineImageCommand);
  // Filled again because the command may have changed the host's images; the selection starts once
  // more from the name in the profile.
  FillSignatureImages();
}

zpDigitalSig* DigitalSigDialog::GetSigner() {
  // A token identity goes out once, and m_pWinCert is null afterwards. A certificate file is
  // instead opened anew at each call, giving the caller a separate identity every time.
  if (m_pWinCert) return std::exchange(m_pWinCert, nullptr);
  if (!m_szCertFile[0]) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "Digital Signature not supplied!");
    return nullptr;
  }
  zpDigitalSig* identity = zpDigitalSigPfx(m_szCertFile, m_szPasswordUtf8);
  if (identity->status != 0) {
    zpDigitalSigFree(identity);
    return nullptr;
  }
  return identity;
}
