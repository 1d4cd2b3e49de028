// The font and footnote statistics of a document: entries by name and size, the re-sort with its
// body size, caps and heading ranks, line spacing, footnote texts, colours, and the gathering of a
// page's words.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "tool_testutil.h"

namespace {

// A document of one page of text: a 20-point heading over three 10-point lines.
struct StatsDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  explicit StatsDoc(const std::string& content = "BT /F1 20 Tf 20 350 Td (Heading) Tj ET "
                                                 "BT /F1 10 Tf 20 300 Td (body text one) Tj ET "
                                                 "BT /F1 10 Tf 20 288 Td (body text two) Tj ET "
                                                 "BT /F1 10 Tf 20 276 Td (body text three) Tj ET") {
    std::string path = dir.file("stats.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Times-Roman >>"}));
    runway = runwayCreate(nullptr);
    doc = dvkDocOpen(runway, path.c_str(), 0);
  }
  ~StatsDoc() {
    dvkDocFree(doc);  // frees the statistics with it
    runwayFree(runway);
  }
  // Counts a word of characters characters (a word without visual counts one) chars times.
  void add(const char* name, float size, int chars = 1) {
    DVKWord word{};
    word.size = size;
    for (int i = 0; i < chars; i++) ASSERT_EQ(statsAddWord(doc, &word, 0, name), 0);
  }
  DVKDocStats* stats() { return doc->stats; }
};

}  // namespace

TEST(FontStats, SizesWithinAFifthOfAPointAreOneEntry) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  s.add("Serif", 12.0f);
  s.add("Serif", 11.9f);
  s.add("Serif", 11.7f);
  s.add("Mono", 12.0f);
  ASSERT_NE(s.stats(), nullptr);
  EXPECT_EQ(s.stats()->fontCount, 3);
  EXPECT_EQ(statsFindFont(s.doc, 11.95f, "Serif"), 0);
  EXPECT_EQ(statsFindFont(s.doc, 11.85f, "Serif"), 1);  // near both: the later entry wins
  EXPECT_EQ(statsFindFont(s.doc, 11.7f, "Serif"), 1);
  EXPECT_EQ(statsFindFont(s.doc, 12.0f, "Sans"), -1);
  EXPECT_EQ(s.stats()->fonts[0]->characters, 2);
  EXPECT_EQ(s.stats()->wordCount, 4);
  EXPECT_EQ(s.stats()->nameCount, 2);  // "Serif" once
  EXPECT_EQ(statsFindFontName(s.doc, "Mono"), 1);
  EXPECT_EQ(s.stats()->resort, 1);
  // Classes: fixed pitch first, then serif names, else sans.
  EXPECT_EQ(s.stats()->names[statsAddFontName(s.doc, "Courier", 0x1)].fontClass, DVK_FONT_CLASS_MONO);
  EXPECT_EQ(s.stats()->names[statsAddFontName(s.doc, "Times-Bold", 0)].fontClass, DVK_FONT_CLASS_SERIF);
  EXPECT_EQ(s.stats()->names[statsAddFontName(s.doc, "DejaVuSans", 0)].fontClass, DVK_FONT_CLASS_SANS);
}

TEST(FontStats, ReorderFindsTheBodyCapsTheLargestAndRanksHeadings) {
  struct Case {
    float heading;
    float largest;
  } cases[] = {{24, 24}, {36, 30}};
  for (const Case& c : cases) {
    StatsDoc s;
    ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
    s.add("Body", 10, 100);
    s.add("Head", c.heading, 5);
    s.add("Small", 8, 10);
    statsReorder(s.doc);
    EXPECT_FLOAT_EQ(s.stats()->bodySize, 10);
    EXPECT_FLOAT_EQ(s.stats()->largestSize, c.largest);
    EXPECT_FLOAT_EQ(s.stats()->smallestSize, 8);
    EXPECT_EQ(s.stats()->bodyEntry, 0);
    EXPECT_FLOAT_EQ(dvkDocGetBodyFontSize(s.doc), 10);
    EXPECT_EQ(statsGetFontRank(s.doc, c.heading, "Head"), 1);
    EXPECT_EQ(statsGetFontRank(s.doc, 10, "Body"), 0);
    EXPECT_EQ(statsGetFontRank(s.doc, 8, "Small"), 0);
    EXPECT_EQ(s.stats()->resort, 0);
    EXPECT_EQ(statsIsNearBodySize(s.doc, 11), 1);
    EXPECT_EQ(statsIsNearBodySize(s.doc, 15), 0);
  }
}

TEST(FontStats, OneSizeGivesNoHeadingButABoldFont) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  s.add("Body", 10, 100);
  s.add("Body-Bold", 10, 5);
  s.stats()->fonts[1]->bold = 1;
  statsReorder(s.doc);
  EXPECT_FLOAT_EQ(s.stats()->largestSize, 10);
  EXPECT_FLOAT_EQ(s.stats()->smallestSize, 10);
  EXPECT_FLOAT_EQ(s.stats()->fonts[0]->weight, 0);
  // u = 0.95, t = 1 - 5/105, l = f / 2 = 0.5: weight = u² t² 1.5.
  double u = 0.95, t = 1 - 5.0 / 105;
  EXPECT_NEAR(s.stats()->fonts[1]->weight, u * u * t * t * 1.5, 1e-5);
  EXPECT_EQ(s.stats()->fonts[1]->rank, 1);
  // A claimed rank stops the ranking at its entry.
  s.stats()->fonts[1]->used = 1;
  s.stats()->resort = 1;
  statsReorder(s.doc);
  EXPECT_EQ(s.stats()->fonts[1]->rank, 0);
}

TEST(FontStats, LeadingTakesTheWidestCommonRatioWithinLimits) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  for (int i = 0; i < 10; i++) statsAddLeadingSample(s.doc, 12, 14.4f);  // 1.2
  for (int i = 0; i < 8; i++) statsAddLeadingSample(s.doc, 12, 16.8f);   // 1.4, within 30 per cent
  for (int i = 0; i < 5; i++) statsAddLeadingSample(s.doc, 12, 24.0f);   // 2.0, too rare
  for (int i = 0; i < 4; i++) statsAddLeadingSample(s.doc, 9, 31.5f);    // 3.5: out of range
  statsAddLeadingSample(s.doc, 11.9f, 14.4f);                            // the 12-point record
  statsComputeLeading(s.doc);
  EXPECT_EQ(s.stats()->leadingCount, 2);
  EXPECT_FLOAT_EQ(statsLeadingForSize(s.doc, 12), 1.4f);
  EXPECT_FLOAT_EQ(statsLeadingForSize(s.doc, 9), 1.2f);
  EXPECT_FLOAT_EQ(statsLeadingForSize(s.doc, 30), s.stats()->defaultLeading);
  EXPECT_EQ(statsFindLeading(s.doc, 30), nullptr);
  ASSERT_NE(statsFindLeading(s.doc, 12.1f), nullptr);
  EXPECT_EQ(statsFindLeading(s.doc, 12.1f)->ratioCount, 3);
}

TEST(FontStats, FootnotesAreNumberedTrimmedAndLimited) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(statsAddFootnote(s.doc, u"1 "), 1);
  EXPECT_EQ(statsAddFootnote(s.doc, u"*"), 2);
  EXPECT_EQ(statsAddFootnote(s.doc, u"1"), 1);
  EXPECT_EQ(statsFindFootnoteRef(s.doc, u"*\t"), 2);
  EXPECT_EQ(s.stats()->footnotes[2].uses, 1);
  EXPECT_EQ(statsFindFootnoteRef(s.doc, u"2"), 0);
  for (int i = 3; i <= DVK_STATS_MAX_FOOTNOTES; i++)
    ASSERT_EQ(statsAddFootnote(s.doc, std::u16string(u"n" + std::u16string(1, static_cast<char16_t>(0x100 + i))).c_str()), i);
  dvkErrorClear();
  EXPECT_EQ(statsAddFootnote(s.doc, u"one too many"), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many footnotes in document (1000)\n");
  dvkErrorClear();

  // Footnote fonts: the entry nearest the size among those that are not the body size.
  s.add("Body", 10, 50);
  s.add("Note", 7, 5);
  s.add("Note", 10, 5);
  statsReorder(s.doc);
  EXPECT_EQ(statsMarkFootnoteFont(s.doc, "Note", 7), 1);
  EXPECT_EQ(statsMarkFootnoteFont(s.doc, "Note", 10), 2);
  EXPECT_EQ(statsMarkFootnoteFont(s.doc, "None", 7), -1);
  EXPECT_EQ(statsIsFootnoteFont(s.doc, "Note", 8.3f), 1);
  EXPECT_EQ(statsIsFootnoteFont(s.doc, "Note", 9.9f), 0);  // the 10-point entry is the body size
  EXPECT_EQ(statsIsFootnoteFont(s.doc, "Body", 7), 0);
}

TEST(FontStats, ColoursAreListedOnceUpToTheLimitAndSurviveAReset) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  for (int i = 0; i < 300; i++) statsAddColour(s.doc, i % 260);
  EXPECT_EQ(s.stats()->colourCount, DVK_STATS_MAX_COLOURS);
  EXPECT_EQ(statsFindColour(s.doc, 254), 254);
  EXPECT_EQ(statsFindColour(s.doc, 255), -1);
  ASSERT_EQ(statsAddFootnote(s.doc, u"1"), 1);
  s.add("Body", 10, 3);
  const char* key = s.stats()->fonts[0]->name;  // as a word's font key holds it
  dvkDocSetPageStat(s.doc, 0, 1);
  statsReset(s.doc);
  EXPECT_STREQ(key, "Body");
  EXPECT_EQ(s.stats()->fontCount, 0);
  EXPECT_EQ(s.stats()->wordCount, 0);
  EXPECT_EQ(s.stats()->colourCount, DVK_STATS_MAX_COLOURS);
  EXPECT_EQ(s.stats()->footnoteCount, 1);
  EXPECT_EQ(dvkDocGetPageStat(s.doc, 0), 0);
  s.add("Body", 10, 1);  // entries are made again after a reset
  EXPECT_EQ(s.stats()->fontCount, 1);
}

TEST(FontStats, GatheringAPageCountsItsWordsOnce) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  DVKPage* held = dvkDocGetPage(s.doc, 0);  // as page analysis holds it
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(statsGatherPage(s.doc, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(dvkDocGetPageStat(s.doc, 0), 1);
  EXPECT_EQ(held->statsGathered, 1);
  DVKDocStats* stats = s.stats();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->wordCount, 4);
  EXPECT_EQ(stats->charTotal, 7 + 13 + 13 + 15);
  ASSERT_EQ(stats->fontCount, 2);
  EXPECT_STREQ(stats->fonts[0]->name, "Times-Roman");  // without the subset prefix
  EXPECT_EQ(stats->names[0].fontClass, DVK_FONT_CLASS_SERIF);
  EXPECT_EQ(stats->colourCount, 1);
  // Two line gaps of 12 points at 10 points (the heading's is another size).
  ASSERT_NE(statsFindLeading(s.doc, 10), nullptr);
  EXPECT_EQ(statsFindLeading(s.doc, 10)->ratios[0].tenths, 12);
  EXPECT_EQ(statsFindLeading(s.doc, 10)->ratios[0].count, 2);

  ASSERT_EQ(statsGatherPage(s.doc, 0), 0);
  EXPECT_EQ(stats->wordCount, 4);
  statsReorder(s.doc);
  EXPECT_FLOAT_EQ(dvkDocGetBodyFontSize(s.doc), 10);
  EXPECT_EQ(statsGetFontRank(s.doc, 20, "Times-Roman"), 1);
  // The word list stays on the page for the analysis.
  EXPECT_EQ(held->wordCount, 4);
  dvkPageFree(held);
  // The page object is gone and its stat byte with it; its words still count once.
  EXPECT_EQ(dvkDocGetPageStat(s.doc, 0), 0);
  ASSERT_EQ(statsGatherPage(s.doc, 0), 0);
  EXPECT_EQ(stats->wordCount, 4);
  EXPECT_EQ(dvkDocGetPageStat(s.doc, 0), 1);
  EXPECT_NE(statsGatherPage(s.doc, 5), 0);
  dvkErrorClear();
}

TEST(FontStats, ACancelledGatheringReportsTheCancelAndMarksThePage) {
  StatsDoc s;
  ASSERT_NE(s.doc, nullptr) << dvkErrorGetMessage();
  DVKProgress* progress = dvkProgressCreate(100);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  runwaySetProgress(s.runway, progress);
  EXPECT_EQ(statsGatherPage(s.doc, 0), DVK_ERR_CANCEL);
  EXPECT_EQ(s.stats()->wordCount, 0);
  EXPECT_EQ(dvkDocGetPageStat(s.doc, 0), 1);
  runwaySetProgress(s.runway, nullptr);
  dvkProgressFree(progress);
  dvkErrorClear();
}
