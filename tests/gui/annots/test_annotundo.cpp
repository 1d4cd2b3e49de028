// Undoing the addition of an annotation made from the view: the step names the annotation's
// dictionary, and undo takes the annotation, its pop-up and the layer's object away, also after
// the page's objects have gone and come back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zphighlight.h"
#include "annots/popup_testutil.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

class AnnotUndoTest : public ::testing::Test {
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
    const std::string path = dir.path + "/undo.pdf";
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R] >>",
                             "<< /Type /Annot /Subtype /Square /Rect [150 150 250 200] >>"}));
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
    view = std::make_unique<COrvaloUnekView>();
    view->AttachPdf(pdf, "", "");
    layer = view->GetAnnotMaster();
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    view.reset();
    if (pdf) zpDocClose(pdf);
    dvkErrorClear();
  }
  int32_t annotCount() {
    ZPPage* page = zpDocGetPage(pdf, 0);
    const int32_t n = page ? zpPageGetAnnotCount(page) : -1;
    if (page) zpPageRelease(page);
    return n;
  }
  // A highlight with its note, its layer object and its "add highlight" step, as the view makes it.
  ZPDict* addHighlight() {
    view->BuildPageAnnotations(0);
    ZPPage* page = zpDocGetPage(pdf, 0);
    const ZPQuad line{{{20, 300}, {20, 312}, {120, 312}, {120, 300}}};
    ZPRect bounds{};
    dvkQuadBounds(&bounds, &line);
    const ZPRect popup = zpHighlightPopupRect(bounds);
    ZPAnnot* annot = zpPageAddHighlight(page, &line, 1, nullptr, nullptr, 1, &popup);
    zpPageRelease(page);
    if (!annot) return nullptr;
    AnnotNoteInit init{};
    init.rect = &bounds;
    init.quad = &line;
    init.master = layer;
    init.popupRect = popup;
    init.view = view.get();
    init.annot = annot;
    init.kind = ZPANNOT_HIGHLIGHT;
    init.page = 0;
    auto* note = new CAnnotNote(init);
    EXPECT_EQ(COrvaloUnekView::RecordNoteCreateUndo(view.get(), note, annot->dict, "add highlight"), 0);
    return annot->dict;
  }
  // The document saved in the test's folder, checked by qpdf; its path.
  std::string saveChecked(const std::string& name) {
    const std::string out = dir.path + "/" + name;
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    if (have("qpdf")) {
      EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    }
    return out;
  }
  // The newest step undone as the view undoes it, the engine's part and then the layer's: 1 when
  // the layer's part was done, 0 when the step was not the layer's, else -1 or the error code.
  int undo() {
    ZPUndoInfo* info = zpSelectUndoForView(zpDocGetSelect(pdf));
    if (!info) return -1;
    bool handled = false;
    const int rc = UndoAnnotationLayerStep(view.get(), info, &handled);
    zpUndoInfoFree(info);
    return rc ? rc : handled ? 1 : 0;
  }
};

TEST_F(AnnotUndoTest, UndoTakesTheHighlightItsNoteAndItsObjectAway) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  ZPDict* dict = addHighlight();
  ASSERT_NE(dict, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(), 3);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(pdf)), "add highlight");
  ASSERT_EQ(undo(), 1) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(), 1);
  // Without a renderer the view draws its pages again whole, and their objects are built anew
  // from what the page now holds.
  if (!layer->IsPageBuilt(0)) view->BuildPageAnnotations(0);
  EXPECT_EQ(layer->FindByDict(dict), nullptr);
  EXPECT_EQ(layer->GetObjectCount(), 1);  // the square's
  const std::string out = saveChecked("undone.pdf");
  if (have("mutool")) {
    const std::string objects = run("mutool show " + q(out) + " grep").out;
    EXPECT_EQ(objects.find("/Highlight"), std::string::npos);
    EXPECT_EQ(objects.find("/Popup"), std::string::npos);
  }
}

TEST_F(AnnotUndoTest, UndoFindsTheHighlightAfterItsPageObjectsWereBuiltAgain) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  ZPDict* dict = addHighlight();
  ASSERT_NE(dict, nullptr) << dvkErrorGetMessage();
  // The page leaves the view and comes back: the object the step was recorded with is gone.
  const int32_t pages[1] = {0};
  layer->RemovePages(pages, 1);
  view->BuildPageAnnotations(0);
  ASSERT_NE(layer->FindByDict(dict), nullptr);
  ASSERT_EQ(undo(), 1) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(), 1);
  EXPECT_EQ(layer->FindByDict(dict), nullptr);
  // Undone when the annotation is no more (its page deleted, or taken back already): nothing is
  // left to take back, nothing else changes, and no error is shown.
  ZPUndoInfo info{};
  info.uiType = ZPUNDO_ANNOT_ADD;
  info.uiObject2 = dict;
  bool handled = false;
  EXPECT_EQ(UndoAnnotationLayerStep(view.get(), &info, &handled), 0);
  EXPECT_TRUE(handled);
  EXPECT_EQ(annotCount(), 1);
  // Another kind of step is not the layer's.
  info.uiType = ZPUNDO_MOVE;
  EXPECT_EQ(UndoAnnotationLayerStep(view.get(), &info, &handled), 0);
  EXPECT_FALSE(handled);
  // A deletion step whose object the layer no longer keeps is refused without touching it.
  info.uiType = ZPUNDO_ANNOT_DELETE;
  info.uiObject = &info;
  EXPECT_EQ(UndoAnnotationLayerStep(view.get(), &info, &handled), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_TRUE(handled);
}

TEST_F(AnnotUndoTest, ADeletedHighlightIsItsOwnStepAndUndoBringsBackTheSameObjectWithItsNote) {
  if (!zpDocGetSelect(pdf)) GTEST_SKIP() << "the document has no undo stack";
  ZPDict* dict = addHighlight();
  ASSERT_NE(dict, nullptr) << dvkErrorGetMessage();
  auto* note = dynamic_cast<CAnnotNote*>(layer->FindByDict(dict));
  ASSERT_NE(note, nullptr);
  ASSERT_EQ(note->Delete(false), 0) << dvkErrorGetMessage();
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(pdf)), "delete highlight");
  EXPECT_EQ(annotCount(), 1);
  EXPECT_EQ(layer->FindByDict(dict), nullptr);
  EXPECT_TRUE(layer->IsRemoved(note));
  // The page leaving the view does not take the kept object along.
  const int32_t pages[1] = {0};
  layer->RemovePages(pages, 1);
  view->BuildPageAnnotations(0);
  ASSERT_TRUE(layer->IsRemoved(note));

  ASSERT_EQ(undo(), 1) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(), 3);
  EXPECT_FALSE(layer->IsRemoved(note));
  EXPECT_EQ(layer->FindByDict(note->m_pDict), note);
  EXPECT_TRUE(note->HasPopup());
  // Saved, the highlight and its note name each other again.
  const std::string out = saveChecked("restored.pdf");
  if (have("mutool")) {
    const HighlightPopupLinks links = mutoolHighlightPopup(out);
    EXPECT_TRUE(links.highlightNamesPopup) << links.highlight;
    EXPECT_TRUE(links.popupNamesHighlight) << links.popup;
  }
  // Our own reader finds the pair again.
  ZPDoc* back = zpDocOpen(out.c_str());
  ASSERT_NE(back, nullptr);
  ZPPage* page = zpDocGetPage(back, 0);
  ASSERT_NE(page, nullptr);
  int withPopup = 0;
  for (ZPAnnot* a = zpPageGetAnnotList(page); a; a = a->next)
    if (a->kind == ZPANNOT_HIGHLIGHT && zpAnnotHasPopup(a)) withPopup++;
  EXPECT_EQ(withPopup, 1);
  zpPageRelease(page);
  zpDocClose(back);
  // Then the addition's step: undone too, nothing is left.
  ASSERT_EQ(undo(), 1) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(), 1);
}

}  // namespace
