// The page view's annotation layer on a hand-written file: the objects a page's annotations and
// shown form fields get, the selection the list pane asks for before a page is built, what goes
// with a page, the hand's press, and the undo records of the layer's objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Page 1: a Text note, a Link, a Square, a text field and a hidden text field; page 2: a Square.
std::string layerFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [20 350 40 370] /T (Ann) /Subj (Sub) /M (D:20260101) "
      "/Contents (A note\\rsecond line) >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 300 120 320] /A << /S /URI /URI (https://example.org/) >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [150 150 250 200] /C [1 0 0] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 50 220 74] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /Rect [20 10 220 34] /F 2 /P 3 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [10 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] >>",
  });
}

class AnnotLayerTest : public ::testing::Test {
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
    const std::string path = dir.path + "/layer.pdf";
    writeFile(path, layerFile());
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
    view = std::make_unique<COrvaloUnekView>();
    view->AttachPdf(pdf, "", "");
    layer = view->GetAnnotMaster();
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    dvkMallocFailAfter(0);
    view.reset();  // the layer gives its pages back before the document goes
    if (pdf) zpDocClose(pdf);
    dvkErrorClear();
  }
  // The annotation dictionary at index of the page's Annots.
  ZPDict* annot(int32_t page, int32_t index) {
    ZPPage* p = zpDocGetPage(pdf, page);
    ZPDict* d = zpPageGetAnnot(p, index);
    zpPageRelease(p);
    return d;
  }
  std::vector<CAnnotMovableRect*> objectsOf(int32_t page) {
    std::vector<CAnnotMovableRect*> out;
    for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nPage == page) out.push_back(o);
    return out;
  }
};

TEST_F(AnnotLayerTest, APageGetsANoteForEachParsedAnnotationAndAWidgetForEachShownField) {
  view->BuildPageAnnotations(0);
  EXPECT_TRUE(layer->IsPageBuilt(0));
  EXPECT_FALSE(layer->IsPageBuilt(1));
  // The link is clicked through its hit window, not the layer; the hidden field shows nothing.
  const struct {
    int32_t index;
    int objType;  // 0: no object
    uint8_t kind;
  } table[] = {
      {0, ANNOT_OBJ_NOTE, ZPANNOT_TEXT},  {1, 0, 0}, {2, ANNOT_OBJ_NOTE, ZPANNOT_SQUARE},
      {3, ANNOT_OBJ_WIDGET, ZPANNOT_WIDGET}, {4, 0, 0},
  };
  for (const auto& row : table) {
    ZPDict* dict = annot(0, row.index);
    ASSERT_NE(dict, nullptr) << row.index;
    CAnnotMovableRect* o = layer->FindByDict(dict);
    EXPECT_EQ(view->IsAnnotationInLayer(dict), row.objType != 0) << row.index;
    if (!row.objType) continue;
    ASSERT_NE(o, nullptr) << row.index;
    EXPECT_EQ(o->m_nObjType, row.objType) << row.index;
    EXPECT_EQ(o->m_nKind, row.kind) << row.index;
    EXPECT_EQ(o->m_nPage, 0) << row.index;
  }
  EXPECT_EQ(objectsOf(0).size(), 3u);
  EXPECT_TRUE(objectsOf(1).empty());

  auto* note = dynamic_cast<CAnnotNote*>(layer->FindByDict(annot(0, 0)));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetContents(), u"A note\r\nsecond line");
  EXPECT_EQ(note->GetAuthor(), u"Ann");
  EXPECT_EQ(note->GetSubject(), u"Sub");
  EXPECT_EQ(note->GetDate(), u"D:20260101");
  EXPECT_FLOAT_EQ(note->m_rect.top, 370);
  EXPECT_FLOAT_EQ(note->m_rect.left, 20);
  auto* field = dynamic_cast<CAnnotWidget*>(layer->FindByDict(annot(0, 3)));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->m_nFieldType, 2);
  EXPECT_FLOAT_EQ(field->m_rect.right, 220);

  // Built again, the page has the same objects once.
  view->BuildPageAnnotations(0);
  EXPECT_EQ(objectsOf(0).size(), 3u);
}

TEST_F(AnnotLayerTest, ASelectionAskedForBeforeThePageWasBuiltIsMadeWhenItIs) {
  ZPDict* square = annot(0, 2);
  EXPECT_EQ(view->SelectAnnotationInLayer(square), 0);
  EXPECT_EQ(view->GetPendingAnnotSelection(), square);
  EXPECT_FALSE(layer->HasSelection());
  view->BuildPageAnnotations(0);
  EXPECT_TRUE(layer->HasSelection());
  EXPECT_EQ(layer->GetSelectedDict(), square);
  EXPECT_EQ(view->GetPendingAnnotSelection(), nullptr);
  // An object that exists is selected at once.
  ZPDict* text = annot(0, 0);
  EXPECT_EQ(view->SelectAnnotationInLayer(text), 1);
  EXPECT_EQ(layer->GetSelectedDict(), text);
  // A note tool keeps the selection; another tool drops it, and only the hand, text and object
  // tools let objects take the mouse.
  const struct {
    int mode;
    bool kept, interactive;
  } modes[] = {{31, true, false}, {MOUSE_MODE_HAND, true, true}, {MOUSE_MODE_OBJECT, false, true},
               {MOUSE_MODE_ZOOM, false, false}};
  for (const auto& row : modes) {
    layer->Select(layer->FindByDict(text));
    view->SetMouseMode(row.mode, false);
    EXPECT_EQ(layer->HasSelection(), row.kept) << row.mode;
    EXPECT_EQ(layer->IsInteractive(), row.interactive) << row.mode;
  }
  // Ending the page or clearing the layer drops a selection still waiting.
  EXPECT_EQ(view->SelectAnnotationInLayer(annot(1, 0)), 0);
  view->EndAnnotationPage();
  EXPECT_EQ(view->GetPendingAnnotSelection(), nullptr);
}

TEST_F(AnnotLayerTest, APageThatGoesTakesItsObjectsAndTheSelectionWithIt) {
  view->BuildPageAnnotations(0);
  view->BuildPageAnnotations(1);
  ASSERT_EQ(objectsOf(1).size(), 1u);
  layer->Select(layer->FindByDict(annot(0, 2)));
  ASSERT_TRUE(layer->HasSelection());

  ZPPage* first = zpDocGetPage(pdf, 0);
  view->RemoveAnnotationPage(first);
  zpPageRelease(first);
  EXPECT_TRUE(objectsOf(0).empty());
  EXPECT_EQ(objectsOf(1).size(), 1u);
  EXPECT_FALSE(layer->HasSelection());
  EXPECT_FALSE(layer->IsPageBuilt(0));
  EXPECT_EQ(layer->GetPages().count(0), 0u);

  // A selected object of a page listed for removal goes with it.
  layer->Select(objectsOf(1).front());
  const int32_t second = 1;
  layer->RemovePages(&second, 1);
  EXPECT_EQ(layer->GetFirstObject(), nullptr);
  EXPECT_FALSE(layer->HasSelection());
  EXPECT_TRUE(layer->GetPages().empty());

  // The document's close clears everything.
  view->BuildPageAnnotations(0);
  view->SelectAnnotationInLayer(annot(1, 0));
  view->ClearAnnotationLayer();
  EXPECT_EQ(layer->GetFirstObject(), nullptr);
  EXPECT_EQ(view->GetPendingAnnotSelection(), nullptr);
}

TEST_F(AnnotLayerTest, TheHandSelectsTheObjectUnderThePressAndNoteToolsDrawOnlyInAWindow) {
  ASSERT_EQ(view->SetCurPage(0), 1);
  view->BuildPageAnnotations(0);
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const ViewPoint onSquare = layout.PageToScreenPoint(0, ZPPoint{200, 175});
  const ViewPoint onField = layout.PageToScreenPoint(0, ZPPoint{100, 60});
  const ViewPoint away = layout.PageToScreenPoint(0, ZPPoint{300, 300});
  ZPDict* square = annot(0, 2);
  const struct {
    const char* what;
    int mode;
    ViewPoint point;
    bool taken;
    ZPDict* selected;
    int error;
  } table[] = {
      {"hand on the square", MOUSE_MODE_HAND, onSquare, true, square, 0},
      {"hand away from objects", MOUSE_MODE_HAND, away, false, nullptr, 0},
      // A field is filled through its window in the hand tool, not selected.
      {"hand on the field", MOUSE_MODE_HAND, onField, false, nullptr, 0},
      {"rectangle note tool on the square", 31, onSquare, true, square, 0},
      // A view without its window has nowhere to draw a comment: the press is not taken.
      {"rectangle note tool away", 31, away, false, nullptr, 0},
      {"zoom tool", MOUSE_MODE_ZOOM, onSquare, false, nullptr, 0},
  };
  // The view leaves a press on a field to the field (its window).
  EXPECT_TRUE(layer->HitWidget(onField));
  EXPECT_FALSE(layer->HitWidget(onSquare));
  // The hand's "layer first": a field or a note takes the press; elsewhere the selection goes.
  EXPECT_TRUE(view->AnnotationLayerTakesPress(MOUSE_MODE_HAND, onField));
  EXPECT_TRUE(view->AnnotationLayerTakesPress(MOUSE_MODE_HAND, onSquare));
  EXPECT_EQ(layer->GetSelectedDict(), square);
  EXPECT_FALSE(view->AnnotationLayerTakesPress(MOUSE_MODE_HAND, away));
  EXPECT_FALSE(layer->HasSelection());
  for (const auto& row : table) {
    layer->Deselect();
    dvkErrorClear();
    EXPECT_EQ(layer->OnLButtonDown(row.mode, row.point), row.taken) << row.what;
    EXPECT_EQ(layer->GetSelectedDict(), row.selected) << row.what;
    EXPECT_EQ(dvkErrorGetCode(), row.error) << row.what;
  }
}

TEST_F(AnnotLayerTest, EachUndoRecordIsPushedWithItsTypeLabelPageAndRectangle) {
  ZPSelect* select = zpDocGetSelect(pdf);
  if (!select) GTEST_SKIP() << "the document has no undo stack";
  ASSERT_EQ(view->SetCurPage(1), 1);
  view->BuildPageAnnotations(0);
  auto* note = dynamic_cast<CAnnotNote*>(layer->FindByDict(annot(0, 2)));
  auto* widget = dynamic_cast<CAnnotWidget*>(layer->FindByDict(annot(0, 3)));
  ASSERT_TRUE(note && widget);
  int data = 0;
  const struct {
    const char* label;
    uint16_t type;
    std::function<int()> record;
    void* object;
    void* object2;
    int32_t page;
    float top;
  } table[] = {
      {"add form element", 57, [&] { return view->RecordAnnotUndo(widget, "add form element"); }, widget, nullptr, 0,
       74},
      {"delete form element", 58, [&] { return view->RecordWidgetUndo(widget, "delete form element"); }, widget,
       nullptr, 0, 74},
      {"add square", 55, [&] { return COrvaloUnekView::RecordNoteCreateUndo(view.get(), note, &data, "add square"); },
       note, &data, 1, 200},
      {"delete square", 56, [&] { return view->RecordNoteUndo(note, "delete square"); }, note, nullptr, 1, 200},
  };
  for (const auto& row : table) {
    ASSERT_EQ(row.record(), 0) << row.label << ": " << dvkErrorGetMessage();
    ZPUndoRecord* r = zpSelectUndoPeek(select);
    ASSERT_NE(r, nullptr) << row.label;
    EXPECT_EQ(r->type, row.type) << row.label;
    EXPECT_STREQ(r->label, row.label);
    EXPECT_EQ(r->data, row.object) << row.label;
    EXPECT_EQ(r->object2, row.object2) << row.label;
    EXPECT_EQ(r->page, row.page) << row.label;
    EXPECT_FLOAT_EQ(r->rect.top, row.top) << row.label;
  }
}

TEST_F(AnnotLayerTest, AnUndoPoolThatGivesNoRecordLeavesTheErrorAndPushesNothing) {
  ZPSelect* select = zpDocGetSelect(pdf);
  if (!select) GTEST_SKIP() << "the document has no undo stack";
  view->BuildPageAnnotations(0);
  auto* note = dynamic_cast<CAnnotNote*>(layer->FindByDict(annot(0, 0)));
  ASSERT_NE(note, nullptr);
  ZPUndoRecord* before = zpSelectUndoPeek(select);
  dvkErrorClear();
  dvkMallocFailAfter(1);
  const int rc = view->RecordNoteUndo(note, "delete sticky note");
  dvkMallocFailAfter(0);
  EXPECT_EQ(rc, DVK_ERR_NO_MEMORY);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(zpSelectUndoPeek(select), before);
  // Nothing to record for: an error, and nothing pushed.
  dvkErrorClear();
  EXPECT_NE(view->RecordNoteUndo(nullptr, "delete sticky note"), 0);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpSelectUndoPeek(select), before);
}

}  // namespace
