// Replacing found matches: case adaptation, characters the font lacks (the problem callback and the
// missing-character format, bounded), the wrapping of a partly matched ligature, the text of the
// get-text callback, the find's start character moved off replaced text, and one undo step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/test_zptlselect_fixture.h"
#include "edit/zpreplace.h"
#include "fonts/zpfontlist.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"

namespace {

std::u16string str(const ichar* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(null)"; }

// Lets unique_ptr release the info through zpReplaceInfoFree, also when a fatal assertion ends a
// test early.
struct InfoFreer {
  void operator()(ZPReplaceInfo* info) const { zpReplaceInfoFree(info); }
};

// Each test gets a fresh info and find, and a boxed line to replace in. Settings put on info last
// through the loops inside a test, so a loop must set again whatever differs from case to case.
class FoundReplace : public TextSelectTest {
 protected:
  std::unique_ptr<ZPReplaceInfo, InfoFreer> info{zpReplaceInfoCreate()};
  DVKFind find{};
  ZPTLine* l = nullptr;

  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone; the wrapper stops this
    // one too, before it uses a document that was not set up.
    ASSERT_NO_FATAL_FAILURE(TextSelectTest::SetUp());
    find.zpdoc = doc;
    // The tests address characters by index: "one" is 0 to 2, "two" 4 to 6, "three" 8 to 12 and
    // the newline 13. Another text here would break those numbers.
    l = placed("one two three\n");
    box({l});
  }

  // The selection of "two".
  Sel two() { return Sel(zpTLSelectRange(l, 4, l, 6)); }

  // Problem callback answering the value in data, counting the questions.
  struct Asked {
    int answer = 0;
    int count = 0;
    int32_t kind = 0;
  };
  // Casts data without a check, so a test that installs this callback must also point
  // info->userData at an Asked.
  static int problem(int32_t kind, ZPTLSelect*, ZPFont*, void* data) {
    auto* asked = static_cast<Asked*>(data);
    asked->count++;
    asked->kind = kind;
    return asked->answer;
  }
};

TEST_F(FoundReplace, TheReplacementFollowsTheCaseOfTheMatch) {
  // A lone capital counts as all capitals, and a match that starts with a digit leaves the
  // replacement as typed. "Cat" capitalises each word of the replacement, not just the first.
  const struct {
    const char* found;
    const char16_t* expected;
  } cases[] = {{"Cat", u"Big Dog"}, {"CAT", u"BIG DOG"}, {"cat", u"big dog"}, {"C", u"BIG DOG"}, {"1at", u"big dog"}};
  info->text = u"big dog";
  for (const auto& c : cases) {
    ZPTLine* line = placed(std::string(c.found) + "\n");
    // Both ends of the range are included, hence the -1: "Cat" is 0 to 2, which leaves the newline
    // out.
    Sel s(zpTLSelectRange(line, 0, line, int32_t(strlen(c.found)) - 1));
    // The adapted text is a separate heap string for the caller to free. info->text has to stay
    // "big dog", because the next case starts from it.
    ichar* adapted = dvkReplaceAdaptCase(s.get(), info.get());
    EXPECT_EQ(str(adapted), c.expected) << c.found;
    free(adapted);
  }
}

TEST(MissingChars, AreWrittenByTheFormatWithinBounds) {
  // U+20AC is 8364 in decimal. "%0200d" asks for 200 digits, but the format is 6 characters long,
  // so the bound is max(10, 6) = 10 and ten leading zeros are all that remains of each number.
  const struct {
    const char* format;
    const char16_t* expected;
  } cases[] = {
      {"[%04X]", u"a[20AC]b[20AC]"},
      {"%d", u"a8364b8364"},
      {"<%%%x>", u"a<%20ac>b<%20ac>"},
      // Each occurrence takes at most max(10, length of the format) characters.
      {"%0200d", u"a0000000000b0000000000"},
  };
  for (const auto& c : cases) {
    ichar* out = expandMissingChar(u"a\u20acb\u20ac", 0x20AC, c.format);
    EXPECT_EQ(str(out), c.expected) << c.format;
    free(out);
  }
  // Anything but one integer conversion would read arguments that are not there.
  for (const char* bad : {"%s", "%d%d", "%n", "none", "%", "%.*d"}) {
    // Cleared for each format, so that the code checked below cannot be left over from the one
    // before.
    dvkErrorClear();
    EXPECT_EQ(expandMissingChar(u"a\u20ac", 0x20AC, bad), nullptr) << bad;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG) << bad;
  }
}

TEST_F(FoundReplace, APartlyMatchedLigatureKeepsItsOtherLetter) {
  info->text = u"X";
  // Starts as a non-null marker, so the null expected below proves that the call wrote it.
  const ichar* previous = u"unset";
  ASSERT_EQ(dvkReplaceAlterText(&find, info.get(), &previous), 0);
  EXPECT_EQ(previous, nullptr);  // neither prefix nor suffix: nothing changes
  EXPECT_EQ(str(info->text), u"X");

  find.prefix[0] = u'f';
  find.suffix[0] = u'l';
  ASSERT_EQ(dvkReplaceAlterText(&find, info.get(), &previous), 0);
  EXPECT_EQ(str(info->text), u"fXl");
  EXPECT_EQ(str(previous), u"X");
  // The joined text is a heap string, while previous holds the literal that info had before; just
  // the joined one may be freed.
  free(const_cast<ichar*>(info->text));
}

TEST_F(FoundReplace, OneMatchIsOneUndoStepAndTheStartCharacterMovesOntoTheReplacement) {
  Sel s = two();
  find.startChar = l->chars[5];  // inside the match
  info->text = u"seven";
  ASSERT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"one seven three\n");
  // Index 4 is now the "s" of "seven". The character the find started from was the "w" of "two",
  // which the replacement took out of the line.
  EXPECT_EQ(find.startChar, l->chars[4]);
  EXPECT_EQ(str(info->text), u"seven");
  EXPECT_EQ(info->font, nullptr);
  ASSERT_TRUE(undo());
  EXPECT_EQ(text(l), u"one two three\n");
}

TEST_F(FoundReplace, CharactersTheFontLacksArePutToTheProblemCallback) {
  // U+E123 is in no font: the answer decides.
  const struct {
    // Without a callback there is no answer to go by, so the replacement ends as cancelled even
    // though a format is set.
    bool callback;
    int answer;
    const char* format;
    int result;
    const char16_t* after;
  } cases[] = {
      {true, 1, "[%04X]", 0, u"one s[E123]x three\n"},  // written through the format
      {true, 0, "[%04X]", 0, u"one two three\n"},       // the match is skipped
      {true, 7, nullptr, 7, u"one two three\n"},        // no format: the answer ends it
      {false, 0, "[%04X]", DVK_ERR_CANCEL, u"one two three\n"},
  };
  for (const auto& c : cases) {
    Asked asked;
    asked.answer = c.answer;
    info->text = u"s\ue123x";
    info->problem = c.callback ? problem : nullptr;
    info->userData = &asked;
    info->missingCharFormat = c.format;
    Sel s = two();
    EXPECT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), c.result) << c.answer;
    EXPECT_EQ(text(l), c.after) << c.answer;
    EXPECT_EQ(info->missingChar, 0xE123);
    EXPECT_EQ(str(info->text), u"s\ue123x");  // the caller's text comes back
    EXPECT_EQ(asked.count, c.callback ? 1 : 0);
    if (c.callback) {
      EXPECT_EQ(asked.kind, ZPREPLACE_PROBLEM_MISSING_CHARS);
    }
    // Just the first case changes the line. Undoing it puts "two" back at 4 to 6 for the selection
    // of the next case.
    if (text(l) != u"one two three\n") {
      ASSERT_TRUE(undo());
    }
  }
  // Kept on purpose: replaced as typed.
  info->problem = nullptr;
  info->keepMissingChars = 1;
  Sel s = two();
  EXPECT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), 0) << dvkErrorGetMessage();
  // 4 for "one ", 3 for the new text, 6 for " three" and 1 for the newline. The old line was 14
  // long as well, so the next check is the one that shows the replacement.
  EXPECT_EQ(text(l).size(), 14u);
  EXPECT_EQ(text(l).substr(0, 7), u"one s\ue123x");
}

// The match's font is not installed: with hidden resource pages carrying a font of its name, the
// new text is set in that one; the info's own font is the caller's again afterwards.
TEST_F(FoundReplace, NewTextTakesTheResourcePageFontOfAFontTheSystemLacks) {
  ZPFont* sans = zpSystemFindFont(doc, "DejaVuSans");
  if (!sans) GTEST_SKIP() << "DejaVu Sans is not installed";
  int32_t n = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &n);
  ZPFontListEntry* entry = nullptr;
  for (int32_t i = 0; i < n && !entry; i++)
    if (std::string(list[i].name) == "TestFont") entry = &list[i];
  ASSERT_NE(entry, nullptr);
  // The entry belongs to the document's font list, so it is copied here and put back after the
  // call.
  const ZPFontListEntry kept = *entry;
  const int32_t pagesWere = doc->resourcePageCount;
  entry->resourcePageFont = 1;
  entry->font = sans;
  doc->resourcePageCount = 1;
  info->text = u"seven";
  Sel s = two();
  // The result is kept and asserted later: a failing ASSERT returns at once and would skip
  // restoring the entry and the page count.
  const int rc = dvkReplaceFoundText(&find, info.get(), s.get());
  *entry = kept;
  doc->resourcePageCount = pagesWere;
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"one seven three\n");
  // Indexes 4 to 8 are "seven"; the space before it, at 3, must keep the font of the line.
  for (int i = 4; i < 9; i++) EXPECT_EQ(zpVisualAsText(l->chars[i])->font, sans) << i;
  EXPECT_EQ(zpVisualAsText(l->chars[3])->font, font);
  EXPECT_EQ(info->font, nullptr);
}

TEST_F(FoundReplace, TheGetTextCallbackGivesTheText) {
  struct Provider {
    ZPReplaceInfo* info;
    int stop;
    std::string callout;
  } provider{info.get(), 0, ""};
  // A lambda without captures converts to a plain function pointer, so its state has to come in
  // through userData. It delivers the text by setting info->text, and a result other than 0 stops
  // the replacement.
  info->getText = [](ZPTLSelect*, const char* callout, void* data, int32_t*) {
    auto* p = static_cast<Provider*>(data);
    p->callout = callout ? callout : "";
    if (p->stop) return 1;
    p->info->text = u"2";
    return 0;
  };
  info->userData = &provider;
  char name[] = "Number";
  find.calloutName = name;
  Sel s = two();
  ASSERT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"one 2 three\n");
  EXPECT_EQ(provider.callout, "Number");
  // The text was null before the call and is null again after it; what the callback set does not
  // stay.
  EXPECT_EQ(info->text, nullptr);

  provider.stop = 1;
  dvkErrorClear();
  // "2" is two characters shorter than "two", so "three" has moved from 8 to 12 down to 6 to 10.
  Sel three(zpTLSelectRange(l, 6, l, 10));
  EXPECT_NE(dvkReplaceFoundText(&find, info.get(), three.get()), 0);
  EXPECT_EQ(text(l), u"one 2 three\n");
}

TEST_F(FoundReplace, ALineThatNoLongerFitsIsAskedAboutUnlessItsGalleyFitsAfterwards) {
  for (bool postFit : {false, true}) {
    ZPTLine* line = placed("ab cd\n", nullptr, 100);
    ZPTextGalley* g = box({line});
    g->group.header.bbox = ZPRect{112, 100, 90, 140};
    line->left = 100;
    line->right = 140;
    if (postFit) zpStyleSetInt(zpGalleyGetAttribs(&g->group.header), "postreplacefit", 1);
    Sel s(zpTLSelectRange(line, 3, line, 4));
    Asked asked;
    info->text = u"a text far too long for the line";
    info->reflowMode = ZPREPLACE_REFLOW_LINE;
    info->problem = problem;
    info->userData = &asked;
    EXPECT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), 0) << postFit;
    // The misfit is recorded in both runs; "postreplacefit" on the galley merely keeps the
    // question from being asked.
    EXPECT_NE(info->singleLineResult, 0) << postFit;
    EXPECT_EQ(asked.count, postFit ? 0 : 1);
    if (!postFit) {
      EXPECT_EQ(asked.kind, ZPREPLACE_PROBLEM_SINGLE_LINE);
    }
  }
}

TEST_F(FoundReplace, ANamedFontThatIsNowhereStopsTheReplacement) {
  info->text = u"x";
  // The replacement is a plain "x", so the font name is what makes the call fail, and the line has
  // to stay as it was.
  info->fontName = "NoSuchFontAnywhere-Bold";
  Sel s = two();
  EXPECT_EQ(dvkReplaceFoundText(&find, info.get(), s.get()), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Font 'NoSuchFontAnywhere-Bold' not available");
  EXPECT_EQ(text(l), u"one two three\n");
}

}  // namespace
