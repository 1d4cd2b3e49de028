// The rules of the batch, header and footer dialogs without their windows: the page ranges and
// progress rows of the file list, folders compared as places, which files each dialog lists, a
// batch's cancellation by Cancel and by one Escape, field codes found and put in a box, the
// summary lines, the stamping items made from the settings, and settings read back from a damaged
// profile kept inside their tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/dialogs/headerfooterdlg.h"
#include "gui/dialogs/multifiledlg.h"
#include "annots/zpheaderfooter.h"
#include "platform/gui/profile.h"
#include "testutil.h"

namespace {

TEST(MultiFileRules, RangesAndProgressRowsFollowTheRows) {
  EXPECT_EQ(MultiFileRanges({3, 1, 5}), (std::vector<std::string>{"1-3", "4-4", "5-9"}));
  EXPECT_TRUE(MultiFileRanges({}).empty());
  struct Case {
    int percent, rows, row;
  } cases[] = {{0, 4, 0}, {100, 4, 3}, {50, 4, 2}, {12, 4, 0}, {13, 4, 1}, {250, 4, 3}, {-5, 4, 0}, {50, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(MultiFileProgressRow(c.percent, c.rows), c.row) << c.percent << " " << c.rows;
}

TEST(MultiFileRules, FoldersAreComparedAsPlaces) {
  TempDir dir;
  const std::string folder = dir.file("in");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(symlink(folder.c_str(), dir.file("link").c_str()), 0);
  // Texts that differ but name the same folder would let the stamped files replace the originals
  // without the question.
  for (const std::string& same : {folder + "/", folder + "/.", folder + "//", dir.file("in/../in"), dir.file("link")})
    EXPECT_TRUE(SameFolderPath(folder, same)) << same;
  EXPECT_FALSE(SameFolderPath(folder, dir.file("out")));
  EXPECT_FALSE(SameFolderPath(folder, folder + "x"));
  EXPECT_FALSE(SameFolderPath(folder, ""));
}

TEST(MultiFileRules, EachDialogListsItsKindOfFile) {
  EXPECT_TRUE(BatesTakesName("report.PDF"));
  EXPECT_FALSE(BatesTakesName("a.pdf.txt"));
  EXPECT_FALSE(BatesTakesName("a.pdf.backup.pdf"));
  EXPECT_FALSE(BatesTakesName("pdf"));
  EXPECT_TRUE(JoinTakesPicture("scan.TIFF"));
  EXPECT_FALSE(JoinTakesPicture("notes.txt"));
  EXPECT_EQ(JoinOutputPath("/tmp/Merged"), "/tmp/Merged.pdf");
  EXPECT_EQ(JoinOutputPath("/tmp/Merged.PDF"), "/tmp/Merged.PDF");
  EXPECT_TRUE(MultiFileMatchesFilter("A.Pdf", "*.pdf"));
  EXPECT_FALSE(MultiFileMatchesFilter("a.txt", "*.pdf"));
  EXPECT_TRUE(MultiFileMatchesFilter("a.txt", "*.*"));
}

TEST(MultiFileRules, CancelStopsUntilClearedAndEscapeStopsOnce) {
  BatchCancel cancel;
  EXPECT_FALSE(cancel.Test());
  // An Escape is used up by the test that stops the batch: the next batch is not stopped by it.
  cancel.EscapePressed();
  EXPECT_TRUE(cancel.Test());
  EXPECT_FALSE(cancel.Test());
  cancel.Request();
  EXPECT_TRUE(cancel.Test());
  EXPECT_TRUE(cancel.Test());
  cancel.Clear();
  EXPECT_FALSE(cancel.Test());
}

TEST(HeaderFooterRules, FieldCodesAreFoundAndInserted) {
  const wxString text = "Page [PAGENUM] on [DATE]";
  struct Case {
    long from, to;
    int field;
  } cases[] = {{5, 5, 2}, {13, 13, 2}, {14, 14, 0}, {20, 20, 3}, {0, 0, 0}, {5, 14, 2}, {0, 24, 0}, {0, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(FieldAtSelection(text, c.from, c.to), c.field) << c.from << "-" << c.to;
  EXPECT_EQ(FieldAtSelection("[BATES]", 0, 0), 1);

  // At the end: appended and selected; a second press selects the code already there.
  FieldInsertion first = InsertFieldText("Page ", 5, 5, "[PAGENUM]");
  EXPECT_EQ(first.text, "Page [PAGENUM]");
  EXPECT_EQ(first.from, 5);
  EXPECT_EQ(first.to, 14);
  FieldInsertion again = InsertFieldText(first.text, 14, 14, "[PAGENUM]");
  EXPECT_EQ(again.text, "Page [PAGENUM]");
  EXPECT_EQ(again.from, 5);
  // A selection is replaced.
  FieldInsertion replaced = InsertFieldText("Page X of Y", 5, 6, "[PAGENUM]");
  EXPECT_EQ(replaced.text, "Page [PAGENUM] of Y");
  EXPECT_EQ(replaced.from, 5);
  EXPECT_EQ(replaced.to, 14);
}

TEST(HeaderFooterRules, SummariesAndFormats) {
  const float margins[4] = {10, 10, 10, 10};
  EXPECT_EQ(MarginsSummary(margins, 1), "top = 0.35 cm, bottom = 0.35 cm, left = 0.35 cm, right = 0.35 cm");
  const float mixed[4] = {72, 36, 144, 0};
  EXPECT_EQ(MarginsSummary(mixed, 0), "top = 1.00 in, bottom = 2.00 in, left = 0.50 in, right = 0.00 in");
  EXPECT_EQ(FontSummary("Arial", 12), "Arial, 12.0 pts");
  EXPECT_EQ(PageRangeSummary(0, 1, 1, 0), "All pages");
  EXPECT_EQ(PageRangeSummary(1, 3, 5, 1), "Pages 3 - 5, even pages only");
  EXPECT_EQ(PageRangeSummary(0, 1, 1, 2), "All pages, odd pages only");
  EXPECT_EQ(GetPageNumberFormat(4), "Page %d of %d");
  EXPECT_EQ(GetPageNumberFormat(5), "");
  EXPECT_EQ(GetPageNumberFormat(-1), "");
  EXPECT_STREQ(HeaderDateFormat(14), "%Y-%m-%d");
  EXPECT_STREQ(HeaderDateFormat(15), "%m/%d");
}

TEST(HeaderFooterRules, ItemsAreTheFilledBoxesWithTheRangeInTheFirst) {
  HeaderFooterSettings s;
  s.boxes[4] = "Page [PAGENUM]";
  s.pageIndex = 4;
  s.prefix = "ABC";
  std::vector<DVKHeaderItem> items = HeaderFooterItems(s, nullptr, nullptr);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].position, 7);
  EXPECT_EQ(items[0].firstPage, 0);
  EXPECT_EQ(items[0].lastPage, 2147483647);
  EXPECT_EQ(std::u16string(items[0].pageNumberFormat), u"Page %d of %d");
  EXPECT_EQ(std::u16string(items[0].batesPrefix), u"ABC");
  EXPECT_EQ(items[0].batesDigits, 6);
  EXPECT_STREQ(items[0].fontName, "Arial");
  for (DVKHeaderItem& item : items) zpHeaderFooterSettingsFree(&item);

  s.boxes[0] = "Left";
  s.pageRange = 1;
  s.fromPage = 3;
  s.toPage = 5;
  s.evenOdd = 2;
  items = HeaderFooterItems(s, nullptr, nullptr);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].position, 2);
  EXPECT_EQ(items[1].position, 7);
  EXPECT_EQ(items[0].firstPage, 2);
  EXPECT_EQ(items[0].lastPage, 4);
  EXPECT_EQ(items[0].pageSubset, 2);
  for (DVKHeaderItem& item : items) zpHeaderFooterSettingsFree(&item);

  EXPECT_TRUE(HeaderFooterItems(HeaderFooterSettings{}, nullptr, nullptr).empty());
}

TEST(HeaderFooterRules, ADamagedProfileIsReadBackInsideItsTables) {
  TempDir dir;
  const wxString before = ProfileGetPath();
  ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
  WriteProfileInt("HeaderFooterDlg", "initPageIndex", 99);
  WriteProfileInt("HeaderFooterDlg", "initDateIndex", -7);
  WriteProfileInt("HeaderFooterDlg", "initEvenOdd", 12);
  WriteProfileInt("HeaderFooterDlg", "initNumDigits", 100000);
  WriteProfileInt("HeaderFooterDlg", "initFillChannels", 40);
  WriteProfileInt("HeaderFooterDlg", "initFontSize", -300);
  HeaderFooterSettings s = ReadHeaderFooterSettings();
  EXPECT_EQ(s.pageIndex, kHeaderPageFormatCount - 1);
  EXPECT_EQ(s.dateIndex, 0);
  EXPECT_EQ(s.evenOdd, 2);
  EXPECT_EQ(s.numDigits, 100);
  EXPECT_EQ(s.fillChannels, 4);
  EXPECT_FLOAT_EQ(s.fontSize, 12);
  // What was clamped is written back as it now stands, and reads the same.
  WriteHeaderFooterSettings(s);
  HeaderFooterSettings again = ReadHeaderFooterSettings();
  EXPECT_EQ(again.pageIndex, s.pageIndex);
  EXPECT_EQ(again.numDigits, s.numDigits);
  // The items made from them use formats of the tables.
  again.boxes[1] = "[DATE] [PAGENUM]";
  std::vector<DVKHeaderItem> items = HeaderFooterItems(again, nullptr, nullptr);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].dateFormat, "%m/%d");
  EXPECT_EQ(std::u16string(items[0].pageNumberFormat), u"Page %d of %d");
  for (DVKHeaderItem& item : items) zpHeaderFooterSettingsFree(&item);
  ProfileSetPath(before);
}

}  // namespace
