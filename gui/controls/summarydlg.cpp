// The summary service's request and reply, and the consent and summary dialogs.
#include "gui/controls/summarydlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "edit/zptlcopy.h"
#include "export/zpdoctext.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/xhyperlink.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/http.h"

namespace {

// The position in this table is the language's number everywhere: the entry in the choice box, the
// argument of GetSummaryLanguage and the "Language" value kept in the profile. Reordering the rows
// would change the meaning of stored values and of kSummaryDefaultLanguage, which is row 6. A
// count larger than the number of rows would leave null names at the end.
constexpr SummaryLanguage kLanguages[kSummaryLanguageCount] = {
    {"Bulgarian", "bg"},  {"Catalan", "ca"},   {"Croatian", "hr"},   {"Czech", "cs"},       {"Danish", "da"},
    {"Dutch", "nl"},      {"English", "en-gb"}, {"Estonian", "et"},  {"Finnish", "fi"},     {"French", "fr"},
    {"German", "de"},     {"Hungarian", "hu"}, {"Indonesian", "id"}, {"Italian", "it"},     {"Latvian", "lv"},
    {"Lithuanian", "lt"}, {"Norwegian", "no"}, {"Polish", "pl"},     {"Portuguese", "pt-pt"}, {"Romanian", "ro"},
    {"Russian", "ru"},    {"Slovak", "sk"},    {"Slovenian", "sl"},  {"Spanish", "es"},     {"Swedish", "sv"},
    {"Turkish", "tr"},
};

// A summary is a few paragraphs; a reply beyond this is refused, so a broken or hostile server
// cannot fill the memory.
constexpr size_t kMaxReply = size_t(4) << 20;
// Gives 0 to 15 for a hexadecimal digit of either case and -1 for any other character, which the
// caller uses to reject a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one to three bytes, which covers codes up to 0xFFFF, the most that four hexadecimal
// digits can give. The caller keeps surrogates out. For example 0xE9 becomes C3 A9, and 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The constructor of CSummaryDialog reads the choices from this section and TransferDataFromWindow
// writes them back, so both must use the same name.
constexpr const char* kProfileSection = "SummaryDlg";

}  // namespace

// An index out of range gives the default row instead of reading past the table: 26 or -1 both
// give row 6.
const SummaryLanguage& GetSummaryLanguage(int index) {
  return kLanguages[index >= 0 && index < kSummaryLanguageCount ? index : kSummaryDefaultLanguage];
}

// Reads the profile at each call, so a changed setting counts from the next request on. A value
// that IsWebAddress rejects is treated like a missing one, and callers need to test only for
// empty.
wxString GetSummaryServiceAddress() {
  const wxString value = GetProfileString("Summary", "Address").Strip(wxString::both);
  return IsWebAddress(value.utf8_string()) ? value : wxString();
}

std::string GetSummaryServiceKey() { return GetProfileString("Summary", "Key").Strip(wxString::both).utf8_string(); }

wxString GetPrivacyAddress(const wxString& languageCode) {
  const wxString value = GetProfileString("Settings", "PrivacyAddress").Strip(wxString::both);
  if (!IsWebAddress(value.utf8_string())) return {};
  // The code is joined on without a separator, so the setting has to end where the code belongs: a
  // value ending in "lang=" with the code "de" ends in "lang=de".
  return value + (languageCode.empty() ? wxString("en") : languageCode);
}

std::string SummaryRequestBody(const std::u16string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "[{\"Text\":\"";
  // Only a first estimate: a unit takes one to six bytes, and the string grows by itself if the
  // text needs more than three on average.
  out.reserve(text.size() * 3 + 16);
  for (char16_t unit : text) {
    switch (unit) {
      case u'\t': out += "\\t"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      default:
        if (unit < 32 || unit > 126) {
          out += "\\u";
          // Takes the four hexadecimal digits from the highest down: 0x20AC gives 2, 0, A and C at
          // shifts 12, 8, 4 and 0.
          for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
        } else {
          out += char(unit);
        }
    }
  }
  out += "\"}]";
  return out;
}

std::string SummaryRequestUrl(const wxString& address, const wxString& uiLanguage, int language, int length) {
  char query[256];
  // The length goes out as 1 to 3, one above the index of the radio button, and an index out of
  // range counts as 0. With an empty uiLanguage, language 6 and length 1 the query has uilang=en,
  // lang=en-gb and length=2.
  snprintf(query, sizeof query, "/cgi-local/tavelochat.py?api=summarize&uilang=%s&api-version=1.1&lang=%s&length=%d",
           uiLanguage.empty() ? "en" : uiLanguage.utf8_string().c_str(), GetSummaryLanguage(language).code,
           (length >= 0 && length <= 2 ? length : 0) + 1);
  // The query starts with a slash, so slashes at the end of the address are removed to avoid a
  // double one.
  std::string base = address.utf8_string();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + query;
}

// Works in one pass over the reply, so the result of one escape is never read as the start of
// another: two backslashes followed by n give a backslash and an n, not a line feed. No escape is
// longer decoded than encoded, so the space reserved is enough.
void SummaryUnescapeReply(std::string& reply) {
  std::string out;
  out.reserve(reply.size());
  for (size_t i = 0; i < reply.size(); i++) {
    const char c = reply[i];
    // A backslash that is the last byte has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= reply.size()) {
      out += c;
      continue;
    }
    const char next = reply[i + 1];
    switch (next) {
      case '"': out += '"'; i++; continue;
      case '\\': out += '\\'; i++; continue;
      case 'n': out += '\n'; i++; continue;
      case 'r': out += '\r'; i++; continue;
      case 't': out += '\t'; i++; continue;
      default: break;
    }
    // The four digits are at i + 2 to i + 5, so the last of them must still lie inside the reply.
    // A shorter tail is copied unchanged.
    if (next == 'u' && i + 5 < reply.size()) {
      unsigned code = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6; k++) {
        const int v = hexValue(reply[k]);
        if (v < 0) hex = false;
        code = code * 16 + unsigned(v < 0 ? 0 : v);
      }
      // A lone surrogate has no UTF-8 form; it stays as it came.
      if (hex && (code < 0xD800 || code > 0xDFFF)) {
        appendUtf8(out, code);
        i += 5;
        continue;
      }
    }
    // An escape that was not decoded keeps its backslash; the next turn of the loop copies the
    // character after it.
    out += c;
  }
  reply.swap(out);
}

// Searches for fixed strings instead of parsing JSON, so the exact spelling and spacing of the
// markers matter. Error codes are looked for first, then a translation, then a message. The
// summary is cleared at the start, so it is empty after every error return.
int SummaryParseReply(const std::string& reply, std::string* summary) {
  summary->clear();
  for (const char* code : {"400000", "500", "501", "502", "503"}) {
    const std::string member = std::string("\"code\":") + code;
    // Goes on to later matches, so a longer number such as 5001 does not hide a real 500 further
    // on.
    for (size_t at = reply.find(member); at != std::string::npos; at = reply.find(member, at + 1)) {
      // "\"code\":5001" is not 500.
      const size_t after = at + member.size();
      if (after >= reply.size() || !isdigit(static_cast<unsigned char>(reply[after]))) return SUMMARY_SERVICE_ERROR;
    }
  }
  const size_t translations = reply.find("\"translations\":");
  if (translations != std::string::npos) {
    const size_t text = reply.find("\"text\":", translations);
    // A failed search hands npos on to the next step, so the one test of close below covers a
    // missing text member, a missing <p> and a missing </p>. Only what stands between the first
    // pair of marks is taken: "<p>Hi</p>" gives "Hi", as open + 3 skips the opening mark.
    const size_t open = text == std::string::npos ? text : reply.find("<p>", text);
    const size_t close = open == std::string::npos ? open : reply.find("</p>", open + 3);
    if (close == std::string::npos) return SUMMARY_NO_SUMMARY;
    *summary = reply.substr(open + 3, close - open - 3);
    return 0;
  }
  // Reached only when there are no translations. The message is returned with 0 like a summary, so
  // the dialog shows it as the result.
  const std::string message = "\"message\": \"";
  const size_t at = reply.find(message);
  if (at == std::string::npos) return SUMMARY_NO_SUMMARY;
  const size_t start = at + message.size();
  // The message ends at a quotation mark followed by two closing braces. The reply is already
  // unescaped, so a plain quotation mark may belong to the message itself.
  const size_t end = reply.find("\"}}", start);
  if (end == std::string::npos) return SUMMARY_NO_SUMMARY;
  *summary = reply.substr(start, end - start);
  return 0;
}

int SummaryPost(const std::string& url, const std::string& key, const std::string& body, std::string* reply) {
  reply->clear();
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return SUMMARY_NO_REPLY;
  const std::string keyValue = key;
  // The headers and the request hold plain pointers into keyValue, url and body, which must all
  // stay alive and unchanged until dvkHttpRequest returns.
  const DVKHttpHeader headers[] = {{"Ocp-Apim-Subscription-Key", keyValue.c_str(), true},
                                   {"Content-Type", "application/json; charset=UTF-8", false}};
  DVKHttpRequest request;
  request.url = url.c_str();
  request.post = true;
  request.headers = headers;
  request.headerCount = 2;
  request.body = body.data();
  request.bodyLength = body.size();
  request.reply = buffer;
  request.maxReply = kMaxReply;
  // The service without its key answers nothing useful: a redirection elsewhere is refused.
  request.stayOnHost = true;
  request.userAgent = "curl/7.81.0";
  const int rc = dvkHttpRequest(&request);
  // The caller learns of a failure only through the return value, so the recorded error is dropped
  // here and does not linger for later code.
  dvkErrorClear();
  // The bytes are copied out before the buffer is freed. After a failure nothing is copied, so
  // even a partly received reply ends as SUMMARY_NO_REPLY.
  if (rc == 0 && buffer->length > 0) reply->assign(buffer->data, size_t(buffer->length));
  dvkBufferFree(buffer);
  return reply->empty() ? SUMMARY_NO_REPLY : 0;
}

wxString SummaryErrorText(int code) { return wxString::Format("Error at summarising. Error code: %d", code); }

// ---- The consent dialog -----------------------------------------------------------------------

CSumGdprDialog::CSumGdprDialog(wxWindow* parent, const wxString& languageCode) {
  Create(parent, wxID_ANY, "Summarise");
  static const char* const kTexts[] = {
      "Thank you for using the Brivel AI functions.",
      "In order to use the AI functions, the content to be analyzed is transferred electronically to a service provider.",
      "Please review the terms and conditions. You must accept them to be able to use this function.",
      "- I confirm that I am entitled to transfer the data.",
      "- I confirm that the content I am transferring does not include any data revealing racial or ethic origin, "
      "political opinions, religious or philosophical beliefs, or trade union membership of a natural person.",
      "- I confirm that the content does not include genetic data, biometric data for the purpose of uniquely "
      "identifying a natural person, data concerning health or data concerning a natural person's sex life or sexual "
      "orientation.",
      "- I understand that the AI-generated text has not been fact-checked by a human and may contain wrong "
      "information or other errors.",
      "- I confirm that I will not base decisions on the AI-generated text. I agree to fact-check any information "
      "contained in the AI-generated text.",
  };
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (const char* text : kTexts) {
    auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text));
    label->Wrap(FromDIP(600));
    // No border at the bottom: each text brings its own gap above, so the gaps between texts do
    // not add up to double.
    column->Add(label, 0, wxALL & ~wxBOTTOM, FromDIP(8));
  }
  // Must come before the link is built, since its address, tooltip and enabled state all depend on
  // it.
  m_strPrivacy = GetPrivacyAddress(languageCode);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Without a privacy address there is nothing to link to; the button says so by being disabled.
  auto* privacy = new CXHyperLink;
  privacy->m_bToolTip = !m_strPrivacy.empty();
  privacy->Create(this, wxID_ANY, "Our privacy policy",
                  m_strPrivacy.empty() ? wxString("https://localhost/") : m_strPrivacy);
  privacy->Enable(!m_strPrivacy.empty());
  buttons->Add(privacy, 0, wxALIGN_CENTER_VERTICAL);
  buttons->AddStretchSpacer();
  // The standard identifiers let the toolkit end the dialog with wxID_OK or wxID_CANCEL, so no
  // handlers are bound. As the default button, this one also answers Enter.
  m_pAgree = new wxButton(this, wxID_OK, "&Agree and proceed");
  m_pAgree->SetDefault();
  buttons->Add(m_pAgree, 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cance&l"));
  column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(column);
}

// ---- The summary dialog -----------------------------------------------------------------------

CSummaryDialog::CSummaryDialog(wxWindow* parent, ZPTLSelect* selection, DocumentText documentText,
                               const wxString& uiLanguage)
    : m_pSelection(selection), m_documentText(std::move(documentText)), m_strUiLanguage(uiLanguage) {
  Create(parent, wxID_ANY, "Summarise", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // The stored choices are checked before use, because m_nLength indexes an array of three buttons
  // and m_nLanguage the language table. Without a selection the source is the whole document,
  // whatever the profile says.
  m_nSource = m_pSelection ? GetProfileInt(kProfileSection, "Source", 0) : 0;
  if (m_nSource != 1) m_nSource = 0;
  m_nLength = GetProfileInt(kProfileSection, "Length", 0);
  if (m_nLength < 0 || m_nLength > 2) m_nLength = 0;
  m_nLanguage = GetProfileInt(kProfileSection, "Language", kSummaryDefaultLanguage);
  if (m_nLanguage < 0 || m_nLanguage >= kSummaryLanguageCount) m_nLanguage = kSummaryDefaultLanguage;

  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* choices = new wxBoxSizer(wxHORIZONTAL);
  auto* source = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
  // wxRB_GROUP starts a new group of radio buttons. It is set here and on the first length button,
  // so choosing a length does not clear the source.
  m_pWhole = new wxRadioButton(source->GetStaticBox(), wxID_ANY, "&Whole document", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pSelected = new wxRadioButton(source->GetStaticBox(), wxID_ANY, "Selected &text");
  source->Add(m_pWhole, 0, wxALL, gap);
  source->Add(m_pSelected, 0, wxALL, gap);
  choices->Add(source, 1, wxEXPAND | wxRIGHT, gap);
  auto* length = new wxStaticBoxSizer(wxVERTICAL, this, "Text length");
  const char* const lengths[] = {"&Short", "&Medium", "&Long"};
  for (int i = 0; i < 3; i++) {
    m_pLength[i] = new wxRadioButton(length->GetStaticBox(), wxID_ANY, lengths[i], wxDefaultPosition, wxDefaultSize,
                                     i == 0 ? wxRB_GROUP : 0);
    length->Add(m_pLength[i], 0, wxALL, gap);
  }
  choices->Add(length, 1, wxEXPAND);
  column->Add(choices, 0, wxEXPAND | wxALL, gap);

  auto* languageRow = new wxBoxSizer(wxHORIZONTAL);
  languageRow->Add(new wxStaticText(this, wxID_ANY, "&Language of result:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pLanguage = new wxChoice(this, wxID_ANY);
  // Appended in table order, so the box's selection can be used directly as the language number.
  for (const SummaryLanguage& language : kLanguages) m_pLanguage->Append(language.name);
  languageRow->Add(m_pLanguage, 1);
  // Has no standard identifier, so pressing it, or Enter as the default, leaves the dialog open
  // for another summary.
  m_pSummarise = new wxButton(this, wxID_ANY, "Summari&se");
  m_pSummarise->SetDefault();
  languageRow->Add(m_pSummarise, 0, wxLEFT, gap);
  column->Add(languageRow, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

  column->Add(new wxStaticText(this, wxID_ANY, "&Result:"), 0, wxLEFT | wxTOP, gap);
  m_pResult = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(460, 220)),
                             wxTE_MULTILINE | wxTE_READONLY);
  column->Add(m_pResult, 1, wxEXPAND | wxALL, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pCopy = new wxButton(this, wxID_ANY, "&Copy");
  buttons->Add(m_pCopy);
  buttons->AddStretchSpacer();
  // wxID_OK: the toolkit's own OK handling stores the choices (TransferDataFromWindow).
  buttons->Add(new wxButton(this, wxID_OK, "Cl&ose"));
  column->Add(buttons, 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(column);

  m_pWhole->SetValue(m_nSource == 0);
  m_pSelected->SetValue(m_nSource == 1);
  m_pSelected->Enable(m_pSelection != nullptr);
  m_pLength[m_nLength]->SetValue(true);
  m_pLanguage->SetSelection(m_nLanguage);
  UpdateCopy();

  m_pSummarise->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSummarise(); });
  m_pCopy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); });
  // SetValue on the box raises this event too, so Copy follows the box on every path, including
  // the early returns of OnBnClickedSummarise.
  m_pResult->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateCopy(); });
}

CSummaryDialog::DocumentText CSummaryDialog::WholeDocumentText(ZPDoc* doc) {
  // The function keeps only the pointer, so the document must outlive every dialog that holds the
  // function.
  return [doc](std::u16string* text) {
    ZPDocTextCount counts{};
    if (int code = zpDocGetPlainText(doc, kSummaryMaxUnits, text, &counts)) return code;
    // Some failed pages are accepted as long as one was read: 2 read and 1 failed is a success, 0
    // read and 3 failed is an error. A document with no pages at all gives an empty text and 0.
    if (counts.pages == 0 && counts.failedPages > 0) {
      DVKERR(DVK_ERR_READ_FAILED, "None of the %d pages of the document could be read", counts.failedPages);
      return int(DVK_ERR_READ_FAILED);
    }
    return 0;
  };
}

// Copies the state of the controls into the members that SourceText, the request and the profile
// use, so it has to run before any of them.
void CSummaryDialog::StoreData() {
  m_nSource = m_pSelection && m_pSelected->GetValue() ? 1 : 0;
  for (int i = 0; i < 3; i++)
    if (m_pLength[i]->GetValue()) m_nLength = i;
  const int language = m_pLanguage->GetSelection();
  // GetSelection gives wxNOT_FOUND, a negative number, when nothing is chosen; that becomes the
  // default language.
  m_nLanguage = language >= 0 && language < kSummaryLanguageCount ? language : kSummaryDefaultLanguage;
}

void CSummaryDialog::UpdateCopy() { m_pCopy->Enable(!m_pResult->IsEmpty()); }

int CSummaryDialog::SourceText(std::u16string* text) {
  text->clear();
  if (m_nSource == 1) {
    // Both results are heap blocks freed here. The copy is no longer needed once its text is made,
    // and free accepts null, so it is released before the text is tested.
    ZPTLCopy* copy = zpTLCopy(m_pSelection);
    ichar* units = copy ? zpTLCopyToText(copy) : nullptr;
    free(copy);
    if (!units) return SUMMARY_NO_TEXT;
    // The text ends at the first zero unit.
    for (const ichar* p = units; *p; p++) *text += char16_t(*p);
    free(units);
    return 0;
  }
  // Calling an empty std::function would throw, so a dialog built without a text source reports
  // that the function is not available instead.
  if (!m_documentText) return dvkErrorNotInVersion("CSummaryDialog::OnBnClickedSummarise");
  return m_documentText(text);
}

// Runs the whole request inside the click: it stores the choices, checks the address, gets the
// text, posts it, then unescapes and parses the reply. The handler does not return until the
// service has answered or failed. Whatever the outcome, the result box gets a summary, a message
// or an error text.
void CSummaryDialog::OnBnClickedSummarise() {
  StoreData();
  const wxString address = GetSummaryServiceAddress();
  // Tested before the text is fetched, so a document is not read in vain.
  if (address.empty()) {
    m_pResult->SetValue("No address of a summary service is set, so nothing was sent.");
    return;
  }
  wxBusyCursor wait;
  std::u16string text;
  int code = SourceText(&text);
  std::string summary;
  if (code == DVK_ERR_NOT_IN_VERSION) {
    // Said in words: an error number would not tell the user that the source is what is missing.
    m_pResult->SetValue(m_nSource == 1 ? "Summarising the selected text is not available in this version."
                                       : "Summarising the whole document is not available in this version.");
    dvkErrorClear();
    return;
  }
  if (code != 0) {
    // Too long or out of memory: the request cannot be built; anything else: no text to send.
    code = code == DVK_ERR_LIMIT_CHECK || code == DVK_ERR_NO_MEMORY ? SUMMARY_NO_MEMORY : SUMMARY_NO_TEXT;
    dvkErrorClear();
  } else {
    std::string reply;
    code = SummaryPost(SummaryRequestUrl(address, m_strUiLanguage, m_nLanguage, m_nLength), GetSummaryServiceKey(),
                       SummaryRequestBody(text), &reply);
    if (code == 0) {
      SummaryUnescapeReply(reply);
      code = SummaryParseReply(reply, &summary);
    }
  }
  m_pResult->SetValue(code == 0 ? wxString::FromUTF8(summary) : SummaryErrorText(code));
  UpdateCopy();
}

void CSummaryDialog::OnCopy() {
  long from = 0, to = 0;
  m_pResult->GetSelection(&from, &to);
  // With nothing selected in the box the whole result is copied.
  const wxString text = from != to ? m_pResult->GetRange(from, to) : m_pResult->GetValue();
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
  m_pResult->SetFocus();
  // Puts back the selection read at the start, so it is the same after copying.
  m_pResult->SetSelection(from, to);
  m_pResult->ShowPosition(from);
}

bool CSummaryDialog::TransferDataFromWindow() {
  StoreData();
  // Without a selection m_nSource is forced to 0. Writing that would overwrite the user's earlier
  // choice of "Selected text", so the stored value is left alone.
  if (m_pSelection) WriteProfileInt(kProfileSection, "Source", m_nSource);
  WriteProfileInt(kProfileSection, "Length", m_nLength);
  WriteProfileInt(kProfileSection, "Language", m_nLanguage);
  return CBCGPDialogStyled::TransferDataFromWindow();
}

void CSummaryDialog::OnClose() {
  // EndModal does not transfer data by itself, so the choices are stored explicitly first.
  // EndModal is valid only for a modal dialog; a modeless one is hidden and keeps its contents.
  TransferDataFromWindow();
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}
