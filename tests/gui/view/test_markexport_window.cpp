// The mark-for-export mode in a real window under Xvfb: a rectangle rebuilds the characters drawn in
// it into a new text box marked for export (one undo step), the view hatches the marked box and
// frames the others, and a Ctrl+click on a block rebuilds it (only in that mode). pdftotext and qpdf
// judge the saved file; the screen's pixels show the hatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/image.h>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/bandtracker.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/screenshot_testutil.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "tool_testutil.h"
#include "text/zppagegalleys.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_MARKEXPORT_WINDOW_TEST";

// The mode is the preference record's switch for the whole process: on for one test.
struct MarkForExportMode {
  explicit MarkForExportMode(int on) { GetAppPrefs()->markForExport = on; }
  ~MarkForExportMode() { GetAppPrefs()->markForExport = 0; }
};

class MarkExportWindow : public ObjWindowTest {
 protected:
  MarkExportWindow() : ObjWindowTest(kInner) {}

  void SetUp() override {
    ObjWindowTest::SetUp();
    if (!world) return;
    const std::string content =
        "BT /F1 12 Tf 72 700 Td (Alpha beta gamma) Tj ET\nBT /F1 12 Tf 72 400 Td (Other words stay) Tj ET";
    file = timesPageFile("boxes.pdf", content);
    shown = std::make_unique<doctest::OpenedAndShown>(file);
    ASSERT_TRUE(shown->ready) << dvkErrorGetMessage();
    view = shown->file.view;
    ASSERT_EQ(view->SetZoom(1.0, ZOOM_FREE), 0);
    ASSERT_TRUE(view->GoToPage(0, 1));
    view->SelectTextEditMode();
    // A press on the page prepares its text blocks, as the first click of the tool does.
    click(*view, at(*view, 400, 100));
    world->messages.clear();
  }
  void TearDown() override { shown.reset(); }

  // The page's boxes that hold text, the one with the word and the number marked for export.
  ZPTextGalley* boxWith(const char16_t* word, int* marked = nullptr) {
    ZPPage* page = zpDocGetLoadedPage(shown->file.pdf, 0);
    int32_t count = 0;
    ZPTextGalley** boxes = page ? zpPageGetGalleys(page, &count) : nullptr;
    ZPTextGalley* found = nullptr;
    if (marked) *marked = 0;
    for (int32_t i = 0; boxes && i < count; i++) {
      ZPTextGalley* g = boxes[i];
      if (!g || g->removed || !g->firstLine) continue;
      if (marked && zpGalleyGetAttrInt(g, "MarkForExport")) ++*marked;
      std::u16string text;
      for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next)
        for (int32_t k = 0; k < l->count; k++) text += char16_t(zpTLGetUnichar(l, k));
      if (text.find(word) != std::u16string::npos) found = g;
    }
    free(boxes);
    return found;
  }

  // How many pixels of the box's area on the screen have the hatch's colour.
  int hatchPixels(const wxImage& shot, ZPTextGalley* box) {
    ZPRect r{0, 0, 0, 0};
    zpGroupGetBBox(box, &r);
    const ViewRect c = BandClientRect(view, 0, r, 0);
    int n = 0;
    for (int y = std::max(c.top, 0); y <= c.bottom && y < shot.GetHeight(); y++)
      for (int x = std::max(c.left, 0); x <= c.right && x < shot.GetWidth(); x++)
        if (shot.GetRed(x, y) == 110 && shot.GetGreen(x, y) == 230 && shot.GetBlue(x, y) == 255) n++;
    return n;
  }

  std::string saveText(const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), shown->file.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return runStdout("pdftotext " + q(out) + " - 2>/dev/null").out;
  }

  std::string file;
  std::unique_ptr<doctest::OpenedAndShown> shown;
  COrvaloUnekView* view = nullptr;
};

TEST_F(MarkExportWindow, ARectangleRebuildsItsCharactersIntoABoxMarkedForExportAndHatched) {
  if (!doctest::OnTheDisplay(kInner)) return;
  MarkForExportMode on(1);
  CTextEditor* editor = view->GetTextEditor();
  ZPTextGalley* old = boxWith(u"Alpha");
  ASSERT_NE(old, nullptr);
  ZPSelect* select = zpDocGetSelect(shown->file.pdf);
  const ZPRect around{715, 60, 690, 300};  // top, left, bottom, right: around the top line
  editor->RebuildTextBox(around);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Rebuild Text Box");
  int marked = 0;
  ZPTextGalley* rebuilt = boxWith(u"Alpha", &marked);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, old);
  EXPECT_TRUE(old->removed);
  EXPECT_NE(zpGalleyGetAttrInt(rebuilt, "MarkForExport"), 0);
  EXPECT_EQ(marked, 1) << "the other box is not marked";
  EXPECT_TRUE(shown->file.doc->IsModified());

  // The marked box is hatched; the other one only framed. The caret's block keeps its own marks:
  // the editor lets go of it first.
  editor->EndEditing();
  view->RedrawAll();
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  const wxImage shot = CanvasShot(view->GetCanvas());
  EXPECT_GT(hatchPixels(shot, rebuilt), 20);
  ZPTextGalley* other = boxWith(u"Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(hatchPixels(shot, other), 0);

  const std::string text = saveText("rebuilt.pdf");
  EXPECT_NE(text.find("Alpha beta gamma"), std::string::npos) << text;
  EXPECT_NE(text.find("Other words stay"), std::string::npos) << text;

  // One step gives the old box back, unmarked.
  view->OnEditUndo();
  EXPECT_FALSE(old->removed);
  boxWith(u"Alpha", &marked);
  EXPECT_EQ(marked, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(MarkExportWindow, ACtrlClickRebuildsTheBlockOnlyInTheMode) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ZPSelect* select = zpDocGetSelect(shown->file.pdf);
  ZPTextGalley* old = boxWith(u"Other");
  ASSERT_NE(old, nullptr);
  const ViewPoint on = at(*view, 90, 403);
  auto ctrlClick = [&] {
    // As between a user's clicks, the page is drawn again first.
    ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
    view->OnLButtonDown(kDown | COrvaloUnekView::MOUSE_KEY_CONTROL, on);
    view->OnLButtonUp(COrvaloUnekView::MOUSE_KEY_CONTROL, on);
  };
  ctrlClick();
  EXPECT_FALSE(old->removed) << "outside the mode a Ctrl+click only places the caret";
  ASSERT_NE(view->GetTextEditor()->Cursor().CaretLine(), nullptr);
  EXPECT_EQ(view->GetTextEditor()->Cursor().CaretLine()->galley, old);

  MarkForExportMode on1(1);
  ctrlClick();
  EXPECT_TRUE(old->removed);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Rebuild Text Box");
  ZPTextGalley* rebuilt = boxWith(u"Other");
  ASSERT_NE(rebuilt, nullptr);
  ASSERT_NE(view->GetTextEditor()->Cursor().CaretLine(), nullptr);
  EXPECT_EQ(view->GetTextEditor()->Cursor().CaretLine()->galley, rebuilt) << "the new box is the edited one";
  const std::string text = saveText("clicked.pdf");
  EXPECT_NE(text.find("Other words stay"), std::string::npos) << text;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
