// The application's preference sheet: Appearance, Spelling, Editing, Saving, Loading and Advanced.
// The pages write the in-memory preferences record, the profile and the engine's settings; the
// preference file is written at shutdown, as ever.
//
// Pages follow one convention: OnInitDialog fills the controls from the record when the page is
// first shown; on OK every page shown at least once applies (OnApply, which stores through OnOK)
// in page order, and a page that refuses keeps the sheet open on it (the pages before it have
// stored). Pages never shown, and Cancel, store nothing. What the pages ask of the application
// (its theme, recent documents, the page view) comes through PallexPrefsContext.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/dialogs/prefssheet.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class COrvaloUnekView;
struct AppPrefs;
struct ZPDoc;

// An interface language the Appearance page offers (the installed ones).
struct PrefsGuiLanguage {
  wxString code;  // as the profile keeps it in "GUILang"/"Name"
  wxString displayName;
};

struct PallexPrefsContext {
  AppPrefs* prefs = nullptr;  // never null while the sheet runs
  std::vector<PrefsGuiLanguage> guiLanguages;
  COrvaloUnekView* view = nullptr;  // the active page view; may be null
  ZPDoc* doc = nullptr;  // the view's PDF document; may be null
  // The document was changed (its open action): marks it modified.
  std::function<void()> markModified;
  // The theme in the profile changed: repaint the frame in it.
  std::function<void()> applyTheme;
  // Hyphenation was switched while the view's text editor holds a block: reflow it.
  std::function<void()> reflowEditedText;
  // The change highlight changed: redraw the view and its comparison view.
  std::function<void()> redrawView;
  // Recent documents: whether the list has a first entry; hide (write to the profile, then empty
  // in memory) or show (read back) them, with the ribbon's entry; empty them for good.
  std::function<bool()> hasRecentDocuments;
  std::function<void(bool show)> showRecentDocuments;
  std::function<void()> deleteRecentDocuments;
  // Fetches a spelling dictionary (package, dictionary code); true when it was installed.
  std::function<bool(const char* package, const char* dictionaryCode)> downloadDictionary;
};

enum PallexPrefsPageIndex : int {
  PREFS_PAGE_APPEARANCE,
  PREFS_PAGE_SPELLING,
  PREFS_PAGE_EDITING,
  PREFS_PAGE_SAVING,
  PREFS_PAGE_LOADING,
  PREFS_PAGE_ADVANCED,
  PREFS_PAGE_COUNT,
};

// ---- Rules of the pages, as plain functions ------------------------------------------------------
// The item of the Loading page's initial zoom list (0 "Default" ... 18 "6400%") for an open action's
// zoom kind (1 fit page, 2 factor, 4 fit visible, 5 fit width, 6 two pages) and factor.
int PrefsZoomItemFor(int32_t kind, float factor);
// The open action's zoom kind and factor for an item of that list.
void PrefsZoomFor(int item, int32_t* kind, float* factor);
// A digits field as the Saving page reads it: its first 99 bytes as a decimal number; 0, empty or not
// a number give fallback.
int PrefsCountFromText(const wxString& text, int fallback);
// The default zoom list's item for a "Default Zoom" value (other values select "Fit In Window"), and
// the value of an item.
int PrefsDefaultZoomItem(int value);
int PrefsDefaultZoomValue(int item);

class CPallexPrefsPage : public CPrefsPage {
 public:
  CPallexPrefsPage(wxWindow* parent, const PallexPrefsContext& context);

 protected:
  wxChoice* AddChoice(wxSizer* column, const wxString& label, const wxArrayString& items);
  wxTextCtrl* AddField(wxSizer* column, const wxString& label, bool digits);
  const PallexPrefsContext& m_ctx;
};

// Appearance and Spelling share this class: the controls a page does not have are skipped.
class CPallexPrefsPage1 : public CPallexPrefsPage {
 public:
  CPallexPrefsPage1(wxWindow* parent, const PallexPrefsContext& context, bool appearance = false);
  void OnInitDialog() override;
  void OnOK() override;
  bool OnApply() override;
  void OnHyphenateClicked();
  void OnHunspellClicked();
  void OnSpellLanguageChanged();
  // Asks whether to download the row's dictionary; true when it was downloaded.
  bool OfferDictionaryDownload(int row, const char* dictionaryCode);

  wxChoice* m_pGuiLanguage = nullptr;  // Appearance
  wxChoice* m_pTheme = nullptr;
  wxChoice* m_pSpellLanguage = nullptr;  // Spelling
  wxCheckBox* m_pHyphenate = nullptr;
  wxCheckBox* m_pIgnoreUppercase = nullptr;
  wxCheckBox* m_pIgnoreNumbers = nullptr;
  wxCheckBox* m_pIgnoreNonLatin = nullptr;
  wxCheckBox* m_pHunspell = nullptr;  // never shown; nothing reads it
  bool m_bHyphenate = false;
  bool m_bHunspell = false;
};

class CPallexPrefsPage0 : public CPallexPrefsPage1 {
 public:
  CPallexPrefsPage0(wxWindow* parent, const PallexPrefsContext& context);
};

class CPallexPrefsPage2 : public CPallexPrefsPage {
 public:
  CPallexPrefsPage2(wxWindow* parent, const PallexPrefsContext& context);
  void OnInitDialog() override;
  void OnOK() override;
  void OnShowChangesClicked();
  void OnBrowseStampsFolder();

  wxChoice* m_pUnits = nullptr;
  wxChoice* m_pDefaultTool = nullptr;
  wxCheckBox* m_pShowChanges = nullptr;
  wxChoice* m_pChangeColour = nullptr;
  wxCheckBox* m_pPasteFormatted = nullptr;
  wxCheckBox* m_pTextPopups = nullptr;
  wxCheckBox* m_pSmartQuotes = nullptr;
  wxCheckBox* m_pSmoothLines = nullptr;
  wxTextCtrl* m_pStampsFolder = nullptr;
};

class CPallexPrefsPage3 : public CPallexPrefsPage {
 public:
  CPallexPrefsPage3(wxWindow* parent, const PallexPrefsContext& context);
  void OnInitDialog() override;
  void OnOK() override;
  void OnAutoSaveClicked();

  wxTextCtrl* m_pUserName = nullptr;
  wxCheckBox* m_pBackup = nullptr;
  wxCheckBox* m_pAutoSave = nullptr;
  wxTextCtrl* m_pInterval = nullptr;
  wxCheckBox* m_pCheckOverset = nullptr;
  wxCheckBox* m_pPdf14 = nullptr;
  wxTextCtrl* m_pBatchPages = nullptr;
  wxChoice* m_pLayoutInfo = nullptr;
};

class CPallexPrefsPage4 : public CPallexPrefsPage {
 public:
  CPallexPrefsPage4(wxWindow* parent, const PallexPrefsContext& context);
  void OnInitDialog() override;
  void OnOK() override;

  wxChoice* m_pDefaultZoom = nullptr;
  wxCheckBox* m_pOverride = nullptr;
  wxChoice* m_pInitialView = nullptr;
  wxChoice* m_pInitialZoom = nullptr;
  wxTextCtrl* m_pInitialPage = nullptr;
  wxStaticText* m_pPageCount = nullptr;
  wxChoice* m_pOpenIn = nullptr;
};

class CPallexPrefsAdvanced : public CPallexPrefsPage {
 public:
  CPallexPrefsAdvanced(wxWindow* parent, const PallexPrefsContext& context);
  void OnInitDialog() override;
  void OnOK() override;
  void OnDiagnosticModeClicked();
  void OnShowLogFile();
  void OnDeleteRecentHistory();

  wxCheckBox* m_pDetectBold = nullptr;
  wxCheckBox* m_pDetectTabs = nullptr;
  wxCheckBox* m_pDetectUnderlines = nullptr;
  wxCheckBox* m_pCroppedText = nullptr;
  wxCheckBox* m_pDiagnostic = nullptr;
  wxButton* m_pShowLog = nullptr;
  wxCheckBox* m_pHideRecent = nullptr;
  wxButton* m_pDeleteRecent = nullptr;
  // The desktop's default program for PDF files: set here, never by the program itself.
  wxCheckBox* m_pDefaultPdfProgram = nullptr;
};

class CPallexPrefsSheet : public CPrefsSheet {
 public:
  CPallexPrefsSheet(wxWindow* parent, PallexPrefsContext context);

 private:
  PallexPrefsContext m_context;
};
