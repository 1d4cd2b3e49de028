// The text tool bar in a real window under Xvfb, over text boxes the page's preparation made: it
// shows the font, size, underline and list type of the editor's selection, "No Common Font" for
// text of two fonts, the attributes of text blocks picked with the Object tool, and it drives the
// frame's size and font boxes as the editor and the Object tool change what is current.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/zpselect.h"
#include "edit/zptlselect_attribs.h"
#include "gui/controls/resource.h"
#include "edit/zptlselect_para.h"
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/text/textformatboxes.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/unekselectobj_textattribs.h"
#include "pdf/zpfobject.h"
#include "pdf_testutil.h"
#include "text/zptlautofit.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "text/zpstyle.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTTOOLBAR_WINDOW_TEST";

class TextToolBarWindow : public TextEditWindowTest {
 protected:
  TextToolBarWindow() : TextEditWindowTest(kInner) {}

  // The editor's selection becomes characters from to to of line, as a drag over them leaves it.
  static bool selectRange(CTextEditor& editor, ZPTLine* line, int32_t from, int32_t to) {
    editor.HideSelection();
    editor.Cursor().PlaceAt(line, from);
    ZPTLSelect* range = zpTLSelectRange(line, from, line, to);
    if (!range) return false;
    editor.SetSelection(range);
    free(range);
    editor.ShowSelection();
    return editor.Cursor().Selection() != nullptr;
  }

  // One line near the top of an A4 page: "Alpha " in 12-point Times and "beta gamma" in
  // 12-point Helvetica, and a line of Times further down.
  std::string twoFonts() {
    const std::string content =
        "BT /F1 12 Tf 72 748 Td (Alpha ) Tj /F2 12 Tf (beta gamma) Tj ET\n"
        "BT /F1 12 Tf 72 148 Td (Other words stay) Tj ET";
    const std::string file = dir.file("twofonts.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    return file;
  }
};

TEST_F(TextToolBarWindow, ShowsTheFontSizeUnderlineAndListTypeOfTheSelectionAndSkipsAnUnchangedCaret) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);

  TextToolBar bar;  // a bar of its own, over no frame
  ASSERT_EQ(bar.AttachToView(&view), 1);
  EXPECT_STREQ(bar.fontName, "Select Font");
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  const std::string remembered = prefs->fontName;
  bar.UpdateParaAttributes(editor->Cursor().Selection(), editor->Cursor().CaretLine(), editor->Cursor().CaretIndex());
  EXPECT_STREQ(bar.fontName, "Times-Roman");
  // Showing the text's font leaves the font of new text boxes as it was.
  EXPECT_EQ(prefs->fontName, remembered);
  EXPECT_STREQ(bar.fontSizeText, "12");
  EXPECT_EQ(bar.underline, 0);
  EXPECT_EQ(bar.bold, 0);
  EXPECT_EQ(bar.listType, 0);
  EXPECT_EQ(bar.textRise, 0);

  editor->SetDecoration(editor->Cursor().Selection(), 0);
  ASSERT_NE(editor->Cursor().Selection(), nullptr);
  ZPObj bullets;
  zpObjSetInt(2, &bullets);
  ASSERT_EQ(zpTLSelectSetParaAttr(editor->Cursor().Selection(), "ListType", &bullets, 0), 0);
  bar.UpdateParaAttributes(editor->Cursor().Selection(), editor->Cursor().CaretLine(), editor->Cursor().CaretIndex());
  EXPECT_EQ(bar.underline, 1);
  EXPECT_EQ(bar.strikeThrough, 0);
  EXPECT_EQ(bar.listType, 2);

  // Without a selection: the caret's character. The same caret with the same undo stack is not
  // read again; another caret is.
  ZPTLine* line = editor->Cursor().CaretLine();
  bar.UpdateParaAttributes(nullptr, line, 2);
  EXPECT_EQ(bar.underline, 1);  // inside "Alpha"
  bar.underline = 7;
  bar.UpdateParaAttributes(nullptr, line, 2);
  EXPECT_EQ(bar.underline, 7);
  bar.UpdateParaAttributes(nullptr, line, 8);  // inside "beta"
  EXPECT_EQ(bar.underline, 0);
  EXPECT_STREQ(bar.fontName, "Times-Roman");
  // A negative caret or no line shows nothing.
  bar.underline = 7;
  bar.UpdateParaAttributes(nullptr, line, -1);
  bar.UpdateParaAttributes(editor->Cursor().Selection(), nullptr, 0);
  EXPECT_EQ(bar.underline, 7);
  view.ResetMouseMode();
}

// Text that auto-fit scales to its box shows the scale, "(87%)", in the frame's size box, and the
// box takes no size; with auto-fit off the size comes back.
TEST_F(TextToolBarWindow, TextThatAutoFitScalesShowsItsScaleInTheSizeBoxWhichTakesNoSize) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  TextSizeBox* sizes = FindTextSizeBox(world->frame);
  ASSERT_NE(sizes, nullptr);
  EXPECT_TRUE(update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize).enabled);
  EXPECT_EQ(sizes->CurrentText(), "12");

  ZPTextGalley* box = editor->Cursor().CaretLine()->galley;
  ASSERT_NE(box, nullptr);
  ZPAutofitSettings fit;
  zpGalleyGetAutofit(&fit, box);
  fit.doShrink = 1;
  fit.shrinkFonts = 1;
  ASSERT_EQ(zpGalleySetAutofit(&fit, box), 0) << dvkErrorGetMessage();
  ASSERT_NE(box->attribs, nullptr);
  ASSERT_EQ(zpStyleSetReal(box->attribs, "TS", 0.8695f), 0);
  ASSERT_EQ(zpGalleyGetAutofitMode(box), 3);
  EXPECT_FALSE(update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize).enabled);
  EXPECT_EQ(sizes->CurrentText(), "(87%)");
  // The bar showing the caret's size again leaves the scale in the box.
  FrameTextToolBar(world->frame)
      ->UpdateParaAttributes(editor->Cursor().Selection(), editor->Cursor().CaretLine(), editor->Cursor().CaretIndex());
  EXPECT_EQ(sizes->CurrentText(), "(87%)");

  fit.doShrink = 0;
  ASSERT_EQ(zpGalleySetAutofit(&fit, box), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpGalleyGetAutofitMode(box), 0);
  EXPECT_TRUE(update(IDC_FONTSIZE, &CMainFrame::OnUpdateFontSize).enabled);
  EXPECT_EQ(sizes->CurrentText(), "12");
  view.ResetMouseMode();
}

TEST_F(TextToolBarWindow, TextOfTwoFontsShowsNoCommonFontOnTheBarAndTheFontBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoFonts(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPTLine* line = pickBox(view, 80, 750);
  ASSERT_NE(line, nullptr);
  view.SelectTextEditMode();
  CTextEditor* editor = view.GetTextEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_GT(line->count, 12);
  // "Alpha beta": the first ten characters.
  ASSERT_TRUE(selectRange(*editor, line, 0, 9));

  // The editor's refresh goes to the frame's bar, which the font and size boxes show.
  editor->UpdateUI();
  TextToolBar* bar = FrameTextToolBar(world->frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->view, &view);
  EXPECT_STREQ(bar->fontName, "No Common Font");
  EXPECT_STREQ(bar->fontSizeText, "12");
  EXPECT_EQ(bar->bold, 0);
  EXPECT_EQ(bar->italic, 0);
  TextFontBox* fonts = FindTextFontBox(world->frame);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->CurrentName(), "No Common Font");

  // The Helvetica word alone has its font again.
  ASSERT_TRUE(selectRange(*editor, line, 6, 9));
  editor->UpdateUI();
  EXPECT_STREQ(bar->fontName, "Helvetica");
  EXPECT_EQ(fonts->CurrentName(), "Helvetica");
  view.ResetMouseMode();
}

TEST_F(TextToolBarWindow, PickedTextBlocksGiveTheirAlignmentFontAndSize) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ASSERT_NE(pickBox(view, 80, 750), nullptr);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  ZPObj centre;
  zpObjSetName("Center", &centre);
  ASSERT_GT(SetSelectedBlocksTextAlign(view, &centre), 0);

  TextToolBar bar;
  bar.UpdateFromTextBlock(tool->GetSelection(), tool->GetSelectionPage());
  EXPECT_EQ(bar.alignment, 'C');
  EXPECT_STREQ(bar.fontName, "Times-Roman");
  EXPECT_STREQ(bar.fontSizeText, "12");
  EXPECT_EQ(bar.underline, 0);
  EXPECT_EQ(bar.listType, 0);
  EXPECT_EQ(bar.textRise, 0);

  // No selection, or one without a text block, changes nothing.
  TextToolBar untouched;
  untouched.UpdateFromTextBlock(nullptr, 0);
  tool->ClearSelection();
  untouched.UpdateFromTextBlock(tool->GetSelection(), 0);
  EXPECT_STREQ(untouched.fontName, "");
  EXPECT_EQ(untouched.alignment, 0);
}

TEST_F(TextToolBarWindow, AnObjectToolClickShowsThePickedBlocksSizeInTheFramesSizeBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(
      timesPageFile("sizes.pdf", "BT /F1 14 Tf 72 748 Td (Alpha beta) Tj ET\nBT /F1 9 Tf 72 148 Td (Small words) Tj ET"),
      true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  TextSizeBox* sizes = FindTextSizeBox(world->frame);
  ASSERT_NE(sizes, nullptr);
  // No update handler runs in between: the box follows the click itself.
  ASSERT_NE(pickBox(view, 80, 752), nullptr);
  EXPECT_EQ(sizes->CurrentText(), "14");
  ASSERT_NE(pickBox(view, 80, 150), nullptr);
  EXPECT_EQ(sizes->CurrentText(), "9");
  EXPECT_STREQ(FrameTextToolBar(world->frame)->fontName, "Times-Roman");
}

}  // namespace

// Bold with the caret at a word's edge has no text to change: the character typed next is bold,
// the text before it stays as it was, and bold switched off there gives a plain character; a caret
// moved before typing forgets the switch.
TEST_F(TextToolBarWindow, ASwitchWithNoTextToChangeGoesToTheNextTypedCharacter) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  editor->HideSelection();
  editor->ClearSelection();
  ZPTLine* line = editor->Cursor().CaretLine();
  editor->Cursor().PlaceCaret(5);  // right after "Alpha"
  editor->UpdateUI();
  TextToolBar* bar = FrameTextToolBar(world->frame);
  ASSERT_NE(bar, nullptr);
  const auto isBold = [&](int32_t from, int32_t to) {
    ZPTLSelect* range = zpTLSelectRange(line, from, line, to);
    const bool bold = range && zpTLSelectIsBold(range);
    free(range);
    return bold;
  };
  ASSERT_FALSE(isBold(0, 4));

  world->frame->OnBold();
  EXPECT_EQ(bar->bold, 1);
  EXPECT_EQ(bar->pendingFormat, 1);
  EXPECT_FALSE(isBold(0, 4)) << "the word at whose edge the caret stands is not changed";
  ASSERT_TRUE(editor->OnChar(uint32_t('X')));
  ASSERT_EQ(zpTLGetUnichar(line, 5), u'X');
  EXPECT_TRUE(isBold(5, 5));
  EXPECT_FALSE(isBold(0, 4));
  EXPECT_EQ(bar->pendingFormat, 0) << "the edit moved the caret";
  // Bold again at the end of the bold "X": the switch starts from the text before the caret and
  // turns off, and the next character is plain.
  world->frame->OnBold();
  EXPECT_EQ(bar->bold, 0);
  ASSERT_TRUE(editor->OnChar(uint32_t('Y')));
  ASSERT_EQ(zpTLGetUnichar(line, 6), u'Y');
  EXPECT_FALSE(isBold(6, 6));
  EXPECT_TRUE(isBold(5, 5));

  // Italic switched, then the caret moves into "Alpha": typing follows the text there again.
  world->frame->OnItalic();
  EXPECT_EQ(bar->pendingFormat, 1);
  editor->Cursor().PlaceCaret(2);
  editor->UpdateUI();
  EXPECT_EQ(bar->pendingFormat, 0);
  ASSERT_TRUE(editor->OnChar(uint32_t('Z')));
  ZPTLSelect* z = zpTLSelectRange(line, 2, line, 2);
  ASSERT_NE(z, nullptr);
  EXPECT_FALSE(zpTLSelectIsItalic(z));
  EXPECT_FALSE(zpTLSelectIsBold(z));
  free(z);
  view.ResetMouseMode();
}

namespace {

// Each character command of the bar on a selected word is one undo step: Undo after Bold and then
// Superscript takes back the superscript alone, Undo again the bold.
TEST_F(TextToolBarWindow, EachCharacterCommandOnTheSelectionIsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  ZPTLine* line = editor->Cursor().CaretLine();
  const auto state = [&](bool* bold, int32_t* script) {
    ZPTLSelect* range = zpTLSelectRange(line, 0, line, 4);
    ASSERT_NE(range, nullptr);
    *bold = zpTLSelectIsBold(range) != 0;
    float rise = 0;
    *script = 0;
    zpTLSelectGetTextRise(range, &rise, script);
    free(range);
  };
  bool bold = false;
  int32_t script = 0;
  world->frame->OnBold();
  world->frame->OnSuperSubscript(IDC_SUPERSCRIPT);
  state(&bold, &script);
  EXPECT_TRUE(bold);
  EXPECT_EQ(script, 1);
  view.OnEditUndo();
  line = editor->Cursor().CaretLine() ? editor->Cursor().CaretLine() : line;
  state(&bold, &script);
  EXPECT_TRUE(bold) << "one undo takes back the superscript only";
  EXPECT_EQ(script, 0);
  view.OnEditUndo();
  line = editor->Cursor().CaretLine() ? editor->Cursor().CaretLine() : line;
  state(&bold, &script);
  EXPECT_FALSE(bold);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  view.ResetMouseMode();
}

}  // namespace
