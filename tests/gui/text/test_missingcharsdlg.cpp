// The "Missing Characters" dialog: which entry it preselects (without a display), and on a display
// (a child run under Xvfb) what it offers for a typed Cyrillic letter that the document's font
// lacks: OK only for a font that shows it, Ignore only outside typed text, and the answers 1, 2
// and 5 with the font chosen with OK remembered; and the editor's typing timer opening it for a
// typed run, 500 ms after the last character.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/odcombo.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "edit/test_textedit_fixture.h"
#include "edit/zptlstyledinsert.h"
#include "fonts/zpdocfonts.h"
#include "text/zptyping.h"
#include "gui/gui_testutil.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/missingcharsdlg.h"
#include "gui/view/texteditor.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_MISSINGCHARS_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_text_tests");

TEST(MissingCharsRules, TheCandidateIsPreselectedOnlyWithFontsOfTheDocument) {
  const std::vector<std::string> names = {"Alpha", "TestFont", "EditControl", "Beta"};
  const struct {
    std::string candidate;
    bool own;
    int entry;
  } cases[] = {
      {"TestFont", true, 1}, {"Beta", true, 3},  {"Gone", true, 0},      {"", true, 0},
      {"EditControl", true, 0}, {"TestFont", false, -1}, {"testfont", true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MissingCharsInitialEntry(names, c.candidate, c.own), c.entry) << c.candidate;
  EXPECT_EQ(MissingCharsInitialEntry({}, "TestFont", true), -1);
}

TEST(MissingChars, OnADisplay) { ExpectPassesUnderXvfb(kInner, "MissingCharsOnDisplay.*", 3); }

class MissingCharsOnDisplay : public TextEditTest {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that MissingChars.OnADisplay starts";
    ASSERT_NO_FATAL_FAILURE(TextEditTest::SetUp());
    // "ab" and a typed Cyrillic letter, kept as its Unicode value: the test font cannot show it.
    line = placed("ab\n");
    ZPEditOptions unicode;
    unicode.unicodeChars = 1;
    ZPTypingScope typing(&unicode);
    ASSERT_EQ(zpTLInsertChar(line, 2, ichar(0x0416), nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  }
  void TearDown() override {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    if (IsInnerDisplayRun(kInner)) TextEditTest::TearDown();
  }
  // The entry of an installed Liberation Sans; -1 when there is none.
  static int liberationSans(const MissingCharsDlg& d) {
    const std::vector<std::string>& names = d.GetNames();
    for (size_t i = 0; i < names.size(); i++)
      if (names[i].find("LiberationSans") != std::string::npos || names[i] == "Liberation Sans") return int(i);
    return -1;
  }
  ZPTLine* line = nullptr;
};

TEST_F(MissingCharsOnDisplay, OKIsOfferedOnlyForAFontThatShowsTheCharacters) {
  ZPTLSelect* run = zpTLSelectRange(line, 1, line, 2);
  ASSERT_NE(run, nullptr);
  const struct {
    int noIgnore;
    int answer;  // what the user does: 1 OK with Liberation Sans, 2 Cancel, 5 Ignore
    int result;
  } cases[] = {{1, 1, MISSINGCHARS_OK}, {1, 5, MISSINGCHARS_CANCEL}, {0, 5, MISSINGCHARS_IGNORE}, {0, 2, MISSINGCHARS_CANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    bool asked = false;
    SetModalHook([&](CDialog& dialog) {
      auto* d = dynamic_cast<MissingCharsDlg*>(&dialog);
      EXPECT_NE(d, nullptr);
      if (!d) return int(IDCANCEL);
      asked = true;
      EXPECT_EQ(d->GetTitle(), "Missing Characters");
      EXPECT_EQ(d->GetMessage()->GetLabel(), "The font \"TestFont\" does not contain all the characters needed.");
      EXPECT_EQ(d->GetIgnoreButton()->IsEnabled(), c.noIgnore == 0);
      // The font that lacks the letter (or no entry at all) cannot be taken.
      EXPECT_FALSE(d->GetOKButton()->IsEnabled());
      EXPECT_TRUE(d->GetWarning()->IsShown());
      // The document's fonts, the separator, then the installed ones: the separator is no font.
      const int separator = d->GetFontList()->Shape().documentFonts;
      EXPECT_GT(separator, 0);
      EXPECT_GT(d->GetFontList()->Shape().installedFonts, 0);
      d->SelectEntry(separator);
      EXPECT_FALSE(d->GetOKButton()->IsEnabled());
      EXPECT_TRUE(d->GetWarning()->IsShown());
      const int sans = liberationSans(*d);
      EXPECT_GT(sans, separator) << "Liberation Sans is not installed";
      d->SelectEntry(sans);
      EXPECT_TRUE(d->GetOKButton()->IsEnabled());
      EXPECT_FALSE(d->GetWarning()->IsShown());
      if (c.answer == 1) d->OnOK();
      if (c.answer == 5) d->OnIgnore();
      if (c.answer == 2) d->OnCancel();
      return c.answer == 1 ? int(IDOK) : int(IDCANCEL);
    });
    WriteProfileString("MissingCharsDialog", "LastFontUsed", "");
    MissingCharsDlg dialog(nullptr, nullptr, nullptr, run, "TestFont", nullptr, c.noIgnore);
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_TRUE(asked);
    if (c.result == MISSINGCHARS_OK) {
      ASSERT_NE(dialog.GetChosenFont(), nullptr);
      EXPECT_TRUE(zpTLSelectCanUseFont(run, dialog.GetChosenFont()));
      const wxString remembered = GetProfileString("MissingCharsDialog", "LastFontUsed");
      EXPECT_EQ(remembered, dialog.GetFontList()->GetString(liberationSans(dialog)));
    }
  }
  free(run);
}

// A font the user added lately heads the list, even before a page uses it, and can be taken; a
// recent name the document already uses is listed once.
TEST_F(MissingCharsOnDisplay, ALatelyAddedFontHeadsTheListAndCanBeTaken) {
  ZPTLSelect* run = zpTLSelectRange(line, 1, line, 2);
  ASSERT_NE(run, nullptr);
  ZPDoc* pdf = doc;
  ASSERT_EQ(zpDocAddRecentlyAddedFontName(pdf, u"TestFont"), 0);
  ASSERT_EQ(zpDocAddRecentlyAddedFontName(pdf, u"Liberation Serif"), 0);
  bool asked = false;
  SetModalHook([&](CDialog& dialog) {
    auto* d = dynamic_cast<MissingCharsDlg*>(&dialog);
    if (!d) return int(IDCANCEL);
    asked = true;
    const std::vector<std::string>& names = d->GetNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "TestFont"), 1);
    EXPECT_EQ(names.empty() ? std::string() : names[0], "Liberation Serif");
    EXPECT_GT(d->GetFontList()->Shape().documentFonts, 1);
    d->SelectEntry(0);
    EXPECT_TRUE(d->GetOKButton()->IsEnabled());
    d->OnOK();
    return int(IDOK);
  });
  WriteProfileString("MissingCharsDialog", "LastFontUsed", "");
  MissingCharsDlg dialog(nullptr, nullptr, nullptr, run, "TestFont", nullptr, 0);
  EXPECT_EQ(dialog.DoModal(), MISSINGCHARS_OK);
  EXPECT_TRUE(asked);
  ASSERT_NE(dialog.GetChosenFont(), nullptr);
  EXPECT_TRUE(zpTLSelectCanUseFont(run, dialog.GetChosenFont()));
  EXPECT_EQ(GetProfileString("MissingCharsDialog", "LastFontUsed"), "Liberation Serif");
  free(run);
}

// The typing timer ends the run: the dialog opens for the typed characters in typed-text mode;
// Cancel leaves the text as it was.
TEST_F(MissingCharsOnDisplay, TheTypingTimerOpensTheDialogForTheTypedRun) {
  std::vector<std::pair<int, int>> timers;
  CTextEditor editor(nullptr);
  editor.Timers().SetHook([&](int id, int ms) { timers.emplace_back(id, ms); });
  std::vector<std::string> opened;
  SetModalHook([&](CDialog& dialog) {
    opened.push_back(dialog.GetTitle().utf8_string());
    if (auto* d = dynamic_cast<MissingCharsDlg*>(&dialog)) {
      EXPECT_FALSE(d->GetIgnoreButton()->IsEnabled());
      d->OnCancel();
    }
    return int(IDCANCEL);
  });
  editor.Cursor().PlaceCaret(line, 3);
  editor.TypingRun().Open();
  editor.TypingRun().SetFirstChar(line->chars[1]);
  editor.Timers().Start(TE_TIMER_TYPING, 500);
  timers.clear();
  EXPECT_TRUE(opened.empty());
  editor.OnTimer(TE_TIMER_TYPING);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "Missing Characters");
  EXPECT_FALSE(editor.TypingRun().IsOpen());
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0], std::make_pair(int(TE_TIMER_TYPING), 0));
  EXPECT_EQ(text(line), u"ab\u0416\n");
  editor.Cursor().DropCaret();
}

}  // namespace
