// The paragraph line-break search on paragraphs in a box: where lines break, hyphenation, the last
// line, tabs, the bounds of the search and what a failed run leaves behind.
#include <cstring>

#include "document/zpdoc_state.h"
#include "pdf/zpsettings.h"
#include "testutil.h"
#include "text/test_zptljustify_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "text/zptline.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptlreflow.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zptltab.h"

namespace {

// A clock that stands still: no branch runs out of time, whatever the machine's load.
int64_t stoppedClock() { return 0; }

// A clock two seconds further on at every reading: every branch after the first layout is out of
// time, so the search ends at once whatever it would try.
int64_t hastyClock() {
  // The count is static, so it carries on from one search to the next: readings run 2, 4, 6, and
  // any two of them are at least 2 apart.
  static int64_t t = 0;
  return t += 2;
}

// Tests with a single search use js, which TearDown frees; tests that loop over cases make a run
// of their own in each pass and free it there. The usual path is para() to build the text lines,
// search() to prepare and search, then checks on the candidate chain that hangs from the run's
// sentinel. The clock is set without naming a run, so it is swapped in SetUp and put back in
// TearDown.
class JustifySearchTest : public JustifyTest {
 protected:
  ZPJustify js{};
  ZPJustifyClock oldClock = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(JustifyTest::SetUp());
    oldClock = zpJustifySetClock(stoppedClock);
  }

  void TearDown() override {
    // The run goes first, while the boxes that the base TearDown frees still exist.
    zpJustifyFreeRun(&js);
    zpJustifySetClock(oldClock);
    JustifyTest::TearDown();
  }

  // Every character of the paragraph is on exactly one candidate line, in order.
  void expectAllPlaced() {
    // Counts only characters that came from the text, so k is the index in js.chars of the next
    // one expected.
    uint64_t k = 0;
    for (JLine* l = js.sentinel.next; l; l = l->next)
      for (JWord* w = l->wordsHead; w; w = w->next)
        for (int32_t c = 0; c < w->length; c++) {
          if (!w->chars[c].visual) continue;  // a hyphen of the search
          // Stops before js.chars is read past its end, as would happen if a character had been
          // placed twice.
          ASSERT_LT(k, js.count);
          EXPECT_EQ(w->chars[c].visual, js.chars[k].visual) << "character " << k;
          k++;
        }
    // A smaller k means that characters at the end of the paragraph were dropped.
    EXPECT_EQ(k, js.count);
  }

  // Sets both things a split word needs: the patterns, which are loaded without naming a document,
  // and the switch on doc. A failed assertion only leaves this helper, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void useHyphenPatterns(const std::string& patterns) {
    TempDir patternDir;
    std::string path = patternDir.file("hyph.tex");
    writeFile(path, patterns);
    ASSERT_EQ(zpSetHyphenDict(path.c_str()), 0) << dvkErrorGetMessage();
    zpDocSetHyphenation(doc, 1);
  }
};

TEST_F(JustifySearchTest, StartAlignedParagraphBreaksBeforeTheWordThatDoesNotFit) {
  std::vector<ZPTLine*> lines = para("aaaa bbbb cccc dddd eeee ffff", box(100), paraDict());
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  // Four words with their spaces are 20 characters of 5 points and fill the 100 exactly; "eeee"
  // would end at 120.
  EXPECT_EQ(layout(js), (std::vector<std::string>{"aaaa bbbb cccc dddd ", "eeee ffff|"}));
  JLine* first = js.sentinel.next;
  EXPECT_EQ(first->line, lines[0]);
  EXPECT_EQ(first->next->line, lines[1]);
  // para() puts the first baseline 10 below the top of the box: 300 - 10.
  EXPECT_FLOAT_EQ(first->y, 290);
  EXPECT_FLOAT_EQ(first->next->y, 290 - 12);  // Auto leading: 1.2 times the size
  EXPECT_EQ(lines[0]->count, 0) << "the text lines wait empty for the writing";
  expectAllPlaced();
}

// The search measures each character with its own spacing, as the line is then set, never with
// the spacing an earlier layout left behind (letters are 5 points wide at size 10).
TEST_F(JustifySearchTest, CharactersAreMeasuredWithTheirOwnSpacing) {
  for (float own : {1.0f, 0.0f, -1.0f}) {
    SCOPED_TRACE(own);
    ZPJustify run{};
    std::vector<ZPTLine*> lines = para("ab cd", box(100), paraDict());
    for (int32_t i = 0; i < lines[0]->count; i++)
      if (ZPText* t = zpVisualAsText(lines[0]->chars[i]); t && zpTLGetUnichar(lines[0], i) > 32) {
        t->ownCharSpacing = own;
        // If this value were used, an own spacing of 1 would give a width of 5 - 3 = 2 instead of
        // 6.
        t->charSpacing = -3 * own;  // left by an earlier layout
      }
    // Prepared directly, since the fixture's prepare() would overwrite the measured widths with 5
    // or 0.
    zpJustifySetParams('L', &run);
    ASSERT_EQ(zpJustifyPrepare(&run, lines[0]), 0) << dvkErrorGetMessage();
    ASSERT_GE(run.count, 5u);
    EXPECT_FLOAT_EQ(run.chars[0].width, 5 + own);
    EXPECT_FLOAT_EQ(run.chars[2].width, 5);  // the space has no letter spacing of its own here
    EXPECT_FLOAT_EQ(run.chars[4].width, 5 + own);
    zpJustifyFreeRun(&run);
  }
}

TEST_F(JustifySearchTest, LineBreakMarkEndsItsLine) {
  // The whole text would fit in 100 points, so only the \r can cause the break.
  std::vector<ZPTLine*> lines = para("aa bb\rcc", box(100), paraDict());
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  EXPECT_EQ(layout(js), (std::vector<std::string>{"aa bb/", "cc|"}));
}

TEST_F(JustifySearchTest, TextFlowsIntoTheNextBoxOfTheChain) {
  // The first box holds two lines of 10-point text; the third goes to the top of the next box.
  ZPTextGalley* small = box(100, 30);
  ZPTextGalley* next = box(100);
  // One spare line gives the small box two lines in all, while 11 words at four to a line need
  // three.
  std::vector<ZPTLine*> lines = para("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk", small, paraDict(), 1);
  ZPTLine* b0 = line("", lines.back(), next);
  line("", b0, next);
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  std::vector<ZPTLine*> on;
  std::vector<float> ys;
  for (JLine* l = js.sentinel.next; l; l = l->next) {
    on.push_back(l->line);
    ys.push_back(l->y);
  }
  EXPECT_EQ(on, (std::vector<ZPTLine*>{lines[0], lines[1], b0}));
  // 20 is 30 - 10, and 8 is one leading of 12 lower. A third line at -4 would fall below the
  // bottom of the box at 0, so the next box starts afresh at 300 - 10.
  EXPECT_EQ(ys, (std::vector<float>{20, 8, 290}));
  expectAllPlaced();
}

TEST_F(JustifySearchTest, LastLineIsSetNaturallyUnlessJustifyAll) {
  for (int align : {'F', 'f', 'A'}) {
    ZPJustify j{};
    std::vector<ZPTLine*> lines = para("aaaa bbbb cccc dddd eeee ffff", box(100), paraDict());
    ASSERT_EQ(search(j, lines[0], align), 0) << dvkErrorGetMessage();
    JLine* last = j.sentinel.next;
    while (last->next) last = last->next;
    // The last line, "eeee ffff", takes 45 of the 100 points, so there is room for a stretch to
    // show.
    if (align == 'A')
      EXPECT_GT(last->wordRatio, 1) << "JustifyAll stretches its last line";
    else
      EXPECT_EQ(last->wordRatio, 1) << char(align);
    // Only 'F' and 'f' are held to 1 here; 'A' leaves the letter ratio open.
    EXPECT_EQ(last->letterRatio, align == 'A' ? last->letterRatio : 1.0);
    zpJustifyFreeRun(&j);
  }
}

TEST_F(JustifySearchTest, AWordWiderThanTheMeasureOverhangsItsOwnLine) {
  std::vector<ZPTLine*> lines = para("ab abcdefghijklmnopqrst cd", box(50), paraDict());
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  // The long word's 20 letters take 100 points in a measure of 50. It gets a line to itself, and
  // the words around it are not drawn onto that line.
  EXPECT_EQ(layout(js), (std::vector<std::string>{"ab ", "abcdefghijklmnopqrst ", "cd|"}));
  EXPECT_GT(js.sentinel.next->next->end, js.sentinel.next->next->right);
}

TEST_F(JustifySearchTest, AlternativesOnlyBelow850Characters) {
  // With time run out at once these long paragraphs cost little, and their layout must still be
  // complete.
  zpJustifySetClock(hastyClock);
  for (int n : {849, 850}) {
    ZPJustify j{};
    std::string text;
    while (text.size() + 5 <= size_t(n - 1)) text += "abcd ";
    // For 849, the groups of five make 845 characters and three 'x' bring them to 848; para() adds
    // the mark.
    text += std::string(size_t(n - 1) - text.size(), 'x');  // n - 1 characters and the mark
    std::vector<ZPTLine*> lines = para(text, box(200, 2000), paraDict(), 60);
    ASSERT_EQ(search(j, lines[0], 'F'), 0) << dvkErrorGetMessage();
    EXPECT_EQ(j.count, uint64_t(n));
    EXPECT_EQ(j.alternatives, n < 850 ? 1 : 0) << n;
    // expectAllPlaced reads only js, so the run is lent to it and then swapped back, and j again
    // holds what zpJustifyFreeRun must free.
    std::swap(js, j);
    expectAllPlaced();
    std::swap(js, j);
    zpJustifyFreeRun(&j);
  }
}

TEST_F(JustifySearchTest, PastItsStepBudgetTheSearchStillLaysEverythingOut) {
  std::string text;
  for (int k = 0; k < 40; k++) text += "abc de fghi ";
  std::vector<ZPTLine*> lines = para(text, box(100, 2000), paraDict(), 80);
  // Set before search(), which calls zpJustifySetParams on the same run; the test counts on that
  // call keeping the value.
  js.stepBudget = 3;
  // The counter takes no run as argument, so earlier searches may have raised it and only the
  // difference is checked.
  uint64_t cutOffs = zpJustifyCutOffCount();
  ASSERT_EQ(search(js, lines[0], 'F'), 0) << dvkErrorGetMessage();
  // With 480 characters and the mark the paragraph is below the 850 limit, so it is the budget and
  // not the length that turns the alternatives off.
  EXPECT_EQ(js.alternatives, 0) << "alternatives were given up";
  expectAllPlaced();
  EXPECT_EQ(zpJustifyCutOffCount(), cutOffs + 1);
}

TEST_F(JustifySearchTest, OnlySearchesStoppedEarlyAreCountedAsCutOff) {
  std::string text;
  for (int k = 0; k < 40; k++) text += "abc de fghi ";
  const struct {
    uint64_t budget;
    uint64_t added;
  } cases[] = {{0, 0}, {3, 1}};  // 0: the default budget, which this paragraph stays within
  // The fixture's clock stands still, so the step budget is all that differs between the passes.
  for (const auto& c : cases) {
    ZPJustify j{};
    j.stepBudget = c.budget;
    std::vector<ZPTLine*> lines = para(text, box(100, 2000), paraDict(), 80);
    uint64_t before = zpJustifyCutOffCount();
    ASSERT_EQ(search(j, lines[0], 'F'), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpJustifyCutOffCount() - before, c.added) << c.budget;
    zpJustifyFreeRun(&j);
  }
}

TEST_F(JustifySearchTest, HyphenationFollowsAlignmentAndTheDocumentSetting) {
  struct Case {
    const char* what;
    int align;
    int hyphenation;
    // The pattern o1p allows a break between o and p: "xxx abcdefghijklmno" takes 95 points, which
    // leaves 5 of the 100 for the hyphen. Unbroken, the 20 letters fill a line by themselves.
    std::vector<std::string> layout;
  } cases[] = {
      {"justified hyphenates", 'F', 1, {"xxx abcdefghijklmno-", "pqrst|"}},
      {"not with hyphenation off", 'F', 0, {"xxx ", "abcdefghijklmnopqrst|"}},
      {"centred never hyphenates", 'C', 1, {"xxx ", "abcdefghijklmnopqrst|"}},
  };
  ASSERT_NO_FATAL_FAILURE(useHyphenPatterns("\\patterns{o1p}\n"));
  for (const Case& c : cases) {
    ZPJustify j{};
    // Overrides the 1 that useHyphenPatterns left on the document.
    zpDocSetHyphenation(doc, c.hyphenation);
    std::vector<ZPTLine*> lines = para("xxx abcdefghijklmnopqrst", box(100), paraDict());
    ASSERT_EQ(search(j, lines[0], c.align), 0) << dvkErrorGetMessage();
    EXPECT_EQ(layout(j), c.layout) << c.what;
    EXPECT_EQ(j.sentinel.next->hyphenated, c.layout[0].back() == '-' ? 1 : 0) << c.what;
    zpJustifyFreeRun(&j);
  }
  zpSetHyphenDict("");
}

TEST_F(JustifySearchTest, DigitsAndCapitalsInsideAWordKeepItWhole) {
  // A break is allowed after each of the lower-case letters used, so a 0 below comes from the word
  // itself and not from a lack of patterns.
  ASSERT_NO_FATAL_FAILURE(useHyphenPatterns("\\patterns{a1 b1 c1 d1 e1 f1 g1}\n"));
  struct Case {
    const char* word;
    int hyphens;
  } cases[] = {{"abcdefg", 1}, {"abc4efg", 0}, {"abCdefg", 0}, {"aBcdefg", 0}, {"a", 0}};
  for (const Case& c : cases) {
    std::vector<JC> chars;
    for (const char* p = c.word; *p; p++) chars.push_back(JC{uint16_t(*p), 5, nullptr});
    // A zeroed entry closes the string but is not counted in the word's length.
    chars.push_back(JC{});
    JWord w{chars.data(), int32_t(chars.size() - 1), nullptr};
    // Holds one value for each entry, the closing one included, and one more: seven letters get
    // nine.
    std::vector<int32_t> values(chars.size() + 1, 0);
    EXPECT_EQ(zpJustifyWordHyphens(&w, values.data()), c.hyphens) << c.word;
  }
  zpSetHyphenDict("");
}

TEST_F(JustifySearchTest, ParagraphHeldOnOneLineIsLaidOutAgainWithoutTheHold) {
  std::vector<ZPTLine*> lines = para("aaaa bbbb cccc dddd eeee ffff", box(100), paraDict());
  // The text is 145 points wide and would overrun the box if it stayed held on one line, so the
  // hold has to be dropped for the two-line layout.
  lines[0]->fitState = 1;
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  EXPECT_EQ(lines[0]->fitState, 0);
  EXPECT_EQ(layout(js).size(), 2u);
}

TEST_F(JustifySearchTest, SoftHyphensOfAnEarlierLayoutAreLeftOut) {
  // The literal is split because \x takes in every hex digit that follows it, and d, e and f are
  // hex digits.
  std::vector<ZPTLine*> lines = para("abc\xad" "def ghi", box(100), paraDict());
  ZPText* soft = zpVisualAsText(lines[0]->chars[3]);
  soft->textAttribs = zpDictCreate(doc);
  zpDictPutInt(soft->textAttribs, "SoftHyphen", 1);
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  EXPECT_EQ(layout(js), (std::vector<std::string>{"abcdef ghi|"}));
  // The text has 12 characters with its mark; one less remains without the soft hyphen.
  EXPECT_EQ(js.count, 11u);
}

TEST_F(JustifySearchTest, FailedRunPutsEveryCharacterBack) {
  // Indents that leave no measure at all: no configuration exists, held lines or not.
  ZPTextGalley* g = box(100);
  ZPTLine* l0 = line("aaaa\xad bbbb ", nullptr, g);
  ZPText* soft = zpVisualAsText(l0->chars[4]);
  soft->textAttribs = zpDictCreate(doc);
  zpDictPutInt(soft->textAttribs, "SoftHyphen", 1);
  ZPTLine* l1 = line("cccc\n", l0);
  line("", l1);
  l0->baseline = 290;
  l0->fitState = 1;
  // The left limit is -1000 and the right one 100 - 1100 = -1000, so the width is 0.
  zpVisualAsText(l1->chars[l1->count - 1])->paraStyle = paraDict({{"StartIndent", -1000}, {"EndIndent", 1100}});
  // Copies of the pointers, since the run works on the lines' own arrays.
  std::vector<ZPVisual*> before0(l0->chars, l0->chars + l0->count);
  std::vector<ZPVisual*> before1(l1->chars, l1->chars + l1->count);
  zpJustifySetParams('F', &js);
  // The whole run is called instead of search(), which would only prepare and search.
  EXPECT_EQ(zpJustifyRun(&js, l0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "Cannot justify text"), nullptr) << dvkErrorGetMessage();
  // This includes the soft hyphen at index 4, which a search leaves out of its characters.
  EXPECT_EQ(std::vector<ZPVisual*>(l0->chars, l0->chars + l0->count), before0);
  EXPECT_EQ(std::vector<ZPVisual*>(l1->chars, l1->chars + l1->count), before1);
  EXPECT_EQ(l0->cache, nullptr);
  EXPECT_EQ(js.sentinel.next, nullptr);
}

TEST_F(JustifySearchTest, TabStartsASegmentAtItsStop) {
  ZPDict* d = paraDict();
  // Without this an old error code could be taken for the answer, as a null return alone may just
  // mean that the new dict has no stop.
  dvkErrorClear();
  if (!zpStyleGetNextTab(d, 0) && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION)
    GTEST_SKIP() << "tab stops are not read in this version";
  zpStyleAddTab(d, 'L', 50);
  zpStyleAddTab(d, 'D', 80);
  std::vector<ZPTLine*> lines = para("ab\tcd\tef", box(200), d);
  ZPText* tab1 = zpVisualAsText(lines[0]->chars[2]);
  ZPText* tab2 = zpVisualAsText(lines[0]->chars[5]);
  // In the control font prepare() gives the tabs no width, so the gaps come from the stops alone.
  tab1->font = tab2->font = control;
  ASSERT_EQ(search(js, lines[0], 'L'), 0) << dvkErrorGetMessage();
  JLine* owner = js.sentinel.next;
  ASSERT_NE(owner->next, nullptr);
  JLine* segment = owner->next;
  // Segments follow their line in the same chain and are told apart by their owner.
  EXPECT_EQ(segment->owner, owner);
  EXPECT_EQ(segment->tabType, uint32_t('L'));
  EXPECT_FLOAT_EQ(segment->left, 50);
  // The decimal stop's segment runs from where "cd" ends to the measure's end; it is put on its
  // stop when the line is written.
  ASSERT_NE(segment->next, nullptr);
  JLine* decimal = segment->next;
  EXPECT_EQ(decimal->owner, owner);
  EXPECT_EQ(decimal->tabType, uint32_t('D'));
  EXPECT_FLOAT_EQ(decimal->tabPos, 80);
  EXPECT_FLOAT_EQ(decimal->left, 60);
  EXPECT_FLOAT_EQ(decimal->right, 200);
  expectAllPlaced();
}

}  // namespace
