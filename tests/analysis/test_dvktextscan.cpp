// The text scan over a page of a hand-written file: its words (one per text run) become lines and
// paragraphs, and the page's display list is exactly what it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis_testutil.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "analysis/dvkdisplay.h"
#include "fonts/zpfont.h"
#include "runtime/dvktypes.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "tool_testutil.h"

namespace {

// Each test loads a one-page PDF written to a temporary folder, turns its text visuals into word
// records by hand and passes them to the text scan. The scan's lines and paragraphs are then read
// through the analysis page and compared with the text laid out in the content stream. Two of the
// tests also count visuals and edits before and after, since the analysis page works on the same
// core page that the document owns. The words therefore have to be filled before the scan runs,
// and the analysis state is cleared before the core page and document go.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two paragraphs of 10-point Helvetica with 12-point leading; the second is indented. Each Tj is
// one word.
const char* kContent =
    "BT /F1 10 Tf 72 700 Td (First) Tj 30 0 Td (line) Tj 24 0 Td (of) Tj"
    " -54 -12 Td (paragraph) Tj 50 0 Td (one.) Tj"
    " -50 -12 Td (Still) Tj 26 0 Td (one.) Tj"
    " -6 -12 Td (Second) Tj 40 0 Td (paragraph) Tj ET";

class TextScanPdf : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* core = nullptr;
  BarePage bare;

  void SetUp() override { open(kContent); }

  // The objects refer to each other by their place in this list, from 1: the page names 4 for its
  // content and 5 for the font, so a new object belongs at the end.
  void open(const char* content) {
    ensureStopOperators();
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    const std::string path = dir.file("scan.pdf");
    writeFile(path, makePdf(objects));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    core = zpDocGetPage(doc, 0);
    ASSERT_NE(core, nullptr) << dvkErrorGetMessage();
    int status = 0;
    // Called for its status alone: content that can't be read stops the set-up here, not later as
    // a puzzling word count.
    zpPageGetVisList(core, &status);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    bare.page->corePage = core;
  }

  void TearDown() override { close(); }

  // Runs twice in a test that reopens the page, once by hand and once from TearDown. Clearing core
  // and doc makes the second run skip their release.
  void close() {
    paraFinish(bare.page);
    analyseClear(bare.page, 1);
    lineBuilderReset(bare.page);
    bare.page->corePage = nullptr;
    if (core) {
      core->editCount = 0;
      zpPageRelease(core);
      core = nullptr;
    }
    if (doc) zpDocClose(doc);
    doc = nullptr;
  }

  // The word list as the word list builder leaves it: one word per text visual, in display order.
  void fillWords() {
    DVKPage* page = bare.page;
    int status = 0;
    int64_t guard = 0;
    // The guard ends the walk after 10000 visuals, so a list that loops back on itself can't hang
    // the test.
    for (ZPVisual* v = zpPageGetVisList(core, &status); v && guard++ < 10000; v = zpVisualWalkNext(v)) {
      if (zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
      ichar* text = zpTextGetUnicodeStr(v);
      ASSERT_NE(text, nullptr);
      DVKWord* w = wordsAppend(page);
      w->visual = v;
      w->font = zpTextGetFont(v);
      w->size = zpTextGetFontSize(v);
      w->fontKey = "Helvetica";
      w->quad = v->quad;
      dvkQuadBounds(&w->box, &w->quad);
      // The word takes the pool's text, because the buffer it came from is freed on the next line.
      w->text = wordsPoolText(page, text, static_cast<int32_t>(istrlen(text)));
      free(text);
    }
  }

  // Joins the words with one space each, whatever the gap on the page, so it shows which words the
  // line holds and not the line's own text.
  std::u16string lineText(const DVKLine* line) {
    std::u16string out;
    for (int32_t i = 0; i < line->wordCount; i++) {
      if (i) out += u' ';
      out += reinterpret_cast<const char16_t*>(line->words[i]->text);
    }
    return out;
  }
};

}  // namespace

TEST_F(TextScanPdf, WordsBecomeLinesAndParagraphsWithoutTouchingThePage) {
  fillWords();
  DVKPage* page = bare.page;
  ASSERT_EQ(page->wordCount, 9);
  int status = 0;
  const int32_t visualsBefore = zpVisualListCountAll(zpPageGetVisList(core, &status));
  const int32_t editsBefore = core->editCount;

  ASSERT_EQ(textScanWords(page, 1.0f), 0);
  ASSERT_EQ(paraFinish(page), 0);

  std::vector<DVKLine*> paras;
  // The chain starts at the newest paragraph, so inserting at the front puts them in reading
  // order.
  for (DVKParaInfo* p = page->paraInfos; p; p = p->nextPara) paras.insert(paras.begin(), p->lines);
  ASSERT_EQ(paras.size(), 2u);
  ASSERT_EQ(chainLineCount(paras[0]), 3);
  EXPECT_EQ(lineText(paras[0]), u"First line of");
  EXPECT_EQ(lineText(paras[0]->next), u"paragraph one.");
  EXPECT_EQ(lineText(paras[0]->next->next), u"Still one.");
  EXPECT_EQ(lineText(paras[1]), u"Second paragraph");
  // The Td moves put "Still" at x = 72 and "one." at 98; -6 then starts "Second" at 92, 20 points
  // in from the margin.
  EXPECT_EQ(paras[1]->flags, DVK_LINE_NEW_PARA | DVK_LINE_INDENT);
  EXPECT_FLOAT_EQ(paras[0]->mainSize, 10);

  // Reading never changes what the page holds.
  EXPECT_EQ(zpVisualListCountAll(zpPageGetVisList(core, &status)), visualsBefore);
  EXPECT_EQ(core->editCount, editsBefore);
}

TEST_F(TextScanPdf, RunsGroupByBaselineLeftToRightAndWordWidthsFollowTheGlyphs) {
  fillWords();
  DVKPage* page = bare.page;
  ASSERT_EQ(page->wordCount, 9);
  // The first two lines' visuals out of order, with a hole where no text visual is.
  ZPVisual* visuals[] = {page->words[2].visual, page->words[1].visual, nullptr, page->words[0].visual,
                         page->words[4].visual, page->words[3].visual};
  // Sorts the array in place: upper baseline first, then left to right, with the empty slot moved
  // to the end.
  ASSERT_EQ(iplineGroupRuns(visuals, 6), 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(visuals[i], page->words[i].visual) << i;
  EXPECT_EQ(visuals[5], nullptr);

  ASSERT_EQ(textScanWords(page, 1.0f), 0);
  DVKLine* first = page->firstLine;
  // The last step of the walk leaves the page's first paragraph; with no paragraph chained yet,
  // firstLine stands.
  for (DVKParaInfo* p = page->paraInfos; p; p = p->nextPara) first = p->lines;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->wordCount, 3);
  int32_t count = 0;
  // The array is the caller's to free.
  float* widths = getWordWidths(first, &count);
  ASSERT_NE(widths, nullptr);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; i++) {
    const DVKWord* w = first->words[i];
    EXPECT_NEAR(widths[i], w->box.right - w->box.left, 1.0) << i;
  }
  EXPECT_FLOAT_EQ(lineFirstWordWidth(first), widths[0]);
  EXPECT_FLOAT_EQ(lineLastWordWidth(first), widths[2]);
  free(widths);
}

TEST_F(TextScanPdf, ASpaceThatTheNextWordStartsInsideLeavesTheLineButNotThePage) {
  // SetUp has already opened the default page, and open would overwrite its file and both
  // pointers.
  close();
  // "abc", a space run, then "def" moved 2 points back into the space.
  open("BT /F1 10 Tf 72 700 Td (abc) Tj ( ) Tj [200 (def)] TJ ET");
  fillWords();
  DVKPage* page = bare.page;
  ASSERT_EQ(page->wordCount, 3);
  int status = 0;
  const int32_t visualsBefore = zpVisualListCountAll(zpPageGetVisList(core, &status));
  ASSERT_EQ(textScanWords(page, 1.0f), 0);
  DVKLine* line = page->firstLine;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->next, nullptr);
  // The blank run is no longer among the words: had it stayed, the join would give three spaces
  // here. Helvetica's space is 2.78 points wide at this size, so "def" starts 0.78 points after
  // "abc" ends.
  EXPECT_EQ(lineText(line), u"abc def");
  // The line's own text keeps the gap as a U+E000 mark instead of a space.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(line->text)), u"abc\uE000def");
  EXPECT_EQ(zpVisualListCountAll(zpPageGetVisList(core, &status)), visualsBefore);
  EXPECT_EQ(core->editCount, 0);
}
