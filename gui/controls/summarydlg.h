// "Summarise": the consent to the online summary service (asked once) and the dialog that sends
// the whole document's text or the editor's selection to the service and shows the summary.
// The service's address and key are settings of the installation in the profile; a build names
// none, and without an address the dialog says so and sends nothing:
//   "Summary"/"Address"         the service ("/cgi-local/tavelochat.py?..." is appended)
//   "Summary"/"Key"             the subscription key sent with each request (never shown or logged)
//   "Settings"/"PrivacyAddress" the privacy policy page; the language code is appended
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
struct ZPDoc;
struct ZPTLSelect;

// The languages of the result, in the order of the box, with the code sent for each.
struct SummaryLanguage {
  const char* name;
  const char* code;
};
constexpr int kSummaryLanguageCount = 26;
constexpr int kSummaryDefaultLanguage = 6;  // "English"
const SummaryLanguage& GetSummaryLanguage(int index);

// The longest document text sent, in 16-bit units: the request holds up to six bytes a unit.
constexpr size_t kSummaryMaxUnits = size_t(8) << 20;

// Error codes shown in the result box.
enum : int {
  SUMMARY_NO_TEXT = 2,       // the text to summarise could not be had
  SUMMARY_NO_MEMORY = 3,     // the request could not be built
  SUMMARY_NO_REPLY = 4,      // the request failed or the reply was empty
  SUMMARY_SERVICE_ERROR = 9, // the service answered with one of its error codes
  SUMMARY_NO_SUMMARY = 10,   // the reply held neither a summary nor a message
};

wxString GetSummaryServiceAddress();
std::string GetSummaryServiceKey();
// The privacy page for the language code ("en" when empty); empty when none is set.
wxString GetPrivacyAddress(const wxString& languageCode);

// "[{"Text":"..."}]" with the text escaped unit by unit: tab, line feed, carriage return, the
// quotation mark and the backslash as \t \n \r \" \\, other units outside 32..126 as \uXXXX.
std::string SummaryRequestBody(const std::u16string& text);
// The service address followed by the query of the request; length is 0 short, 1 medium, 2 long.
std::string SummaryRequestUrl(const wxString& address, const wxString& uiLanguage, int language, int length);
// Replaces the JSON escapes \" \\ \n \r \t and \uXXXX (as UTF-8) in place; other bytes stay.
void SummaryUnescapeReply(std::string& reply);
// The summary in an unescaped reply: 0 with *summary (UTF-8), SUMMARY_SERVICE_ERROR or
// SUMMARY_NO_SUMMARY.
int SummaryParseReply(const std::string& reply, std::string* summary);
// POSTs body as JSON with the key to url; 0 with the reply, or SUMMARY_NO_REPLY (a failure, an
// empty reply, a reply over 4 MiB, a redirection to another host, which would receive the key).
int SummaryPost(const std::string& url, const std::string& key, const std::string& body, std::string* reply);
// "Error at summarising. Error code: %d".
wxString SummaryErrorText(int code);

// The consent to the terms of the service; OK is "&Agree and proceed".
class CSumGdprDialog : public CBCGPDialogStyled {
 public:
  CSumGdprDialog(wxWindow* parent, const wxString& languageCode);
  wxButton* GetAgreeButton() const { return m_pAgree; }
  wxString GetPrivacyLink() const { return m_strPrivacy; }

 private:
  wxButton* m_pAgree = nullptr;
  wxString m_strPrivacy;
};

class CSummaryDialog : public CBCGPDialogStyled {
 public:
  // Gives the whole document's text: 0 with the text, or an error code with its text recorded.
  using DocumentText = std::function<int(std::u16string* text)>;
  // The whole text of the document, pages that fail to read left out; a document with pages of
  // which none could be read gives DVK_ERR_READ_FAILED, one whose text is longer than
  // kSummaryMaxUnits gives DVK_ERR_LIMIT_CHECK (a request that size is not built).
  static DocumentText WholeDocumentText(ZPDoc* doc);
  // selection: the editor's text selection (null when there is none); kept, not owned.
  CSummaryDialog(wxWindow* parent, ZPTLSelect* selection, DocumentText documentText, const wxString& uiLanguage);

  void OnBnClickedSummarise();
  void OnCopy();
  // Close: stores the choices and ends the dialog.
  void OnClose();
  bool TransferDataFromWindow() override;

  wxRadioButton* GetWholeRadio() const { return m_pWhole; }
  wxRadioButton* GetSelectedRadio() const { return m_pSelected; }
  wxRadioButton* GetLengthRadio(int length) const { return m_pLength[length]; }
  wxChoice* GetLanguageBox() const { return m_pLanguage; }
  wxTextCtrl* GetResult() const { return m_pResult; }
  wxButton* GetCopyButton() const { return m_pCopy; }
  wxButton* GetSummariseButton() const { return m_pSummarise; }

 private:
  void StoreData();
  void UpdateCopy();
  int SourceText(std::u16string* text);

  wxRadioButton* m_pWhole = nullptr;
  wxRadioButton* m_pSelected = nullptr;
  wxRadioButton* m_pLength[3] = {};
  wxButton* m_pSummarise = nullptr;
  wxChoice* m_pLanguage = nullptr;
  wxTextCtrl* m_pResult = nullptr;
  wxButton* m_pCopy = nullptr;
  int m_nSource = 0;
  int m_nLength = 0;
  int m_nLanguage = kSummaryDefaultLanguage;
  ZPTLSelect* m_pSelection = nullptr;
  DocumentText m_documentText;
  wxString m_strUiLanguage;
};
