// The "Sign Document" dialog: the identity that signs (a PKCS#12 certificate file, remembered with
// its details in the profile, or a key of a PKCS#11 token), the appearance of the visible
// signature and the hand-written signature image shown in it. The caller takes the identity with
// GetSigner after Sign; the signature itself is made when the document is saved.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"
#include "security/zpsigidentity.h"

class wxButton;
class wxChoice;
class wxTextCtrl;
struct SignatureImage;
typedef struct x509_st X509;

// The record of one entry of the certificate list.
struct CertificateData {
  bool store = false;         // a key of a token (the store), else a certificate file
  std::string file;           // a file entry's path
  ZPTokenIdentity token;      // a store entry's token and key
  std::string organisation;   // the subject's organisation
  std::string validFrom;      // locale time and date of the validity's start
  std::string validTo;        // and of its end
};

// One entry: the text the list shows and its record.
struct CertificateEntry {
  wxString text;
  CertificateData data;
};

// Profile section and keys.
inline constexpr const char* kDigitalSigSection = "DigitalSig";
inline constexpr int kMaxCertificateEntries = 20;

// The pieces of a stored detail list: split at every "\n", positions kept (a piece that is a single
// blank is empty; nothing after the last "\n").
std::vector<std::string> CertificateHistoryPieces(const std::string& stored);
// Appends one value to a detail list: the value, or a single blank for an empty one, then "\n".
void AppendHistoryField(std::string& list, const std::string& value);
// A chosen certificate file goes first: an entry of the same path leaves its place; when the list
// then holds kMaxCertificateEntries entries, the last file entry goes (when more than one file
// entry came before the one removed, or none was removed and there is more than one file entry).
void PlaceCertificateFile(std::vector<CertificateEntry>& entries, CertificateEntry entry);
// The image entry to select: the last name equal to wanted, else the first (0); -1 without names.
int SignatureImageSelection(const std::vector<std::string>& names, const std::string& wanted);
// The appearance file of an appearance name: the folder, "/", the name, ".pdf".
std::string SignatureAppearancePath(const std::string& folder, const wxString& name);
// The "*.pdf" files of the folder without their extension, in the order found; none for an absent
// folder.
std::vector<wxString> ListSignatureAppearances(const std::string& folder);

class DigitalSigDialog : public CBCGPDialogStyled {
 public:
  // The window and its controls are made at once; the lists are filled by OnInitDialog.
  explicit DigitalSigDialog(wxWindow* parent);
  ~DigitalSigDialog() override;

  virtual bool OnInitDialog();
  // OnInitDialog, then the modal run (or the test hook).
  int DoModal() override;
  // Sign: false (the dialog stays) when no certificate is chosen, its file is missing or its
  // password dialog is cancelled.
  bool TransferDataFromWindow() override;

  // After Sign: the identity (the caller owns it), or null with the error recorded when it does
  // not open.
  zpDigitalSig* GetSigner();
  const char* GetAppearanceFile() const { return m_szAppearanceFile; }

  // The display name of a certificate with its details into a record; false for a certificate
  // with neither a common name nor an e-mail address.
  static bool AddToCombo(X509* cert, wxString* text, CertificateData* record);
  // Opens the file with the password, asking for it (SigPasswordDlg) while it is refused; false
  // when the user cancelled. password gets what opened it.
  bool OpenCertificateFile(const std::string& path, std::string& password);
  // Browse's second half: the chosen file into the list, first and selected.
  void AddCertificateFile(const std::string& path);
  void OnBrowse();
  void OnCancel();
  void OnDefineImage();
  void SelectCertificate(const std::string& password);
  void SetAppearance(int index);
  void FillAppearances();
  void FillSignatureImages();

  wxChoice* GetCertificateList() const { return m_pCertificates; }
  wxChoice* GetAppearanceList() const { return m_pAppearances; }
  wxChoice* GetImageList() const { return m_pImages; }
  wxTextCtrl* GetOrganisationEdit() const { return m_pOrganisation; }
  wxTextCtrl* GetValidFromEdit() const { return m_pValidFrom; }
  wxTextCtrl* GetValidToEdit() const { return m_pValidTo; }
  const std::vector<CertificateEntry>& GetEntries() const { return m_entries; }

  char m_szCertFile[512] = {};
  char m_szPasswordUtf8[512] = {};
  char m_szAppearanceFile[512] = {};
  zpDigitalSig* m_pWinCert = nullptr;

 private:
  void LoadCertificateHistory();
  void LoadCertificateData(const char* key, std::string CertificateData::*field);
  void ShowCertificateDetails();
  void StoreHistory();
  void RefillCertificateList(int select);
  void FreeCertificateData();
  void SetPassword(const std::string& password);
  // A token's key at Sign: its PIN asked for until the token takes it; false when cancelled.
  bool OpenTokenIdentity(const CertificateData& data);

  std::vector<CertificateEntry> m_entries;
  std::vector<wxString> m_imageNames;
  wxChoice* m_pCertificates = nullptr;
  wxChoice* m_pAppearances = nullptr;
  wxChoice* m_pImages = nullptr;
  wxTextCtrl* m_pOrganisation = nullptr;
  wxTextCtrl* m_pValidFrom = nullptr;
  wxTextCtrl* m_pValidTo = nullptr;
  wxButton* m_pDefine = nullptr;
  bool m_bInitDone = false;
};
