// Moving, resizing, nudging and deleting the annotation layer's objects on a hand-written file, in a
// view without a window: the selection frame's gestures and the sticky note's own drag change the
// annotations' rectangles as the pointer went, each as one undo step after which the page and its
// annotations save byte for byte as before; a click that does not move writes nothing; a zero-width
// shape resizes without dividing by zero; a deletion that fails leaves no undo step; the selected
// stamp is known by its standard index, and the widgets' brush cache stops at 99 colours.
#include <gtest/gtest.h>

#include <wx/brush.h>
#include <wx/defs.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpwidgetappear.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page: a red square with its appearance, a sticky note, an Approved stamp with its
// appearance, a text field with its appearance, and a square of no width.
std::string dragFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] /C [1 0 0] /F 4 /AP << /N 7 0 R >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [20 350 38 370] /Contents (Hello) /T (Ann) >>",
      "<< /Type /Annot /Subtype /Stamp /Name /Approved /Rect [200 250 300 300] /F 4 /AP << /N 10 0 R >> >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50]", "1 0 0 RG 2 w 1 1 98 48 re S"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 50 220 74] /P 3 0 R /AP << /N 12 0 R >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [300 100 300 150] /C [0 0 1] /AP << /N 11 0 R >> >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50]", "0 0 1 RG 4 w 2 2 96 46 re S"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 1 50]", "0 0 1 RG 0 0 m 0 50 l S"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 200 24]", "0 g 1 w 0.5 0.5 199 23 re S"),
  });
}

class NoteDragTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* pdf = nullptr;
  std::unique_ptr<COrvaloUnekView> view;
  CAnnotMaster* layer = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    const std::string path = dir.path + "/drag.pdf";
    writeFile(path, dragFile());
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
    view = std::make_unique<COrvaloUnekView>();
    view->AttachPdf(pdf, "", "");
    layer = view->GetAnnotMaster();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(view->SetCurPage(0), 1);
    view->BuildPageAnnotations(0);
  }
  void TearDown() override {
    view.reset();
    if (pdf) zpDocClose(pdf);
    dvkErrorClear();
  }
  ZPDict* annot(int32_t index) {
    ZPPage* p = zpDocGetPage(pdf, 0);
    ZPDict* d = zpPageGetAnnot(p, index);
    zpPageRelease(p);
    return d;
  }
  // The layer's object of the annotation; the page's objects are built again when a redraw of the
  // view's pages took them (as the next paint does).
  CAnnotMovableRect* object(int32_t index) {
    if (!layer->IsPageBuilt(0)) view->BuildPageAnnotations(0);
    return layer->FindByDict(annot(index));
  }
  ZPRect rectOf(int32_t index) {
    ZPRect r{};
    zpAnnotGetRect(annot(index), &r);
    dvkRectNormalise(&r);
    return r;
  }
  ViewPoint at(float x, float y) { return view->GetLayout().PageToScreenPoint(0, ZPPoint{x, y}); }
  // The page and its annotations (objects 3 to 12) as the program saves them: the rest is the
  // document's own bookkeeping of its saves (its change list, dates, the cross-reference stream).
  std::string saved(const std::string& name) {
    const std::string out = dir.path + "/" + name + ".pdf";
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    const std::string bytes = withoutSaveStamps(readFile(out));
    const size_t from = bytes.find("\n3 0 obj"), last = bytes.find("\n12 0 obj");
    const size_t to = last == std::string::npos ? last : bytes.find("endobj", last);
    EXPECT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    return from < to && to != std::string::npos ? bytes.substr(from, to - from) : bytes;
  }
  int undo() {
    ZPUndoInfo* info = zpSelectUndoForView(zpDocGetSelect(pdf));
    if (!info) return -1;
    bool handled = false;
    const int rc = UndoAnnotationLayerStep(view.get(), info, &handled);
    zpUndoInfoFree(info);
    return rc ? rc : handled ? 1 : 0;
  }
  const char* undoLabel() {
    const char* label = zpSelectUndoGetLabel(zpDocGetSelect(pdf));
    return label ? label : "";
  }
  // A press at from, a move to to and the release there, in the mode, as the view hands them on.
  void drag(int mode, ViewPoint from, ViewPoint to, unsigned flags = 0) {
    layer->OnLButtonDown(mode, from);
    layer->OnMouseMove(mode, flags | COrvaloUnekView::MOUSE_KEY_LBUTTON, ViewPoint{(from.x + to.x) / 2, (from.y + to.y) / 2});
    layer->OnMouseMove(mode, flags | COrvaloUnekView::MOUSE_KEY_LBUTTON, to);
    layer->OnLButtonUp(mode, to);
  }
};

void expectRect(const ZPRect& r, float left, float bottom, float right, float top, const char* what) {
  EXPECT_NEAR(r.left, left, 0.51) << what;
  EXPECT_NEAR(r.bottom, bottom, 0.51) << what;
  EXPECT_NEAR(r.right, right, 0.51) << what;
  EXPECT_NEAR(r.top, top, 0.51) << what;
}

TEST_F(NoteDragTest, MovesAndResizesChangeTheRectangleAndUndoGivesBackTheSameFile) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  const double zoom = view->GetZoomFactor() > 0 ? view->GetZoomFactor() : 1.0;
  const int px = int(std::lround(40 * zoom));  // 40 points on the view
  const std::string before = saved("before");
  const struct {
    const char* what;
    int mode;
    int32_t index;
    std::function<void()> gesture;
    const char* label;
    float left, bottom, right, top;
  } table[] = {
      {"the square's frame dragged right and up", MOUSE_MODE_HAND, 0,
       [&] { drag(MOUSE_MODE_HAND, at(150, 125), ViewPoint{at(150, 125).x + px, at(150, 125).y - px}); },
       "move annotation", 140, 140, 240, 190},
      {"the square's bottom-right corner dragged out", MOUSE_MODE_HAND, 0,
       [&] {
         layer->Select(object(0));
         ASSERT_NE(layer->GetSelFrame(), nullptr);
         layer->GetSelFrame()->BeginStretch(4);
         layer->OnMouseMove(MOUSE_MODE_HAND, COrvaloUnekView::MOUSE_KEY_LBUTTON, at(240, 80));
         layer->OnLButtonUp(MOUSE_MODE_HAND, at(240, 80));
       },
       "resize annotation", 100, 80, 240, 150},
      // By its icon, which the view shows at its pixel size at the note's top-left corner.
      {"the sticky note dragged by itself", 22, 1,
       [&] { drag(22, at(22, 368), ViewPoint{at(22, 368).x + px, at(22, 368).y + px}); }, "move annotation", 60, 310, 78,
       330},
      {"the text field's frame dragged up in a form tool", 24, 3,
       [&] { drag(24, at(100, 60), ViewPoint{at(100, 60).x, at(100, 60).y - px}); }, "move form element", 20, 90, 220,
       114},
      {"the text field's corner dragged out in a form tool", 24, 3,
       [&] {
         layer->Select(object(3));
         ASSERT_NE(layer->GetSelFrame(), nullptr);
         layer->GetSelFrame()->BeginStretch(4);
         layer->OnMouseMove(24, COrvaloUnekView::MOUSE_KEY_LBUTTON, at(260, 40));
         layer->OnLButtonUp(24, at(260, 40));
       },
       "resize form element", 20, 40, 260, 74},
      {"the stamp's corner dragged wide keeps its proportions", MOUSE_MODE_HAND, 2,
       [&] {
         layer->Select(object(2));
         ASSERT_NE(layer->GetSelFrame(), nullptr);
         EXPECT_EQ(layer->GetSelFrame()->handleKind, SELRECT_HANDLES_CORNERS);
         layer->GetSelFrame()->BeginStretch(4);
         layer->OnMouseMove(MOUSE_MODE_HAND, COrvaloUnekView::MOUSE_KEY_LBUTTON, at(400, 200));
         layer->OnLButtonUp(MOUSE_MODE_HAND, at(400, 200));
       },
       "resize annotation", 200, 200, 400, 300},
  };
  for (const auto& row : table) {
    layer->Deselect();
    row.gesture();
    expectRect(rectOf(row.index), row.left, row.bottom, row.right, row.top, row.what);
    CAnnotMovableRect* o = object(row.index);
    ASSERT_NE(o, nullptr) << row.what;
    expectRect(o->m_rect, row.left, row.bottom, row.right, row.top, row.what);
    EXPECT_STREQ(undoLabel(), row.label) << row.what;
    ASSERT_EQ(undo(), 1) << row.what << ": " << dvkErrorGetMessage();
    EXPECT_EQ(saved("undone"), before) << row.what;
    expectRect(object(row.index)->m_rect, rectOf(row.index).left, rectOf(row.index).bottom, rectOf(row.index).right,
               rectOf(row.index).top, row.what);
  }
}

TEST_F(NoteDragTest, TheArrowsNudgeOneUnitAndTenWithShiftEachAnUndoStep) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  const struct {
    int key;
    bool big;
    float dx, dy;
  } table[] = {{WXK_RIGHT, false, 1, 0}, {WXK_UP, false, 0, 1}, {WXK_LEFT, true, -10, 0}, {WXK_DOWN, true, 0, -10}};
  float x = 100, y = 100;
  for (const auto& row : table) {
    layer->Select(object(0));
    ASSERT_TRUE(layer->OnKeyArrow(row.key, row.big)) << row.key;
    x += row.dx;
    y += row.dy;
    expectRect(rectOf(0), x, y, x + 100, y + 50, "nudged");
    EXPECT_STREQ(undoLabel(), "move annotation");
  }
  EXPECT_FALSE(layer->OnKeyArrow('A', false));
  for (int i = 0; i < 4; i++) ASSERT_EQ(undo(), 1);
  expectRect(rectOf(0), 100, 100, 200, 150, "all undone");
  // Without a framed selection the keys are the view's (they scroll).
  layer->Select(object(1));
  EXPECT_EQ(layer->GetSelFrame(), nullptr);
  EXPECT_FALSE(layer->OnKeyArrow(WXK_RIGHT, false));
}

TEST_F(NoteDragTest, AClickOnANoteWithoutMovingWritesNothing) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  const std::string before = saved("before");
  for (const auto& [mode, point] : {std::pair{22, at(22, 368)}, std::pair{int(MOUSE_MODE_HAND), at(150, 125)}}) {
    ASSERT_TRUE(layer->OnLButtonDown(mode, point));
    layer->OnLButtonUp(mode, point);
  }
  EXPECT_STREQ(undoLabel(), "");
  EXPECT_EQ(saved("clicked"), before);
  expectRect(rectOf(1), 20, 350, 38, 370, "sticky note");
}

TEST_F(NoteDragTest, AZeroWidthShapeResizesWithoutDividingByZero) {
  ZPPage* page = layer->GetPages().at(0);
  auto* note = dynamic_cast<CAnnotNote*>(object(4));
  ASSERT_NE(note, nullptr);
  ASSERT_NE(zpAnnotLoadAppearance(page, note->m_pAnnot), nullptr) << dvkErrorGetMessage();
  const ZPQuad wider{{{290, 100}, {290, 170}, {310, 170}, {310, 100}}};
  ASSERT_EQ(note->ResizeTo(wider), 0) << dvkErrorGetMessage();
  const ZPRect& box = note->m_pAnnot->normal.box;
  for (float v : {box.left, box.right, box.top, box.bottom}) EXPECT_TRUE(std::isfinite(v)) << v;
  // Its height scaled (50 to 70); its width had nothing to scale.
  EXPECT_NEAR(box.top - box.bottom, 70, 1.5);
  EXPECT_LE(box.right - box.left, 5);
  expectRect(rectOf(4), 290, 100, 310, 170, "zero-width square");
}

TEST_F(NoteDragTest, AResizedFieldScalesTheAppearanceItShowsInEachDirection) {
  auto* widget = dynamic_cast<CAnnotWidget*>(object(3));
  ASSERT_TRUE(widget && widget->m_pField);
  ZPAcroForm* field = widget->m_pField;
  ASSERT_NE(zpAcroFormLoadAppearance(layer->GetPages().at(0), field, nullptr), nullptr) << dvkErrorGetMessage();
  const ZPRect box = field->bbox;
  // Twice as wide, half again as high.
  const ZPQuad larger{{{20, 38}, {20, 74}, {420, 74}, {420, 38}}};
  ASSERT_EQ(widget->ResizeTo(larger), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(field->bbox.right - field->bbox.left, 2 * (box.right - box.left), 0.01);
  EXPECT_NEAR(field->bbox.top - field->bbox.bottom, 1.5f * (box.top - box.bottom), 0.01);
  expectRect(rectOf(3), 20, 38, 420, 74, "the field");
}

TEST_F(NoteDragTest, ADeletionThatFailsLeavesNoUndoStepAndTheNoteInPlace) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  auto* note = dynamic_cast<CAnnotNote*>(object(0));
  ASSERT_NE(note, nullptr);
  ZPDict* sticky = annot(1);
  // Annots no longer holds the square: taking it off the page fails.
  ZPPage* page = layer->GetPages().at(0);
  ZPObj* annots = zpDictProbe(zpPageGetDict(page), "Annots");
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(zpArrayDelete(zpObjGetArray(annots), 0), 0);
  EXPECT_NE(note->Delete(false), 0);
  EXPECT_STREQ(undoLabel(), "");
  EXPECT_EQ(layer->FindByDict(note->m_pDict), note);
  EXPECT_FALSE(layer->IsRemoved(note));
  dvkErrorClear();
  // Deleted with Delete, it goes with its step, and undo brings it back.
  layer->Select(layer->FindByDict(sticky));
  ASSERT_TRUE(layer->OnKeyDelete(MOUSE_MODE_HAND));
  EXPECT_STREQ(undoLabel(), "delete sticky note");
  EXPECT_FALSE(layer->HasSelection());
  EXPECT_EQ(zpDocFindAnnotPage(pdf, sticky), -1);
  ASSERT_EQ(undo(), 1) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocFindAnnotPage(pdf, sticky), 0);
}

}  // namespace

namespace {

TEST_F(NoteDragTest, TheSelectedStampIsNamedByItsStandardIndexAndTheBrushCacheHolds99Colours) {
  int user = 7;
  layer->Select(object(0));
  EXPECT_EQ(layer->GetSelectedStampIndex(&user), -1);
  EXPECT_EQ(user, -1);
  layer->Select(object(2));  // Approved, the first standard stamp
  EXPECT_EQ(layer->GetSelectedStampIndex(&user), 0);
  const wxBrush* white = layer->GetWhiteBrush();
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(layer->GetSharedBrush(0xFFFFFF), white);
  EXPECT_NE(layer->GetFieldBrush(), nullptr);
  for (uint32_t colour = 1; colour <= 97; colour++) EXPECT_NE(layer->GetSharedBrush(colour), nullptr) << colour;
  // 99 held: a new colour gets none, one held still has its own.
  EXPECT_EQ(layer->GetSharedBrush(0x123456), nullptr);
  EXPECT_EQ(layer->GetSharedBrush(42), layer->GetSharedBrush(42));
  EXPECT_NE(layer->GetSharedBrush(42), nullptr);
}

}  // namespace
