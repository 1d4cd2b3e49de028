// The Spelling dialog's walk without its window, on reportlab pages checked with the en_US
// dictionary: the order of the stops from the start page round the document, the checker's lists
// (ignore all, change all) and options, a change taken up by the walk, cancelling, and the texts
// the dialog shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/dvkspell.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "gui/text/spellwalk.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

class SpellWalkTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir data;
  ScopedEnv home{"XDG_DATA_HOME", data.path.c_str()};
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKSpellChecker* checker = nullptr;

  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
    const std::string file = toolFiles("tools/spell_producers.py").file("spelling.pdf");
    ASSERT_FALSE(file.empty()) << "reportlab did not make the document";
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    doc = dvkDocOpen(runway, file.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    dvkSpellCheckerClose();
    checker = dvkSpellCheckerCreate("EN", "en_US", 1);
    ASSERT_NE(checker, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkSpellCheckerClose();
    if (doc) {
      zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
      dvkDocFreePages(doc);
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }

  // The words the walk stops at, "PAGE:WORD" (page from 1), to its end.
  static std::vector<std::string> stops(CSpellWalk& walk) {
    std::vector<std::string> out;
    while (walk.Next() == 1) out.push_back(std::to_string(walk.Found().page + 1) + ":" + utf8(walk.Found().word));
    return out;
  }
  std::vector<std::string> walkFrom(int32_t page, SpellWalkOptions options = {}) {
    CSpellWalk walk(doc, checker, options);
    EXPECT_EQ(walk.Start(page), 0);
    std::vector<std::string> out = stops(walk);
    EXPECT_TRUE(walk.Finished());
    return out;
  }
};

using Stops = std::vector<std::string>;

TEST_F(SpellWalkTest, StopsFromTheStartPageRoundTheDocument) {
  EXPECT_EQ(walkFrom(0), (Stops{"1:sentance", "1:mispelt", "2:TAVELO"}));
  EXPECT_EQ(walkFrom(1), (Stops{"2:TAVELO", "1:sentance", "1:mispelt"}));
  SpellWalkOptions capitals;
  capitals.skipCapitals = 1;
  EXPECT_EQ(walkFrom(1, capitals), (Stops{"1:sentance", "1:mispelt"}));
}

TEST_F(SpellWalkTest, WithTheTextPlusToolOnlyTextPlusBoxesAreChecked) {
  SpellWalkOptions plus;
  plus.textPlusOnly = 1;
  EXPECT_EQ(walkFrom(0, plus), Stops{});
  // The second page's boxes made Text Plus boxes: only its word is reported.
  DVKPage* page = dvkDocGetPage(doc, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(page, nullptr), 0);
  ZPPage* core = page->corePage;
  for (ZPTextGalley* g = zpPageGetLastTextGroup(core); g; g = zpPageGetPrevTextGroup(g, core))
    ASSERT_EQ(zpGalleySetTextPlus(g, 1), 0);
  EXPECT_EQ(walkFrom(0, plus), (Stops{"2:TAVELO"}));
  EXPECT_EQ(walkFrom(0), (Stops{"1:sentance", "1:mispelt", "2:TAVELO"}));
  dvkPageRelease(page);
}

TEST_F(SpellWalkTest, AStopOffersTheSuggestionsAndTheChangeAllList) {
  CSpellWalk walk(doc, checker, {});
  ASSERT_EQ(walk.Start(0), 0);
  ASSERT_EQ(walk.Next(), 1);
  ASSERT_FALSE(walk.Found().suggestions.empty());
  EXPECT_EQ(walk.Found().suggestions[0], u"sentence");
  EXPECT_FALSE(walk.Found().hasReplacement);
  EXPECT_EQ(SpellFirstChangeText(walk.Found().suggestions, walk.Found().word), "sentence");
  EXPECT_EQ(SpellFirstChangeText({}, walk.Found().word), "sentance");

  // Ignore All and Change All belong to the checker: they last for the next walk.
  dvkSpellCheckerIgnoreAll(checker, u"sentance");
  dvkSpellCheckerAddReplacement(checker, u"mispelt", u"misspelt");
  CSpellWalk again(doc, checker, {});
  ASSERT_EQ(again.Start(0), 0);
  ASSERT_EQ(again.Next(), 1);
  EXPECT_EQ(again.Found().word, u"mispelt");
  EXPECT_TRUE(again.Found().hasReplacement);
  EXPECT_EQ(again.Found().replacement, u"misspelt");
}

TEST_F(SpellWalkTest, AChangeIsOneUndoStepAndTheWalkGoesOnAfterIt) {
  CSpellWalk walk(doc, checker, {});
  ASSERT_EQ(walk.Start(0), 0);
  ASSERT_EQ(walk.Next(), 1);
  ASSERT_EQ(walk.Found().word, u"sentance");
  ZPSelect* select = zpDocGetSelect(dvkDocGetZPDoc(doc));
  EXPECT_FALSE(zpSelectCanUndo(select));
  ASSERT_EQ(walk.ChangeFound(u"sentence", nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpSelectCanUndo(select));
  EXPECT_EQ(stops(walk), (Stops{"1:mispelt", "2:TAVELO"}));
  // The page's text holds the change.
  EXPECT_EQ(walkFrom(0), (Stops{"1:mispelt", "2:TAVELO"}));
}

TEST_F(SpellWalkTest, ABlockIsCheckedFirstFromTheCaretRoundItsChainOrAsItsSelection) {
  // The first page's one line: "This sentance has a mispelt word."
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(page, nullptr), 0) << dvkErrorGetMessage();
  ZPTextGalley* group = zpPageGetLastTextGroup(page->corePage);
  ZPTLine* line = group ? zpGalleyGetFirstLine(group) : nullptr;
  ASSERT_NE(line, nullptr);

  // The caret before "has": the words after it, then those before it, then the question.
  CSpellWalk caret(doc, checker, {});
  ASSERT_EQ(caret.StartInBlock(line, 14, nullptr, 0, 0), 0);
  ASSERT_EQ(caret.Next(), 1);
  EXPECT_EQ(caret.Found().word, u"mispelt");
  ASSERT_EQ(caret.Next(), 1);
  EXPECT_EQ(caret.Found().word, u"sentance");
  EXPECT_EQ(caret.Next(), 2);
  EXPECT_FALSE(caret.BlockWasSelection());
  // The rest of the document leaves out the block's chain.
  ASSERT_EQ(caret.ContinueWithDocument(0), 0);
  EXPECT_EQ(stops(caret), (Stops{"2:TAVELO"}));

  // A selection ending inside "sentance" checks the whole word, and only the selection.
  CSpellWalk selection(doc, checker, {});
  ASSERT_EQ(selection.StartInBlock(line, 0, line, 6, 0), 0);
  ASSERT_EQ(selection.Next(), 1);
  EXPECT_EQ(selection.Found().word, u"sentance");
  EXPECT_EQ(selection.Next(), 2);
  EXPECT_TRUE(selection.BlockWasSelection());
  dvkPageRelease(page);
}

TEST_F(SpellWalkTest, ACancelEndsTheWalkBeforeAWord) {
  CSpellWalk walk(doc, checker, {});
  ASSERT_EQ(walk.Start(0), 0);
  int32_t asked = -1;
  auto cancel = [](void* data, int32_t page) {
    *static_cast<int32_t*>(data) = page;
    return true;
  };
  EXPECT_EQ(walk.Next(cancel, &asked), -1);
  EXPECT_EQ(asked, 0);
}

TEST(SpellTexts, StatusAndLimits) {
  EXPECT_EQ(SpellCheckingText(0), "Checking page 1...");
  EXPECT_EQ(SpellFoundText(2, false), "Found on page 3");
  EXPECT_EQ(SpellFoundText(2, true), "Found on page 3 (overset)");
  EXPECT_TRUE(SpellChangeTextFits(wxString(wxUniChar('a'), size_t(kSpellMaxChange))));
  EXPECT_FALSE(SpellChangeTextFits(wxString(wxUniChar('a'), size_t(kSpellMaxChange) + 1)));
}

}  // namespace
