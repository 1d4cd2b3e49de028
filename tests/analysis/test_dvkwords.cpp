// The word list of a page: words, texts and boxes of small hand-written pages judged against
// pdftotext -bbox, the filters and passes, the reading order and the word-pair tests.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis_testutil.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "content/zptextvisual.h"
#include "text/zptext.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"
#include "document/zpdoc_state.h"

namespace {

// A one-page file: content drawn with /F1 Helvetica and /F3 a Type 3 font of one square glyph "a".
std::string onePage(const std::string& content, const std::string& pageExtras = "",
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] " + pageExtras +
          " /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F3 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
      "/LastChar 97 /Widths [1000] /Resources << >> >>",
      "<< /Length 38 >>\nstream\n1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f\nendstream",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

// A word as pdftotext -bbox gives it, its box turned into page space with y upwards.
struct ReaderWord {
  std::string text;
  ZPRect box;
};

std::vector<ReaderWord> readerWords(const std::string& pdf, const std::string& html, float displayedHeight) {
  ToolRun r = run("pdftotext -bbox " + q(pdf) + " " + q(html));
  EXPECT_EQ(r.status, 0) << r.out;
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
  std::vector<ReaderWord> out;
  std::string text = readFile(html);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    float xMin = std::stof((*it)[1]), yMin = std::stof((*it)[2]), xMax = std::stof((*it)[3]),
          yMax = std::stof((*it)[4]);
    out.push_back({(*it)[5], ZPRect{displayedHeight - yMin, xMin, displayedHeight - yMax, xMax}});
  }
  return out;
}

std::string utf8(const ichar* text) {
  std::string out;
  for (; text && *text; text++) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// The reader's words inside one of our words: its text cut at spaces and blank markers.
std::vector<std::string> pieces(const ichar* text) {
  std::vector<std::string> out(1);
  for (; text && *text; text++) {
    if (*text == u' ' || *text == DVK_BLANK_MARK) {
      if (!out.back().empty()) out.emplace_back();
    } else {
      out.back() += *text < 128 ? static_cast<char>(*text) : '?';
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// A page of a file opened through a run context, as page analysis sees it.
struct AnalysedFile {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string path = dir.file("page.pdf");
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  AnalysedFile(const std::string& pdf, uint32_t features = 0) {
    writeFile(path, pdf);
    runway = runwayCreate(nullptr);
    doc = dvkDocOpen(runway, path.c_str(), features);
    if (doc) page = dvkDocGetPage(doc, 0);
  }
  ~AnalysedFile() {
    if (page) dvkPageFree(page);
    dvkDocFree(doc);
    runwayFree(runway);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (int64_t i = 0; i < page->wordCount; i++) out.push_back(utf8(page->words[i].text));
    return out;
  }
  // Every word's pieces are reader's words (the reader orders its words by blocks of its own,
  // so each is found by its text nearest the word), and the word's box spans theirs.
  void expectReaderWords(float displayedHeight, bool turned = false) {
    std::vector<ReaderWord> want = readerWords(path, dir.file("words.html"), displayedHeight);
    std::vector<bool> used(want.size());
    size_t matched = 0;
    for (int64_t i = 0; i < page->wordCount; i++) {
      const DVKWord& word = page->words[i];
      SCOPED_TRACE(utf8(word.text));
      std::vector<std::string> parts = pieces(word.text);
      if (parts.empty()) continue;  // blanks are no word to a reader
      ZPRect span{};
      bool first = true;
      for (const std::string& part : parts) {
        size_t best = want.size();
        float bestDistance = 1e9f;
        for (size_t k = 0; k < want.size(); k++) {
          if (used[k] || want[k].text != part) continue;
          ZPRect gap;
          float distance = dvkRectIntersect(&gap, &want[k].box, &word.box) ? 0 : 1 + std::fabs(want[k].box.left - word.box.left) + std::fabs(want[k].box.top - word.box.top);
          if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
          }
        }
        ASSERT_LT(best, want.size()) << "the reader has no word " << part;
        used[best] = true;
        matched++;
        if (first) span = want[best].box;
        else dvkRectUnion(&span, &span, &want[best].box);
        first = false;
      }
      // Along the text the edges agree; across it each side measures the font its own way, so
      // the extents need only overlap well.
      float percent = 0;
      if (turned) {
        EXPECT_NEAR(word.box.top, span.top, 0.6);
        EXPECT_NEAR(word.box.bottom, span.bottom, 0.6);
        ZPRect a{word.box.right, word.box.top, word.box.left, word.box.bottom};
        ZPRect b{span.right, span.top, span.left, span.bottom};
        EXPECT_TRUE(dvkRectVertOverlapPercent(&a, &b, &percent));
      } else {
        // A word that begins with its space begins where the space does.
        if (word.text[0] == u' ')
          EXPECT_LT(word.box.left, span.left);
        else
          EXPECT_NEAR(word.box.left, span.left, 0.6);
        EXPECT_NEAR(word.box.right, span.right, 0.6);
        EXPECT_TRUE(dvkRectVertOverlapPercent(&word.box, &span, &percent));
      }
      EXPECT_GT(percent, 60) << dvkRectToText(&word.box) << " / " << dvkRectToText(&span);
    }
    EXPECT_EQ(matched, want.size());
  }
};

}  // namespace

TEST(WordList, RunsAndGapsGiveTheReadersWordsAndBoxes) {
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (Quick brown fox) Tj ET "
                            "BT /F1 12 Tf 20 300 Td [(jumps) -2000 (over)] TJ ET "
                            "BT /F1 10 Tf 20 250 Td (lazy) Tj 100 0 Td (dogs) Tj ET "
                            "BT /F1 12 Tf 20 200 Td 9 Tc (spaced) Tj ET"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  uint32_t edits = zpPageGetEditCount(file.page->corePage);
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  // One word per run (a wide kern ends a run); a wide gap inside a run is a blank marker.
  EXPECT_EQ(file.texts(), (std::vector<std::string>{"Quick brown fox", "jumps", "over", "lazy", "dogs",
                                                    "s?p?a?c?e?d"}));
  EXPECT_EQ(file.page->words[5].text[1], DVK_BLANK_MARK);
  file.expectReaderWords(400);
  for (int64_t i = 0; i < file.page->wordCount; i++) {
    const DVKWord& word = file.page->words[i];
    EXPECT_EQ(word.entity, 255);
    EXPECT_EQ(word.zoneId, 0);
    EXPECT_STREQ(word.fontKey, "Helvetica");
    EXPECT_EQ(word.colour, 0);
  }
  EXPECT_FLOAT_EQ(file.page->words[0].size, 12);
  EXPECT_EQ(zpPageGetEditCount(file.page->corePage), edits);

  // A second build keeps the array and fills it again.
  DVKWord* before = file.page->words;
  ASSERT_EQ(wordlistBuild(file.page, 0), 0);
  EXPECT_EQ(file.page->words, before);
  EXPECT_EQ(file.page->wordCount, 6);
}

// Runs an edit laid out right to left stand in the display list in reading order, from the right;
// with bidirectional text on, the words come from them in display order, as from the content
// stream (a page with such runs was refused before). Each line is a run of its own, and text of
// the other direction stays where it is.
TEST(WordList, RightToLeftRunsOfAnEditGiveTheirWordsInDisplayOrder) {
  const std::vector<std::string> contentOrder{"first", "second", "third", "next", "line", "ltr", "stays"};
  const std::vector<std::string> displayOrder{"third", "second", "first", "line", "next", "ltr", "stays"};
  for (int bidi : {0, 1}) {
    SCOPED_TRACE(bidi);
    AnalysedFile file(onePage("BT /F1 12 Tf 200 350 Td (first) Tj ET BT /F1 12 Tf 110 350 Td (second) Tj ET "
                              "BT /F1 12 Tf 20 350 Td (third) Tj ET BT /F1 12 Tf 200 300 Td (next) Tj ET "
                              "BT /F1 12 Tf 20 300 Td (line) Tj ET BT /F1 12 Tf 20 250 Td (ltr) Tj ET "
                              "BT /F1 12 Tf 200 250 Td (stays) Tj ET"));
    ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
    int status = 0;
    int n = 0;
    for (ZPVisual* v = zpPageGetVisList(file.page->corePage, &status); v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) t->direction = n++ < 5 ? 1 : 0;
    ASSERT_EQ(n, 7);
    const uint8_t was = zpSetBidi(bidi);
    ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
    zpSetBidi(was);
    EXPECT_EQ(file.texts(), bidi ? displayOrder : contentOrder);
  }
}

TEST(WordList, SplitWordsAndLayoutCutTheAnalysisViewNotThePage) {
  const std::string content = "BT /F1 12 Tf 20 350 Td (Quick brown fox) Tj ET BT /F1 12 Tf 20 300 Td (   indented) Tj ET";
  AnalysedFile file(onePage(content), DVK_FEATURES_DEFAULT | DVK_FEATURE_SPLIT_WORDS | DVK_FEATURE_LAYOUT);
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ZPPage* core = file.page->corePage;
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  // Each piece after the first begins with its space; leading blanks are a word of their own.
  EXPECT_EQ(file.texts(), (std::vector<std::string>{"Quick", " brown", " fox", " ", " ", " ", "indented"}));
  file.expectReaderWords(400);
  // The page still holds its two runs, unedited: a save writes what was read.
  int runs = 0;
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(core, &status); v; v = zpVisualWalkNext(v)) runs += v->type == ZPVISUAL_TEXT;
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(zpPageGetEditCount(core), 0u);
  // The words are the analysis's own pieces, in no display list.
  for (int64_t i = 0; i < file.page->wordCount; i++) EXPECT_FALSE(zpVisualIsLinked(file.page->words[i].visual));
}

TEST(WordList, ALinkOverPartOfARunDividesTheAnalysisCopy) {
  // The link covers "brown" of the run.
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (Quick brown fox) Tj ET", "/Annots [8 0 R]",
                            {"<< /Type /Annot /Subtype /Link /Rect [53 340 88 366] /Border [0 0 0] "
                             "/A << /S /URI /URI (http://example.invalid/) >> >>"}));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  dvkDocAddHyperLinks(file.doc);
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(file.page->wordCount, 1);
  const DVKWord& word = file.page->words[0];
  EXPECT_EQ(word.lastIndex, 2);
  EXPECT_EQ(zpTextCountPieces(word.visual), 3);
  // The page's run is whole and unedited.
  int status = 0;
  ZPVisual* run = nullptr;
  for (ZPVisual* v = zpPageGetVisList(file.page->corePage, &status); v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_TEXT) run = v;
  ASSERT_NE(run, nullptr);
  EXPECT_NE(run, word.visual);
  EXPECT_EQ(zpTextCountPieces(run), 1);
  EXPECT_EQ(zpPageGetEditCount(file.page->corePage), 0u);
}

TEST(WordList, OverprintedWordsBecomeOne) {
  const std::string twice = "BT /F1 12 Tf 20 350 Td (Bold) Tj ET BT /F1 12 Tf 20.3 350 Td (Bold) Tj ET "
                            "BT /F1 12 Tf 20 300 Td (Other) Tj ET BT /F1 12 Tf 20 300 Td (Otter) Tj ET";
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove);
    uint32_t features = remove ? DVK_FEATURES_DEFAULT : (DVK_FEATURES_DEFAULT & ~DVK_FEATURE_REMOVE_OVERPRINT);
    AnalysedFile file(onePage(twice), features);
    ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
    // Only equal texts at the same place count: "Otter" over "Other" stays.
    EXPECT_EQ(file.texts(), remove ? (std::vector<std::string>{"Bold", "Other", "Otter"})
                                   : (std::vector<std::string>{"Bold", "Bold", "Other", "Otter"}));
  }
}

TEST(WordList, WordsMostlyOutsideTheCropBoxGo) {
  // The crop box ends at x = 150: "inside" is wholly in, "halfway" about 45 per cent, "outside"
  // about 25 per cent.
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (inside) Tj ET BT /F1 12 Tf 130 300 Td (halfway) Tj ET "
                            "BT /F1 12 Tf 140 250 Td (outside) Tj ET",
                            "/CropBox [0 0 150 400]"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(file.texts(), (std::vector<std::string>{"inside", "halfway"}));

  // The whole-text switch keeps them all.
  wordsFree(file.page);
  wordsSetWholeText(1);
  EXPECT_EQ(wordlistBuild(file.page, 0), 0);
  wordsSetWholeText(0);
  EXPECT_EQ(file.page->wordCount, 3);
}

TEST(WordList, WordsOfATurnedPageStandInItsDisplayedSpace) {
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (Quick brown fox) Tj ET BT /F1 12 Tf 20 300 Td (jumps) Tj ET",
                            "/Rotate 90"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(file.page->wordCount, 2);
  // Shown turned, the page is 400 wide and 300 high; the runs read downwards.
  file.expectReaderWords(300, true);
  EXPECT_GT(file.page->words[0].box.top - file.page->words[0].box.bottom, 80);
}

TEST(WordList, SmallType3WordsAndBlankWordsGoAndSpacesCollapse) {
  AnalysedFile file(onePage("BT /F3 3 Tf 20 350 Td (aa) Tj ET BT /F1 3 Tf 20 300 Td (tiny) Tj ET "
                            "BT /F1 3 Tf 20 250 Td ( ) Tj ET BT /F1 12 Tf 20 200 Td (     ) Tj ET "
                            "BT /F1 12 Tf 100 200 Td (end) Tj ET BT /F3 12 Tf 20 150 Td (a) Tj ET"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  // Collapse Spaces is on by default: five spaces become two.
  EXPECT_EQ(file.texts(), (std::vector<std::string>{"tiny", "  ", "end", "a"}));
}

TEST(WordList, APageWithoutTextGivesNoWordsEveryTime) {
  AnalysedFile file(onePage("0 0 10 10 re f"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(file.page->wordCount, 0);
  }
}

TEST(WordList, StatisticsOnlyCountsWithoutTexts) {
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (Quick) Tj ET"));
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(wordlistBuild(file.page, 1), 0) << dvkErrorGetMessage();
  ASSERT_EQ(file.page->wordCount, 1);
  EXPECT_EQ(file.page->words[0].text, nullptr);
  EXPECT_EQ(file.page->words[0].fontKey, nullptr);
  EXPECT_EQ(file.page->words[0].font, zpTextGetFont(file.page->words[0].visual));
}

// ---- Records filled by hand ---------------------------------------------------------------------

namespace {

// Boxes are written top, left, bottom, right.
DVKWord* addWord(DVKPage* page, const char16_t* text, ZPRect box, float size = 10) {
  DVKWord* word = wordsAppend(page);
  word->text = wordsPoolText(page, text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
  word->box = box;
  dvkRectToQuad(&word->quad, &box);
  word->size = size;
  word->fontKey = "F";
  return word;
}

std::vector<std::u16string> texts(DVKPage* page) {
  std::vector<std::u16string> out;
  for (int64_t i = 0; i < page->wordCount; i++) out.emplace_back(page->words[i].text);
  return out;
}

}  // namespace

TEST(Words, ReadingOrderComparesLevelWordsByLeftElseByTop) {
  DVKWord a{}, b{};
  struct Case {
    ZPRect a, b;
    int expect;
  } cases[] = {
      {{110, 10, 100, 50}, {110, 60, 100, 90}, -1},        // one line: left first
      {{110, 60, 100, 90}, {112, 10, 102, 50}, 1},         // 80 per cent overlap: still by left
      {{110, 10, 100, 50}, {110, 10.0002f, 100, 40}, 0},   // lefts within 5e-4
      {{110, 60, 100, 90}, {90, 10, 80, 50}, -1},          // apart: higher first
      {{110, 60, 105, 90}, {106, 10, 96, 50}, -1},         // 20 per cent of the smaller: by top
      {{106, 10, 96, 50}, {110, 60, 105, 90}, 1},
  };
  for (const Case& c : cases) {
    a.box = c.a;
    b.box = c.b;
    EXPECT_EQ(wordXYCompare(&a, &b), c.expect) << dvkRectToText(&c.a) << " " << dvkRectToText(&c.b);
  }
}

TEST(Words, BoxSortWritesBackInPlaceOrAsOneRun) {
  for (int inPlace : {1, 0}) {
    BarePage bare;
    DVKPage* page = bare.page;
    addWord(page, u"b2", {80, 60, 70, 90});
    addWord(page, u"x", {500, 10, 490, 40});
    addWord(page, u"a1", {100, 10, 90, 40});
    addWord(page, u"y", {400, 10, 390, 40});
    addWord(page, u"a2", {100, 60, 90, 90});
    ZPRect box{120, 0, 60, 120};
    ASSERT_EQ(boxWordsSort(page, &box, inPlace), 0);
    if (inPlace)
      EXPECT_EQ(texts(page), (std::vector<std::u16string>{u"a1", u"x", u"a2", u"y", u"b2"}));
    else  // the run stands where "a1" stood, before "y"
      EXPECT_EQ(texts(page), (std::vector<std::u16string>{u"x", u"a1", u"a2", u"b2", u"y"}));
  }
}

TEST(Words, OverprintNeedsSameTextFontSizeAndPlace) {
  BarePage bare;
  DVKPage* page = bare.page;
  addWord(page, u"same", {100, 10, 90, 50});
  addWord(page, u"same", {100.5f, 10.5f, 90.5f, 50.5f});   // within size / 10
  addWord(page, u"same", {100, 12, 90, 52});               // 2 points off
  addWord(page, u"same", {100, 10, 90, 50}, 11);           // another size
  addWord(page, u"some", {100, 10, 90, 50});
  DVKWord* otherFont = addWord(page, u"same", {100, 10, 90, 50});
  otherFont->fontKey = "G";
  ASSERT_EQ(wordDropOverprint(page), 0);
  EXPECT_EQ(page->wordCount, 5);
  EXPECT_FLOAT_EQ(page->words[1].box.left, 12);
}

TEST(Words, KeepLevelDropsSlantedWords) {
  BarePage bare;
  DVKPage* page = bare.page;
  addWord(page, u"level", {100, 10, 90, 50});
  DVKWord* slanted = addWord(page, u"slanted", {100, 10, 90, 50});
  slanted->quad.pt[3].y += 3;
  ASSERT_EQ(wordsKeepLevel(page), 0);
  EXPECT_EQ(texts(page), (std::vector<std::u16string>{u"level"}));
}

TEST(Words, PairTestsForAccentsAndLigatures) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    ZPRect bBox;
    int accent, ligature;
  } cases[] = {
      {u"e", u"\u00b4", {100, 48, 90, 52}, 1, 0},           // acute over the letter's end
      {u"\u00b4", u"e", {100, 48, 90, 52}, 1, 0},
      {u"e", u"\u00b4", {100, 53, 90, 56}, 0, 0},           // a gap after the letter
      {u"e", u"f", {100, 48, 90, 52}, 0, 0},                // two letters
      {u"e", u"\u00b4", {120, 48, 110, 52}, 0, 0},          // above the line
      {u"of\ufb01", u" x", {100, 45, 90, 60}, 0, 1},        // fi ligature, then a space
      {u"of\ufb01 ", u"\ue001", {100, 45, 90, 60}, 0, 1},   // its trailing space is skipped
      {u"of\ufb01", u"x", {100, 45, 90, 60}, 0, 0},
  };
  for (const Case& c : cases) {
    BarePage bare;
    DVKWord* a = addWord(bare.page, c.a, {100, 10, 90, 50});
    DVKWord* b = addWord(bare.page, c.b, c.bBox);
    a = &bare.page->words[0];
    EXPECT_EQ(wordIsAccentPair(a, b), c.accent) << utf8(reinterpret_cast<const ichar*>(c.a));
    EXPECT_EQ(wordIsLigatureSpace(a, b), c.ligature) << utf8(reinterpret_cast<const ichar*>(c.a));
  }
  struct Last {
    const char16_t* text;
    int32_t index;
  } lasts[] = {{u"ab  ", 1}, {u"ab\ue000", 1}, {u"   ", 0}, {u"a", 0}};
  for (const Last& l : lasts) EXPECT_EQ(wordLastNonSpace(l.text), l.index);
}

// With tagged reading on, a word takes the run context's entity of its structure element's tag:
// a known tag its entity, an unknown tag plain text, a word outside marked content none.
TEST(WordList, StructureTagsNameTheWordsEntities) {
  AnalysedFile file(onePage("BT /F1 12 Tf 20 350 Td (Title) Tj ET BT /F1 12 Tf 20 300 Td (Body) Tj ET "
                            "BT /F1 12 Tf 20 250 Td (Loose) Tj ET",
                            "", {"<< /S /H1 >>", "<< /S /Whatever >>"}),
                    0x800000);
  ASSERT_NE(file.page, nullptr) << dvkErrorGetMessage();
  ZPDoc* doc = file.doc->doc;
  zpDocChanges(doc)->structureValid = 1;
  const int32_t headline = entityAdd(file.runway, "H1");
  ASSERT_GT(headline, 0);
  ASSERT_EQ(wordlistBuild(file.page, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(file.texts(), (std::vector<std::string>{"Title", "Body", "Loose"}));
  for (int i = 0; i < 2; i++) {
    ZPObj* element = zpDocGetObj(doc, zpRefPack(static_cast<uint32_t>(8 + i), 0));
    ASSERT_TRUE(element && element->kind == ZPOBJ_DICT);
    ZPDict* properties = zpDictCreate(doc);
    ZPObj link{};
    link.kind = ZPOBJ_OPERATOR;  // the private link the content reader makes
    link.payload.p = element->payload.dict;
    ASSERT_EQ(zpDictPut(properties, zpNameIntern("StructDef"), &link), 0);
    zpVisualAsText(file.page->words[i].visual)->markedDict = properties;
  }
  ASSERT_EQ(wordsSetEntities(file.page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(file.page->words[0].entity, headline);
  EXPECT_EQ(file.page->words[1].entity, 0);
  EXPECT_EQ(file.page->words[2].entity, 255);
}
