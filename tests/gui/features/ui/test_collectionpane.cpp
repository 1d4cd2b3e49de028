// The portfolio pane's rules without a window: cell geometry and a member's cell picture with its
// shadow, kind pictures, command enabling, the
// delete check, the moves of a reorder, which dropped files a portfolio takes, and the output name
// of a new portfolio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/image.h>

#include "document/zpdoccollection.h"
#include "gui/dialogs/createcollectiondlg.h"
#include "gui/features/ui/collectionpane.h"
#include "tool_testutil.h"

namespace {

TEST(CollectionPaneRules, GeometryFollowsTheScreenDpi) {
  const CollectionCellGeometry normal = CollectionCellGeometryFor(96), large = CollectionCellGeometryFor(144);
  EXPECT_EQ(normal.cell, 150);
  EXPECT_EQ(normal.picture, 105);
  EXPECT_EQ(normal.offset, 22);
  EXPECT_EQ(large.cell, 225);
  EXPECT_EQ(large.picture, 157);
  EXPECT_EQ(large.offset, 34);
  EXPECT_EQ(CollectionCellGeometryFor(0).cell, 150);  // an unknown DPI counts as 96
}

// A page is fitted into the cell less the shadow and centred there; the shadow is black on its right
// and along its bottom; the rest of the cell is transparent.
TEST(CollectionPaneRules, AMembersCellIsItsPageWithADropShadow) {
  wxImage page(50, 100);
  page.SetRGB(wxRect(0, 0, 50, 100), 255, 255, 255);
  const wxImage cell = CollectionMemberCell(page, 105, 5);
  ASSERT_TRUE(cell.IsOk());
  ASSERT_TRUE(cell.HasAlpha());
  EXPECT_EQ(cell.GetWidth(), 105);
  EXPECT_EQ(cell.GetHeight(), 105);
  // 50 x 100 into 100 x 100: 50 wide at left 25, top 0.
  const auto at = [&](int x, int y) {
    return std::to_string(cell.GetRed(x, y)) + "," + std::to_string(cell.GetAlpha(x, y));
  };
  EXPECT_EQ(at(50, 50), "255,255");   // the page
  EXPECT_EQ(at(24, 50), "0,0");       // left of it: nothing
  EXPECT_EQ(at(77, 50), "0,255");     // the shadow on the right
  EXPECT_EQ(at(77, 2), "0,0");        // which starts a little under the top
  EXPECT_EQ(at(50, 102), "0,255");    // the shadow along the bottom
  EXPECT_EQ(at(26, 102), "0,0");      // which starts a little right of the left edge
  EXPECT_EQ(at(79, 104), "0,255");    // and meets the right one in the corner
  EXPECT_EQ(at(90, 90), "0,0");
  // A wide page is fitted by its width.
  wxImage wide(300, 100);
  wide.SetRGB(wxRect(0, 0, 300, 100), 255, 255, 255);
  const wxImage landscape = CollectionMemberCell(wide, 105, 5);
  EXPECT_EQ(landscape.GetAlpha(0, 50), 255);
  EXPECT_EQ(landscape.GetAlpha(99, 50), 255);
  EXPECT_EQ(landscape.GetAlpha(50, 10), 0);
  // Nothing to draw, or a shadow that leaves no cell: no picture.
  EXPECT_FALSE(CollectionMemberCell(wxImage(), 105, 5).IsOk());
  EXPECT_FALSE(CollectionMemberCell(page, 0, 0).IsOk());
  EXPECT_FALSE(CollectionMemberCell(page, 105, 60).IsOk());
  EXPECT_FALSE(CollectionMemberCell(page, 105, -1).IsOk());
  EXPECT_TRUE(CollectionMemberCell(page, 1, 0).IsOk());
}

TEST(CollectionPaneRules, EachKindHasItsPicture) {
  EXPECT_STREQ(CollectionKindIcon(ZPEXTFILE_PDF), "application-pdf");
  EXPECT_STREQ(CollectionKindIcon(ZPEXTFILE_PICTURE), "image-x-generic");
  EXPECT_STREQ(CollectionKindIcon(ZPEXTFILE_MEDIA), "audio-x-generic");
  EXPECT_STREQ(CollectionKindIcon(ZPEXTFILE_OTHER), "text-x-generic");
  EXPECT_STREQ(CollectionKindIcon(ZPEXTFILE_NONE), "text-x-generic");
}

TEST(CollectionPaneRules, CommandEnabling) {
  struct Case {
    int command;
    bool portfolio, assemble, properties;
    int selected;
    bool enabled;
  } cases[] = {
      {ID_COLLECTION_ADD, true, true, false, 0, true},       {ID_COLLECTION_ADD, false, true, false, 0, false},
      {ID_COLLECTION_ADD, true, false, false, 0, false},     {ID_COLLECTION_REMOVE, true, true, false, 0, false},
      {ID_COLLECTION_REMOVE, true, true, false, 2, true},    {ID_COLLECTION_REMOVE, true, false, false, 2, false},
      {ID_COLLECTION_EXPORT, true, true, false, 0, true},    {ID_COLLECTION_EXPORT, true, false, false, 1, false},
      {ID_COLLECTION_PROPERTIES, true, false, true, 1, true}, {ID_COLLECTION_PROPERTIES, true, true, true, 0, false},
      {ID_COLLECTION_PROPERTIES, true, true, false, 1, false}, {4480, true, true, true, 1, false},
  };
  for (const Case& c : cases) {
    CollectionPaneFacts facts;
    facts.portfolio = c.portfolio;
    facts.mayAssemble = c.assemble;
    facts.docProperties = c.properties;
    facts.selected = c.selected;
    EXPECT_EQ(CollectionPaneCommandEnabled(c.command, facts), c.enabled) << c.command << " " << c.selected;
  }
  EXPECT_TRUE(CollectionExportEnabled(true, true, true, true));
  EXPECT_FALSE(CollectionExportEnabled(false, true, true, true));
  EXPECT_FALSE(CollectionExportEnabled(true, false, true, true));
  EXPECT_FALSE(CollectionExportEnabled(true, true, false, true));
  EXPECT_FALSE(CollectionExportEnabled(true, true, true, false));
}

TEST(CollectionPaneRules, DeletingEveryMemberIsRefused) {
  EXPECT_EQ(CollectionDeleteCheckFor(0, 3), COLLECTION_DELETE_NOTHING);
  EXPECT_EQ(CollectionDeleteCheckFor(3, 3), COLLECTION_DELETE_ALL_REFUSED);
  EXPECT_EQ(CollectionDeleteCheckFor(2, 3), COLLECTION_DELETE_GO);
  EXPECT_EQ(CollectionDeleteCheckFor(1, 0), COLLECTION_DELETE_NOTHING);
}

// The moves, carried out on a list as the engine's move does, give the order the rule promises.
std::vector<int32_t> applied(const std::vector<CollectionMove>& moves, int32_t count) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < count; i++) list.push_back(i);
  for (const CollectionMove& m : moves) {
    const int32_t moving = list[static_cast<size_t>(m.from)], anchor = list[static_cast<size_t>(m.to)];
    list.erase(list.begin() + m.from);
    size_t at = 0;
    while (list[at] != anchor) at++;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(m.before ? at : at + 1), moving);
  }
  return list;
}

TEST(CollectionPaneRules, ReorderMovesTheDraggedMembersAsOneBlock) {
  struct Case {
    std::vector<int32_t> dragged;
    int32_t drop;
    std::vector<int32_t> order;  // empty: nothing moves
  } cases[] = {
      {{3}, 0, {3, 0, 1, 2, 4}},       {{0}, 4, {1, 2, 3, 4, 0}},       {{1, 3}, 0, {1, 3, 0, 2, 4}},
      {{0, 2}, 4, {1, 3, 4, 0, 2}},    {{1, 2}, 3, {0, 3, 1, 2, 4}},    {{2}, 2, {}},
      {{1, 3}, 3, {}},                 {{1}, 7, {}},                    {{}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> order;
    const std::vector<CollectionMove> moves = CollectionReorderMoves(c.dragged, c.drop, 5, &order);
    if (c.order.empty()) {
      EXPECT_TRUE(moves.empty()) << c.drop;
      EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
      continue;
    }
    EXPECT_EQ(order, c.order) << c.drop;
    EXPECT_EQ(applied(moves, 5), c.order) << c.drop;
  }
}

TEST(CollectionPaneRules, DroppedFilesThatAPortfolioTakes) {
  TempDir dir;
  const std::string text = dir.file("notes.txt"), unknown = dir.file("data.xyz"), folder = dir.file("sub.pdf");
  writeFile(text, "x");
  writeFile(unknown, "?");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  EXPECT_EQ(CollectionDroppedFiles({unknown, text, folder}), (std::vector<std::string>{text}));
  EXPECT_TRUE(CollectionDroppedFiles({}).empty());
}

TEST(CreateCollectionRules, OutputNameEndsInPdf) {
  EXPECT_EQ(CreateCollectionOutputPath("/t/made"), "/t/made.pdf");
  EXPECT_EQ(CreateCollectionOutputPath("/t/made.PDF"), "/t/made.PDF");
  EXPECT_EQ(CreateCollectionOutputPath("/t/made.pdf"), "/t/made.pdf");
  EXPECT_EQ(CreateCollectionOutputPath("/t/made.pdf.txt"), "/t/made.pdf.txt.pdf");
}

}  // namespace
