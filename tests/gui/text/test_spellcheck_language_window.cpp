// The Spelling dialog's language link in a real window under Xvfb: stopped at "colour" with the
// en_US dictionary, the link offers the installed dictionaries; choosing en_GB starts the check
// again under it, "colour" passes and the walk stops at the next word en_GB rejects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <wx/listbox.h>
#include <wx/stattext.h>

#include "document/dvkspell.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/xhyperlink.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/spellcheckdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "runtime/utils.h"

namespace {

constexpr const char* kInner = "TAVELO_SPELLCHECK_LANGUAGE_WINDOW_TEST";

class SpellLanguageWindow : public TextEditWindowTest {
 protected:
  SpellLanguageWindow() : TextEditWindowTest(kInner) {}
};

TEST_F(SpellLanguageWindow, TheLinkChangesTheDictionaryAndStartsAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic") || !std::filesystem::exists("/usr/share/hunspell/en_GB.dic"))
    GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are needed";
  ScopedEnv data("XDG_DATA_HOME", dir.path.c_str());
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  free(prefs->hunspellSuffix);
  prefs->hunspellSuffix = dvkStrdup("en_US");
  const std::string file = timesPageFile("colour.pdf", "BT /F1 18 Tf 72 700 Td (The colour of the sky is grene.) Tj ET");
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();

  // The restarted check begins with the selected word; the rest of the document is wanted.
  std::vector<std::string> asked;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    asked.push_back(text.utf8_string());
    return text.Contains("check the rest of the document") ? int(IDYES) : int(IDOK);
  });
  int spelling = 0, languages = 0;
  world->dialog = [&](CDialog& d) {
    if (auto* choice = dynamic_cast<CSpellLanguageDialog*>(&d)) {
      languages++;
      EXPECT_EQ(d.GetTitle(), "Language");
      EXPECT_EQ(choice->GetChoice(), "en_US");  // the one in use is selected
      wxListBox* list = choice->GetList();
      const int gb = list->FindString(SpellLanguageDisplayName("en_GB") + " (en_GB)");
      EXPECT_NE(gb, wxNOT_FOUND);
      list->SetSelection(gb);
      EXPECT_EQ(choice->GetChoice(), "en_GB");
      return int(IDOK);
    }
    auto* dialog = dynamic_cast<CSpellCheckDialog*>(&d);
    if (!dialog) {
      ADD_FAILURE() << "another dialog: " << d.GetTitle().utf8_string();
      return int(IDCANCEL);
    }
    spelling++;
    EXPECT_EQ(dialog->GetSuspectLabel()->GetLabel(), "colour");
    EXPECT_EQ(dialog->GetLanguageLink()->GetLabel(), SpellLanguageDisplayName("en_US"));
    EXPECT_EQ(dialog->GetLanguageLink()->GetToolTipText(), "Click to open 'Language'");
    // A click on the link opens the language choice and no address.
    EXPECT_TRUE(dialog->GetLanguageLink()->OnClicked());
    EXPECT_FALSE(dialog->HasEnded());
    EXPECT_EQ(dialog->GetSuspectLabel()->GetLabel(), "grene");
    EXPECT_EQ(dialog->GetLanguageLink()->GetLabel(), SpellLanguageDisplayName("en_GB"));
    dialog->OnClose();
    return dialog->EndCode();
  };
  world->frame->OnSpellCheck();
  EXPECT_EQ(spelling, 1);
  EXPECT_EQ(languages, 1);
  EXPECT_STREQ(prefs->hunspellSuffix, "en_GB");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Finished checking selection."), std::string::npos) << asked[0];
  doctest::KeepMessages(world->messages);
  dvkSpellCheckerClose();
}

// The language names the link shows: the toolkit's for a known code, the dictionary's own otherwise.
TEST(SpellLanguageNames, KnownCodesHaveTheirNames) {
  EXPECT_NE(SpellLanguageDisplayName("en_GB"), "en_GB");
  EXPECT_NE(SpellLanguageDisplayName("en_GB"), SpellLanguageDisplayName("en_US"));
  EXPECT_EQ(SpellLanguageDisplayName("tt_private"), "tt_private");
}

}  // namespace
