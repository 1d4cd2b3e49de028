// After an object edit the view draws only the changed area again, from the live document, into a
// new picture of the page: under Xvfb, a box moved over lines of text and the move taken back show
// as a whole drawing of the edited page shows them, the picture shown before stays as it was, and
// the renderer that restarts on the edited document keeps the drawings of the pages no edit touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_REDRAW_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

// Pixels of a and b (same size) whose colours differ by more than tolerance in a channel; -1 when the
// sizes differ.
long differingPixels(const OCPicture& a, const OCPicture& b, int tolerance) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  long n = 0;
  for (int32_t y = 0; y < a.Height(); y++)
    for (int32_t x = 0; x < a.Width(); x++) {
      const uint32_t p = a.RGBAt(x, y), q = b.RGBAt(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance) {
          n++;
          break;
        }
    }
  return n;
}

class RedrawWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  // Page 1: sixty lines of 9-point text over the page's width and a blue box from (420, 640) to
  // (560, 740) over their right ends, drawn last. Page 2: a line of text.
  std::string textPage() {
    std::string text = "BT /F1 9 Tf 10.5 TL 36 770 Td\n";
    for (int line = 1; line <= 60; line++)
      text += "(Line " + std::to_string(line) +
              ": the quick brown fox jumps over the lazy dog, 0123456789, and again the quick brown fox) Tj T*\n";
    text += "ET\n0 0 1 rg 420 640 140 100 re f";
    const std::string second = "BT /F1 24 Tf 72 700 Td (The second page) Tj ET";
    const std::string file = dir.file("text.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream"}));
    return file;
  }
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  // The picture's pixel at page point (x, y) of page 1.
  static uint32_t pixelAt(COrvaloUnekView& view, const OCPicture& picture, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    const ViewPoint v = layout.PageToScreenPoint(0, ZPPoint{x, y});
    const ViewRect r = layout.GetPageRect(0);
    return picture.RGBAt(v.x - r.left, v.y - r.top);
  }
  // The renderer, started again on the edited document, draws page 1 afresh: that drawing, once it
  // has replaced the patched one.
  static std::shared_ptr<const OCPicture> freshDrawing(COrvaloUnekView& view,
                                                       const std::shared_ptr<const OCPicture>& patched) {
    view.CatchUpRenderer();
    std::shared_ptr<const OCPicture> fresh;
    PumpUntil([&] {
      fresh = view.GetShownPagePicture(0);
      return fresh && fresh != patched;
    });
    return fresh;
  }
};

TEST_F(RedrawWindow, AMovedBoxAndItsUndoShowAsAWholeDrawingOfTheEditedPage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(textPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  // The second page is drawn ahead.
  ASSERT_TRUE(PumpUntil([&] { return view.GetShownPagePicture(1) != nullptr; }));
  const std::shared_ptr<const OCPicture> second = view.GetShownPagePicture(1);
  const std::shared_ptr<const OCPicture> original = view.GetShownPagePicture(0);
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(pixelAt(view, *original, 540, 690), 0x0000FFu);

  // A drag of the box 60 pixels right and 30 down.
  const ViewPoint inside = at(view, 540, 690);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  view.OnLButtonDown(kDown, inside);
  for (int i = 1; i <= 4; i++) view.OnMouseMove(kDown, ViewPoint{inside.x + 15 * i, inside.y + 7 * i});
  view.OnLButtonUp(0, ViewPoint{inside.x + 60, inside.y + 28});
  ASSERT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(shown.pdf)), "move");

  // At once, before any event: a new picture shows the box at its new place; the old one is as it
  // was (pictures are shared, never changed), and the renderer waits for the edited document.
  const std::shared_ptr<const OCPicture> moved = view.GetShownPagePicture(0);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, original);
  EXPECT_TRUE(view.RendererBehind());
  EXPECT_EQ(pixelAt(view, *original, 430, 735), 0x0000FFu);
  EXPECT_NE(pixelAt(view, *moved, 430, 735), 0x0000FFu);
  EXPECT_EQ(pixelAt(view, *moved, 590, 690), 0x0000FFu);

  // The renderer on the edited document keeps the untouched page's drawing and draws the edited
  // page as the patched picture shows it (smoothing at the part's edges aside).
  const std::shared_ptr<const OCPicture> fresh = freshDrawing(view, moved);
  EXPECT_FALSE(view.RendererBehind());
  EXPECT_EQ(view.GetShownPagePicture(1), second);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(differingPixels(*moved, *fresh, 40), 0);
  EXPECT_LE(differingPixels(*moved, *fresh, 2), 40);

  // Edit > Undo draws the step's areas again: the page as it was first drawn.
  view.OnEditUndo();
  const std::shared_ptr<const OCPicture> undone = view.GetShownPagePicture(0);
  ASSERT_NE(undone, nullptr);
  EXPECT_NE(undone, fresh);
  EXPECT_EQ(differingPixels(*undone, *original, 40), 0);
  EXPECT_LE(differingPixels(*undone, *original, 2), 40);
  const std::shared_ptr<const OCPicture> again = freshDrawing(view, undone);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(differingPixels(*again, *original, 2), 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
