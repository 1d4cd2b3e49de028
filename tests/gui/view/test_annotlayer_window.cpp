// The annotation layer in a real window under Xvfb: the paint builds the objects of the pages shown
// and drops those of pages that left view, and a selected object is framed on the canvas.
#include <gtest/gtest.h>

#include <string>

#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/screenshot_testutil.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_ANNOTLAYER_WINDOW_TEST";

// Two pages of 400 x 400 points: a Square and a text field on the first, a Square on the second.
std::string twoPages() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R 6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [7 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 200 300 300] /C [1 0 0] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 50 220 74] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] >>",
  });
}

class AnnotLayerWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
  static int objectsOn(CAnnotMaster* layer, int32_t page) {
    int n = 0;
    for (CAnnotMovableRect* o = layer->GetFirstObject(); o && n < 100; o = o->m_pNext) n += o->m_nPage == page;
    return n;
  }
};

TEST_F(AnnotLayerWindow, ThePaintBuildsThePagesShownAndFramesTheSelectionUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("layer.pdf");
  writeFile(path, twoPages());
  CAnnotMaster* layer = nullptr;
  {
    doctest::OpenedFile file(path, true);
    ASSERT_NE(file.pdf, nullptr);
    COrvaloUnekView* view = file.view;
    layer = view->GetAnnotMaster();
    ASSERT_NE(layer, nullptr);
    // Three pixels a point: the first page fills the window.
    ASSERT_EQ(view->SetZoom(3.0, ZOOM_FREE), 0);
    view->GoToPage(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view->IsFullyDrawn(); }, 30));
    EXPECT_EQ(objectsOn(layer, 0), 2);
    EXPECT_FALSE(layer->IsPageBuilt(1));

    // The list pane's selection of the Square: framed in the layer's colour on the canvas.
    CAnnotMovableRect* square = layer->GetFirstObject();
    while (square && square->m_nKind != 4) square = square->m_pNext;
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(view->SelectAnnotationInLayer(square->m_pDict), 1);
    view->RedrawAll();
    const ViewRect r = view->GetLayout().ViewRectToClient(square->ViewRectOf());
    wxImage shot = CanvasShot(view->GetCanvas());
    const int y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(r.left >= 0 && r.left < shot.GetWidth() && y >= 0 && y < shot.GetHeight()) << r.left << "," << y;
    EXPECT_EQ(shot.GetRed(r.left, y), 110);
    EXPECT_EQ(shot.GetGreen(r.left, y), 230);
    EXPECT_EQ(shot.GetBlue(r.left, y), 255);

    // The second page alone in view: its objects come, the first page's go with the selection.
    view->GoToPage(1, 1);
    EXPECT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(1) && !layer->IsPageBuilt(0); }, 30));
    EXPECT_EQ(objectsOn(layer, 1), 1);
    EXPECT_EQ(objectsOn(layer, 0), 0);
    EXPECT_FALSE(layer->HasSelection());
    EXPECT_EQ(layer->GetPages().size(), 1u);
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
