// The colour replacement run without its window: "Even pages only" and "Odd pages only" keep the
// pages as the user numbers them, a run over six pages changes exactly the kept ones as one undo
// step that takes them all back, and a find or replacement without colour changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/dialogs/findrepcolourdlg.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// RestrictPages takes zero-based page indices, while its mode 1 or 2 means even or odd as the user
// counts from 1, so "even" keeps the odd indices. The choice goes by the page's own index and not
// by its place in the list: of {3, 4}, mode 2 keeps 4, which is page 5, although it stands second.
TEST(FindRepColour, RestrictionsKeepEvenOrOddPagesAsNumberedForTheUser) {
  const std::vector<int32_t> six{0, 1, 2, 3, 4, 5};
  EXPECT_EQ(RestrictPages(six, 0), six);
  EXPECT_EQ(RestrictPages(six, 1), (std::vector<int32_t>{1, 3, 5}));  // pages 2, 4, 6
  EXPECT_EQ(RestrictPages(six, 2), (std::vector<int32_t>{0, 2, 4}));  // pages 1, 3, 5
  EXPECT_EQ(RestrictPages({3, 4}, 2), (std::vector<int32_t>{4}));
  EXPECT_TRUE(RestrictPages({}, 1).empty());
}

// The document is closed in TearDown, which runs before the members are destroyed, so it goes
// while the two scoped library objects it was opened under still exist.
class FindRepColourRun : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* pdf = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    // Six pages, each with one red box.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    // Object numbers are one more than the index in this list. The catalog is object 1 and the
    // page tree object 2, whose slot stays empty until the kids are known. Page i is object 3 + 2i
    // and its content 4 + 2i, so page 0 uses 3 and 4, and page 5 uses 13 and 14.
    std::string kids;
    const std::string content = "1 0 0 rg 10 10 50 50 re f";
    for (int i = 0; i < 6; i++) {
      kids += std::to_string(3 + 2 * i) + " 0 R ";
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + std::to_string(4 + 2 * i) +
                        " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>";
    const std::string path = dir.file("six.pdf");
    writeFile(path, makePdf(objects));
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test body but not TearDown, so the document can still
    // be null here.
    if (pdf) zpDocClose(pdf);
  }
  // The green component of each page's box fill.
  std::string greens() {
    // Builds one letter for each page in page order. 'G' needs a green component of exactly 1; a
    // page or box that cannot be read keeps the zeroed fill and gives 'r', so a lost box never
    // passes for a changed one.
    std::string out;
    for (int32_t p = 0; p < 6; p++) {
      ZPPage* page = zpDocGetPage(pdf, p);
      int status = 0;
      ZPVisual* v = page ? zpPageGetVisList(page, &status) : nullptr;
      ZPColour fill{};
      if (v) zpVisualGetFillColour(v, &fill);
      out += fill.components[1] == 1 ? 'G' : 'r';
      // The visual came from this page, so the page is released only after the fill has been
      // copied out.
      if (page) zpPageRelease(page);
    }
    return out;
  }
};

TEST_F(FindRepColourRun, OddPagesChangeAsOneUndoStep) {
  ColourReplaceCriteria criteria;
  criteria.find.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 250, 5, 5);  // within 12 of red
  // Criteria are set on a scale of 0 to 255, while the fill read back by greens() runs from 0 to
  // 1: the 255 here is the 1 it looks for.
  criteria.replace.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 0);
  int32_t count = -1;
  // The restriction leaves {0, 2, 4}, hence the count of 3 and the G in every other place.
  // Starting the count at -1 shows that the call writes it.
  ASSERT_EQ(ReplaceColoursOnPages(pdf, criteria, RestrictPages({0, 1, 2, 3, 4, 5}, 2), 0, &count), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(count, 3);
  EXPECT_EQ(greens(), "GrGrGr");
  ZPSelect* select = zpDocGetSelect(pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "find/replace colour");
  // The undo call hands back an info object that the caller frees. A single undo must restore all
  // three pages, and the check that nothing more can be undone proves that the run recorded one
  // step and not one for each page.
  zpUndoInfoFree(zpSelectUndoRun(select));
  EXPECT_EQ(greens(), "rrrrrr");
  EXPECT_FALSE(zpSelectCanUndo(select));
}

TEST_F(FindRepColourRun, WithoutColoursNothingChanges) {
  // All the cases run on the same document, so each depends on the one before having changed
  // nothing. The last has usable colours on both sides but asks for a red of 200, which is 55 away
  // from the boxes' 255.
  struct Case {
    const char* what;
    int32_t findKind, replaceKind;
    float findRed;
  } cases[] = {
      {"find without colour", COLOUR_KIND_NONE, COLOUR_KIND_COMPONENTS, 255},
      {"mixed find", COLOUR_KIND_MIXED, COLOUR_KIND_COMPONENTS, 255},
      {"replacement without colour", COLOUR_KIND_COMPONENTS, COLOUR_KIND_NONE, 255},
      {"a colour that is nowhere", COLOUR_KIND_COMPONENTS, COLOUR_KIND_COMPONENTS, 200},
  };
  for (const Case& c : cases) {
    ColourReplaceCriteria criteria;
    criteria.find.Init(COLOUR_SPACE_RGB, c.findKind, c.findRed, 0, 0);
    criteria.replace.Init(COLOUR_SPACE_RGB, c.replaceKind, 0, 255, 0);
    int32_t count = -1;
    // Finding nothing to do is a success with a count of 0, not an error, and it must not leave an
    // empty undo step behind.
    EXPECT_EQ(ReplaceColoursOnPages(pdf, criteria, {0, 1, 2, 3, 4, 5}, 0, &count), 0) << c.what;
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_EQ(greens(), "rrrrrr") << c.what;
    EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(pdf))) << c.what;
  }
}


TEST(FindRepColour, BatchesCutTheRunIntoRunsOfTheBatchSize) {
  using Batches = std::vector<std::vector<int32_t>>;
  // The values are page indices with gaps, which shows that batches are cut by the number of
  // entries. Size 0 means no limit and gives one batch, size 2 gives 2, 2 and a shorter last one,
  // and an empty list gives no batch at all instead of an empty one.
  const std::vector<int32_t> five{0, 2, 4, 6, 8};
  EXPECT_EQ(ColourRunBatches(five, 0), (Batches{five}));
  EXPECT_EQ(ColourRunBatches(five, 5), (Batches{five}));
  EXPECT_EQ(ColourRunBatches(five, 2), (Batches{{0, 2}, {4, 6}, {8}}));
  EXPECT_EQ(ColourRunBatches(five, 1).size(), 5u);
  EXPECT_TRUE(ColourRunBatches({}, 3).empty());
}

TEST_F(FindRepColourRun, AStopKeepsThePagesDoneAndTheyUndoTogether) {
  ColourReplaceCriteria criteria;
  criteria.find.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
  criteria.replace.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 0);
  std::vector<int32_t> asked;
  int32_t count = -1;
  // Stopped as the fourth page comes up.
  EXPECT_EQ(ReplaceColoursOnPages(pdf, criteria, {0, 1, 2, 3, 4, 5}, 0, &count,
                                  [&asked](int32_t page) {
                                    asked.push_back(page);
                                    // The callback is asked before a page is changed, and true
                                    // ends the run. Indices 0 to 2 are done, 3 is asked about but
                                    // left alone, and 4 and 5 are never reached. The cancel code
                                    // therefore does not mean an unchanged document: the count
                                    // still reports 3.
                                    return page == 3;
                                  }),
            DVK_ERR_CANCEL);
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(greens(), "GGGrrr");
  ZPSelect* select = zpDocGetSelect(pdf);
  zpUndoInfoFree(zpSelectUndoRun(select));
  EXPECT_EQ(greens(), "rrrrrr");
}

}  // namespace
