// The page view's window under Xvfb shows a page's annotations and form fields as pdftoppm draws
// them at the same scale, taken from the screen inside the page's box: the hand-written annotation
// page, a reportlab form and the markup of a mutool script, made by tests/tools/annot_producers.py.
#include <gtest/gtest.h>

#include <cmath>


#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/screenshot_testutil.h"
#include "gui/view/shownfile_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_ANNOTS_WINDOW_TEST";
const wxSize kFrameSize(1100, 900);

class AnnotsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, kFrameSize); }
};

// How the view's page (0-based) at zoom agrees with pdftoppm's at 72 * zoom dpi (a whole number);
// the comparison cuts off the one pixel by which the two may round the page's size apart. The
// view's picture is kept in dir as "viewN.ppm" (N the page number).
rendertest::Agreement ShownAsPdftoppm(ShownFile& shown, const std::string& file, int32_t page, double zoom,
                                      const TempDir& dir) {
  rendertest::Agreement a;
  if (!shown.pdf || !shown.view->GetCanvas() || !shown.show(page, zoom)) {
    a.error = "the page was never drawn";
    return a;
  }
  // The page's own drawing is compared: the in-place field windows that lie over the widgets go.
  if (CAnnotMaster* layer = shown.view->GetAnnotMaster())
    for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nObjType == ANNOT_OBJ_WIDGET) static_cast<CAnnotWidget*>(o)->DestroyFieldWindow();
  const ViewRect r = shown.view->GetLayout().ViewRectToClient(shown.view->GetPageRect(page));
  wxImage shot = CanvasShot(shown.view->GetCanvas());
  if (!(r.left >= 0 && r.top >= 0 && r.right <= shot.GetWidth() && r.bottom <= shot.GetHeight())) {
    a.error = "the page does not show whole";
    return a;
  }
  const std::string name = std::to_string(page + 1);
  const std::string ours = dir.file("view" + name + ".ppm"), peer = dir.file("peer" + name + ".png");
  if (!WritePpm(shot.GetSubImage(wxRect(r.left, r.top, r.Width(), r.Height())), ours)) {
    a.error = "cannot write " + ours;
    return a;
  }
  ToolRun p = rendertest::renderPoppler(file, page + 1, static_cast<int>(72 * zoom), peer);
  if (p.status != 0) a.error = "pdftoppm: " + p.out;
  return a.error.empty() ? rendertest::compare(ours, peer) : a;
}

// Whole pixels per point, where thin strokes fall on the pixels pdftoppm gives them (at 150 % the
// rasteriser widens some one-point strokes by a pixel, annotations or not).
constexpr double kZoom = 1.0;

// The hand-written page of a Square, FreeText, Highlight, Ink, Stamp, Link, Text note, a turned
// appearance and a check box in its On state.
TEST_F(AnnotsWindow, AnnotationsShowAsPdftoppmDrawsThemUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  RENDER_FIXTURE_FILE_OF(hand, "tools/annot_producers.py", "annot-fixtures", "hand-written");
  ShownFile shown(hand);
  rendertest::Agreement a = ShownAsPdftoppm(shown, hand, 0, kZoom, dir);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
  // pdftoppm's picture of the same drawing without annotations (page 3) is far from what shows.
  const std::string bare = dir.file("bare.png");
  ASSERT_EQ(rendertest::renderPoppler(hand, 3, static_cast<int>(72 * kZoom), bare).status, 0);
  const rendertest::Agreement without = rendertest::compare(dir.file("view1.ppm"), bare);
  EXPECT_LT(without.psnr, 25) << without;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// A filled reportlab form: text field, check box, radio buttons, choice.
TEST_F(AnnotsWindow, FormFieldsShowAsPdftoppmDrawsThemUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  ShownFile shown(form);
  rendertest::Agreement a = ShownAsPdftoppm(shown, form, 0, kZoom, dir);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

// The markup of a mutool script, with the appearances mutool gave it.
TEST_F(AnnotsWindow, MutoolMarkupShowsAsPdftoppmDrawsItUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  RENDER_FIXTURE_FILE_OF(markup, "tools/annot_producers.py", "annot-fixtures", "mutool-markup");
  ShownFile shown(markup);
  rendertest::Agreement a = ShownAsPdftoppm(shown, markup, 0, kZoom, dir);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

}  // namespace
