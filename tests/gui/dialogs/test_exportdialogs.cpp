// The dialogs before an export, on a display (a child run under Xvfb): Export Pages takes the page
// range and keeps its hidden format choice in the profile, Export Articles offers the articles of
// the current page only when one starts there, and both show the new settings summary after
// "&Format..." (unchanged when the sheet changed nothing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/dialogs/exportdialogs.h"
#include "gui/gui_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "testutil.h"

namespace {

// Shared by the display environment below and by the TESTs at the end, which use it to tell the
// child run from the outer one. All of them must be given the same name.
constexpr const char* kInner = "TAVELO_TEST_EXPORT_DIALOGS_DISPLAY";
// Initialising this variable registers the environment before main runs, so the test bodies here
// don't start wx themselves. Nothing reads the pointer, hence the attribute.
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

std::string u8(const wxString& text) { return text.utf8_string(); }

// The process's preference record with known export settings, put back afterwards.
struct ExportSettings {
  // Copied before the constructor body changes the record, and written back whole by the
  // destructor, so a test may change other preferences as well.
  AppPrefs saved = *GetAppPrefs();
  TempDir dir;
  ExportSettings() {
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    AppPrefs* p = GetAppPrefs();
    // With these values the summary starts with "HTML 4", which the test of the format button
    // relies on.
    p->outputFormat = 3;
    p->outputText = 1;
    p->outputImages = 0;
    p->filePerPage = 0;
    p->retainLayout = 0;
    p->hyperlinks = 0;
    p->bookmarks = 0;
  }
  ~ExportSettings() { *GetAppPrefs() = saved; }
};

// Runs the dialog with answer as the user (returns the dialog's end).
template <class Dialog>
int runDialog(Dialog& dialog, const std::function<int(Dialog&)>& answer) {
  // The hook refers to this call's parameters, so it is in place only while this one dialog runs
  // and is removed before returning. The cast hands answer the concrete dialog type.
  SetModalHook([&](CDialog& shown) { return answer(dynamic_cast<Dialog&>(shown)); });
  const int rc = dialog.DoModal();
  SetModalHook(nullptr);
  return rc;
}

void PagesDialogTakesTheRangeAndKeepsItsFormat() {
  ExportSettings settings;
  // Written before the dialog is built, because the constructor already reads the choice, as the
  // check on m_nFormat shows.
  WriteProfileInt("Export", "Format", 2);
  CExportContentDialog dialog(nullptr);
  EXPECT_EQ(u8(dialog.GetTitle()), "Export Pages");
  EXPECT_EQ(dialog.m_nFormat, 2);
  dialog.m_strDescription = "HTML 4.";
  dialog.m_nMaxPage = 5;
  // The dialog type is spelled out because a lambda is not a std::function, so the compiler could
  // not deduce it from the second argument.
  ASSERT_EQ(runDialog<CExportContentDialog>(dialog,
                                            [](CExportContentDialog& d) {
                                              EXPECT_EQ(u8(d.GetSummary()->GetLabel()), "HTML 4.");
                                              EXPECT_TRUE(d.GetChoiceRadio(CExtractStuffDialog::WHICH_ALL)->GetValue());
                                              EXPECT_NE(d.GetChoiceRadio(CExtractStuffDialog::WHICH_CURRENT), nullptr);
                                              // Typing the pages chooses the range.
                                              d.GetFirstPageEdit()->SetValue("2");
                                              d.GetLastPageEdit()->SetValue("4");
                                              EXPECT_TRUE(d.GetChoiceRadio(CExtractStuffDialog::WHICH_RANGE)->GetValue());
                                              // A refused transfer becomes IDCANCEL, so the ASSERT
                                              // around the call also catches input that the dialog
                                              // should have taken.
                                              return d.TransferDataFromWindow() ? IDOK : IDCANCEL;
                                            }),
            IDOK);
  EXPECT_EQ(dialog.m_nWhich, CExtractStuffDialog::WHICH_RANGE);
  EXPECT_EQ(dialog.m_nFromPage, 2);
  EXPECT_EQ(dialog.m_nToPage, 4);
  // OK writes the unchanged hidden choice back.
  WriteProfileInt("Export", "Format", 7);
  CExportContentDialog again(nullptr);
  again.m_nMaxPage = 5;
  std::vector<std::string> messages;
  // A refused range puts up a message box. It is answered here and counted, and exactly one is
  // expected for the two transfers.
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(u8(text));
    return IDOK;
  });
  ASSERT_EQ(runDialog<CExportContentDialog>(again,
                                            [](CExportContentDialog& d) {
                                              // A last page past the document is refused first.
                                              d.GetFirstPageEdit()->SetValue("1");
                                              // 9 is past m_nMaxPage, which is 5. The second try
                                              // uses 5 itself, the highest page still allowed.
                                              d.GetLastPageEdit()->SetValue("9");
                                              EXPECT_FALSE(d.TransferDataFromWindow());
                                              d.GetLastPageEdit()->SetValue("5");
                                              return d.TransferDataFromWindow() ? IDOK : IDCANCEL;
                                            }),
            IDOK);
  // The hook refers to the local messages and must not outlive it.
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(GetProfileInt("Export", "Format", -1), 7);
}

void FormatShowsTheNewSummary() {
  ExportSettings settings;
  CExportContentDialog dialog(nullptr);
  dialog.m_strDescription = wxString::FromUTF8(appPrefsExportSummary(GetAppPrefs(), false));
  // wx does this when a dialog is shown. This one never is, so the description is put into its
  // label by hand.
  dialog.TransferDataToWindow();
  const std::string before = u8(dialog.GetSummary()->GetLabel());
  EXPECT_EQ(before.rfind("HTML 4", 0), 0u) << before;
  // The sheet cancelled: the summary is the same.
  int opened = 0;
  // Starts as the opposite of what is expected, so the later false can only come from the dialog's
  // call.
  bool noLayout = true;
  // Takes the place of the settings sheet. Changing no preference is what a cancelled sheet
  // amounts to.
  dialog.m_openSettings = [&](bool layoutless) {
    opened++;
    noLayout = layoutless;
  };
  dialog.OnFormatSettings();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(noLayout);
  EXPECT_EQ(u8(dialog.GetSummary()->GetLabel()), before);
  // The sheet chose an EPUB: the summary says so at once.
  dialog.m_openSettings = [](bool) { GetAppPrefs()->outputFormat = 5; };
  dialog.OnFormatSettings();
  const std::string after = u8(dialog.GetSummary()->GetLabel());
  EXPECT_EQ(after.rfind("Epub", 0), 0u) << after;
  EXPECT_EQ(u8(dialog.m_strDescription), after);

  // Export Articles: its sheet never keeps the layout, and the summary is the articles' own.
  CExportArticlesDialog articles(nullptr);
  // noLayout is still false from the pages dialog, so true must come from this call.
  articles.m_openSettings = [&](bool layoutless) { noLayout = layoutless; };
  articles.OnFormatSettings();
  EXPECT_TRUE(noLayout);
  EXPECT_EQ(u8(articles.GetSummary()->GetLabel()), appPrefsExportSummary(GetAppPrefs(), true));
}

void ArticlesOfThisPageOnlyWhenOneStartsThere() {
  ExportSettings settings;
  struct Case {
    int startsOnPage;
    bool chooseOnPage;
    // The expected m_bAllArticles. It is 0 only in the last case, where an article starts on the
    // page and the user picks that choice.
    int all;
  } cases[] = {{0, false, 1}, {0, true, 1}, {1, false, 1}, {1, true, 0}};
  for (const Case& c : cases) {
    CExportArticlesDialog dialog(nullptr);
    EXPECT_EQ(u8(dialog.GetTitle()), "Export Articles");
    dialog.m_bStartsOnPage = c.startsOnPage;
    dialog.m_strDescription = "Plain Text.";
    ASSERT_EQ(runDialog<CExportArticlesDialog>(dialog,
                                               [&](CExportArticlesDialog& d) {
                                                 EXPECT_TRUE(d.GetAllRadio()->GetValue());
                                                 EXPECT_EQ(d.GetOnPageRadio()->IsEnabled(), c.startsOnPage != 0);
                                                 EXPECT_EQ(u8(d.GetSummary()->GetLabel()), "Plain Text.");
                                                 // SetValue works on a disabled button too. The case
                                                 // {0, true} therefore checks that the dialog still
                                                 // answers with all articles when none starts on the
                                                 // page.
                                                 if (c.chooseOnPage) d.GetOnPageRadio()->SetValue(true);
                                                 return d.TransferDataFromWindow() ? IDOK : IDCANCEL;
                                               }),
              IDOK);
    EXPECT_EQ(dialog.m_bAllArticles, c.all) << c.startsOnPage << " " << c.chooseOnPage;
  }
}

}  // namespace

// The outer run hands this full name to the child run, so it has to change together with the
// TEST's own name.
TEST(ExportDialogs, PagesDialogTakesTheRangeAndKeepsItsFormatUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return PagesDialogTakesTheRangeAndKeepsItsFormat();
  ExpectPassesUnderXvfb(kInner, "ExportDialogs.PagesDialogTakesTheRangeAndKeepsItsFormatUnderXvfb");
}

TEST(ExportDialogs, FormatShowsTheNewSummaryUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FormatShowsTheNewSummary();
  ExpectPassesUnderXvfb(kInner, "ExportDialogs.FormatShowsTheNewSummaryUnderXvfb");
}

TEST(ExportDialogs, ArticlesOfThisPageOnlyWhenOneStartsThereUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ArticlesOfThisPageOnlyWhenOneStartsThere();
  ExpectPassesUnderXvfb(kInner, "ExportDialogs.ArticlesOfThisPageOnlyWhenOneStartsThereUnderXvfb");
}
