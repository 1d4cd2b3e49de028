// Words become lines and paragraphs: hand-made word records (no visuals) fed to the line builder
// one by one, as the text scan feeds them, and the measures that later passes read off lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"

namespace {

struct WordSetup {
  std::u16string text;
  float left;
  float bottom;   // quad bottom, which stands for the baseline of a word without a visual
  float size;
  float width = 0;  // 0: the text's length times half the size
  float angle = 0;  // degrees, turned about the bottom-left corner
};

// A page whose word array holds the given words (made first, so the array never moves under the
// lines that point into it), and optionally a document record carrying feature bits.
struct Fixture {
  BarePage bare;
  DVKDoc* doc = nullptr;
  std::vector<DVKWord*> words;

  explicit Fixture(const std::vector<WordSetup>& setups, uint32_t features = 0, uint32_t xfeatures = 0) {
    DVKPage* page = bare.page;
    if (features || xfeatures) {
      doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
      doc->features = features;
      doc->xfeatures = xfeatures;
      page->document = doc;
    }
    for (const WordSetup& s : setups) {
      DVKWord* w = wordsAppend(page);
      const float width = s.width > 0 ? s.width : static_cast<float>(s.text.size()) * s.size / 2;
      w->size = s.size;
      w->fontKey = "Serif";
      w->quad = ZPQuad{{{s.left, s.bottom}, {s.left, s.bottom + s.size}, {s.left + width, s.bottom + s.size},
                        {s.left + width, s.bottom}}};
      zpQuadRotate(&w->quad, s.angle, s.left, s.bottom);
      dvkQuadBounds(&w->box, &w->quad);
      w->text = wordsPoolText(page, reinterpret_cast<const ichar*>(s.text.c_str()), static_cast<int32_t>(s.text.size()));
    }
    for (int64_t i = 0; i < page->wordCount; i++) words.push_back(&page->words[i]);
    lineBuilderReset(page);
  }
  ~Fixture() {
    paraFinish(bare.page);  // the open chain goes to a paragraph item, which the page frees
    bare.page->document = nullptr;
    free(doc);
  }
  DVKPage* page() { return bare.page; }
  void scanAll() {
    for (DVKWord* w : words) textScanWord(page(), w);
  }
  // Paragraph items in reading order (the page keeps them newest first), the open chain last.
  std::vector<DVKLine*> paragraphs() {
    std::vector<DVKLine*> out;
    for (DVKParaInfo* p = page()->paraInfos; p; p = p->nextPara) out.insert(out.begin(), p->lines);
    if (page()->firstLine) out.push_back(page()->firstLine);
    return out;
  }
};

std::u16string text(const DVKLine* line) { return std::u16string(reinterpret_cast<const char16_t*>(line->text)); }

constexpr char16_t SEP = 0xE000, BLANK = 0xE001;

}  // namespace

TEST(LineBuilder, WordsOfOneBaselineMakeOneLineWithSeparatorsAndBlankMarkers) {
  Fixture f({{u"Hello", 100, 700, 10}, {u"world", 128, 700, 10}, {u"again", 156, 700, 10}});
  f.scanAll();
  auto paras = f.paragraphs();
  ASSERT_EQ(paras.size(), 1u);
  DVKLine* line = paras[0];
  EXPECT_EQ(line->next, nullptr);
  EXPECT_EQ(line->wordCount, 3);
  EXPECT_EQ(text(line), std::u16string(u"Hello") + SEP + BLANK + u"world" + SEP + BLANK + u"again");
  EXPECT_TRUE(line->flags & DVK_LINE_NEW_PARA);
  EXPECT_EQ(f.words[0]->spaceAfter, 1);
  EXPECT_EQ(f.words[2]->spaceAfter, 0);
  EXPECT_FLOAT_EQ(line->gaps[1], 3);
  EXPECT_FLOAT_EQ(line->offsets[2], 56);
  EXPECT_FLOAT_EQ(line->mainSize, 10);
  EXPECT_STREQ(line->mainFont, "Serif");
  EXPECT_EQ(lineCharCount(line), 17);  // letters and blank markers, not separators
  EXPECT_EQ(lineWordCount(line), 3);

  ichar* made = lineMakeText(line);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(made)),
            std::u16string(u"Hello ") + SEP + u"world " + SEP + u"again" + SEP);
  free(made);
  ZPRect box = linesGetBox(line);
  EXPECT_FLOAT_EQ(box.left, 100);
  EXPECT_FLOAT_EQ(box.right, 181);
}

// How the second word of the page relates to the first line: continues it, starts a new line of
// the paragraph, or starts a new paragraph with a reason.
TEST(LineBuilder, TheNextWordContinuesTheLineOrStartsALineOrAParagraph) {
  struct Case {
    const char* what;
    WordSetup next;
    int lines;       // lines in the first paragraph
    int paragraphs;
    uint32_t reason; // flags of the new line (0x200 comes with every new paragraph)
  };
  const Case cases[] = {
      {"a near word on the baseline", {u"Brown", 146, 700, 10}, 1, 1, 0},
      {"the next line at the usual leading", {u"Brown", 100, 688, 10}, 2, 1, 0},
      {"a line 0.05 sizes lower than the usual leading", {u"Brown", 100, 687.5f, 10}, 2, 1, 0},
      {"a line 0.35 sizes lower than the usual leading", {u"Brown", 100, 684.5f, 10}, 1, 2, DVK_LINE_STEP},
      {"an indented line", {u"Brown", 130, 688, 10}, 1, 2, DVK_LINE_INDENT},
      {"a line in a much larger size", {u"Brown", 100, 682, 16}, 1, 2, DVK_LINE_STEP},
      {"a word far to the right on the baseline", {u"Brown", 300, 700, 10}, 1, 2, DVK_LINE_INDENT},
      {"a word turned by 0.05 degrees", {u"Brown", 146, 700, 10, 0, 0.05f}, 1, 1, 0},
      {"a word turned by 0.2 degrees", {u"Brown", 146, 700, 10, 0, 0.2f}, 1, 2, DVK_LINE_STEP},
      // "red" ends at 143: 8 points back inside it the overlap is within 10 / 1.2, 9 is not.
      {"a word starting 8 points back inside the last word", {u"brown", 135, 700, 10}, 1, 1, 0},
      {"a word starting 9 points back inside the last word", {u"brown", 134, 700, 10}, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f({{u"Quick", 100, 700, 10}, {u"red", 128, 700, 10}, c.next});
    f.scanAll();
    auto paras = f.paragraphs();
    ASSERT_EQ(static_cast<int>(paras.size()), c.paragraphs);
    EXPECT_EQ(chainLineCount(paras[0]), c.lines);
    if (c.paragraphs == 2) {
      EXPECT_EQ(paras[1]->flags, c.reason | DVK_LINE_NEW_PARA);
      EXPECT_EQ(paras[1]->words[0], f.words[2]);
    } else if (c.lines == 2) {
      EXPECT_EQ(paras[0]->next->flags, 0u);
      EXPECT_EQ(paras[0]->next->words[0], f.words[2]);
    } else {
      EXPECT_EQ(paras[0]->wordCount, 3);
    }
  }
}

TEST(LineBuilder, SizeStepsAfterASentenceEnd) {
  // Baselines one leading apart; only the size of the next line changes. With a sentence end a 2-point
  // step starts a paragraph; a 4-point step always does; 3 points does neither.
  struct Case {
    const char16_t* lastWord;
    float size;
    int paragraphs;
  };
  const Case cases[] = {{u"end.", 12, 2}, {u"end", 12, 1}, {u"end", 14, 2}, {u"end.", 13, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size);
    Fixture f({{u"Quick", 100, 700, 10}, {u"red", 128, 700, 10}, {u"The", 100, 688, 10},
               {c.lastWord, 120, 688, 10}, {u"Next", 100, 676, c.size}});
    f.scanAll();
    EXPECT_EQ(static_cast<int>(f.paragraphs().size()), c.paragraphs);
  }
}

TEST(LineBuilder, ScriptsJoinTheLineAndTooHighARaiseDoesNot) {
  // "mc" then a 6-point "2": raised by 40 per cent of the base size it is a superscript of the line;
  // raised by 80 per cent it is no part of the line. Lowered by 2 points it is a subscript.
  struct Case {
    float bottom;
    uint8_t flags;
    bool joins;
  };
  const Case cases[] = {{704, DVK_WORD_SUPERSCRIPT, true}, {708, 0, false}, {698, DVK_WORD_SUBSCRIPT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bottom);
    Fixture f({{u"E=mc", 100, 700, 10, 20}, {u"2", 120.5f, c.bottom, 6, 3}});
    f.scanAll();
    auto paras = f.paragraphs();
    EXPECT_EQ(f.words[1]->flags, c.flags);
    if (c.joins) {
      ASSERT_EQ(paras.size(), 1u);
      EXPECT_EQ(paras[0]->wordCount, 2);
      EXPECT_EQ(paras[0]->wordFlags[1], c.flags);
      EXPECT_FLOAT_EQ(paras[0]->mainSize, 10);  // a script never sets the line's size
    } else {
      EXPECT_EQ(paras[0]->wordCount, 1);
    }
  }
}

TEST(LineBuilder, ABigInitialLetterBecomesADropCapital) {
  // A 30-point "T" and, right after it, the 10-point rest of its first line.
  for (bool dropCaps : {true, false}) {
    SCOPED_TRACE(dropCaps);
    Fixture f({{u"T", 50, 700, 30, 20}, {u"he", 72, 718, 10}, {u"story", 90, 718, 10}},
              dropCaps ? DVK_FEATURE_DROP_CAPS : DVK_FEATURES_DEFAULT & ~DVK_FEATURE_DROP_CAPS);
    f.scanAll();
    auto paras = f.paragraphs();
    if (dropCaps) {
      // The word joins the letter's line, which now starts at the letter.
      ASSERT_EQ(paras.size(), 1u);
      EXPECT_TRUE(paras[0]->flags & DVK_LINE_DROP_CAP);
      EXPECT_EQ(text(paras[0]).substr(0, 1), u"T");
      EXPECT_FLOAT_EQ(f.words[1]->box.left, 50);
      EXPECT_GE(paras[0]->wordCount, 2);
    } else {
      // The letter stays a paragraph of its own; the word opens the next, marked.
      ASSERT_GE(paras.size(), 2u);
      EXPECT_EQ(paras[0]->wordCount, 1);
      EXPECT_TRUE(paras[1]->flags & DVK_LINE_DROP_CAP);
      EXPECT_EQ(paras[1]->words[0], f.words[1]);
    }
  }
}

TEST(LineBuilder, AFullLineRefusesWordsAndAnOverprintedLetterIsKeptOnce) {
  std::vector<WordSetup> setups;
  for (int i = 0; i < 510; i++) setups.push_back({u"a", 10.0f + i, 700, 10, 1});
  Fixture f(setups);
  DVKLine* line = createNewLine(f.page(), f.words[0]);
  ASSERT_NE(line, nullptr);
  for (size_t i = 1; i < f.words.size(); i++) lineAddWord(nullptr, line, f.words[i]);
  // Each touching one-letter word takes two units with its separator: the text fills first.
  EXPECT_EQ(line->wordCount, 349);
  EXPECT_EQ(line->charCount, DVK_LINE_TEXT_UNITS - 2);
  EXPECT_EQ(line->text[line->charCount], 0);

  Fixture g({{u"A", 100, 700, 10, 8}, {u"A", 100.5f, 700, 10, 8}});
  DVKLine* one = createNewLine(g.page(), g.words[0]);
  lineAddWord(nullptr, one, g.words[1]);
  EXPECT_EQ(one->wordCount, 1);
  EXPECT_EQ(text(one), std::u16string(u"A") + SEP);
}

TEST(LineBuilder, FarApartLinesOfAChainBecomeTwoParagraphsAndABlankLastLineGoes) {
  struct Case {
    float secondLeft;
    int paragraphs;
  };
  for (const Case c : {Case{245, 2}, Case{243, 1}}) {
    SCOPED_TRACE(c.secondLeft);
    // The first line ends at 200; the second starts 45 (or 43) units further right.
    Fixture f({{u"Left", 100, 700, 10, 100}, {u"Right", c.secondLeft, 688, 10, 50}});
    createNewLine(f.page(), f.words[0]);
    createNewLine(f.page(), f.words[1]);
    ASSERT_EQ(lineChainSplitFar(f.page()), 0);
    auto paras = f.paragraphs();
    ASSERT_EQ(static_cast<int>(paras.size()), c.paragraphs);
    if (c.paragraphs == 2) {
      EXPECT_EQ(paras[1]->flags, DVK_LINE_NEW_PARA | DVK_LINE_GAPPY_SPLIT);
      EXPECT_EQ(paras[0]->next, nullptr);
      EXPECT_EQ(f.page()->currentLine, paras[1]);
    }
  }
  Fixture g({{u"Text", 100, 700, 10}, {u" ", 100, 688, 10}});
  createNewLine(g.page(), g.words[0]);
  createNewLine(g.page(), g.words[1]);
  ASSERT_EQ(lineChainSplitFar(g.page()), 0);
  EXPECT_EQ(chainLineCount(g.page()->firstLine), 1);
  EXPECT_EQ(g.page()->currentLine, g.page()->firstLine);
}

TEST(LineMeasures, TextTests) {
  auto u = [](const char16_t* s) { return reinterpret_cast<const ichar*>(s); };
  struct Case {
    const char16_t* text;
    int leader;
    int hyphen;
  };
  const Case cases[] = {
      {u"Chapter one . . . . . 7", 1, 0}, {u"a-----b", 1, 0}, {u"a----b", 0, 0}, {u"-.-.-.-.", 0, 0},
      {u"__x__x__", 0, 0},                {u"co-", 0, 1},    {u"co\u00AD \uE001", 0, 1},
      {u"co - 3", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(lineIsLeaderDots(u(c.text)), c.leader);
    EXPECT_EQ(lineEndsWithHyphen(u(c.text)), c.hyphen);
  }
  ichar* plain = convertWordBreak(u(u"one\uE000\uE001two\uE000"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(plain)), u"one\uE001two");
  free(plain);
}

TEST(LineMeasures, ListLabelKinds) {
  DVKDoc doc{};
  doc.xfeatures = DVK_XFEATURE_LIST_BREAKS;
  struct Case {
    const char16_t* text;
    int32_t kind;
  };
  const Case cases[] = {
      {u"\u2022\uE000Item", 1}, {u"(12)", 2},        {u"3.\uE000Next", 2}, {u"iv)", 8},
      {u"b)", 4},               {u"a.m.", 0},        {u"7\uE000\uE001Apples", 2},
      {u"7\uE000\uE001apples", 0}, {u"1 Apple", 0},   {u"\u2013 Point", 2},  {u"plain", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(listLabelKind(&doc, reinterpret_cast<const ichar*>(c.text)), c.kind);
  }
  doc.xfeatures = 0;
  EXPECT_EQ(listLabelKind(&doc, reinterpret_cast<const ichar*>(u"\u2022 Item")), 0);
}

TEST(LineMeasures, MarksFitBeforeALineAndLineStepsCount) {
  BarePage bare;
  DVKLine* line = lineAlloc(bare.page);
  line->quad = ZPQuad{{{100, 700}, {100, 710}, {300, 710}, {300, 700}}};
  struct Case {
    ZPRect mark;
    int fits;
  };
  const Case cases[] = {
      {{712, 95, 704, 99}, 1},   // raised, just before the line
      {{712, 70, 704, 80}, 0},   // 20 points before it
      {{709, 95, 700.5f, 99}, 0},  // not raised by a point
      {{712, 101, 704, 105}, 0}, // starts inside the line
  };
  for (const Case& c : cases) EXPECT_EQ(markFitsLine(&c.mark, line), c.fits);
  free(line);

  const ZPRect a{700, 100, 690, 200};
  const ZPRect b{678, 100, 668, 200};
  EXPECT_EQ(lineGapCount(nullptr, 0, &a, &b, 10), 1);  // 12 / 12 = 1
  const ZPRect c{645, 100, 635, 200};
  EXPECT_EQ(lineGapCount(nullptr, 0, &a, &c, 10), 3);  // 45 / 12, truncated
  const ZPRect d{682, 100, 672, 200};
  EXPECT_EQ(lineGapCount(nullptr, 0, &a, &d, 10), 1);  // 0.67 counts as a step
  // Boxes of a broken file give a bounded count.
  const ZPRect far{-3e38f, 100, -3e38f, 200};
  EXPECT_EQ(lineGapCount(nullptr, 0, &a, &far, 1e-30f), 1000000);
  const ZPRect nan{NAN, NAN, NAN, NAN};
  EXPECT_EQ(lineGapCount(nullptr, 0, &a, &nan, 10), 0);
}

TEST(Pictures, SortPlacesSideBySideLeftToRightAndStackedTopDown) {
  BarePage bare;
  DVKPage* page = bare.page;
  page->pageBox = ZPRect{800, 0, 0, 600};
  auto add = [page](ZPRect box, uint32_t flags, bool data) {
    auto* p = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
    p->hdr.box = box;
    p->hdr.flags = flags;
    p->visual = data ? reinterpret_cast<ZPVisual*>(p) : nullptr;  // any non-null data reference
    p->nextImage = page->images;
    page->images = p;
    page->imageCount++;
    return p;
  };
  DVKImage* right = add({700, 300, 600, 400}, 0, true);
  DVKImage* lowLeft = add({500, 50, 400, 150}, 0, true);
  DVKImage* left = add({650, 50, 550, 150}, 0, true);
  ASSERT_EQ(picturesSort(page), 0);
  EXPECT_EQ(page->images, left);
  EXPECT_EQ(left->nextImage, lowLeft);
  EXPECT_EQ(lowLeft->nextImage, right);
  EXPECT_EQ(right->index, 2);

  // A flagged picture covering 95 per cent of another drops it; an uncovered one stays, and a
  // picture off the page goes.
  DVKImage* cover = add({705, 295, 600, 400}, 2, true);
  add({900, 700, 850, 800}, 0, true);
  ASSERT_EQ(picturesDropCovered(page), 0);
  EXPECT_EQ(right->visual, nullptr);
  EXPECT_NE(left->visual, nullptr);
  ASSERT_EQ(picturesDropDead(page), 0);
  EXPECT_EQ(dvkPageGetImageCount(page), 3);
  for (DVKImage* p = page->images; p; p = p->nextImage) EXPECT_TRUE(p == left || p == lowLeft || p == cover);
}

TEST(LineMeasures, WordWidthsRunBetweenBlanks) {
  // "Hello" with a blank after it, then "wor" and "ld" touching: two widths.
  Fixture f({{u"Hello", 100, 700, 10, 25}, {u"wor", 128, 700, 10, 15}, {u"ld", 143, 700, 10, 8}});
  f.words[0]->spaceAfter = 1;
  DVKLine* line = lineAlloc(f.page());
  for (int i = 0; i < 3; i++) {
    line->words[i] = f.words[i];
    line->wordCount++;
  }
  line->charCount = 10;
  int32_t n = 0;
  float* widths = getWordWidths(line, &n);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(widths[0], 25);
  EXPECT_FLOAT_EQ(widths[1], 23);  // from 128 to the end of "ld" at 151
  free(widths);
  free(line);
}

TEST(LineBuilder, ASecondCopyOfATakenDropCapitalIsSetAside) {
  // A paragraph whose first line already took its "T" as a drop capital, and the 30-point "T"
  // printed again beside it as a paragraph of its own.
  Fixture f({{u"The", 80, 712, 10}, {u"T", 50, 690, 30, 20}}, DVK_FEATURE_DROP_CAPS);
  DVKPage* page = f.page();
  DVKLine* body = createNewLine(page, f.words[0]);
  body->flags |= DVK_LINE_DROP_CAP;
  ASSERT_EQ(paraFinish(page), 0);
  DVKLine* cap = createNewLine(page, f.words[1]);
  ASSERT_EQ(paraFinish(page), 0);
  ASSERT_EQ(ginfoCreate(page), 0);
  DVKGalley* galley = galleyCreate(page, page->galleyInfo);
  ASSERT_NE(galley, nullptr);
  galley->hdr.box = ZPRect{722, 50, 690, 300};
  ASSERT_EQ(galleyAddPara(galley, body->paragraph), 0);

  ASSERT_EQ(lineAbsorbDropCaps(page), 0);
  EXPECT_TRUE(cap->flags & DVK_LINE_ABSORBED);
  EXPECT_EQ(body->wordCount, 1);  // the text line keeps its words
}

TEST(LineBuilder, TheBlankGapFollowsFontSizeGapRatioAndACancelledScanStops) {
  ScopedGlobal global;
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  // A 1.2-point gap at size 10: within size / 7.5 (the default 75) the words touch; with the
  // limit set to 0 the line builder's own ratio 8.9 makes it a blank.
  struct Case {
    int32_t limit;
    bool blank;
  };
  for (const Case c : {Case{75, false}, Case{0, true}}) {
    SCOPED_TRACE(c.limit);
    runwaySetLimit(runway, RUNWAY_LIMIT_FONT_SIZE_GAP_RATIO, c.limit);
    Fixture f({{u"ab", 100, 700, 10, 10}, {u"cd", 111.2f, 700, 10, 10}});
    DVKLine* line = createNewLine(f.page(), f.words[0]);
    ASSERT_EQ(lineAddWord(runway, line, f.words[1]), 0);
    EXPECT_EQ(text(line), std::u16string(u"ab") + SEP + (c.blank ? u"\uE001" : u"") + u"cd");
    EXPECT_EQ(f.words[0]->spaceAfter, c.blank ? 1 : 0);
  }

  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  progress->cancelled = 1;
  runwaySetProgress(runway, progress);
  Fixture f({{u"word", 100, 700, 10}}, DVK_FEATURES_DEFAULT);
  f.doc->runway = runway;
  EXPECT_EQ(textScanWords(f.page(), 1.0f), DVK_ERR_CANCEL);
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(progress);
  f.doc->runway = nullptr;
  runwayFree(runway);
}

TEST(StyleXref, EntriesAreDistinctAndFoundByTheirTriple) {
  DVKDoc* doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
  EXPECT_EQ(styleXrefFind(doc, 0, 0, 0), -1);
  EXPECT_EQ(styleXrefAdd(doc, 3, 0xFF0000, 1), 0);
  EXPECT_EQ(styleXrefAdd(doc, 3, 0xFF0000, 2), 1);
  EXPECT_EQ(styleXrefAdd(doc, 3, 0xFF0000, 1), 0);  // already there
  EXPECT_EQ(styleXrefAdd(doc, 4, 0x00FF00, 1), 2);
  EXPECT_EQ(statsGet(doc)->styleXrefCount, 3);
  EXPECT_EQ(styleXrefFind(doc, 3, 0xFF0000, 2), 1);
  EXPECT_EQ(styleXrefFind(doc, 4, 0x00FF00, 1), 2);
  EXPECT_EQ(styleXrefFind(doc, 4, 0x00FF00, 2), -1);
  EXPECT_EQ(styleXrefFind(nullptr, 3, 0xFF0000, 1), -1);
  statsFree(doc);
  free(doc);
}

TEST(LineBuilder, AVerticalRuleBetweenWordsEndsTheParagraph) {
  // "left" ends at 120, "right" starts at 126 on the same baseline; a rule may stand at 123.
  for (bool rule : {false, true}) {
    SCOPED_TRACE(rule);
    Fixture f({{u"left", 100, 700, 10}, {u"right", 126, 700, 10}});
    DVKRule line{{123, 690}, {123, 720}, 0, nullptr};
    if (rule) f.page()->rules = &line;
    f.scanAll();
    auto paras = f.paragraphs();
    ASSERT_EQ(paras.size(), rule ? 2u : 1u);
    if (rule) {
      EXPECT_EQ(paras[1]->flags, DVK_LINE_NEW_PARA);
    }
    f.page()->rules = nullptr;
  }
  // A rule that crosses the first word itself separates nothing.
  Fixture f({{u"left", 100, 700, 10}, {u"right", 126, 700, 10}});
  DVKRule through{{110, 690}, {110, 720}, 0, nullptr};
  DVKRule between{{123, 690}, {123, 720}, 0, &through};
  f.page()->rules = &between;
  const ZPRect a = f.words[0]->box, b = f.words[1]->box;
  EXPECT_EQ(lineRuleBetween(f.page(), &a, &b), 0);
  f.page()->rules = nullptr;
}

TEST(LineMeasures, TheModalBaselineAndBaseWordFollowTheMostWords) {
  // A raised first word, then three words on 700 of which the last is small.
  Fixture f({{u"[1]", 90, 704, 6, 6}, {u"The", 100, 700, 10}, {u"cat", 118, 700, 10}, {u"s", 134, 700, 6, 3}});
  DVKLine* line = createNewLine(f.page(), f.words[0]);
  for (int i = 1; i < 4; i++) lineAddWord(nullptr, line, f.words[i]);
  float modal = 0;
  ASSERT_EQ(getModalBaseLine1(&modal, line), 0);
  EXPECT_FLOAT_EQ(modal, 700);
  // Scanning back, "cat" is the first word nearer the average size and lies on the modal baseline;
  // "The" ties with it and is earlier.
  EXPECT_EQ(lineBaseWord(line), f.words[1]);
  EXPECT_EQ(lineLastChar(line), u's');
}
