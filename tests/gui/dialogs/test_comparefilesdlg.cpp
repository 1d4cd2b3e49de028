// The Compare Files dialog's rules: the boxes of each mode, the browser's folder and the files it
// takes.
#include <gtest/gtest.h>

#include <string>

#include "gui/dialogs/comparefilesdlg.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Calls the functions behind the dialog directly, without creating a window. The option boxes and
// the browse folder follow from a mode number or a string alone, while the file check works on
// real files with the library started first.
TEST(CompareFilesDialog, EachModeOffersItsOwnBoxes) {
  const CompareOptionBoxes appearance = CompareOptionBoxesFor(0), text = CompareOptionBoxesFor(1);
  EXPECT_TRUE(appearance.ignoreImages && appearance.ignoreText && !appearance.ignoreStyle);
  EXPECT_TRUE(!text.ignoreImages && !text.ignoreText && text.ignoreStyle);
}

TEST(CompareFilesDialog, TheBrowserStartsInTheFolderOfTheFieldsText) {
  EXPECT_EQ(CompareBrowseFolder("/home/a/b.pdf"), "/home/a");
  // Backslashes separate folders too, whatever the platform; text without a separator gives an
  // empty folder.
  EXPECT_EQ(CompareBrowseFolder("C:\\docs\\b.pdf"), "C:\\docs");
  EXPECT_EQ(CompareBrowseFolder("b.pdf"), "");
  EXPECT_EQ(CompareBrowseFolder(""), "");
}

TEST(CompareFilesDialog, OnlyAFileNamedPdfThatOpensIsTaken) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  // The same bytes go under three names, so only the extension can explain a different verdict;
  // broken.pdf reverses this, with a good name and bad content.
  const std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
  writeFile(dir.file("upper.PDF"), pdf);
  writeFile(dir.file("lower.pdf"), pdf);
  writeFile(dir.file("named.txt"), pdf);
  writeFile(dir.file("broken.pdf"), "no PDF here");
  EXPECT_TRUE(IsComparablePdf(dir.file("upper.PDF")));
  EXPECT_TRUE(IsComparablePdf(dir.file("lower.pdf")));
  EXPECT_FALSE(IsComparablePdf(dir.file("named.txt")));
  EXPECT_FALSE(IsComparablePdf(dir.file("broken.pdf")));
  EXPECT_FALSE(IsComparablePdf(dir.file("missing.pdf")));
}

}  // namespace
