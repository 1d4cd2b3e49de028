// The text attribute operations in a real window under Xvfb, on files whose text boxes tvtool made
// at test time. The editor is pointed at the first word of a box through its public members (as
// a click would leave it), the operations and the frame's commands run, and the saved file shows
// the result to pdftotext, pdffonts and pdftoppm: the word changed, the rest of the page did not,
// and one undo step puts it back. Text blocks picked with the Object tool take the same commands
// over their whole text, as one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlselect_attribs.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "platform/gui/cmdui.h"
#include "raster_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptlselect.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTATTRIBS_WINDOW_TEST";

class TextAttribsWindow : public TextEditWindowTest {
 protected:
  TextAttribsWindow() : TextEditWindowTest(kInner) {}
};

TEST_F(TextAttribsWindow, EditorOperationsChangeTheSelectedWordOnlyAndUndoInOneStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  const pdftotextwords::Word alpha = word(file, "Alpha"), beta = word(file, "beta");
  ASSERT_GT(height(alpha), 6);
  struct Row {
    const char* name;
    const char* label;
    std::function<void(CTextEditor&)> apply;
    std::function<void(const std::string& before, const std::string& changed)> check;
  } rows[] = {
      {"size", "font size", [](CTextEditor& e) { e.SetFontSize(24); },
       [&](const std::string&, const std::string& changed) {
         EXPECT_GT(height(word(changed, "Alpha")), height(alpha) * 1.6);
         EXPECT_NEAR(height(word(changed, "beta")), height(beta), 0.5);
       }},
      {"underline", "Underline", [](CTextEditor& e) { e.SetDecoration(e.Cursor().Selection(), 0); },
       [&](const std::string& before, const std::string& changed) {
         // A line under "Alpha" only: more dark pixels in the band just above the bottom of its
         // descenders, and as many as before under "beta".
         const int top = int(alpha.yMax) - 4, bottom = int(alpha.yMax);
         EXPECT_GT(darkPixels(changed, int(alpha.xMin), top, int(alpha.xMax), bottom, "u1"),
                   darkPixels(before, int(alpha.xMin), top, int(alpha.xMax), bottom, "u0") + 10);
         EXPECT_EQ(darkPixels(changed, int(beta.xMin) + 1, top, int(beta.xMax), bottom, "u3"),
                   darkPixels(before, int(beta.xMin) + 1, top, int(beta.xMax), bottom, "u2"));
       }},
      {"letter spacing", "letter space", [](CTextEditor& e) { e.SetLetterSpacing(300); },
       [&](const std::string&, const std::string& changed) {
         // The spaced letters of "Alpha" push "beta" along; "beta" keeps its own spacing.
         const pdftotextwords::Word moved = word(changed, "beta");
         EXPECT_GT(moved.xMin, beta.xMin + 10);
         EXPECT_NEAR(moved.xMax - moved.xMin, beta.xMax - beta.xMin, 0.5);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    doctest::OpenedFile opened(file, true);
    ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
    COrvaloUnekView& view = *opened.view;
    CTextEditor* editor = editAlpha(view);
    ASSERT_NE(editor, nullptr);
    ZPSelect* select = zpDocGetSelect(opened.pdf);
    const std::string before = save(opened, std::string(r.name) + "-before.pdf");
    r.apply(*editor);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), r.label);
    EXPECT_TRUE(opened.doc->IsModified());
    EXPECT_NE(editor->Cursor().Selection(), nullptr);  // the word stays selected
    const std::string changed = save(opened, std::string(r.name) + "-changed.pdf");
    r.check(before, changed);
    EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
    // The other box, a third of the page down, is drawn as it was.
    EXPECT_TRUE(sameBelow(before, changed, 300, r.name));
    // The change is one undo step.
    view.OnEditUndo();
    EXPECT_FALSE(zpSelectCanUndo(select));
    view.ResetMouseMode();
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextAttribsWindow, FrameCommandsFollowTheEditedTextAndTheBoxesShowAndSetItsSizeAndFont) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Nothing edited and nothing picked: the styles are off, and Bold does nothing.
  EXPECT_FALSE(update(IDC_BOLD, &CMainFrame::OnUpdateTextStyle).enabled);
  EXPECT_FALSE(update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize).enabled);
  world->frame->OnBold();
  EXPECT_FALSE(zpSelectCanUndo(select));

  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  CCmdUIState bold = update(IDC_BOLD, &CMainFrame::OnUpdateTextStyle);
  EXPECT_TRUE(bold.enabled);
  EXPECT_EQ(bold.check, 0);
  world->frame->OnBold();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font weight");
  EXPECT_EQ(update(IDC_BOLD, &CMainFrame::OnUpdateTextStyle).check, 1);
  EXPECT_EQ(update(IDC_ITALIC, &CMainFrame::OnUpdateTextStyle).check, 0);
  // Hyphenation is switched off and on again for the caret's paragraph.
  EXPECT_EQ(update(ID_TEXT_NOHYPHENATE, &CMainFrame::OnUpdateNoHyphenate).check, 0);
  world->frame->OnNoHyphenate();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "NoHyphenate");
  EXPECT_EQ(update(ID_TEXT_NOHYPHENATE, &CMainFrame::OnUpdateNoHyphenate).check, 1);
  world->frame->OnNoHyphenate();
  EXPECT_EQ(update(ID_TEXT_NOHYPHENATE, &CMainFrame::OnUpdateNoHyphenate).check, 0);
  // Lists and indents need the edited text; alignment shows the paragraph's.
  EXPECT_TRUE(update(ID_INDENT_PARAGRAPHS, &CMainFrame::OnUpdateIndent).enabled);
  EXPECT_EQ(update(1720, &CMainFrame::OnUpdateParagraphAlign).check, 1);

  // The size box shows the size of the selected word; a size typed into it applies.
  TextSizeBox* box = FindTextSizeBox(world->frame);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize).enabled);
  EXPECT_EQ(box->CurrentText(), "12");
  box->ChangeValue("20");
  world->frame->OnFontSize();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font size");
  const std::string sized = save(opened, "sized.pdf");
  EXPECT_NEAR(height(word(sized, "Alpha")), height(word(sized, "beta")) * 20 / 12, 2.5);
  update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize);
  EXPECT_EQ(box->CurrentText(), "20");
  // A size below one point is no size.
  box->ChangeValue("0.5");
  world->frame->OnFontSize();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font size");
  EXPECT_NEAR(height(word(save(opened, "same.pdf"), "Alpha")), height(word(sized, "Alpha")), 0.1);

  // The font box shows the word's font (Bold gave it the standard Times-Bold); choosing that font
  // again changes nothing, another one changes the word's font.
  TextFontBox* fonts = FindTextFontBox(world->frame);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->CurrentName(), "Times-Bold");
  fonts->Refill();
  int same = -1, other = -1;
  for (unsigned i = 0; i < fonts->GetCount(); i++) {
    const std::string name = fonts->EntryName(i);
    if (name == "Times-Bold" && same < 0) same = int(i);
    if (name == "Liberation Sans" && other < 0) other = int(i);
  }
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0) << "no Liberation Sans among " << fonts->GetCount() << " fonts";
  world->frame->OnChangeFont(ID_FONT_LIST_FIRST + unsigned(same));
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font size");
  world->frame->OnChangeFont(ID_FONT_LIST_FIRST + unsigned(other));
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font change");
  const std::string changed = save(opened, "font.pdf");
  EXPECT_NE(runStdout("pdffonts " + q(changed)).out.find("Liberation Sans"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
  view.ResetMouseMode();
  doctest::KeepMessages(world->messages);
}

TEST_F(TextAttribsWindow, PickedTextBlocksTakeTheCommandsOverTheirWholeTextAsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  const pdftotextwords::Word stay = word(file, "stay"), gamma = word(file, "gamma");
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  CTextEditor* editor = view.GetTextEditor();
  ASSERT_NE(editor, nullptr);
  ZPTLine* const editorLine = editor->Cursor().CaretLine();
  const std::string before = save(opened, "before.pdf");

  // Both boxes picked (the lower one lies below the window's bottom edge).
  std::vector<ZPVisual*> boxes;
  const auto pickBoth = [&] {
    click(view, at(view, 80, 750));
    boxes.clear();
    ZPPage* page = zpDocGetPage(opened.pdf, 0);
    forEachTopLevel(opened.pdf, [&](ZPVisual* v) {
      OwnedSelection whole(zpTLSelectGalley(v));
      if (!whole.p) return;
      boxes.push_back(v);
      if (!zpSelectContains(select, v)) zpSelectAppend(select, page, v);
    });
    zpPageRelease(page);
    view.FindSelectObj()->RebuildSelectRect();
  };
  pickBoth();
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  ASSERT_EQ(boxes.size(), 2u);
  const auto allBold = [&] {
    for (ZPVisual* v : boxes) {
      OwnedSelection whole(zpTLSelectGalley(v));
      if (!whole.p || !zpTLSelectIsBold(whole.p)) return false;
    }
    return true;
  };

  // Bold: both boxes' text, one step labelled as the editor's.
  EXPECT_TRUE(update(IDC_BOLD, &CMainFrame::OnUpdateTextStyle).enabled);
  EXPECT_FALSE(update(ID_BULLETED_LIST, &CMainFrame::OnUpdateTextStyle).enabled);  // lists: edited text only
  world->frame->OnBold();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font weight");
  EXPECT_TRUE(allBold());
  EXPECT_EQ(editor->Cursor().CaretLine(), editorLine);  // the editor is as it was
  view.OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));

  // Underline: a line under the last word of each box in the saved file; one undo step.
  pickBoth();
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  world->frame->OnUnderline();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Underline");
  const std::string lined = save(opened, "lined.pdf");
  for (const pdftotextwords::Word& w : {gamma, stay}) {
    SCOPED_TRACE(w.text);
    const int top = int(w.yMax) - 4, bottom = int(w.yMax);
    EXPECT_GT(darkPixels(lined, int(w.xMin), top, int(w.xMax), bottom, w.text + "1"),
              darkPixels(before, int(w.xMin), top, int(w.xMax), bottom, w.text + "0") + 10);
  }
  EXPECT_EQ(run("qpdf --check " + q(lined)).status, 0);
  view.OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
