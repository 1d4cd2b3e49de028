// Shared by the object tool's window tests: the fixture (the main frame at 1000 x 900 on the
// display, a folder for the files), one-page files written in the test, page points turned into the
// view's client points, the mouse gestures that drive the view, and the page's paths read back.
#pragma once
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

namespace objwindow {

constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

// A red box (100, 500)-(200, 580) under a blue one (150, 540)-(250, 620).
constexpr const char* kBoxes = "1 0 0 rg 100 500 100 80 re f 0 0 1 rg 150 540 100 80 re f";
// A blue box from (100, 500) to (200, 580).
constexpr const char* kBox = "0 0 1 rg 100 500 100 80 re f";

inline int isPath(const ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? 1 : 0; }
inline int isImage(const ZPVisual* v) { return v && v->type == ZPVISUAL_IMAGE ? 1 : 0; }

// The number of visuals of page 0 that pass the test.
inline int32_t countOf(ZPDoc* pdf, int (*test)(const ZPVisual*)) {
  ZPPage* page = zpDocGetPage(pdf, 0);
  int status = 0;
  zpPageGetVisList(page, &status);
  const ZPRect all{100000, -100000, -100000, 100000};
  int32_t k = 0;
  while (zpPageFindIntersecting(page, nullptr, &all, k, test)) k++;
  zpPageRelease(page);
  return k;
}

// Calls visit with each top-level visual of page 0 that is not removed, in painting order.
template <class Visit>
void forEachTopLevel(ZPDoc* pdf, Visit visit) {
  ZPPage* page = zpDocGetPage(pdf, 0);
  int status = 0;
  int guard = 0;  // a broken list must not hang the test
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard < 100; v = v->next, guard++)
    if (!v->removed) visit(v);
  zpPageRelease(page);
}

// The page's top-level paths in painting order as {left, bottom, right, top}, rounded.
using Box = std::array<int, 4>;
inline std::vector<Box> boxes(ZPDoc* pdf) {
  std::vector<Box> out;
  forEachTopLevel(pdf, [&out](ZPVisual* v) {
    if (v->type != ZPVISUAL_PATH) return;
    ZPRect r = zpVisualGetBBox(v);
    dvkRectNormalise(&r);
    out.push_back(Box{int(std::lround(r.left)), int(std::lround(r.bottom)), int(std::lround(r.right)),
                      int(std::lround(r.top))});
  });
  return out;
}

class ObjWindowTest : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  explicit ObjWindowTest(const char* inner) : inner_(inner) {}
  void SetUp() override { MakeWorld(inner_, wxSize(1000, 900)); }

  // A file of one page 612 x 792 points with the content, in the test's folder.
  std::string pageFile(const std::string& name, const std::string& content) {
    const std::string file = dir.file(name);
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
    return file;
  }
  // A file of one A4 page with the content, its font F1 Times-Roman, in the test's folder.
  std::string timesPageFile(const std::string& name, const std::string& content) {
    const std::string file = dir.file(name);
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"}));
    return file;
  }
  // An A4 page with "Alpha beta gamma" near its top and "Other words stay" near its bottom, in
  // 12-point Times; the page's preparation for editing makes a text box of each.
  std::string twoBoxes() {
    return timesPageFile("boxes.pdf",
                         "BT /F1 12 Tf 72 748 Td (Alpha beta gamma) Tj ET\nBT /F1 12 Tf 72 148 Td (Other words stay) Tj ET");
  }
  // The first line of the text box under the page point, picked with the Object tool.
  ZPTLine* pickBox(COrvaloUnekView& view, float x, float y) {
    click(view, at(view, x, y));
    int32_t count = 0;
    ZPVisual** blocks = view.getSelectedTextBlocks(&count);
    ZPTLine* line = count == 1 ? reinterpret_cast<ZPTextGalley*>(blocks[0])->firstLine : nullptr;
    free(blocks);
    return line;
  }
  // The document saved as the named file in the test's folder; "" when the save failed.
  std::string saveAs(ZPDoc* pdf, const std::string& name = "saved.pdf") {
    const std::string out = dir.file(name);
    const uint8_t old = zpSetSavePDF14(1);
    const int rc = zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0);
    zpSetSavePDF14(old);
    return rc == 0 ? out : "";
  }

  // A point of page 0 as a client point of the view.
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  static void click(COrvaloUnekView& view, ViewPoint p) {
    view.OnLButtonDown(kDown, p);
    view.OnLButtonUp(0, p);
  }
  // A press, four moves and a release, with keys (MOUSE_KEY_SHIFT ...) held throughout.
  static void drag(COrvaloUnekView& view, ViewPoint from, ViewPoint to, unsigned keys = 0) {
    view.OnLButtonDown(kDown | keys, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown | keys, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(keys, to);
  }
  // A rubber band from one point to the other (a drag that starts off any object).
  static void band(COrvaloUnekView& view, ViewPoint from, ViewPoint to) { drag(view, from, to); }

 private:
  const char* inner_;
};

// The file shown in the Object tool at 100 %, its first page prepared for editing as the tool's
// press prepares it; asked gets whether text is hidden by a clip.
inline void showPreparedInObjectTool(CMainFrame& frame, doctest::OpenedFile& opened, int* asked) {
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(view.GoToPage(0, 1));
  frame.OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  DVKPage* page = dvkDocGetPage(opened.doc->GetEditorDoc(), 0);
  ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(view.ReflowTextBlock(page, asked, 0), 0) << dvkErrorGetMessage();
  dvkPageFree(page);
}

}  // namespace objwindow
