// The lists with coloured rows: which colours a cell or row gets and what a cell's tip shows, as
// tables, and both lists on a display: their colours in a screenshot, the selection, the column
// sizes and the find results' tips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "gui/controls/colouredlists.h"
#include "gui/controls/screenshot_testutil.h"
#include "gui/gui_testutil.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 255);

bool same(const ListCellColours& a, const ListCellColours& b) { return a.text == b.text && a.back == b.back; }

}  // namespace

TEST(ColouredLists, ACellTakesTheLastEntryThatMatchesIt) {
  const std::vector<SColor> colours = {
      {1, 2, kBlack, kRed},    {1, 2, kBlack, kGreen},  // the later one colours the cell
      {3, -1, kBlack, kBlue},  {3, 1, kRed, kWhite},    // the row, then one cell of it
      {4, 0, kBlack, kRed},    {4, -1, kBlack, kGreen},  // a row entry after a cell's covers it
  };
  struct Case {
    int row, column;
    ListCellColours colours;
  } cases[] = {
      {1, 2, {kBlack, kGreen}}, {1, 1, {kBlack, kWhite}}, {3, 0, {kBlack, kBlue}}, {3, 1, {kRed, kWhite}},
      {3, 5, {kBlack, kBlue}},  {4, 0, {kBlack, kGreen}}, {0, 0, {kBlack, kWhite}}, {9, -1, {kBlack, kWhite}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(same(ExListCellColours(colours, c.row, c.column), c.colours)) << c.row << "," << c.column;
}

TEST(ColouredLists, RowsOutsideTheListTakeTheTheme) {
  const std::vector<SColoredRow> rows = {{2, kRed, kWhite}, {5, kBlue, kWhite}};
  EXPECT_EQ(FindRowColour(rows, 5), 1);
  EXPECT_EQ(FindRowColour(rows, 3), -1);
  EXPECT_TRUE(same(DravikRowColours(rows, 2), {kRed, kWhite}));
  EXPECT_TRUE(same(DravikRowColours(rows, 3), {GetThemeColour(COLOR_WINDOWTEXT), GetThemeColour(COLOR_WINDOW)}));
}

TEST(ColouredLists, CellTipsShowTheirSourceColumnAndAreCut) {
  const std::string longText(100, 'L');
  auto cell = [&](int row, int column) {
    return column == 3 ? wxString(longText) : wxString::Format("r%dc%d", row, column);
  };
  CellTipColumns find;  // as the find results set them
  find.noTip = 4;
  find.tip = 2;
  find.source = 0;
  struct Case {
    int row, column;
    const CellTipColumns& columns;
    std::string tip;
  } cases[] = {
      {7, 2, find, "r7c0"},  {7, 1, find, "r7c1"},       {7, 4, find, ""},
      {0, 0, find, "r0c0"},  {2, 3, find, longText.substr(0, 79)},
      {7, 2, CellTipColumns(), "r7c2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellTipText(CellTipToolId(c.row, c.column), c.columns, cell).utf8_string(), c.tip) << c.row << "," << c.column;
  EXPECT_EQ(CellTipToolId(3, 5), 3 * 1024 + 6);
  // The columns are walked from the row's left edge, each as wide as its column.
  const std::vector<int> widths = {80, 40, 100};
  const std::pair<int, int> hits[] = {{-11, -1}, {-10, 0}, {69, 0}, {70, 1}, {109, 1}, {110, 2}, {209, 2}, {210, -1}};
  for (const auto& [x, hit] : hits) EXPECT_EQ(CellTipColumnAt(-10, widths, x), hit) << x;
  EXPECT_EQ(CellTipText(0, find, cell), "");
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_COLOUREDLISTS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

template <class List>
void fill(List& list, int rows) {
  for (const char* title : {"File", "Page", "Found", "Where", "Note"}) list.AppendColumn(title);
  for (int r = 0; r < rows; r++) {
    const long row = list.InsertItem(r, wxString::Format("file%d.pdf", r));
    for (int c = 1; c < 4; c++) list.SetItem(row, c, wxString::Format("cell %d %d", r, c));
    list.SetItem(row, 4, wxString::Format("note %d, longer than a column is at first", r));
  }
}

// The picture of one row of a list: its RGB bytes, from a screenshot of the whole list.
std::string rowPixels(wxListCtrl& list, const std::string& shot, long row) {
  wxRect rect;
  if (!list.GetItemRect(row, rect)) return {};
  const int width = list.GetClientSize().x;
  std::string out;
  for (int y = rect.y + 2; y < rect.GetBottom() - 1; y++)
    for (int x = 4; x < std::min(width, rect.GetRight()) - 4; x++)
      out += shot.substr(size_t(y * width + x) * 3, 3);
  return out;
}

void ListsShowTheirColours() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Lists", wxPoint(0, 0), wxSize(640, 480));
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* cells = new CExListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 200));
  auto* rows = new CDravikListCtrl;
  rows->EnableCellTips();
  rows->SetNoTipColumn();
  rows->SetTipColumnSource();
  rows->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 200));
  column->Add(cells, 1, wxEXPAND);
  column->Add(rows, 1, wxEXPAND);
  frame->SetSizer(column);
  // Colours set before the rows exist reach them as they are inserted.
  cells->AddItemColour(1, -1, RGB(255, 200, 200));
  rows->SetRowColour(2, RGB(0, 0, 255));
  rows->SetRowColour(2, RGB(255, 0, 0));
  fill(*cells, 5);
  fill(*rows, 4);
  cells->AddItemColour(3, 0, RGB(200, 255, 200));
  // A colour list's swatch in its second column: the toolkit's list colours whole rows.
  cells->AddItemColour(4, 1, RGB(200, 200, 255));
  cells->AddItemColour(4, 2, RGB(255, 255, 0));
  cells->AutoSizeColumns();
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }, 5));

  EXPECT_EQ(rows->m_RowColours.size(), 1u);
  EXPECT_EQ(rows->GetSelectedItem(), -1);
  rows->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  rows->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EXPECT_EQ(rows->GetSelectedItem(), 1);
  rows->SetItemState(1, 0, wxLIST_STATE_SELECTED);
  rows->SetItemState(3, 0, wxLIST_STATE_SELECTED);

  // Sized columns hold their contents with 15 pixels to spare.
  {
    wxClientDC dc(cells);
    dc.SetFont(cells->GetFont());
    const int note = dc.GetTextExtent("note 0, longer than a column is at first").x;
    ASSERT_GT(note, rows->GetColumnWidth(4));  // the width a column starts with
    EXPECT_GE(cells->GetColumnWidth(4), note + 15);
    EXPECT_LE(cells->GetColumnWidth(4), note + 15 + 20);
  }

  // The find results' tips: column 2 shows column 0, column 4 none.
  wxRect cell;
  ASSERT_TRUE(rows->GetSubItemRect(2, 2, cell));
  EXPECT_EQ(rows->CellTipAt(cell.GetPosition() + wxPoint(3, 3)), "file2.pdf");
  ASSERT_TRUE(rows->GetSubItemRect(2, 1, cell));
  EXPECT_EQ(rows->CellTipAt(cell.GetPosition() + wxPoint(3, 3)), "cell 2 1");
  ASSERT_TRUE(rows->GetSubItemRect(2, 4, cell));
  EXPECT_EQ(rows->CellTipAt(cell.GetPosition() + wxPoint(3, 3)), "");
  ASSERT_TRUE(rows->GetSubItemRect(2, 3, cell));
  EXPECT_EQ(rows->CellTipAt(cell.GetPosition() + wxPoint(3, 3)), "cell 2 3");
  EXPECT_EQ(rows->CellTipToolAt(wxPoint(3, 190)), 0);  // below the last row

  const std::string folder = ScreenShotFolder();
  const std::string cellShot = ScreenShot(cells, folder + "/exlistctrl.ppm");
  const std::string rowShot = ScreenShot(rows, folder + "/dravliklistctrl.ppm");
  ASSERT_FALSE(cellShot.empty() || rowShot.empty()) << "no screenshot";
  // Coloured rows are filled with their background; the others stay white (the theme's window
  // colour for the row list), whatever the theme.
  const std::string pink = rowPixels(*cells, cellShot, 1), green = rowPixels(*cells, cellShot, 3),
                    plain = rowPixels(*cells, cellShot, 0), swatch = rowPixels(*cells, cellShot, 4);
  ASSERT_FALSE(pink.empty() || green.empty() || plain.empty() || swatch.empty());
  EXPECT_GT(pixelsNear(swatch, wxColour(200, 200, 255), 8), int(swatch.size() / 3 / 2));
  EXPECT_GT(pixelsNear(pink, wxColour(255, 200, 200), 8), int(pink.size() / 3 / 2));
  EXPECT_GT(pixelsNear(green, wxColour(200, 255, 200), 8), int(green.size() / 3 / 2));
  EXPECT_GT(pixelsNear(plain, *wxWHITE, 8), int(plain.size() / 3 / 2));
  const std::string red = rowPixels(*rows, rowShot, 2), other = rowPixels(*rows, rowShot, 1);
  ASSERT_FALSE(red.empty() || other.empty());
  EXPECT_GT(pixelsNear(red, wxColour(255, 0, 0), 60), 20);   // red text
  EXPECT_EQ(pixelsNear(other, wxColour(255, 0, 0), 60), 0);  // theme text elsewhere
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(ColouredListsDisplay, ListsShowTheirColours) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "ColouredListsDisplay.ListsShowTheirColours");
    return;
  }
  ListsShowTheirColours();
}
