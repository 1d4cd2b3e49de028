// The portfolio pane's rules without a window: cell geometry, where a cell's picture, shadow and
// label go, the label's text, the cell's mask and how a selected cell is seen, kind pictures,
// command enabling, the delete check, the moves of a reorder, which dropped files a portfolio takes, and the output name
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

std::string rectText(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// A drawn page is fitted into the picture square and centred on it; any other member shows the
// fixed placeholder rectangle. The shadow runs down the picture's right from a little under its
// top and along its bottom from a little right of its left; the label is centred under it.
TEST(CollectionPaneRules, CellLayout) {
  struct Case {
    int dpi;
    wxSize page, text;
    const char *picture, *right, *bottom, *label;
    bool placeholder;
  } cases[] = {
      {96, {50, 100}, {60, 15}, "48,22 52x105", "100,24 2x103", "50,127 52x2", "45,131 60x15", false},
      {96, {300, 100}, {60, 15}, "22,57 105x35", "127,59 2x33", "24,92 105x2", "45,96 60x15", false},
      {96, {}, {61, 15}, "37,13 76x107", "113,15 2x105", "39,120 76x2", "45,124 61x15", true},
      {144, {}, {90, 22}, "55,19 114x161", "169,22 3x158", "58,180 114x3", "67,186 90x22", true},
      {96, {}, {}, "37,13 76x107", "113,15 2x105", "39,120 76x2", "0,0 0x0", true},
  };
  for (const Case& c : cases) {
    const CollectionCellLayout layout = CollectionCellLayoutFor(c.dpi, c.dpi, c.page, c.text);
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(rectText(layout.picture), c.picture);
    EXPECT_EQ(rectText(layout.shadow[0]), c.right);
    EXPECT_EQ(rectText(layout.shadow[1]), c.bottom);
    EXPECT_EQ(rectText(layout.label), c.label);
    EXPECT_EQ(layout.placeholder, c.placeholder);
    // Everything stays inside the cell.
    const wxRect cell(0, 0, CollectionCellGeometryFor(c.dpi).cell, CollectionCellGeometryFor(c.dpi).cell);
    for (const wxRect& r : {layout.picture, layout.shadow[0], layout.shadow[1], layout.label})
      EXPECT_TRUE(r.IsEmpty() || cell.Contains(r)) << rectText(r);
  }
}

// Ten pixels a character: the label keeps the start and the extension of a long name.
TEST(CollectionPaneRules, LabelTextIsOneLineCutInTheMiddle) {
  const auto measure = [](const wxString& text) { return int(text.length()) * 10; };
  struct Case {
    std::string name;
    int width;
    const char* shown;
  } cases[] = {
      {"report.pdf", 150, "report.pdf"},
      {"a-very-long-file-name-2024.pdf", 150, "a-very-\xE2\x80\xA6" "024.pdf"},
      {"a-very-long-file-name-2024.pdf", 160, "a-very-l\xE2\x80\xA6" "024.pdf"},
      {"two\nlines\t.txt", 150, "two lines .txt"},
      {"wide.txt", 5, "\xE2\x80\xA6"},
      {"", 150, ""},
      {"caf\xC3\xA9 menu.txt", 150, "caf\xC3\xA9 menu.txt"},
  };
  for (const Case& c : cases) {
    const wxString shown = CollectionLabelText(c.name, c.width, measure);
    EXPECT_EQ(shown.utf8_string(), c.shown) << c.name;
    EXPECT_TRUE(c.width < 10 || measure(shown) <= c.width) << c.name;
  }
  // A name that is not UTF-8 still shows, its odd byte written out.
  const wxString odd = CollectionLabelText("\xFFodd.txt", 500, measure);
  EXPECT_NE(odd.Find("odd.txt"), wxNOT_FOUND) << odd.utf8_string();
  EXPECT_GT(odd.length(), 7u);
}

// The cell's mask: the picture, the shadow and the label are opaque, the rest of the cell is not.
TEST(CollectionPaneRules, ACellIsItsPictureShadowAndLabelOnATransparentGround) {
  wxImage page(52, 105);
  page.SetRGB(wxRect(0, 0, 52, 105), 200, 0, 0);
  wxImage label(20, 10);
  label.SetRGB(wxRect(0, 0, 20, 10), 0, 200, 0);
  const CollectionCellLayout layout = CollectionCellLayoutFor(96, 96, page.GetSize(), label.GetSize());
  const wxImage cell = CollectionCellImage(layout, 150, page, label, *wxWHITE);
  ASSERT_TRUE(cell.IsOk());
  ASSERT_TRUE(cell.HasAlpha());
  EXPECT_EQ(cell.GetWidth(), 150);
  const auto at = [&](int x, int y) {
    return std::to_string(cell.GetRed(x, y)) + "," + std::to_string(cell.GetGreen(x, y)) + "," +
           std::to_string(cell.GetAlpha(x, y));
  };
  // Picture 48,22 52x105; shadow right 100,24 2x103, bottom 50,127 52x2; label 65,131 20x10.
  struct Point {
    int x, y;
    const char* seen;
  } points[] = {
      {48, 22, "200,0,255"}, {99, 126, "200,0,255"},  // the page's corners
      {47, 60, "0,0,0"},     {100, 22, "0,0,0"},      // beside it; the shadow starts under the top
      {100, 60, "0,0,255"},  {101, 128, "0,0,255"},   // the shadow on the right and in the corner
      {49, 128, "0,0,0"},    {60, 128, "0,0,255"},    // along the bottom from a little right of the left
      {65, 131, "0,200,255"}, {84, 140, "0,200,255"},  // the label
      {64, 131, "0,0,0"},    {5, 5, "0,0,0"},         {140, 140, "0,0,0"},
  };
  for (const Point& p : points) EXPECT_EQ(at(p.x, p.y), p.seen) << p.x << "," << p.y;
  // A page drawn at another size is scaled to its place.
  const wxImage scaled = CollectionCellImage(layout, 150, page.Scale(26, 52), label, *wxWHITE);
  EXPECT_NEAR(scaled.GetRed(99, 126), 200, 2);
  EXPECT_EQ(scaled.GetAlpha(99, 126), 255);
  // The placeholder without a picture is the fill colour inside its fixed rectangle.
  const CollectionCellLayout placeholder = CollectionCellLayoutFor(96, 96, wxSize(), wxSize());
  const wxImage empty = CollectionCellImage(placeholder, 150, wxImage(), wxImage(), wxColour(250, 240, 230));
  EXPECT_EQ(empty.GetRed(37, 13), 250);
  EXPECT_EQ(empty.GetAlpha(112, 119), 255);
  EXPECT_EQ(empty.GetAlpha(36, 60), 0);
  EXPECT_EQ(empty.GetAlpha(75, 125), 0);  // no label
  EXPECT_EQ(empty.GetRed(114, 60), 0);
  EXPECT_EQ(empty.GetAlpha(114, 60), 255);
  EXPECT_FALSE(CollectionCellImage(placeholder, 0, wxImage(), wxImage(), *wxWHITE).IsOk());
}

// Selected, the whole cell lies on the highlight and its opaque parts are blended half with it.
TEST(CollectionPaneRules, ASelectedCellLiesOnTheHighlight) {
  wxImage cell(2, 2);
  cell.InitAlpha();
  cell.SetRGB(0, 0, 200, 100, 0);  // opaque
  cell.SetAlpha(0, 0, 255);
  cell.SetRGB(1, 0, 0, 0, 0);      // transparent
  cell.SetAlpha(1, 0, 0);
  cell.SetRGB(0, 1, 0, 0, 0);      // the shadow
  cell.SetAlpha(0, 1, 255);
  cell.SetRGB(1, 1, 9, 9, 9);
  cell.SetAlpha(1, 1, 0);
  const wxColour background(160, 160, 160), highlight(0, 100, 200);
  struct Case {
    bool selected;
    int x, y;
    const char* seen;
  } cases[] = {
      {false, 0, 0, "200,100,0"}, {false, 1, 0, "160,160,160"}, {false, 0, 1, "0,0,0"},
      {true, 0, 0, "100,100,100"}, {true, 1, 0, "0,100,200"},  {true, 0, 1, "0,50,100"},
  };
  for (const Case& c : cases) {
    const wxImage shown = CollectionCellShown(cell, background, highlight, c.selected);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_FALSE(shown.HasAlpha());
    EXPECT_EQ(std::to_string(shown.GetRed(c.x, c.y)) + "," + std::to_string(shown.GetGreen(c.x, c.y)) + "," +
                  std::to_string(shown.GetBlue(c.x, c.y)),
              c.seen)
        << c.selected << " " << c.x << "," << c.y;
  }
  EXPECT_FALSE(CollectionCellShown(wxImage(), background, highlight, true).IsOk());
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
