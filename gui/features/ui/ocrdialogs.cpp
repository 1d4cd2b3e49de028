/*
 * Provides the dialogs around text recognition: choosing language and output style, picking pages
 * of a PDF, scanning into a new or existing document, and showing progress while the engine works.
 * The choice dialogs share one base; a derived constructor puts its rows into the base's upper
 * sizer and then closes the layout with a single FinishLayout call. Opening loads stored settings
 * into the controls, and OK checks the fields, copies them into members and writes the profile,
 * with the derived methods calling the base ones. The progress dialog stands apart and wraps one
 * blocking engine run.
 */
#include "gui/features/ui/ocrdialogs.h"

#include <charconv>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "content/pictures/zpocr.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/spelllanguages.h"
#include "gui/features/ui/ocrengine.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/dvkprogress.h"

namespace {

// A whole number in the field, or false.
bool fieldNumber(wxTextCtrl* field, long* out) {
  // The parse must use up the whole trimmed text: " 12 " gives 12, while "12a" stops at the letter
  // and fails. A number too large for long fails through ec. After a failure out means nothing,
  // since "12a" has already written 12 to it.
  const std::string text = field->GetValue().Trim(true).Trim(false).utf8_string();
  const char* end = text.c_str() + text.size();
  auto [at, ec] = std::from_chars(text.c_str(), end, *out);
  return !text.empty() && ec == std::errc() && at == end;
}

// Refuses a field that is no number from low to high, as the dialog framework's range messages
// do; the field keeps the focus.
bool rangeField(wxTextCtrl* field, int low, int high, int* out) {
  // The caller's value is written only after both checks pass, so it survives a refusal. Both
  // limits are themselves allowed; with low 1 and high 0, as for a document without pages, no
  // number passes.
  long value = 0;
  if (!fieldNumber(field, &value)) {
    AfxMessageBox("Enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    field->SetFocus();
    return false;
  }
  if (value < low || value > high) {
    AfxMessageBox(wxString::Format("Enter an integer between %d and %d.", low, high), MB_OK | MB_ICONEXCLAMATION);
    field->SetFocus();
    return false;
  }
  *out = (int)value;
  return true;
}

// Puts a label before a control in one row. The fixed label width lines up the controls of stacked
// rows, and the control stretches over the rest. The control must already exist with the same
// parent; the returned sizer belongs to the sizer it is added to.
wxSizer* labelled(wxWindow* parent, const wxString& label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(parent->FromDIP(90), -1));
  row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, parent->FromDIP(6));
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  return row;
}

}  // namespace

// Takes the display name of the language found through the preferences. Without preferences, a
// matching row or a name in that row, the answer is English.
std::string GetOcrDefaultLanguage() {
  const SpellLanguage* row = nullptr;
  AppPrefs* prefs = GetAppPrefs();
  if (prefs && appPrefsFindLanguage(prefs, &row) >= 0 && row && row->displayName) return row->displayName;
  return "English";
}

// ---- COCRDlg ----------------------------------------------------------------------------------

COCRDlg::COCRDlg(const wxString& title, const wxString& defaultLanguage, bool resolutionBox, wxWindow* parent)
    : m_strDefaultLanguage(defaultLanguage), m_bResolutionBox(resolutionBox) {
  // A longer name such as "English (UK)" is cut down to the plain one, because OnInitDialog
  // compares the whole name with the list.
  if (m_strDefaultLanguage.Find("English") != wxNOT_FOUND) m_strDefaultLanguage = "English";
  Create(parent, wxID_ANY, title);
  m_pColumn = new wxBoxSizer(wxVERTICAL);
  // Derived constructors fill this inner sizer later, yet their rows still stand above language
  // and style, since it joins the column first.
  m_pTop = new wxBoxSizer(wxVERTICAL);
  m_pColumn->Add(m_pTop, 0, wxEXPAND | wxALL, FromDIP(10));
  wxArrayString names;
  for (const char* name : kOcrLanguageNames) names.Add(name);
  m_pLanguage = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
  wxArrayString styles;
  styles.Add("Searchable Image");
  styles.Add("Editable Text");
  m_pStyle = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, styles);
  wxSizer* language = labelled(this, "Lan&guage:", m_pLanguage);
  wxSizer* style = labelled(this, "PDF &Style:", m_pStyle);
  // These are the controls that EnableRecognitionBoxes switches together; the resolution box is
  // not among them.
  m_recognition = {m_pLanguage, m_pStyle};
  m_pColumn->Add(language, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  m_pColumn->Add(style, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  // The resolution box stays hidden: the stored or default value is used.
  if (m_bResolutionBox) {
    wxArrayString values;
    for (const char* v : {"100", "150", "200", "300", "400", "600"}) values.Add(v);
    // Without the resolution box this pointer stays null, so later code tests it before use.
    m_pResolution = new wxComboBox(this, wxID_ANY, "600", wxDefaultPosition, wxDefaultSize, values);
    m_pResolution->Hide();
  }
}

// Adds the button row and fits the window to its contents, so it must run once, after the last
// control is in place; a row added later would not be counted in the size. OK and Cancel work
// through their standard ids, which wxDialog handles itself.
void COCRDlg::FinishLayout(const char* helpTopic) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  // The handler keeps only the pointer, so the topic text must outlive the dialog, as a string
  // literal does.
  help->Bind(wxEVT_BUTTON, [helpTopic](wxCommandEvent&) { ShowHelpTopic(helpTopic); });
  buttons->Add(help, 0, wxRIGHT, FromDIP(20));
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  m_pColumn->Add(buttons, 0, wxALL | wxALIGN_RIGHT, FromDIP(8));
  SetSizerAndFit(m_pColumn);
  ApplyVisualManagerStyle();
}

void COCRDlg::EnableRecognitionBoxes(bool enable) {
  for (wxWindow* w : m_recognition) w->Enable(enable);
}

bool COCRDlg::OnInitDialog() {
  m_nLanguage = GetProfileInt("OCRDlg", "OCR Language", -1);
  // -1 comes back when nothing is stored. The default language is then looked up by its exact
  // name, and entry 0 stays when no name matches.
  if (m_nLanguage == -1) {
    m_nLanguage = 0;
    // The count 26 recurs in the selection check below and in GetLanguageName. All of them must
    // agree with the length of kOcrLanguageNames, or an index could run past its end.
    for (int i = 0; i < 26; ++i)
      if (m_strDefaultLanguage == kOcrLanguageNames[i]) m_nLanguage = i;
  }
  m_nPdfStyle = GetProfileInt("OCRDlg", "PDF Output Style", 0);
  if (m_bResolutionBox) m_nResolution = GetProfileInt("OCRDlg", "Downsample To", 600);
  // An index out of range leaves the box empty, which selects English.
  m_pLanguage->SetSelection(m_nLanguage >= 0 && m_nLanguage < 26 ? m_nLanguage : 6);
  // Any stored style other than 1 shows as Searchable Image.
  m_pStyle->SetSelection(m_nPdfStyle == 1 ? 1 : 0);
  if (m_pResolution) m_pResolution->SetValue(wxString::Format("%d", m_nResolution));
  FixComboBoxCodePage(this);
  return true;
}

// Loads the settings before the window is shown, so each showing starts from the profile and
// selections made on the controls beforehand are replaced.
int COCRDlg::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

// wxDialog runs this on OK and stays open when it returns false. The profile is written after the
// resolution check, so a refusal stores nothing, though the language and style members have
// already changed by then.
bool COCRDlg::TransferDataFromWindow() {
  m_nLanguage = m_pLanguage->GetSelection();
  m_nPdfStyle = m_pStyle->GetSelection() == 1 ? 1 : 0;
  if (m_pResolution) {
    long value = 0;
    const std::string text = m_pResolution->GetValue().Trim(true).Trim(false).utf8_string();
    const char* end = text.c_str() + text.size();
    auto [at, ec] = std::from_chars(text.c_str(), end, value);
    // Any whole number from 100 to 1000 passes, so 250 is valid although the list lacks it;
    // "300dpi" leaves text behind the number and is refused.
    if (text.empty() || ec != std::errc() || at != end || value < 100 || value > 1000) {
      AfxMessageBox(wxString::Format("Enter an integer between %d and %d.", 100, 1000), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    m_nResolution = (int)value;
  }
  WriteProfileInt("OCRDlg", "OCR Language", m_nLanguage);
  WriteProfileInt("OCRDlg", "PDF Output Style", m_nPdfStyle);
  if (m_pResolution) WriteProfileInt("OCRDlg", "Downsample To", m_nResolution);
  return true;
}

// An index outside the list, such as the -1 of a choice without a selection, yields the first
// entry instead of a read outside the array.
const char* COCRDlg::GetLanguageName() const {
  return m_nLanguage >= 0 && m_nLanguage < 26 ? kOcrLanguageNames[m_nLanguage] : kOcrLanguageNames[0];
}

// ---- COCRPDFDlg -------------------------------------------------------------------------------

COCRPDFDlg::COCRPDFDlg(int currentPage, int pageCount, const wxString& defaultLanguage, wxWindow* parent)
    : COCRDlg("Recognise Text (OCR)", defaultLanguage, true, parent),
      m_nPageCount(pageCount),
      m_nFrom(currentPage),
      m_nTo(pageCount) {
  // The style wxRB_GROUP starts a group that the next two buttons join, so choosing one clears the
  // others. The array index is the range value: 0 current page, 1 all pages, 2 the pages typed in.
  m_pRange[0] = new wxRadioButton(this, wxID_ANY, "&Current page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pRange[1] = new wxRadioButton(this, wxID_ANY, "&All pages");
  m_pRange[2] = new wxRadioButton(this, wxID_ANY, "&Page:");
  // The digit filter only limits what can be typed. An empty field or a page beyond the count gets
  // past it, so OK has to check again with rangeField.
  m_pFrom = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(50), -1), 0,
                           wxTextValidator(wxFILTER_DIGITS));
  m_pTo = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(50), -1), 0,
                         wxTextValidator(wxFILTER_DIGITS));
  m_pTop->Add(m_pRange[0], 0, wxBOTTOM, FromDIP(4));
  m_pTop->Add(m_pRange[1], 0, wxBOTTOM, FromDIP(4));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_pRange[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(m_pFrom, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(new wxStaticText(this, wxID_ANY, "&to"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(m_pTo, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(new wxStaticText(this, wxID_ANY, wxString::Format("of %d", pageCount)), 0, wxALIGN_CENTER_VERTICAL);
  m_pTop->Add(row, 0, wxBOTTOM, FromDIP(4));
  // Giving either edit the focus chooses the page range.
  for (wxTextCtrl* edit : {m_pFrom, m_pTo})
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      m_pRange[2]->SetValue(true);
      // The native control needs the focus event too, for example to show its caret.
      event.Skip();
    });
  FinishLayout("OCROpticalCharacterRecognition");
}

// Only the kind of range is remembered in the profile. The page fields are filled from the
// members, which the constructor sets to the current page and the last page, both counted from 1.
bool COCRPDFDlg::OnInitDialog() {
  COCRDlg::OnInitDialog();
  m_nRange = GetProfileInt("OCRPDFDlg", "Range", 1);
  // Keeps the index inside m_pRange when the stored number is not 0, 1 or 2.
  if (m_nRange < 0 || m_nRange > 2) m_nRange = 1;
  m_pRange[m_nRange]->SetValue(true);
  m_pFrom->ChangeValue(wxString::Format("%d", m_nFrom));
  m_pTo->ChangeValue(wxString::Format("%d", m_nTo));
  return true;
}

// The page fields are checked before the base writes its settings, so a bad page stores nothing.
// For the other two choices m_nFrom and m_nTo keep their earlier values, so they describe the
// selection only when m_nRange is 2.
bool COCRPDFDlg::TransferDataFromWindow() {
  int range = m_pRange[0]->GetValue() ? 0 : m_pRange[2]->GetValue() ? 2 : 1;
  if (range == 2) {
    int from = 0, to = 0;
    // Both numbers go into locals first: in a document of 10 pages, 3 to 12 is refused at the
    // second field and m_nFrom does not become 3.
    if (!rangeField(m_pFrom, 1, m_nPageCount, &from) || !rangeField(m_pTo, 1, m_nPageCount, &to)) return false;
    m_nFrom = from;
    m_nTo = to;
  }
  if (!COCRDlg::TransferDataFromWindow()) return false;
  m_nRange = range;
  WriteProfileInt("OCRPDFDlg", "Range", m_nRange);
  return true;
}

// ---- COCRProgDialog ---------------------------------------------------------------------------

COCRProgDialog::COCRProgDialog(COcrEngine* engine, wxWindow* parent)
    : CProgressDialog(4710, nullptr, parent), m_pEngine(engine) {
  // This dialog owns the progress object and frees it in the destructor. SetRange gets the same
  // 100, so both count to the same end.
  m_pProgress = dvkProgressCreate(100);
  SetProgressDialogBridge(m_pProgress, this);
  SetRange(100);
  std::u16string title = u"Recognising PDF text...";
  // The cast relies on ichar being a 16-bit unit like char16_t.
  SetText(reinterpret_cast<const ichar*>(title.c_str()));
  SetStatusLine(0, "Processing Page:");
  SetStatusLine(2, "0%");
  // While the run goes, Backspace, Escape and Delete stop it, and the window does not close under it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // The hook sees a key before the focused control does. A key that HandleKey used is not
    // skipped, so Escape cannot also cancel the dialog.
    if (!HandleKey(event.GetKeyCode())) event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // A close that cannot be vetoed goes through even during a run.
    if (m_bRunning && event.CanVeto()) {
      event.Veto();
      return;
    }
    SaveWindowPosition("OCRProgDialog", this);
    event.Skip();
  });
}

// The engine is given both the progress object and this dialog, so the dialog must not be
// destroyed before Run returns.
COCRProgDialog::~COCRProgDialog() {
  dvkProgressFree(m_pProgress);
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText("Ready");
}

// True means the key was used up. Outside a run the answer is false, so the three keys keep their
// normal effect.
bool COCRProgDialog::HandleKey(int keyCode) {
  if (!m_bRunning || (keyCode != WXK_BACK && keyCode != WXK_ESCAPE && keyCode != WXK_DELETE)) return false;
  OnStop();
  return true;
}

// Blocks until the engine returns and leaves its result in m_nResult. m_bRunning covers exactly
// that call; if it stayed set, the close handler would go on refusing to close the window.
void COCRProgDialog::Run(void*) {
  if (!m_strTitle.empty()) SetTitle(m_strTitle);
  m_bRunning = true;
  m_nResult = m_pEngine->Run(m_pProgress, this);
  m_bRunning = false;
}

void COCRProgDialog::OnStop() {
  // Set first, so the request is already on record when the base class handles the stop.
  m_bStopRequested = 1;
  CProgressDialog::OnStop();
}

void COCRProgDialog::ShowPage(int number) { SetStatusLine(0, wxString::Format("Processing Page: %d", number)); }

// ---- Scanner dialogs --------------------------------------------------------------------------

CCreateFromScannerDlg::CCreateFromScannerDlg(const std::vector<std::string>& devices, int defaultDevice,
                                             const wxString& defaultLanguage, wxWindow* parent, const wxString& title,
                                             const char* helpTopic)
    : COCRDlg(title, defaultLanguage, false, parent), m_nDefaultDevice(defaultDevice) {
  wxArrayString names;
  // The names arrive as UTF-8. Their order matters, because a device is remembered by its index in
  // this list.
  for (const std::string& d : devices) names.Add(wxString::FromUTF8(d));
  m_pDevice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
  wxArrayString sources;
  // The position of an entry is the stored source number: 0 flatbed, 1 feeder, 2 auto.
  sources.Add("Flatbed");
  sources.Add("Automatic Document Feeder");
  sources.Add("Auto");
  m_pSource = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, sources);
  m_pRecognise = new wxCheckBox(this, wxID_ANY, "&Recognise Text (OCR)");
  m_pTop->Add(labelled(this, "&Device:", m_pDevice), 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  m_pTop->Add(labelled(this, "&Source:", m_pSource), 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  m_pTop->Add(m_pRecognise, 0, wxBOTTOM, FromDIP(4));
  // Language and style can be changed only while recognition is ticked. OnInitDialog has to apply
  // the same rule itself, since SetValue sends no check box event.
  m_pRecognise->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableRecognitionBoxes(m_pRecognise->GetValue()); });
  // The Insert dialog adds its controls first.
  if (helpTopic) FinishLayout(helpTopic);
}

bool CCreateFromScannerDlg::OnInitDialog() {
  COCRDlg::OnInitDialog();
  const int count = (int)m_pDevice->GetCount();
  m_nDevice = GetProfileInt("CreateFromScannerDlg", "Device Index", m_nDefaultDevice);
  // The upper limit must come before the lower one: with 3 devices a stored 5 becomes 2, and with
  // none it becomes -1 and then 0, and no selection is made.
  if (m_nDevice > count - 1) m_nDevice = count - 1;
  if (m_nDevice < 0) m_nDevice = 0;
  if (count > 0) m_pDevice->SetSelection(m_nDevice);
  m_nSource = GetProfileInt("CreateFromScannerDlg", "Source Index", 0);
  m_pSource->SetSelection(m_nSource >= 0 && m_nSource <= 2 ? m_nSource : 0);
  m_bRecognise = GetProfileInt("CreateFromScannerDlg", "OCR Recognise Text", 1) ? 1 : 0;
  m_pRecognise->SetValue(m_bRecognise != 0);
  EnableRecognitionBoxes(m_bRecognise != 0);
  return true;
}

// The base stores language and style even when recognition is off. With an empty device list
// m_nDevice becomes -1, which the next opening raises to 0.
bool CCreateFromScannerDlg::TransferDataFromWindow() {
  if (!COCRDlg::TransferDataFromWindow()) return false;
  m_nDevice = m_pDevice->GetSelection();
  m_nSource = m_pSource->GetSelection() < 0 ? 0 : m_pSource->GetSelection();
  m_bRecognise = m_pRecognise->GetValue() ? 1 : 0;
  WriteProfileInt("CreateFromScannerDlg", "Device Index", m_nDevice);
  WriteProfileInt("CreateFromScannerDlg", "Source Index", m_nSource);
  WriteProfileInt("CreateFromScannerDlg", "OCR Recognise Text", m_bRecognise);
  return true;
}

// Passes no help topic, so the base constructor leaves the layout open and FinishLayout runs here
// after the extra rows. currentPage counts from 0 while m_nPage and its field count from 1: index
// 4 shows as page 5.
CInsertFromScannerDlg::CInsertFromScannerDlg(const std::vector<std::string>& devices, int defaultDevice,
                                             const wxString& defaultLanguage, int currentPage, int pageCount,
                                             wxWindow* parent)
    : CCreateFromScannerDlg(devices, defaultDevice, defaultLanguage, parent, "Insert From Scanner", nullptr),
      m_nPageCount(pageCount),
      m_nPage(currentPage + 1) {
  m_pRecognise->SetLabel("Recognise Text (&OCR)");
  wxArrayString placements;
  placements.Add("After");
  placements.Add("Before");
  m_pPlacement = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, placements);
  m_pPosition[0] = new wxRadioButton(this, wxID_ANY, "&First page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pPosition[1] = new wxRadioButton(this, wxID_ANY, "&Last page");
  m_pPosition[2] = new wxRadioButton(this, wxID_ANY, "&Page:");
  m_pPage = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(50), -1), 0,
                           wxTextValidator(wxFILTER_DIGITS));
  m_pTop->Add(labelled(this, "&Placement:", m_pPlacement), 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  m_pTop->Add(m_pPosition[0], 0, wxBOTTOM, FromDIP(4));
  m_pTop->Add(m_pPosition[1], 0, wxBOTTOM, FromDIP(4));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_pPosition[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(m_pPage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(new wxStaticText(this, wxID_ANY, wxString::Format("of %d", pageCount)), 0, wxALIGN_CENTER_VERTICAL);
  m_pTop->Add(row, 0, wxBOTTOM, FromDIP(4));
  m_pPage->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    m_pPosition[2]->SetValue(true);
    event.Skip();
  });
  FinishLayout("FromScanner");
}

bool CInsertFromScannerDlg::OnInitDialog() {
  CCreateFromScannerDlg::OnInitDialog();
  m_pPlacement->SetSelection(m_nPlacement == 1 ? 1 : 0);
  // Placement and position come from the members, not the profile. A position outside 0 to 2 falls
  // back to the last page.
  m_pPosition[m_nPosition >= 0 && m_nPosition <= 2 ? m_nPosition : 1]->SetValue(true);
  m_pPage->ChangeValue(wxString::Format("%d", m_nPage));
  return true;
}

// The page is checked before the base stores anything, and m_nPosition and m_nPlacement change
// only after the checks have passed.
bool CInsertFromScannerDlg::TransferDataFromWindow() {
  int position = m_pPosition[0]->GetValue() ? 0 : m_pPosition[2]->GetValue() ? 2 : 1;
  if (position == 2) {
    int page = 0;
    if (!rangeField(m_pPage, 1, m_nPageCount, &page)) return false;
    m_nPage = page;
  }
  if (!CCreateFromScannerDlg::TransferDataFromWindow()) return false;
  m_nPosition = position;
  m_nPlacement = m_pPlacement->GetSelection() == 1 ? 1 : 0;
  return true;
}

// Gives the index, counted from 0, of the page that the new pages follow; "Before" steps back by
// one. In a document of 10 pages, "After" gives 0 for the first page, 9 for the last and 4 for
// page 5, and "Before" gives -1, 8 and 3. The -1 means ahead of the first page, so a caller must
// not use it as a page index. Ask after OK, since the answer comes from the members and not from
// the controls.
int CInsertFromScannerDlg::InsertAfter() const {
  int at = m_nPosition == 0 ? 0 : m_nPosition == 1 ? m_nPageCount - 1 : m_nPage - 1;
  return m_nPlacement == 1 ? at - 1 : at;
}
