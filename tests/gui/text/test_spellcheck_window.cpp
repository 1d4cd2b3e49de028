// The Spelling dialog in a real window under Xvfb: Spell check on a reportlab page with one
// misspelt word stops at it, selected in the text editor with the dictionary's suggestion to
// change to; Change replaces it as one undo step and the walk reports the end; the saved file reads
// the correction in pdftotext and passes qpdf --check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/dvkspell.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/spellcheckdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "tools/tool_files_fixture.h"

namespace {

constexpr const char* kInner = "TAVELO_SPELLCHECK_WINDOW_TEST";

class SpellCheckWindow : public TextEditWindowTest {
 protected:
  SpellCheckWindow() : TextEditWindowTest(kInner) {}

  // The page with "lazzy" on it; the preferences name the dictionary and the user's data folder
  // (the user word lists) is the test's. "" when the page could not be made.
  std::string pageCheckedWith(const char* dictionary, const char* name = "one-word.pdf") {
    data.emplace("XDG_DATA_HOME", dir.path.c_str());
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs) return "";
    free(prefs->hunspellSuffix);
    prefs->hunspellSuffix = dvkStrdup(dictionary);
    return toolFiles("tools/spell_producers.py").file(name);
  }
  std::optional<ScopedEnv> data;

};

TEST_F(SpellCheckWindow, ChangeReplacesTheRejectedWordInTheSavedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::string file = pageCheckedWith("en_US");
  ASSERT_FALSE(file.empty()) << "reportlab did not make the document";

  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  int shown = 0;
  world->dialog = [&](CDialog& d) {
    shown++;
    auto* dialog = dynamic_cast<CSpellCheckDialog*>(&d);
    if (!dialog) {
      ADD_FAILURE() << "another dialog: " << d.GetTitle().utf8_string();
      return int(IDCANCEL);
    }
    EXPECT_EQ(d.GetTitle(), "Spelling");
    // The walk stopped at the one rejected word, selected on the page.
    EXPECT_FALSE(dialog->HasEnded());
    EXPECT_EQ(dialog->GetSuspectLabel()->GetLabel(), "lazzy");
    EXPECT_EQ(dialog->GetStatusLabel()->GetLabel(), "Found on page 1");
    EXPECT_EQ(dialog->GetChangeToEdit()->GetValue(), "lazy");
    EXPECT_GT(dialog->GetSuggestionList()->GetCount(), 0u);
    CTextEditor* editor = opened.view->FindTextEditor();
    EXPECT_TRUE(editor && editor->Cursor().Selection()) << "the word is not selected on the page";
    ichar* selected =
        editor && editor->Cursor().Selection() ? zpTLSelectGetText(editor->Cursor().Selection()) : nullptr;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(selected ? selected : u"")), u"lazzy");
    free(selected);
    EXPECT_TRUE(world->messages.empty());
    dialog->OnChange();
    // Nothing else is misspelt: the walk says so and ends.
    EXPECT_TRUE(dialog->HasEnded());
    EXPECT_EQ(dialog->EndCode(), int(IDOK));
    return dialog->EndCode();
  };
  world->frame->OnSpellCheck();
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The spelling check is complete");
  EXPECT_TRUE(zpSelectCanUndo(zpDocGetSelect(opened.pdf)));
  EXPECT_TRUE(opened.doc->IsModified());

  const std::string saved = save(opened, "corrected.pdf");
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::vector<std::string> pages = pdfPageTexts(saved);
  ASSERT_EQ(pages.size(), 1u);
  const std::string& words = pages[0];
  EXPECT_NE(words.find("over the lazy dog."), std::string::npos) << words;
  EXPECT_EQ(words.find("lazzy"), std::string::npos) << words;
  dvkSpellCheckerClose();
}

TEST_F(SpellCheckWindow, ChangeAllChangesALaterOccurrenceWithoutStopping) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  const std::string file = pageCheckedWith("en_US", "twice.pdf");
  ASSERT_FALSE(file.empty()) << "reportlab did not make the document";
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  int stops = 0;
  world->dialog = [&](CDialog& d) {
    auto* dialog = dynamic_cast<CSpellCheckDialog*>(&d);
    if (!dialog) return int(IDCANCEL);
    stops++;
    EXPECT_EQ(dialog->GetSuspectLabel()->GetLabel(), "lazzy");
    dialog->GetChangeToEdit()->ChangeValue("lazy");
    dialog->OnChangeAll();
    EXPECT_TRUE(dialog->HasEnded());  // the second one was changed on the way to the end
    return dialog->EndCode();
  };
  world->frame->OnSpellCheck();
  EXPECT_EQ(stops, 1);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The spelling check is complete");
  const std::string saved = save(opened, "twice-corrected.pdf");
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::vector<std::string> pages = pdfPageTexts(saved);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("A lazy cat and a lazy dog."), std::string::npos) << pages[0];
  // Each change is its own undo step: two steps take both back.
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(zpSelectCanUndo(select)) << i;
    opened.view->OnEditUndo();
  }
  EXPECT_FALSE(zpSelectCanUndo(select));
  dvkSpellCheckerClose();
}

TEST_F(SpellCheckWindow, AMissingDictionaryEndsTheDialogWithTheEngineError) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = pageCheckedWith("xx_NONE");
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr);
  int shown = 0;
  world->dialog = [&](CDialog&) {
    shown++;
    return int(IDCANCEL);
  };
  world->frame->OnSpellCheck();
  EXPECT_EQ(shown, 0);  // it ended before it was shown
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("Hunspell initialization failed"), std::string::npos) << world->messages[0];
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(opened.pdf)));
}

}  // namespace
