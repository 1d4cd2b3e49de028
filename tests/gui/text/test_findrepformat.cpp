// The find and replace dialog's rules without a window: the texts of its format and range links,
// the alignment a replacement takes, the sizes the format dialogs write and read, which alignment
// list the Replace Format dialog shows, "Whole words", the batches of a long Replace All and the
// page-range fields of the Search Range dialog.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gui/text/findrepformat.h"
#include "gui/text/searchrange.h"

// Parts in use are joined with ", " in the order font, size, colour, and the size text carries its
// own leading space. So size alone reads " size" and font with size reads "font,  size" with two
// spaces. The comparison is exact, so trimming that space breaks these rows.
TEST(FindRepFormat, TheFormatLinksNameWhatIsInUse) {
  struct Case {
    FindFormatParts parts;
    const char* find;
  } cases[] = {
      {{false, false, false}, "Character formatting"},
      {{false, true, false}, " size"},
      {{true, true, false}, "font,  size"},
      {{true, false, true}, "font, colour"},
      {{true, true, true}, "font,  size, colour"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFormatSummary(c.parts), c.find);
    // One part is enough for InUse(): {false, true, false} counts as in use, while {false, false,
    // false}, the row that falls back to "Character formatting", does not.
    EXPECT_EQ(c.parts.InUse(), c.parts.font || c.parts.size || c.parts.colour);
  }
  // The replace link always names the reflow; its alignment only where that reflow has one.
  struct ReplaceCase {
    FindFormatParts parts;
    // align5 is an item of the five-way alignment list and align3 one of the three-way list; the
    // reflow decides which of them counts.
    int reflow, align5, align3;
    const char* text;
    int32_t code;
  } replaces[] = {
      {{}, FINDREP_REFLOW_PARA, 3, 2, "reflow paragraph", 0},
      {{true, false, false}, FINDREP_REFLOW_PARA, 0, 0, "font, reflow paragraph", 0},
      {{}, FINDREP_REFLOW_LINE, 0, 2, "reflow line, align auto", 0},
      {{}, FINDREP_REFLOW_LINE, 4, 0, "reflow line, align full", 'F'},
      {{false, true, false}, FINDREP_REFLOW_LINE, 2, 0, " size, reflow line, align centre", 'C'},
      {{}, FINDREP_REFLOW_TEXT, 4, 2, "reflow text, align right", 'R'},
      {{}, FINDREP_REFLOW_TEXT, 0, 0, "reflow text, align left", 'L'},
  };
  // FINDREP_REFLOW_TEXT with align5 4 and align3 2 gives 'R', because align5 is ignored there;
  // FINDREP_REFLOW_LINE with align5 4 and align3 0 gives 'F'. Paragraph reflow ignores both and
  // yields 0, which is also the code of the line's automatic alignment, so 0 alone does not tell
  // the two apart.
  for (const ReplaceCase& c : replaces) {
    EXPECT_EQ(ReplaceFormatSummary(c.parts, c.reflow, c.align5, c.align3), c.text);
    EXPECT_EQ(ReplaceAlignCode(c.reflow, c.align5, c.align3), c.code) << c.text;
  }
}

TEST(FindRepFormat, SizesAreWrittenWithoutAUselessDecimalAndReadSafely) {
  EXPECT_EQ(SelectionSizeText(14), "14");
  EXPECT_EQ(SelectionSizeText(10.5f), "10.5");
  // Rounding to one decimal comes before a zero decimal is dropped: 11.96 becomes 12.0 and then
  // "12", while 10.5 keeps its digit.
  EXPECT_EQ(SelectionSizeText(11.96f), "12");
  EXPECT_EQ(StoredSizeText(12), "12");
  EXPECT_EQ(StoredSizeText(9.5f), "9.5");
  const struct {
    const char* text;
    float size;
  } reads[] = {{"12", 12}, {" 9.5 ", 9.5f}, {"Unchanged", 0}, {"Any", 0}, {"", 0}, {"big", 0}, {"-4", 0}, {"nan", 0}};
  // Zero means no size, and the placeholder word, another word, an empty box and a negative number
  // all give it. "nan" has its own row because number parsers may accept it, and a NaN would
  // compare equal to nothing. Spaces round a number are allowed, as " 9.5 " shows.
  for (const auto& r : reads) EXPECT_EQ(SizeFromBox(r.text, "Unchanged"), r.size) << r.text;
  EXPECT_EQ(SizeFromBox("Any", "Any"), 0);
}

TEST(FindRepFormat, TheReflowChoiceShowsItsAlignmentListAndFitOnlyForAParagraph) {
  const ReflowControls para = ReflowControlsFor(FINDREP_REFLOW_PARA);
  // For a paragraph the enabled flags are what matters: neither alignment list can be used,
  // whichever of them is on show.
  EXPECT_FALSE(para.fiveEnabled);
  EXPECT_FALSE(para.threeEnabled);
  EXPECT_TRUE(para.fitEnabled);
  EXPECT_STREQ(para.tip, "Reflows the entire paragraph");
  const ReflowControls line = ReflowControlsFor(FINDREP_REFLOW_LINE);
  EXPECT_TRUE(line.fiveShown && line.fiveEnabled);
  EXPECT_FALSE(line.threeShown);
  EXPECT_FALSE(line.fitEnabled);
  const ReflowControls text = ReflowControlsFor(FINDREP_REFLOW_TEXT);
  EXPECT_FALSE(text.fiveShown);
  EXPECT_TRUE(text.threeShown && text.threeEnabled);
  EXPECT_FALSE(text.fitEnabled);
  EXPECT_STREQ(text.tip, "Aligns the New text in the area occupied by the Old text");
}

TEST(FindRepFormat, WholeWordsNeedsLettersAndDigitsOrWildcards) {
  const struct {
    const char* text;
    bool wildcards, allowed;
  } cases[] = {{"Zephyr42", false, true}, {"Zeph*r", false, false}, {"Zeph*r+?", true, true},
               {"two words", true, false}, {"", false, true}, {"caf\xc3\xa9", false, true}};
  // The last row is UTF-8 for a word ending in an accented letter, which counts as a letter. A
  // space is refused even with wildcards on, and an empty text is allowed.
  for (const auto& c : cases) EXPECT_EQ(WholeWordsAllowed(wxString::FromUTF8(c.text), c.wildcards), c.allowed) << c.text;
}

TEST(FindRepFormat, TheRangeDecidesItsTextItsSpanAndWhetherItRunsInBatches) {
  const struct {
    FindSearchRange range;
    const char* text;
    int32_t first, last;
    bool batch;  // with batches of 150 pages over a document of 400 pages
  } cases[] = {
      {{SEARCH_DOCUMENT, RESTRICT_NONE, 1, 1}, "Search all pages in current document", 0, 399, true},
      {{SEARCH_PORTFOLIO, RESTRICT_NONE, 1, 1}, "Search all pages in all documents in portfolio", 0, 399, true},
      {{SEARCH_PAGE_RANGE, RESTRICT_ODD, 2, 3}, "Search pages 2 - 3 odd pages only", 1, 2, false},
      {{SEARCH_PAGE_RANGE, RESTRICT_NONE, 1, 151}, "Search pages 1 - 151", 0, 150, true},
      {{SEARCH_PAGE_RANGE, RESTRICT_NONE, 1, 150}, "Search pages 1 - 150", 0, 149, false},
      {{SEARCH_PAGE_RANGE, RESTRICT_EVEN, 5, 5}, "Search pages 5 - 5 even pages only", 4, 4, false},
      {{SEARCH_PAGE, RESTRICT_ODD, 1, 1}, "Search current page only", 0, 1, false},
      {{SEARCH_SELECTION, RESTRICT_NONE, 1, 1}, "Search selected text only", 0, 1, false},
      {{SEARCH_STORY, RESTRICT_NONE, 1, 1}, "Search current story only", 0, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindRangeText(c.range), c.text);
    int32_t first = -1, last = -1;
    // The span is zero-based and includes both ends: pages 2 - 3 give 1 and 2. The page, selection
    // and story scopes give 0 and 1 instead of converting from and to, which are both 1 in those
    // rows and would give 0 and 0.
    FindRangePageSpan(c.range, 400, &first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last)) << c.text;
    // A batch run needs more pages than one batch holds: pages 1 - 151 are 151 pages and qualify,
    // while 1 - 150 fit in one batch and do not.
    EXPECT_EQ(FindRangeIsBatch(c.range, false, 150, 400), c.batch) << c.text;
    // Hyperlinks are never replaced in batches; an unset preference is 150 pages.
    EXPECT_FALSE(FindRangeIsBatch(c.range, true, 150, 400)) << c.text;
    EXPECT_EQ(FindRangeIsBatch(c.range, false, 0, 400), c.batch) << c.text;
  }
  // The document's own size decides for the whole document.
  EXPECT_FALSE(FindRangeIsBatch({}, false, 150, 150));
  // A default range means the whole document, so 3 pages against a batch size of 2 are enough.
  EXPECT_TRUE(FindRangeIsBatch({}, false, 2, 3));
}

TEST(FindRepFormat, BatchesCoverTheSpanOnceInPiecesOfTheBatchSize) {
  using Chunks = std::vector<std::pair<int32_t, int32_t>>;
  // Both ends of a chunk are included, and the last chunk is cut at the end of the span, here to
  // the single page 4.
  EXPECT_EQ(BatchChunks(0, 4, 2), (Chunks{{0, 1}, {2, 3}, {4, 4}}));
  EXPECT_EQ(BatchChunks(0, 3, 2), (Chunks{{0, 1}, {2, 3}}));
  EXPECT_EQ(BatchChunks(3, 9, 150), (Chunks{{3, 9}}));
  EXPECT_EQ(BatchChunks(1, 1, 1), (Chunks{{1, 1}}));
  // A span that ends before it starts, or a batch size of 0, gives no chunks, so a loop over the
  // result does nothing.
  EXPECT_TRUE(BatchChunks(5, 4, 2).empty());
  EXPECT_TRUE(BatchChunks(0, 4, 0).empty());
  // A huge range does not overflow its ends.
  const Chunks big = BatchChunks(0, INT32_MAX - 1, 1 << 30);
  // This must stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(big.size(), 2u);
  // The second chunk starts at 1073741824. Adding the batch size to that gives 2147483648, one
  // more than an int32_t holds, so the end has to be limited to the span without a 32-bit
  // overflow.
  EXPECT_EQ(big.back().second, INT32_MAX - 1);
  EXPECT_EQ(BatchPagesOrDefault(0), 150);
  EXPECT_EQ(BatchPagesOrDefault(-3), 150);
  EXPECT_EQ(BatchPagesOrDefault(20), 20);
}

TEST(FindRepFormat, PageRangeFieldsTakeOnlyPagesOfTheDocumentInOrder) {
  const struct {
    const char* from;
    const char* to;
    bool ok;
    int32_t a, b;
  } cases[] = {{"2", "3", true, 2, 3}, {" 1 ", "5", true, 1, 5}, {"3", "2", false, 0, 0}, {"0", "2", false, 0, 0},
               {"1", "6", false, 0, 0}, {"x", "2", false, 0, 0}, {"", "", false, 0, 0}, {"4", "4", true, 4, 4}};
  for (const auto& c : cases) {
    // The document has 5 pages, and a range passes when 1 <= from <= to <= 5. Thus "4" to "4" is
    // accepted, while "3" to "2" and "1" to "6" are refused.
    EXPECT_EQ(SearchRangeValid(SEARCH_PAGE_RANGE, c.from, c.to, 5), c.ok) << c.from << "-" << c.to;
    // The fields convert to one-based page numbers, with spaces skipped; a and b are not compared
    // for a refused range.
    if (c.ok) EXPECT_EQ(std::make_pair(SearchRangePage(c.from), SearchRangePage(c.to)), std::make_pair(c.a, c.b));
  }
}
