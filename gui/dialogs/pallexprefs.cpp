/*
 * Builds the preferences sheet and its pages, which move settings between the controls and three
 * stores: the AppPrefs record, the application profile and, for the opening view, the current
 * document. In each page OnInitDialog fills the controls and OnOK writes them back, passing engine
 * settings on through the zpSet functions. The pages work from one context, whose callbacks reach
 * the rest of the program and may be empty, so each is tested before it is called. The free Prefs
 * functions translate between list rows and stored values.
 */
#include "gui/dialogs/pallexprefs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "document/zpdoc_view.h"
#include "document/zpdocapi.h"
#include "gui/annots/standardstamps.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/spelllanguages.h"
#include "gui/controls/taskdialog.h"
#include "gui/view/dravikwinutils.h"
#include "pdf/zpsettings.h"
#include "platform/desktopentry.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kSheetSection = "PallexPrefs";
const char* const kPageCaptions[PREFS_PAGE_COUNT] = {"Appearance", "Spelling", "Editing", "Saving", "Loading", "Advanced"};

const char* const kThemes[] = {"Modern", "Colourful", "White", "Dark"};
// Index into kThemes, so "White"; also used when the stored index is out of range.
constexpr int kDefaultTheme = 2;

// The row numbers matter: PrefsZoomItemFor and PrefsZoomFor use 0 to 5 for the named entries and 6
// to 18 for the percentages. A new entry shifts them and also changes the count of 19 given to the
// Loading page's list.
const char* const kInitialZoomItems[] = {"Default", "Actual Size", "Fit Page", "Fit Width", "Fit Visible",
                                         "Fit two pages", "25%",  "50%",  "75%",  "100%",  "125%",  "150%",
                                         "200%",  "400%",  "800%",  "1600%", "2400%", "3200%", "6400%"};
// Row of "25%". kZoomFactors[i] belongs to row 6 + i, so row 12 ("200%") takes kZoomFactors[6],
// which is 2.0. Both tables must keep the same order.
constexpr int kZoomPercentFirst = 6;
const float kZoomFactors[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 4.0f, 8.0f, 16.0f, 24.0f, 32.0f, 64.0f};
// The zoom kinds exchanged with zpDocGetOpenView and zpDocSetOpenView. The factor counts for
// ZOOM_KIND_FACTOR alone; PrefsZoomItemFor ignores it for the other kinds.
enum : int { ZOOM_KIND_FIT_PAGE = 1, ZOOM_KIND_FACTOR = 2, ZOOM_KIND_FIT_VISIBLE = 4, ZOOM_KIND_FIT_WIDTH = 5,
             ZOOM_KIND_TWO_PAGES = 6 };

struct DefaultZoom {
  const char* name;
  int value;
};
// The values are what the preferences record stores, and they are not the row numbers: there is no
// 3, so "Fit Visible" is row 3 with value 4. Rows may be moved, but changing a value would give
// stored preferences another meaning.
const DefaultZoom kDefaultZooms[] = {
    {"Actual Size", 0}, {"Fit In Window", 1}, {"Fit Width", 2}, {"Fit Visible", 4}, {"Fit two pages", 5}};

wxArrayString Items(const char* const* texts, size_t count) {
  wxArrayString items;
  for (size_t i = 0; i < count; i++) items.Add(wxString::FromUTF8(texts[i]));
  return items;
}

// Replaces a string the record owns on the heap. The old one is freed before the new one is
// copied, so text must not point into field. A NULL text leaves the field NULL.
void ReplaceText(char*& field, const char* text) {
  std::free(field);
  field = text ? strdup(text) : nullptr;
}

// A check box as the 0 or 1 the record holds; a box the page did not create counts as 0.
int Box(const wxCheckBox* box) { return box && box->GetValue() ? 1 : 0; }

}  // namespace

// ---- Rules ----------------------------------------------------------------------------------------

int PrefsZoomItemFor(int32_t kind, float factor) {
  switch (kind) {
    case ZOOM_KIND_FIT_PAGE: return 2;
    case ZOOM_KIND_FIT_VISIBLE: return 4;
    case ZOOM_KIND_FIT_WIDTH: return 3;
    case ZOOM_KIND_TWO_PAGES: return 5;
    case ZOOM_KIND_FACTOR: break;
    default: return 0;
  }
  // Works in whole percent, so small float errors do not matter: 1.1 becomes 110, which is at most
  // 112, and so selects row 9, "100%".
  const long p = std::lround(double(factor) * 100.0);
  // A factor of 0 stands for "Default"; PrefsZoomFor writes the same pair for row 0.
  if (p == 0) return 0;
  // Exactly 100 percent shows as "Actual Size" and not as "100%". Both rows write the factor 1, so
  // a document saved with "100%" comes back as "Actual Size".
  if (p == 100) return 1;
  // Each percentage item takes the factors up to the midpoint to the next one.
  static const long kUpTo[] = {37, 63, 87, 112, 137, 175, 300, 600, 1200, 2000, 2800, 4800};
  for (int i = 0; i < int(sizeof kUpTo / sizeof kUpTo[0]); i++)
    if (p <= kUpTo[i]) return kZoomPercentFirst + i;
  // Above 4800 percent the last row, "6400%", is taken.
  return kZoomPercentFirst + 12;
}

// The reverse of PrefsZoomItemFor. Row 0, no selection (-1) and rows past the list all give
// ZOOM_KIND_FACTOR with factor 0, which is "Default". Either output pointer may be NULL.
void PrefsZoomFor(int item, int32_t* kind, float* factor) {
  int32_t k = ZOOM_KIND_FACTOR;
  float f = 0;
  switch (item) {
    case 1: f = 1; break;
    case 2: k = ZOOM_KIND_FIT_PAGE; break;
    case 3: k = ZOOM_KIND_FIT_WIDTH; break;
    case 4: k = ZOOM_KIND_FIT_VISIBLE; break;
    case 5: k = ZOOM_KIND_TWO_PAGES; break;
    default:
      if (item >= kZoomPercentFirst && item < kZoomPercentFirst + 13) f = kZoomFactors[item - kZoomPercentFirst];
      break;
  }
  if (kind) *kind = k;
  if (factor) *factor = f;
}

// Reads the leading number of a field. An empty field, text without a number and "0" give the
// fallback, so a count of 0 cannot be entered. At most 99 bytes are looked at; the second cut is
// needed because a character can turn into several bytes.
int PrefsCountFromText(const wxString& text, int fallback) {
  std::string bytes = text.Left(100).ToStdString();
  if (bytes.size() > 99) bytes.resize(99);
  const int value = std::atoi(bytes.c_str());
  return value == 0 ? fallback : value;
}

// The row for a stored default zoom; an unknown value such as 3 falls back to row 1, "Fit In
// Window".
int PrefsDefaultZoomItem(int value) {
  for (int i = 0; i < int(sizeof kDefaultZooms / sizeof kDefaultZooms[0]); i++)
    if (kDefaultZooms[i].value == value) return i;
  return 1;
}

// The stored value for a row: row 4 gives 5. Without a selection it gives 1, which is again "Fit
// In Window".
int PrefsDefaultZoomValue(int item) {
  if (item < 0 || item >= int(sizeof kDefaultZooms / sizeof kDefaultZooms[0])) return 1;
  return kDefaultZooms[item].value;
}

// ---- Page base ------------------------------------------------------------------------------------

CPallexPrefsPage::CPallexPrefsPage(wxWindow* parent, const PallexPrefsContext& context)
    : CPrefsPage(parent), m_ctx(context) {}

// Adds a label and a list side by side as one row of the column. The controls are children of the
// page, which destroys them, so the pointer returned must not be deleted.
wxChoice* CPallexPrefsPage::AddChoice(wxSizer* column, const wxString& label, const wxArrayString& items) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  auto* choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  row->Add(choice, 1);
  column->Add(row, 0, wxEXPAND | wxALL, FromDIP(4));
  return choice;
}

// Like AddChoice, with a text field. With digits set, the validator lets the user type digits
// alone, so neither a minus sign nor a decimal point can be entered.
wxTextCtrl* CPallexPrefsPage::AddField(wxSizer* column, const wxString& label, bool digits) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  auto* field = digits ? new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                        wxTextValidator(wxFILTER_DIGITS))
                       : new wxTextCtrl(this, wxID_ANY);
  row->Add(field, 1);
  column->Add(row, 0, wxEXPAND | wxALL, FromDIP(4));
  return field;
}

// ---- Appearance and Spelling ----------------------------------------------------------------------

CPallexPrefsPage1::CPallexPrefsPage1(wxWindow* parent, const PallexPrefsContext& context, bool appearance)
    : CPallexPrefsPage(parent, context) {
  wxSizer* column = GetSizer();
  // One class serves two pages. The Appearance page stops after its two lists, and the other
  // methods tell the pages apart by testing which control pointers are set.
  if (appearance) {
    m_pGuiLanguage = AddChoice(column, "User interface language:", wxArrayString());
    m_pTheme = AddChoice(column, "Theme:", Items(kThemes, 4));
    return;
  }
  wxArrayString languages;
  // The table ends at the entry with a NULL code. Rows are added in table order, so a list row is
  // used directly as an index into SpellLanguageTable.
  for (int i = 0; SpellLanguageTable[i].code; i++) languages.Add(wxString::FromUTF8(SpellLanguageTable[i].displayName));
  m_pSpellLanguage = AddChoice(column, "Spelling:", languages);
  m_pHyphenate = AddCheck(column, "Hy&phenate words when editing");
  m_pIgnoreUppercase = AddCheck(column, "Skip UPPERCASE &words during spell-check");
  m_pIgnoreNumbers = AddCheck(column, "Skip words with &numbers during spell-check");
  m_pIgnoreNonLatin = AddCheck(column, "Skip words with non-Latin characters");
  m_pHunspell = AddCheck(column, "Use Hunspell spellchecker");
  m_pHunspell->Hide();
  column->Add(new wxStaticText(this, wxID_ANY, "For best results, please ensure the language setting matches your current PDF."),
              0, wxALL, FromDIP(4));
  m_pSpellLanguage->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSpellLanguageChanged(); });
  m_pHyphenate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnHyphenateClicked(); });
  m_pHunspell->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnHunspellClicked(); });
}

CPallexPrefsPage0::CPallexPrefsPage0(wxWindow* parent, const PallexPrefsContext& context)
    : CPallexPrefsPage1(parent, context, true) {}

void CPallexPrefsPage1::OnInitDialog() {
  const AppPrefs* prefs = m_ctx.prefs;
  if (m_pGuiLanguage) {
    // A stored code that is not among the offered languages selects the first row.
    const wxString current = GetProfileString("GUILang", "Name", "en");
    int selection = 0;
    for (size_t i = 0; i < m_ctx.guiLanguages.size(); i++) {
      m_pGuiLanguage->Append(m_ctx.guiLanguages[i].displayName);
      if (m_ctx.guiLanguages[i].code == current) selection = int(i);
    }
    if (!m_ctx.guiLanguages.empty()) m_pGuiLanguage->SetSelection(selection);
  }
  if (m_pTheme) {
    const int theme = GetProfileInt("AppearancePrefs", "GuiThemeIndex", kDefaultTheme);
    m_pTheme->SetSelection(theme >= 0 && theme < 4 ? theme : kDefaultTheme);
  }
  if (!m_pSpellLanguage) return;
  const int row = appPrefsFindLanguage(prefs->language);
  m_pSpellLanguage->SetSelection(row < 0 ? 0 : row);
  // m_bHyphenate holds the user's choice apart from the box, because OnSpellLanguageChanged clears
  // the box for languages without hyphenation patterns.
  m_bHyphenate = prefs->hyphenation != 0;
  m_pHyphenate->SetValue(m_bHyphenate);
  m_pIgnoreUppercase->SetValue(prefs->ignoreUppercase != 0);
  m_pIgnoreNumbers->SetValue(prefs->ignoreNumbers != 0);
  m_pIgnoreNonLatin->SetValue(prefs->ignoreNonLatin != 0);
  m_bHunspell = prefs->hunspellSuffix && *prefs->hunspellSuffix;
  m_pHunspell->SetValue(m_bHunspell);
  // Must come after the language row and m_bHyphenate are set, as it derives the state of the
  // hyphenation box from both.
  OnSpellLanguageChanged();
}

void CPallexPrefsPage1::OnHyphenateClicked() { m_bHyphenate = m_pHyphenate->GetValue(); }

void CPallexPrefsPage1::OnHunspellClicked() { m_bHunspell = m_pHunspell->GetValue(); }

// Greys and clears the hyphenation box when the chosen language has no patterns. m_bHyphenate is
// not touched, and SetValue sends no click event, so going from a language with patterns to one
// without and back restores the tick. OnOK reads the box, so hyphenation is stored as 0 while a
// language without patterns is chosen.
void CPallexPrefsPage1::OnSpellLanguageChanged() {
  const int row = m_pSpellLanguage ? m_pSpellLanguage->GetSelection() : -1;
  if (row < 0 || row >= SPELL_LANGUAGE_COUNT) return;
  const bool patterns = (SpellLanguageTable[row].flags & SPELL_LANG_HYPHENATION) != 0;
  m_pHyphenate->Enable(patterns);
  m_pHyphenate->SetValue(patterns && m_bHyphenate);
}

// Asks whether to fetch the dictionary and, on the answer 1, hands the package and the code to the
// download callback. True means the callback reported success. A refusal or a row without a
// dictionary code returns false silently; a failed download or an empty callback shows the message
// first.
bool CPallexPrefsPage1::OfferDictionaryDownload(int row, const char* dictionaryCode) {
  const wxString name = wxString::FromUTF8(SpellLanguageTable[row].displayName);
  if (ShowSpellLanguageTaskDialog(this, name, true) != 1 || !dictionaryCode || !*dictionaryCode) return false;
  if (m_ctx.downloadDictionary && m_ctx.downloadDictionary(SpellLanguageTable[row].package, dictionaryCode)) return true;
  AfxMessageBox("The dictionary could not be downloaded.", MB_OK);
  return false;
}

bool CPallexPrefsPage1::OnApply() {
  if (m_pSpellLanguage) {
    const int row = m_pSpellLanguage->GetSelection();
    if (row >= 0 && row < SPELL_LANGUAGE_COUNT) {
      const SpellLanguage& lang = SpellLanguageTable[row];
      // The download is offered just when the language cannot be used yet, and its result is
      // tested again, since a reported success does not prove that the dictionary can be used. On
      // failure the method returns before OnOK, so nothing of this page is stored.
      if (!IsSpellLanguageUsable(lang.code, lang.dictionaryCode) &&
          !(OfferDictionaryDownload(row, lang.dictionaryCode) && IsSpellLanguageUsable(lang.code, lang.dictionaryCode)))
        return false;
    }
  }
  OnOK();
  return true;
}

void CPallexPrefsPage1::OnOK() {
  AppPrefs* prefs = m_ctx.prefs;
  if (m_pGuiLanguage) {
    const int item = m_pGuiLanguage->GetSelection();
    if (item >= 0 && size_t(item) < m_ctx.guiLanguages.size()) {
      const wxString& code = m_ctx.guiLanguages[size_t(item)].code;
      if (code != GetProfileString("GUILang", "Name", wxString())) {
        AfxMessageBox("The user interface language will change next time you start the application.", MB_OK);
        WriteProfileString("GUILang", "Name", code);
        WriteProfileInt("GUILang", "Changed", 1);
      }
    }
  }
  if (m_pTheme) {
    const int theme = m_pTheme->GetSelection();
    // An unchanged theme is neither written nor applied again. The new index is stored first
    // because applyTheme is given no argument.
    if (theme >= 0 && theme != GetProfileInt("AppearancePrefs", "GuiThemeIndex", kDefaultTheme)) {
      WriteProfileInt("AppearancePrefs", "GuiThemeIndex", theme);
      if (m_ctx.applyTheme) m_ctx.applyTheme();
    }
  }
  if (!m_pSpellLanguage) return;
  const int oldHyphenation = prefs->hyphenation;
  prefs->hyphenation = Box(m_pHyphenate);
  // The record already holds the new setting when the callback runs, and edited text is laid out
  // again just when the setting differs from before.
  if (prefs->hyphenation != oldHyphenation && m_ctx.reflowEditedText) m_ctx.reflowEditedText();
  prefs->ignoreUppercase = Box(m_pIgnoreUppercase);
  prefs->ignoreNonLatin = Box(m_pIgnoreNonLatin);
  prefs->ignoreNumbers = Box(m_pIgnoreNumbers);
  const int row = m_pSpellLanguage->GetSelection();
  if (row < 0 || row >= SPELL_LANGUAGE_COUNT) return;
  // Language and dictionary code are taken from the same row and replaced together, so the record
  // does not pair one language with the dictionary of another.
  ReplaceText(prefs->language, SpellLanguageTable[row].code);
  ReplaceText(prefs->hunspellSuffix, SpellLanguageTable[row].dictionaryCode);
}

// ---- Editing --------------------------------------------------------------------------------------

CPallexPrefsPage2::CPallexPrefsPage2(wxWindow* parent, const PallexPrefsContext& context)
    : CPallexPrefsPage(parent, context) {
  wxSizer* column = GetSizer();
  // Left empty here; OnInitDialog fills it with the unit names.
  m_pUnits = AddChoice(column, "Unit of &measurement:", wxArrayString());
  static const char* const kTools[] = {"Text Edit", "Hand", "Object", "Text Plus"};
  m_pDefaultTool = AddChoice(column, "Default editing tool:", Items(kTools, 4));
  auto* changes = new wxBoxSizer(wxHORIZONTAL);
  m_pShowChanges = new wxCheckBox(this, wxID_ANY, "&Show changed text in:");
  wxArrayString colours;
  // The row is also the number stored in changeColour, so the colours must be added in index
  // order.
  for (int i = 0; i < CHANGE_COLOUR_LISTED; i++) colours.Add(appPrefsChangeColour(i).name);
  m_pChangeColour = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, colours);
  changes->Add(m_pShowChanges, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  changes->Add(m_pChangeColour, 1);
  column->Add(changes, 0, wxEXPAND | wxALL, FromDIP(4));
  m_pPasteFormatted = AddCheck(column, "Paste text with formatting");
  m_pTextPopups = AddCheck(column, "Show translation pop-ups");
  m_pSmartQuotes = AddCheck(column, "Insert Smart &Quotes when editing");
  m_pSmoothLines = AddCheck(column, "Smooth &lines when drawing");
  auto* stamps = new wxBoxSizer(wxHORIZONTAL);
  stamps->Add(new wxStaticText(this, wxID_ANY, "User-defined stamps folder:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  m_pStampsFolder = new wxTextCtrl(this, wxID_ANY);
  stamps->Add(m_pStampsFolder, 1);
  auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  stamps->Add(browse, 0, wxLEFT, FromDIP(4));
  column->Add(stamps, 0, wxEXPAND | wxALL, FromDIP(4));
  m_pShowChanges->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowChangesClicked(); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseStampsFolder(); });
}

void CPallexPrefsPage2::OnInitDialog() {
  AppPrefs* prefs = m_ctx.prefs;
  m_pShowChanges->SetValue(prefs->showChanges != 0);
  // The colour can be chosen just while changed text is shown; a stored colour outside the listed
  // ones selects the first.
  m_pChangeColour->SetSelection(prefs->changeColour >= 0 && prefs->changeColour < CHANGE_COLOUR_LISTED ? prefs->changeColour : 0);
  m_pChangeColour->Enable(prefs->showChanges != 0);
  m_pDefaultTool->SetSelection(prefs->defaultTool >= 0 && prefs->defaultTool < 4 ? prefs->defaultTool : 0);
  m_pPasteFormatted->SetValue(prefs->pasteWithFormatting != 0);
  m_pTextPopups->SetValue(prefs->showTextPopups != 0);
  m_pSmartQuotes->SetValue(prefs->smartQuotes != 0);
  m_pSmoothLines->SetValue(prefs->smoothLines != 0);
  m_pStampsFolder->SetValue(wxString::FromUTF8(prefs->stampsFolder ? prefs->stampsFolder : ""));
  // Cleared first, so that a second initialisation does not list the units twice.
  m_pUnits->Clear();
  for (int i = 0; appPrefsUnitName(i); i++) m_pUnits->Append(wxString::FromUTF8(appPrefsUnitName(i)));
  // Without stored units the first row is selected.
  m_pUnits->SetSelection(prefs->rulerUnits ? appPrefsGetUnits(prefs, 0) : 0);
}

void CPallexPrefsPage2::OnShowChangesClicked() { m_pChangeColour->Enable(m_pShowChanges->GetValue()); }

void CPallexPrefsPage2::OnBrowseStampsFolder() {
  wxString path = m_pStampsFolder->GetValue();
  bool chosen = false;
  // The field changes when the dialog both succeeds and reports a choice; cancelling keeps the old
  // folder.
  if (PickFolderDialog(this, "Please select a folder containing user-defined stamp annotations:", path, chosen) && chosen)
    m_pStampsFolder->SetValue(path);
}

void CPallexPrefsPage2::OnOK() {
  AppPrefs* prefs = m_ctx.prefs;
  const int showChanges = Box(m_pShowChanges);
  const int colour = m_pChangeColour->GetSelection() < 0 ? 0 : m_pChangeColour->GetSelection();
  prefs->showTextPopups = Box(m_pTextPopups);
  prefs->defaultTool = m_pDefaultTool->GetSelection() < 0 ? 0 : m_pDefaultTool->GetSelection();
  prefs->smoothLines = Box(m_pSmoothLines);
  prefs->pasteWithFormatting = Box(m_pPasteFormatted);
  ReplaceText(prefs->stampsFolder, m_pStampsFolder->GetValue().utf8_str());
  // LoadUserStamps is given no folder, so the new one has to be in the record before this call.
  LoadUserStamps();
  // No control on this page sets detectLists; the record's value is passed on as it is.
  zpSetDoBullets(uint8_t(prefs->detectLists != 0));
  zpSetSmoothLines(uint8_t(prefs->smoothLines));
  // Compared with the record before it is overwritten, so the view is redrawn just when the switch
  // or the colour really changed. The engine gets the colour before the redraw.
  if (showChanges != prefs->showChanges || colour != prefs->changeColour) {
    prefs->showChanges = showChanges;
    prefs->changeColour = colour;
    const ChangeColour& c = appPrefsChangeColour(colour);
    zpSetChangeCol(c.red, c.green, c.blue);
    if (m_ctx.redrawView) m_ctx.redrawView();
  }
  // Typing and the find commands read the record when they start; the engine keeps no copy.
  prefs->smartQuotes = Box(m_pSmartQuotes);
  const int unit = m_pUnits->GetSelection();
  // The unit is stored by name and not by row, so the order of the units can change without
  // altering stored preferences.
  if (unit >= 0 && appPrefsUnitName(unit)) ReplaceText(prefs->rulerUnits, appPrefsUnitName(unit));
}

// ---- Saving ---------------------------------------------------------------------------------------

CPallexPrefsPage3::CPallexPrefsPage3(wxWindow* parent, const PallexPrefsContext& context)
    : CPallexPrefsPage(parent, context) {
  wxSizer* column = GetSizer();
  m_pUserName = AddField(column, "User na&me (for sticky notes):", false);
  m_pBackup = AddCheck(column, "Always make a &backup on save");
  auto* autoSave = new wxBoxSizer(wxHORIZONTAL);
  m_pAutoSave = new wxCheckBox(this, wxID_ANY, "&Auto-save every:");
  // Built by hand and not with AddField, because the box, the field and the word "minutes" share
  // one row.
  m_pInterval = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               wxTextValidator(wxFILTER_DIGITS));
  autoSave->Add(m_pAutoSave, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  autoSave->Add(m_pInterval, 0);
  autoSave->Add(new wxStaticText(this, wxID_ANY, "minutes"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(6));
  column->Add(autoSave, 0, wxALL, FromDIP(4));
  m_pCheckOverset = AddCheck(column, "&Check for overset text on save");
  m_pPdf14 = AddCheck(column, "&Save documents as PDF version 1.4 when possible");
  m_pBatchPages = AddField(column, "Batch save number of pages:", true);
  static const char* const kLayoutInfo[] = {"Never", "Auto", "Always"};
  m_pLayoutInfo = AddChoice(column, "Store la&yout info in PDF:", Items(kLayoutInfo, 3));
  m_pAutoSave->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoSaveClicked(); });
}

void CPallexPrefsPage3::OnInitDialog() {
  const AppPrefs* prefs = m_ctx.prefs;
  m_pBackup->SetValue(prefs->backupOnSave != 0);
  m_pAutoSave->SetValue(prefs->autoSave != 0);
  m_pInterval->SetValue(wxString::Format("%d", prefs->autoSaveInterval));
  m_pInterval->Enable(prefs->autoSave != 0);
  m_pCheckOverset->SetValue(prefs->checkOverset != 0);
  m_pPdf14->SetValue(prefs->saveAsPdf14 != 0);
  m_pBatchPages->SetValue(wxString::Format("%d", prefs->batchPages));
  // A value outside the three choices shows as "Auto", which OnOK also stores when nothing is
  // selected.
  m_pLayoutInfo->SetSelection(prefs->addProducerInfo >= 0 && prefs->addProducerInfo < 3 ? prefs->addProducerInfo : 1);
  // The field stays empty as long as the profile has no user name.
  if (HasProfileUserName()) m_pUserName->SetValue(GetProfileUserName());
}

void CPallexPrefsPage3::OnAutoSaveClicked() { m_pInterval->Enable(m_pAutoSave->GetValue()); }

void CPallexPrefsPage3::OnOK() {
  AppPrefs* prefs = m_ctx.prefs;
  prefs->addProducerInfo = m_pLayoutInfo->GetSelection() < 0 ? 1 : m_pLayoutInfo->GetSelection();
  zpSetAddPallexInfo(prefs->addProducerInfo);
  prefs->backupOnSave = Box(m_pBackup);
  prefs->autoSave = Box(m_pAutoSave);
  prefs->saveAsPdf14 = Box(m_pPdf14);
  zpSetSavePDF14(uint8_t(prefs->saveAsPdf14));
  prefs->checkOverset = Box(m_pCheckOverset);
  // An empty field or "0" is stored as 9 minutes. The interval is taken even while auto-save is
  // off, so it is kept for the next time it is switched on.
  prefs->autoSaveInterval = PrefsCountFromText(m_pInterval->GetValue(), 9);
  SetProfileUserName(m_pUserName->GetValue().Left(100));
  // An empty field or "0" is stored as 150 pages.
  prefs->batchPages = PrefsCountFromText(m_pBatchPages->GetValue(), 150);
}

// ---- Loading --------------------------------------------------------------------------------------

CPallexPrefsPage4::CPallexPrefsPage4(wxWindow* parent, const PallexPrefsContext& context)
    : CPallexPrefsPage(parent, context) {
  wxSizer* column = GetSizer();
  wxArrayString zooms;
  // Added in table order, which PrefsDefaultZoomItem and PrefsDefaultZoomValue rely on when they
  // use the row as the table index.
  for (const DefaultZoom& z : kDefaultZooms) zooms.Add(z.name);
  m_pDefaultZoom = AddChoice(column, "&Default Zoom:", zooms);
  column->Add(new wxStaticText(this, wxID_ANY, "PDFs can contain an initial zoom value (see below).\nIt will be used unless you check this box."),
              0, wxALL, FromDIP(4));
  m_pOverride = AddCheck(column, "&Override initial zoom");
  column->Add(new wxStaticText(this, wxID_ANY, "These values are stored in the document and may be used by other PDF viewers when it is opened."),
              0, wxALL, FromDIP(4));
  static const char* const kViews[] = {"Page Only", "Bookmarks Panel and Page", "Pages Panel and Page",
                                       "Attachments Panel and Page", "Layers Panel and Page"};
  m_pInitialView = AddChoice(column, "Initial &View:", Items(kViews, 5));
  m_pInitialZoom = AddChoice(column, "Initial &Zoom:", Items(kInitialZoomItems, 19));
  auto* page = new wxBoxSizer(wxHORIZONTAL);
  page->Add(new wxStaticText(this, wxID_ANY, "Initial &Page:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  m_pInitialPage = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                  wxTextValidator(wxFILTER_DIGITS));
  page->Add(m_pInitialPage, 0);
  page->Add(new wxStaticText(this, wxID_ANY, "of"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(6));
  m_pPageCount = new wxStaticText(this, wxID_ANY, "0");
  page->Add(m_pPageCount, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(page, 0, wxALL, FromDIP(4));
  static const char* const kOpenIn[] = {"Open in a new tab", "Open in the current tab", "Open in a new window"};
  m_pOpenIn = AddChoice(column, "&Open in:", Items(kOpenIn, 3));
}

void CPallexPrefsPage4::OnInitDialog() {
  const AppPrefs* prefs = m_ctx.prefs;
  m_pDefaultZoom->SetSelection(PrefsDefaultZoomItem(prefs->defaultZoom));
  m_pOverride->SetValue(prefs->overrideOpenAction != 0);
  m_pOpenIn->SetSelection(prefs->openDocInNewTab >= 0 && prefs->openDocInNewTab < 3 ? prefs->openDocInNewTab : 0);
  // The opening view belongs to a document, so without one its controls are disabled. The
  // application-wide settings are filled in above this return and can still be changed.
  if (!m_ctx.doc) {
    m_pPageCount->SetLabel("0");
    m_pInitialPage->Disable();
    m_pInitialView->Disable();
    m_pInitialZoom->Disable();
    return;
  }
  int32_t page = 0, kind = 0, mode = 0;
  float factor = 1;
  zpDocGetOpenView(m_ctx.doc, &page, &kind, &factor, &mode);
  m_pPageCount->SetLabel(wxString::Format("%d", zpDocGetPageCount(m_ctx.doc)));
  // Pages count from 0 in the document and from 1 in the field: page 0 shows as "1", and OnOK
  // subtracts 1 again.
  m_pInitialPage->SetValue(wxString::Format("%d", page + 1));
  m_pInitialView->SetSelection(mode >= 0 && mode < 5 ? mode : 0);
  m_pInitialZoom->SetSelection(PrefsZoomItemFor(kind, factor));
}

void CPallexPrefsPage4::OnOK() {
  AppPrefs* prefs = m_ctx.prefs;
  prefs->defaultZoom = PrefsDefaultZoomValue(m_pDefaultZoom->GetSelection());
  prefs->overrideOpenAction = Box(m_pOverride);
  if (m_ctx.doc) {
    // An empty field reads as 0 and becomes -1, which the range check refuses. In a document of 10
    // pages, "10" gives page 9 and is accepted, while "11" gives 10 and is not.
    const int page = std::atoi(m_pInitialPage->GetValue().Left(100).ToStdString().c_str()) - 1;
    // A refused page leaves the document's opening view as it was; the application-wide settings
    // before and after this block are stored all the same.
    if (page < 0 || page >= zpDocGetPageCount(m_ctx.doc)) {
      DVKERR(19, "Page Range");
      AfxMessageBox("Please enter a valid page range", MB_OK);
    } else {
      int32_t kind = 0;
      float factor = 0;
      PrefsZoomFor(m_pInitialZoom->GetSelection(), &kind, &factor);
      const int mode = m_pInitialView->GetSelection() < 0 ? 0 : m_pInitialView->GetSelection();
      // The document is marked as modified once the view has been stored in it, which a return of
      // 0 reports.
      if (zpDocSetOpenView(m_ctx.doc, page, kind, factor, mode) == 0 && m_ctx.markModified) m_ctx.markModified();
    }
  }
  prefs->openDocInNewTab = m_pOpenIn->GetSelection() < 0 ? 0 : m_pOpenIn->GetSelection();
}

// ---- Advanced -------------------------------------------------------------------------------------

CPallexPrefsAdvanced::CPallexPrefsAdvanced(wxWindow* parent, const PallexPrefsContext& context)
    : CPallexPrefsPage(parent, context) {
  wxSizer* column = GetSizer();
  m_pDetectBold = AddCheck(column, "Detect &bold / overprinted text");
  m_pDetectTabs = AddCheck(column, "Detect &tabs and leader dots");
  m_pDetectUnderlines = AddCheck(column, "Detect &underlined / strike-through text");
  m_pCroppedText = AddCheck(column, "Include &cropped text when editing");
  auto* diag = new wxBoxSizer(wxHORIZONTAL);
  m_pDiagnostic = new wxCheckBox(this, wxID_ANY, "&Diagnostic editing mode");
  m_pShowLog = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  diag->Add(m_pDiagnostic, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  diag->Add(m_pShowLog, 0);
  column->Add(diag, 0, wxALL, FromDIP(4));
  m_pHideRecent = AddCheck(column, "Do not show (and add) &recent documents");
  m_pDeleteRecent = new wxButton(this, wxID_ANY, "Delete existing recent documents history");
  column->Add(m_pDeleteRecent, 0, wxALL, FromDIP(4));
  m_pDefaultPdfProgram = AddCheck(column, "Make TaveloPDF the default program for PDF files");
  m_pDiagnostic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDiagnosticModeClicked(); });
  m_pShowLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowLogFile(); });
  m_pDeleteRecent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteRecentHistory(); });
}

void CPallexPrefsAdvanced::OnInitDialog() {
  const AppPrefs* prefs = m_ctx.prefs;
  m_pDetectBold->SetValue(prefs->detectBold != 0);
  m_pDetectTabs->SetValue(prefs->detectTabs != 0);
  m_pDetectUnderlines->SetValue(prefs->detectUnderlines != 0);
  m_pCroppedText->SetValue(prefs->includeCroppedText != 0);
  m_pDiagnostic->SetValue(prefs->diagnosticMode != 0);
  // The box says "do not show" while the record holds "show", so the value is turned round here
  // and again in OnOK.
  m_pHideRecent->SetValue(prefs->showRecentFiles == 0);
  // Without the callback, or with an empty history, there is nothing to delete and the button is
  // greyed.
  m_pDeleteRecent->Enable(m_ctx.hasRecentDocuments && m_ctx.hasRecentDocuments());
  // Once the desktop opens PDF files with this program there is nothing to undo here: another
  // program takes the role back through the desktop's own settings.
  const bool isDefault = IsDefaultPdfProgram();
  m_pDefaultPdfProgram->SetValue(isDefault);
  m_pDefaultPdfProgram->Enable(!isDefault);
  // Comes after the diagnostic box is set, since the other controls are enabled according to it.
  OnDiagnosticModeClicked();
}

// Diagnostic mode greys the four detection boxes and enables the log button. The boxes keep their
// ticks while greyed, and OnOK still stores them, so the choices return when the mode is switched
// off.
void CPallexPrefsAdvanced::OnDiagnosticModeClicked() {
  const bool on = m_pDiagnostic->GetValue();
  for (wxCheckBox* box : {m_pDetectBold, m_pDetectTabs, m_pDetectUnderlines, m_pCroppedText}) box->Enable(!on);
  m_pShowLog->Enable(on);
}

void CPallexPrefsAdvanced::OnShowLogFile() {
  // The desktop's file manager opens the log's folder (there is no portable way to select a file).
  const char* log = dvkDiagGetLogPath();
  if (!log || !*log) return;
  // For a path such as "/tmp/a/log.txt" this gives "/tmp/a". A path without a slash gives an empty
  // string, and nothing is opened.
  const wxString folder = wxString::FromUTF8(log).BeforeLast('/');
  if (!folder.empty()) wxLaunchDefaultApplication(folder);
}

// Acts at once, without waiting for OK, so cancelling the sheet does not bring the history back.
// The button is then greyed, as there is nothing left to delete.
void CPallexPrefsAdvanced::OnDeleteRecentHistory() {
  if (m_ctx.deleteRecentDocuments) m_ctx.deleteRecentDocuments();
  m_pDeleteRecent->Disable();
}

void CPallexPrefsAdvanced::OnOK() {
  AppPrefs* prefs = m_ctx.prefs;
  prefs->includeCroppedText = Box(m_pCroppedText);
  prefs->detectBold = Box(m_pDetectBold);
  prefs->detectUnderlines = Box(m_pDetectUnderlines);
  prefs->detectTabs = Box(m_pDetectTabs);
  prefs->diagnosticMode = Box(m_pDiagnostic);
  const int show = m_pHideRecent->GetValue() ? 0 : 1;
  // The stored value is reduced to 0 or 1 before the comparison, so another non-zero value counts
  // as "show" and does not run the callback for nothing.
  if (show != (prefs->showRecentFiles ? 1 : 0)) {
    if (m_ctx.showRecentDocuments) m_ctx.showRecentDocuments(show != 0);
    prefs->showRecentFiles = show;
  }
  zpSetDetectBold(uint8_t(prefs->detectBold));
  zpSetDetectTabs(uint8_t(prefs->detectTabs));
  zpSetDetectUnderlines(uint8_t(prefs->detectUnderlines));
  // The engine's switch has the opposite sense: with diagnostic mode on it receives 0, otherwise
  // 1.
  zpSetMakeTextLines(uint8_t(prefs->diagnosticMode == 0));
  // The box is disabled when the program already has the role, so the desktop is asked just when
  // the user has newly ticked it.
  if (m_pDefaultPdfProgram->IsEnabled() && m_pDefaultPdfProgram->GetValue() && MakeDefaultPdfProgram() != 0)
    AfxMessageBox("TaveloPDF could not be made the default program for PDF files.", MB_OK | MB_ICONERROR);
}

// ---- The sheet ------------------------------------------------------------------------------------

CPallexPrefsSheet::CPallexPrefsSheet(wxWindow* parent, PallexPrefsContext context)
    : CPrefsSheet(parent, "Preferences", kSheetSection, {std::begin(kPageCaptions), std::end(kPageCaptions)}),
      m_context(std::move(context)) {
  wxNotebook* book = GetBookCtrl();
  // The pages must stand in the order of kPageCaptions: Appearance, Spelling, Editing, Saving,
  // Loading, Advanced. They are built from m_context and not from the parameter, whose contents
  // were moved out above.
  AddPages({new CPallexPrefsPage0(book, m_context), new CPallexPrefsPage1(book, m_context),
            new CPallexPrefsPage2(book, m_context), new CPallexPrefsPage3(book, m_context),
            new CPallexPrefsPage4(book, m_context), new CPallexPrefsAdvanced(book, m_context)});
  // The labels are set just where the sheet has such a button; FindWindow gives NULL otherwise,
  // and the cast then gives NULL too.
  if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) ok->SetLabel("OK");
  if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL))) cancel->SetLabel("Cancel");
}
