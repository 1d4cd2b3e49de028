// The frame marks of a page's own text in the in-place text editor, in a real window under Xvfb: a
// box that holds its one line shows no overset square, also when opened again from a save, and a
// press just inside the line's end is the text's rather than the frame's handle.
#include <gtest/gtest.h>

#include <string>

#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/texteditor.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "pdf_bytes_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEBOX_LINKS_WINDOW_TEST";

class TextBoxMarksWindow : public ObjWindowTest {
 protected:
  TextBoxMarksWindow() : ObjWindowTest(kInner) {}

  // The file's page shown at 100 % in the Text edit tool, the block at (90, 504) clicked into: its
  // editor, NULL (with a failure) when no caret came.
  static CTextEditor* enterLine(doctest::OpenedFile& opened) {
    EXPECT_NE(opened.pdf, nullptr);
    if (!opened.pdf) return nullptr;
    COrvaloUnekView& view = *opened.view;
    EXPECT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
    EXPECT_TRUE(view.GoToPage(0, 1));
    view.SelectMouseMode(MOUSE_MODE_TEXT_EDIT, false);
    click(view, at(view, 90, 504));
    CTextEditor* te = view.GetTextEditor();
    EXPECT_NE(te->Cursor().CaretLine(), nullptr) << dvkErrorGetMessage();
    return te->Cursor().CaretLine() ? te : nullptr;
  }
};

TEST_F(TextBoxMarksWindow, AOneLineBoxShowsNoOversetSquareAndItsLineEndIsTheTexts) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // One line of Helvetica 12 from x 72 ("Beta box text." ends at 145.38): as a hand-written page
  // draws it, and as reportlab's drawString does (the font set in a block of its own, the line
  // moved to the next one after it).
  const char* const contents[] = {
      "BT /F1 12 Tf 72 500 Td (Beta box text.) Tj ET",
      "BT /F1 12 Tf 14.4 TL ET\nBT 1 0 0 1 72 500 Tm (Beta box text.) Tj T* ET",
  };
  int n = 0;
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    const std::string text = content;
    const std::string file = dir.file("line" + std::to_string(n++) + ".pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    doctest::OpenedFile opened(file, true);
    CTextEditor* entered = enterLine(opened);
    ASSERT_NE(entered, nullptr);
    CTextEditor& te = *entered;
    COrvaloUnekView& view = *opened.view;
    ZPTextGalley* box = te.Cursor().CaretLine()->galley;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(TextBoxOverflows(box));
    ASSERT_EQ(te.FrameMarks().size(), 1u);
    EXPECT_FALSE(te.FrameMarks()[0]->oversetShown);

    // Two points inside the end of the line, on its middle: the text's, not the frame's handle.
    const ViewPoint end = at(view, 145.38f, 504);
    const ViewPoint inside{end.x - 2, end.y};
    EXPECT_EQ(te.HitTestFrameMarks(inside), 0);
    click(view, inside);
    EXPECT_EQ(te.FrameHit(), 0);
    EXPECT_FALSE(view.IsLinkDragging());
    // The frame's own line still takes the right edge's handle (asked before another document
    // opens: the view of this one may then leave editing and drop its marks).
    ASSERT_EQ(te.FrameMarks().size(), 1u);
    const ViewRect frame = te.FrameMarks()[0]->frameRect;
    EXPECT_EQ(te.HitTestFrameMarks(ViewPoint{frame.right, (frame.top + frame.bottom) / 2}), 6);
    // A character typed at the end, saved with its box and opened again: the box (now drawn from
    // its saved rectangle) holds its line still.
    {
      ASSERT_TRUE(te.OnChar(uint32_t('!')));
      te.CheckTypedRun();
      const std::string saved = dir.file("saved" + std::to_string(n) + ".pdf");
      ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0);
      doctest::OpenedFile again(saved, true);
      CTextEditor* other = enterLine(again);
      ASSERT_NE(other, nullptr);
      EXPECT_FALSE(TextBoxOverflows(other->Cursor().CaretLine()->galley));
      EXPECT_EQ(other->HitTestFrameMarks(inside), 0);
    }
  }
}

}  // namespace
