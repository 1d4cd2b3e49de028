// The portfolio pane in the program's frame under Xvfb: a portfolio of a PDF, a PNG and a text
// file shows three cells, the PDF's first page and the placeholder of the two others, each with
// its name under it; a click on the third cell selects it alone and shows that member in the
// window, and the Up arrow goes to the member before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_COLLECTIONPANE_WINDOW_TEST";

class CollectionPaneWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
};

// What the list does with a press and a release of the left button at a point of it.
void click(wxWindow* list, const wxPoint& at) {
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(list);
    list->HandleWindowEvent(event);
  }
}

void key(wxWindow* list, int code) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = code;
  event.SetEventObject(list);
  list->HandleWindowEvent(event);
}

}  // namespace

TEST_F(CollectionPaneWindow, APortfolioShowsACellPerMemberAndAClickShowsTheMember) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string pdf = dir.file("report.pdf"), png = dir.file("picture.png"), txt = dir.file("notes.txt");
  const std::string content = "0 0 0 rg 20 20 160 160 re f";
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  ASSERT_TRUE(writeSolidPng(png, 4, 4, 255, 0, 0));
  writeFile(txt, "first line\n");
  const std::string portfolio = dir.file("portfolio.pdf");
  {
    std::vector<const char*> members = {pdf.c_str(), png.c_str(), txt.c_str()};
    ZPDoc* made = zpDocCreateCollection(members.data(), 3, nullptr);
    ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpDocSaveCollection(portfolio.c_str(), made, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
    zpDocClose(made);
  }
  doctest::OpenedAndShown shown(portfolio);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  shown.file.view->SetActive(true);
  auto* pane = dynamic_cast<CollectionPane*>(world->frame->FindPaneWindow("Portfolios"));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetList()->GetItemCount() == 3; }, 20));
  // The PDF's page comes from the worker; the cells are made as the list paints them.
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::vector<CollectionInfo>& r = pane->Records();
        pane->GetList()->Refresh();
        return r.size() == 3 && r[0].page.IsOk() && !r[0].placeholder && r[0].cell.IsOk() && r[1].cell.IsOk() &&
               r[2].cell.IsOk();
      },
      30));
  const std::vector<CollectionInfo>& records = pane->Records();
  struct Expected {
    const char* label;
    bool placeholder;
  } expected[] = {{"report.pdf", false}, {"picture.png", true}, {"notes.txt", true}};
  const CollectionCellGeometry g = CollectionCellGeometryFor(pane->GetDPI().x);
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(records[i].label.utf8_string(), expected[i].label);
    EXPECT_EQ(records[i].placeholder, expected[i].placeholder);
    const wxImage& cell = records[i].cell;
    ASSERT_EQ(cell.GetWidth(), g.cell);
    // The picture's middle is opaque, the cell's corner is not; under the picture the label is.
    EXPECT_EQ(cell.GetAlpha(g.cell / 2, g.cell / 3), 255);
    EXPECT_EQ(cell.GetAlpha(1, 1), 0);
    const CollectionCellLayout layout = CollectionCellLayoutFor(
        pane->GetDPI().x, pane->GetDPI().y, expected[i].placeholder ? wxSize() : records[i].page.GetSize(), wxSize(1, 1));
    EXPECT_EQ(cell.GetAlpha(g.cell / 2, layout.label.y + 2), 255);
    // The shadow is black.
    const wxRect& shadow = layout.shadow[0];
    EXPECT_EQ(cell.GetRed(shadow.x, shadow.y + shadow.height / 2), 0);
    EXPECT_EQ(cell.GetAlpha(shadow.x, shadow.y + shadow.height / 2), 255);
  }
  // The PDF's cell shows its page: black ink on white paper; the placeholder is the window colour.
  const wxImage& page = records[0].cell;
  const CollectionCellLayout pageLayout = CollectionCellLayoutFor(pane->GetDPI().x, pane->GetDPI().y, records[0].page.GetSize(), wxSize());
  EXPECT_LT(page.GetRed(pageLayout.picture.x + pageLayout.picture.width / 2, pageLayout.picture.y + pageLayout.picture.height / 2), 60);
  EXPECT_GT(page.GetRed(pageLayout.picture.x + 1, pageLayout.picture.y + 1), 200);
  EXPECT_NE(pane->StateJson(wxPoint()).find("\"label\": \"notes.txt\""), std::string::npos) << pane->StateJson(wxPoint());

  // The first member is shown and selected; a click on the third cell selects it alone and shows it.
  ASSERT_EQ(pane->SelectedMembers(), std::vector<int32_t>{0});
  CollectionList* list = pane->GetList();
  if (pane->CellRect(2).IsEmpty()) list->ScrollToRow(2);
  ASSERT_TRUE(PumpUntil([&] { return !pane->CellRect(2).IsEmpty(); }, 5));
  const wxRect third = pane->CellRect(2);
  EXPECT_EQ(third.width, g.cell);
  click(list, wxPoint(third.x + third.width / 2, third.y + third.height / 2));
  EXPECT_TRUE(PumpUntil(
      [&] {
        ZPDoc* now = shown.file.doc->GetPdfDoc();
        return now && zpDocGetCollectionParent(now) && zpDocGetCollectionIndex(now) == 2;
      },
      20))
      << dvkErrorGetMessage();
  EXPECT_EQ(pane->SelectedMembers(), std::vector<int32_t>{2});
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  // Up goes to the member before the selection.
  key(list, WXK_UP);
  EXPECT_TRUE(PumpUntil([&] { return zpDocGetCollectionIndex(shown.file.doc->GetPdfDoc()) == 1; }, 20));
  EXPECT_EQ(pane->SelectedMembers(), std::vector<int32_t>{1});

  // The text member dropped onto the PDF goes before it, stays selected, and the PDF keeps its
  // drawn page at its new place (no worker has drawn it again yet); a drop onto itself does nothing.
  COrvaloUnekView* view = shown.file.view;
  pane->ReorderMembers(view, {2}, 2);
  EXPECT_EQ(pane->Records()[2].kind, ZPEXTFILE_OTHER);
  pane->ReorderMembers(view, {2}, 0);
  ASSERT_EQ(pane->Records().size(), 3u);
  EXPECT_EQ(pane->Records()[0].kind, ZPEXTFILE_OTHER);
  EXPECT_EQ(pane->Records()[1].kind, ZPEXTFILE_PDF);
  EXPECT_TRUE(pane->Records()[1].page.IsOk());
  EXPECT_EQ(pane->SelectedMembers(), std::vector<int32_t>{0});
  ASSERT_TRUE(PumpUntil(
      [&] {
        pane->GetList()->Refresh();
        return pane->Records()[0].labelMade && pane->Records()[1].cell.IsOk();
      },
      10));
  EXPECT_EQ(pane->Records()[0].label.utf8_string(), "notes.txt");
  EXPECT_FALSE(pane->Records()[1].placeholder);
}
