// The pages an editor item read from a file covers: a box's End counts the pages from its own (the
// largest number: to the last page), a link covers its page, and an End that names no pages or
// too many stays inside the document.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(DvkAnnotRanges, ABoxCoversEndPagesFromItsOwnAndALinkItsPage) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R "
                                      "12 0 R] /Count 10 /MediaBox [0 0 600 800] >>"};
  // Page 5 (index 4) holds the items; the other pages none.
  for (int i = 0; i < 10; i++)
    objects.push_back(i == 4 ? "<< /Type /Page /Parent 2 0 R /Annots [13 0 R 14 0 R 15 0 R 16 0 R 17 0 R] >>"
                             : "<< /Type /Page /Parent 2 0 R >>");
  const char* box = "<< /Type /Annot /Subtype /Link /Rect [10 10 100 50] /A << /S /Dravik#20Table#20Box /End ";
  objects.push_back(std::string(box) + "3 >> >>");
  objects.push_back(std::string(box) + "2147483647 >> >>");
  objects.push_back(std::string(box) + "-4 >> >>");
  objects.push_back(std::string(box) + "99 >> >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [10 10 100 50] /Dest [3 0 R /Fit] >>");
  const std::string path = dir.file("items.pdf");
  writeFile(path, makePdf(objects));
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (DVKAnnot* item = doc->itemList; item; item = dvkAnnotGetNext(item))
    ranges.emplace_back(dvkRangePartFirst(&item->pages, 0), dvkRangePartLast(&item->pages, 0));
  // The last annotation first.
  EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {4, 9}, {4, 4}, {4, 9}, {4, 6}}));
  // The analysis finds the three-page box on its last page and not after it.
  EXPECT_NE(dvkAnnotListFind(doc->itemList, nullptr, 6, 10, nullptr, nullptr), nullptr);
  dvkDocFree(doc);
  runwayFree(runway);
}

}  // namespace
