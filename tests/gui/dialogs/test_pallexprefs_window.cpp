// The application's preference sheet under Xvfb, answered as a user sets its controls: each page
// stores what it shows into the preferences record, the profile or the document's open action;
// Cancel and pages never shown store nothing; a spelling language that cannot be had keeps the
// sheet open on its page; the page last shown opens next time. Beside it, the pages' rules
// (initial zoom items, counts typed) and the spelling-language table.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/zpdoc_view.h"
#include "document/zpdocapi.h"
#include "edit/reportlab_testutil.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/spelllanguages.h"
#include "gui/dialogs/guilangdlg.h"
#include "gui/dialogs/pallexprefs.h"
#include "gui/gui_testutil.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_PREFS_SHEET_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

TEST(PrefsRules, InitialZoomItemsReadAndWriteTheOpenAction) {
  struct Case {
    int32_t kind;
    float factor;
    int item;
  } cases[] = {
      {2, 0.0f, 0},   {2, 1.0f, 1},   {2, 1.1f, 9},   {2, 0.37f, 6},  {2, 0.38f, 7},   {2, 0.9f, 9},
      {2, 1.13f, 10}, {2, 3.0f, 12},  {2, 28.0f, 16}, {2, 30.0f, 17}, {2, 100.0f, 18}, {1, 0.0f, 2},
      {5, 0.0f, 3},   {4, 0.0f, 4},   {6, 0.0f, 5},   {3, 1.0f, 0},   {0, 1.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PrefsZoomItemFor(c.kind, c.factor), c.item) << c.kind << " " << c.factor;
  // "Actual Size" and "100%" write the same factor; the fit items write no factor.
  for (int item : {1, 9}) {
    int32_t kind = 0;
    float factor = 0;
    PrefsZoomFor(item, &kind, &factor);
    EXPECT_EQ(kind, 2);
    EXPECT_FLOAT_EQ(factor, 1.0f);
  }
  int32_t kind = 0;
  float factor = 5;
  PrefsZoomFor(3, &kind, &factor);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(factor, 0.0f);
  PrefsZoomFor(18, &kind, &factor);
  EXPECT_FLOAT_EQ(factor, 64.0f);
  // Every percentage item read back from the factor it writes.
  for (int item = 6; item <= 18; item++) {
    PrefsZoomFor(item, &kind, &factor);
    EXPECT_EQ(PrefsZoomItemFor(kind, factor), item == 9 ? 1 : item) << item;
  }
}

TEST(PrefsRules, CountsTypedFallBackOnZeroAndText) {
  EXPECT_EQ(PrefsCountFromText("0", 9), 9);
  EXPECT_EQ(PrefsCountFromText("", 150), 150);
  EXPECT_EQ(PrefsCountFromText("abc", 9), 9);
  EXPECT_EQ(PrefsCountFromText("15", 9), 15);
  EXPECT_EQ(PrefsDefaultZoomItem(3), 1);  // no such item: "Fit In Window"
  EXPECT_EQ(PrefsDefaultZoomValue(PrefsDefaultZoomItem(5)), 5);
}

TEST(SpellLanguages, TableHoldsEveryLanguageOnce) {
  int rows = 0, both = 0, hunspellOnly = 0, patterns = 0;
  for (; SpellLanguageTable[rows].code; rows++) {
    const SpellLanguage& row = SpellLanguageTable[rows];
    EXPECT_EQ(appPrefsFindLanguage(row.code), rows) << row.code;
    both += row.flags == 7;
    hunspellOnly += row.flags == 2;
    patterns += row.flags == 6;
    // Rows without patterns carry the stand-in file.
    if (!(row.flags & SPELL_LANG_HYPHENATION)) EXPECT_STREQ(row.patternFile, "hyph-ar.tex") << row.code;
  }
  EXPECT_EQ(rows, SPELL_LANGUAGE_COUNT);
  EXPECT_EQ(both, 27);
  EXPECT_EQ(hunspellOnly, 25);
  EXPECT_EQ(patterns, 39);
  const SpellLanguage& ru = SpellLanguageTable[appPrefsFindLanguage("ru")];
  EXPECT_STREQ(ru.dictionaryCode, "russian-aot");
  EXPECT_STREQ(ru.package, "russian-101");
  EXPECT_STREQ(SpellLanguageTable[appPrefsFindLanguage("de_DE")].patternFile, "hyph-de-1996.tex");
  EXPECT_EQ(appPrefsFindLanguage("xx"), -1);
  AppPrefs prefs{};
  const SpellLanguage* row = &ru;
  EXPECT_EQ(appPrefsFindLanguage(&prefs, &row), -1);  // no language set
  EXPECT_EQ(row, nullptr);
  char german[] = "de_DE";
  prefs.language = german;
  EXPECT_EQ(appPrefsFindLanguage(&prefs, &row), appPrefsFindLanguage("de_DE"));
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->dictionaryCode, "de_DE_frami");
  EXPECT_EQ(appPrefsFindLanguage(nullptr), -1);
}

// ---- The sheet on a display ----------------------------------------------------------------------

struct SheetRun {
  TempDir dir;
  ScopedGlobal global;
  ScopedZpd zpd;
  AppPrefs prefs{};
  PallexPrefsContext context;
  std::vector<std::string> messages;
  std::vector<std::string> calls;
  ScopedDialogHooks hooks;

  SheetRun() {
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    prefs.language = strdup("en_US");
    prefs.hunspellSuffix = strdup("en_US");
    prefs.rulerUnits = strdup("Centimeters");
    prefs.autoSave = 1;
    prefs.autoSaveInterval = 5;
    prefs.batchPages = 20;
    prefs.showRecentFiles = 1;
    prefs.defaultZoom = 2;
    context.prefs = &prefs;
    context.guiLanguages = {{"en", "English (UK)"}, {"FRA", "French"}};
    context.markModified = [this] { calls.push_back("modified"); };
    context.applyTheme = [this] { calls.push_back("theme"); };
    context.redrawView = [this] { calls.push_back("redraw"); };
    context.hasRecentDocuments = [] { return true; };
    context.showRecentDocuments = [this](bool show) { calls.push_back(show ? "show recent" : "hide recent"); };
    context.downloadDictionary = [this](const char* package, const char*) {
      calls.push_back(std::string("download ") + package);
      return false;
    };
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return IDOK;
    });
  }
  ~SheetRun() {
    free(prefs.language);
    free(prefs.hunspellSuffix);
    free(prefs.rulerUnits);
    free(prefs.stampsFolder);
  }

  // Runs the sheet; edit works its controls as a user would, then the answer is given.
  int run(const std::function<void(CPallexPrefsSheet&)>& edit, int answer = IDOK) {
    SetModalHook([&](CDialog& dialog) {
      if (auto* sheet = dynamic_cast<CPallexPrefsSheet*>(&dialog)) edit(*sheet);
      return answer;
    });
    CPallexPrefsSheet sheet(nullptr, context);
    const int rc = sheet.DoModal();
    SetModalHook(nullptr);
    return rc;
  }
};

template <class Page>
Page* page(CPallexPrefsSheet& sheet, int index) {
  EXPECT_TRUE(sheet.ShowPage(index));
  return dynamic_cast<Page*>(sheet.GetPage(index));
}

void PagesStoreWhatTheyShow() {
  SheetRun r;
  ASSERT_EQ(r.run([](CPallexPrefsSheet& sheet) {
    auto* saving = page<CPallexPrefsPage3>(sheet, PREFS_PAGE_SAVING);
    EXPECT_EQ(saving->m_pInterval->GetValue(), "5");
    EXPECT_TRUE(saving->m_pInterval->IsEnabled());
    saving->m_pInterval->SetValue("0");
    saving->m_pBatchPages->SetValue("0");
    saving->m_pUserName->SetValue("Ada");
    saving->m_pPdf14->SetValue(true);
    auto* editing = page<CPallexPrefsPage2>(sheet, PREFS_PAGE_EDITING);
    EXPECT_EQ(editing->m_pUnits->GetStringSelection(), "Centimeters");
    EXPECT_FALSE(editing->m_pChangeColour->IsEnabled());
    editing->m_pUnits->SetSelection(3);
    editing->m_pShowChanges->SetValue(true);
    editing->OnShowChangesClicked();
    EXPECT_TRUE(editing->m_pChangeColour->IsEnabled());
    editing->m_pChangeColour->SetSelection(6);
    editing->m_pSmartQuotes->SetValue(true);
    auto* advanced = page<CPallexPrefsAdvanced>(sheet, PREFS_PAGE_ADVANCED);
    advanced->m_pDiagnostic->SetValue(true);
    advanced->OnDiagnosticModeClicked();
    EXPECT_FALSE(advanced->m_pDetectBold->IsEnabled());
    EXPECT_TRUE(advanced->m_pShowLog->IsEnabled());
    advanced->m_pHideRecent->SetValue(true);
    auto* appearance = page<CPallexPrefsPage0>(sheet, PREFS_PAGE_APPEARANCE);
    EXPECT_EQ(appearance->m_pTheme->GetSelection(), 2);
    appearance->m_pTheme->SetSelection(3);
    appearance->m_pGuiLanguage->SetSelection(1);
  }),
            IDOK);
  EXPECT_EQ(r.prefs.autoSaveInterval, 9);  // 0 is no interval
  EXPECT_EQ(r.prefs.batchPages, 150);
  EXPECT_EQ(r.prefs.saveAsPdf14, 1);
  EXPECT_EQ(GetProfileUserName(), "Ada");
  EXPECT_STREQ(r.prefs.rulerUnits, "Points");
  EXPECT_EQ(r.prefs.showChanges, 1);
  EXPECT_EQ(r.prefs.changeColour, 6);
  EXPECT_EQ(r.prefs.smartQuotes, 1);
  EXPECT_EQ(r.prefs.diagnosticMode, 1);
  EXPECT_EQ(r.prefs.showRecentFiles, 0);
  EXPECT_EQ(GetProfileInt("AppearancePrefs", "GuiThemeIndex", -1), 3);
  EXPECT_EQ(GetProfileString("GUILang", "Name"), "FRA");
  EXPECT_EQ(GetProfileInt("GUILang", "Changed", 0), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"theme", "redraw", "hide recent"}));
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "The user interface language will change next time you start the application.");
  // The Appearance page was the last one shown.
  EXPECT_EQ(GetProfileInt("PallexPrefs", "LastPane", -1), PREFS_PAGE_APPEARANCE);

  // Cancel, and a page never shown, store nothing; the sheet opens on the page last shown.
  r.calls.clear();
  ASSERT_EQ(r.run([](CPallexPrefsSheet& sheet) {
    EXPECT_EQ(sheet.GetActiveIndex(), PREFS_PAGE_APPEARANCE);
    page<CPallexPrefsPage3>(sheet, PREFS_PAGE_SAVING)->m_pBatchPages->SetValue("77");
  },
                  IDCANCEL),
            IDCANCEL);
  EXPECT_EQ(r.prefs.batchPages, 150);
  EXPECT_EQ(GetProfileInt("PallexPrefs", "LastPane", -1), PREFS_PAGE_SAVING);
  // Opened on the Loading page, the Appearance page is never shown: no restart message although
  // the profile's language now differs from any the page would show.
  WriteProfileString("GUILang", "Name", wxString());
  WriteProfileInt("PallexPrefs", "LastPane", PREFS_PAGE_LOADING);
  r.messages.clear();
  ASSERT_EQ(r.run([](CPallexPrefsSheet& sheet) { EXPECT_EQ(sheet.GetActiveIndex(), PREFS_PAGE_LOADING); }), IDOK);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(GetProfileString("GUILang", "Name"), "");
}

void LoadingPageSetsTheOpenActionOfAPageThatExists() {
  SheetRun r;
  WriteProfileInt("PallexPrefs", "LastPane", PREFS_PAGE_LOADING);
  const std::string path = reportlabtest::pdf(r.dir, "three.pdf",
                                              "c.drawString(72, 720, 'One')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'Two')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'Three')\n");
  if (path.empty()) GTEST_SKIP() << "reportlab is missing";
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Without a document the page's document controls are off.
  ASSERT_EQ(r.run([](CPallexPrefsSheet& sheet) {
    auto* loading = page<CPallexPrefsPage4>(sheet, PREFS_PAGE_LOADING);
    EXPECT_EQ(loading->m_pPageCount->GetLabel(), "0");
    EXPECT_FALSE(loading->m_pInitialPage->IsEnabled());
    EXPECT_EQ(loading->m_pDefaultZoom->GetStringSelection(), "Fit Width");
    loading->m_pOpenIn->SetSelection(2);
  }),
            IDOK);
  EXPECT_EQ(r.prefs.openDocInNewTab, 2);

  r.context.doc = doc;
  auto setPage = [](const char* number, int zoomItem) {
    return [number, zoomItem](CPallexPrefsSheet& sheet) {
      auto* loading = page<CPallexPrefsPage4>(sheet, PREFS_PAGE_LOADING);
      EXPECT_EQ(loading->m_pPageCount->GetLabel(), "3");
      loading->m_pInitialPage->SetValue(number);
      loading->m_pInitialZoom->SetSelection(zoomItem);
      loading->m_pInitialView->SetSelection(1);
    };
  };
  // One past the last page is refused with the message; the action stays, the sheet closes.
  ASSERT_EQ(r.run(setPage("4", 3)), IDOK);
  ASSERT_EQ(r.messages, (std::vector<std::string>{"Please enter a valid page range"}));
  int32_t pageIndex = -1, kind = -1, mode = -1;
  float zoom = -1;
  zpDocGetOpenView(doc, &pageIndex, &kind, &zoom, &mode);
  EXPECT_EQ(pageIndex, 0);
  EXPECT_TRUE(r.calls.empty());
  // The last page is taken, with "Fit Width" and the bookmarks panel.
  ASSERT_EQ(r.run(setPage("3", 3)), IDOK);
  zpDocGetOpenView(doc, &pageIndex, &kind, &zoom, &mode);
  EXPECT_EQ(pageIndex, 2);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"modified"}));
  zpDocClose(doc);
}

void UnusableSpellingLanguageKeepsTheSheetOpen() {
  SheetRun r;
  // No dictionary of this name is installed, and its download fails.
  const int row = appPrefsFindLanguage("tk_TM");
  ASSERT_GE(row, 0);
  ASSERT_FALSE(IsSpellLanguageUsable("tk_TM", "tk_TM"));
  int taskAnswers = 0;
  SetModalHook([&](CDialog& dialog) {
    if (auto* sheet = dynamic_cast<CPallexPrefsSheet*>(&dialog)) {
      auto* spelling = page<CPallexPrefsPage1>(*sheet, PREFS_PAGE_SPELLING);
      auto* saving = page<CPallexPrefsPage3>(*sheet, PREFS_PAGE_SAVING);
      saving->m_pBatchPages->SetValue("33");
      EXPECT_TRUE(spelling->m_pHyphenate->IsEnabled());  // en_US has patterns
      spelling->m_pHyphenate->SetValue(true);
      spelling->OnHyphenateClicked();
      spelling->m_pSpellLanguage->SetSelection(appPrefsFindLanguage("am_ET"));
      spelling->OnSpellLanguageChanged();
      EXPECT_FALSE(spelling->m_pHyphenate->IsEnabled());
      EXPECT_FALSE(spelling->m_pHyphenate->GetValue());
      spelling->m_pSpellLanguage->SetSelection(row);
      spelling->OnSpellLanguageChanged();
      EXPECT_TRUE(spelling->m_pHyphenate->GetValue());  // the user's last choice comes back
      // OK: the Spelling page refuses and becomes the active page; later pages are not applied.
      EXPECT_FALSE(sheet->Apply());
      EXPECT_EQ(sheet->GetActiveIndex(), PREFS_PAGE_SPELLING);
      EXPECT_EQ(r.prefs.batchPages, 20);
      return int(IDCANCEL);
    }
    taskAnswers++;
    return 1;  // the task dialog: download
  });
  CPallexPrefsSheet sheet(nullptr, r.context);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  SetModalHook(nullptr);
  EXPECT_EQ(taskAnswers, 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"download turkmen-101"}));
  // The Appearance page, shown first, applied before the Spelling page refused: with no language
  // in the profile yet it tells that English takes effect at the next start.
  EXPECT_EQ(r.messages, (std::vector<std::string>{"The user interface language will change next time you start the application.",
                                                  "The dictionary could not be downloaded."}));
  EXPECT_EQ(GetProfileString("GUILang", "Name"), "en");
  EXPECT_STREQ(r.prefs.language, "en_US");
  EXPECT_EQ(r.prefs.hyphenation, 0);
}

// The first start's language question, really shown: its list opens on the first language, and OK
// without a change gives that code.
void LanguageQuestionOpensOnTheFirstLanguage() {
  ScopedDialogHooks hooks;
  CGUILangDlg dialog;
  dialog.m_codes = {"en", "FRA", "deu"};
  dialog.m_names = {"English", "Français", "Deutsch"};
  wxChoice* list = nullptr;
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog.IsModal()) return;
    answer.Stop();
    for (wxWindow* child : dialog.GetChildren())
      if (auto* choice = dynamic_cast<wxChoice*>(child)) list = choice;
    if (list) {
      EXPECT_EQ(list->GetCount(), 3u);
      EXPECT_EQ(list->GetSelection(), 0);
    }
    dialog.EndModal(wxID_OK);
  });
  answer.Start(100);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(dialog.GetTitle(), "Select User Interface Language");
  EXPECT_EQ(dialog.m_code, "en");
  // A choice outside the lists is no answer.
  CGUILangDlg odd;
  odd.m_codes = {"en"};
  odd.m_names = {"English", "Deutsch"};
  EXPECT_EQ(odd.DoModal(), IDCANCEL);
}

}  // namespace

TEST(GuiLangDialog, OpensOnTheFirstLanguageUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return LanguageQuestionOpensOnTheFirstLanguage();
  ExpectPassesUnderXvfb(kInner, "GuiLangDialog.OpensOnTheFirstLanguageUnderXvfb");
}

TEST(PrefsSheet, PagesStoreWhatTheyShowUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return PagesStoreWhatTheyShow();
  ExpectPassesUnderXvfb(kInner, "PrefsSheet.PagesStoreWhatTheyShowUnderXvfb");
}

TEST(PrefsSheet, LoadingPageSetsTheOpenActionOfAPageThatExistsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return LoadingPageSetsTheOpenActionOfAPageThatExists();
  ExpectPassesUnderXvfb(kInner, "PrefsSheet.LoadingPageSetsTheOpenActionOfAPageThatExistsUnderXvfb");
}

TEST(PrefsSheet, UnusableSpellingLanguageKeepsTheSheetOpenUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return UnusableSpellingLanguageKeepsTheSheetOpen();
  ExpectPassesUnderXvfb(kInner, "PrefsSheet.UnusableSpellingLanguageKeepsTheSheetOpenUnderXvfb");
}
