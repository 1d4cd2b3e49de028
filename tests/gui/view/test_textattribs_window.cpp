// The text attribute operations in a real window under Xvfb, on files whose text boxes tvtool made
// at test time. The editor is pointed at the first word of a box through its public members (as
// a click would leave it), the operations and the frame's commands run, and the saved file shows
// the result to pdftotext, pdffonts and pdftoppm: the word changed, the rest of the page did not,
// and one undo step puts it back. Text blocks picked with the Object tool take the same commands
// over their whole text, as one undo step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlselect.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/textformatboxes.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "platform/gui/cmdui.h"
#include "raster_testutil.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTATTRIBS_WINDOW_TEST";

class TextAttribsWindow : public ObjWindowTest {
 protected:
  TextAttribsWindow() : ObjWindowTest(kInner) {}

  // A blank A4 page with a box "Alpha beta gamma" at its top and one "Other words stay" near its
  // bottom, made by tvtool's text steps; "" on failure.
  std::string twoBoxes() {
    const std::string blank = dir.file("blank.pdf"), out = dir.file("boxes.pdf"), script = dir.file("boxes.txt");
    writeFile(blank, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
    writeFile(script,
              "new-text-box 1 72 700 500 760 --font LiberationSerif --size 12\ntype Alpha beta gamma\n"
              "new-text-box 1 72 100 500 160 --font LiberationSerif --size 12\ntype Other words stay\n");
    ToolRun r = run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " +
                    q(out) + " --script " + q(script));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? out : "";
  }

  // The file shown in the object mode, its page prepared for editing as the object tool prepares it.
  void showPrepared(doctest::OpenedFile& opened) {
    ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
    COrvaloUnekView& view = *opened.view;
    ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
    ASSERT_TRUE(view.GoToPage(0, 1));
    world->frame->OnMouseSelect();
    ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
    DVKPage* page = dvkDocGetPage(opened.doc->GetEditorDoc(), 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    int asked = -1;
    EXPECT_EQ(view.ReflowTextBlock(page, &asked, 0), 0) << dvkErrorGetMessage();
    dvkPageFree(page);
  }

  // The first line of the box under the page point, picked with the Object tool.
  ZPTLine* pickBox(COrvaloUnekView& view, float x, float y) {
    click(view, at(view, x, y));
    int32_t count = 0;
    ZPVisual** blocks = view.getSelectedTextBlocks(&count);
    ZPTLine* line = count == 1 ? reinterpret_cast<ZPTextGalley*>(blocks[0])->firstLine : nullptr;
    free(blocks);
    return line;
  }

  // The editor edits the top box with "Alpha" selected, as a double click would leave it.
  CTextEditor* editAlpha(COrvaloUnekView& view) {
    ZPTLine* line = pickBox(view, 80, 750);
    if (!line) return nullptr;
    view.SelectTextEditMode();
    CTextEditor* editor = view.GetTextEditor();
    if (!editor) return nullptr;
    editor->caretLine = editor->anchorLine = line;
    editor->anchorIndex = 0;
    editor->caretIndex = 5;
    ZPTLSelect* alpha = zpTLSelectRange(line, 0, line, 4);
    if (!alpha) return nullptr;
    editor->SetSelection(alpha);
    free(alpha);
    return editor;
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    return out;
  }

  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << text << " is not in " << pdf;
    return {};
  }
  static double height(const pdftotextwords::Word& w) { return w.yMax - w.yMin; }

  std::string fonts(const std::string& pdf) { return runStdout("pdffonts " + q(pdf)).out; }

  // Whether two drawings of the page agree from page row top (points from the page's top) down.
  bool sameBelow(const std::string& a, const std::string& b, int top, const std::string& name) {
    const Raster ra = renderPdftoppm(dir, a, 1, name + "-a"), rb = renderPdftoppm(dir, b, 1, name + "-b");
    if (!ra.width || ra.width != rb.width || ra.height != rb.height) return false;
    const size_t from = size_t(top) * ra.width * ra.channels;
    return ra.samples.compare(from, std::string::npos, rb.samples, from, std::string::npos) == 0;
  }

  // The state the frame's update handler gives a command.
  CCmdUIState update(unsigned id, void (CMainFrame::*handler)(CCmdUI*)) {
    CCmdUIState state(id);
    (world->frame->*handler)(&state);
    return state;
  }
};

TEST_F(TextAttribsWindow, EditorOperationsChangeTheSelectedWordOnlyAndUndoInOneStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  const double plain = height(word(file, "Alpha"));
  ASSERT_GT(plain, 6);
  struct Row {
    const char* name;
    const char* label;
    std::function<void(CTextEditor&)> apply;
    std::function<void(const std::string& changed)> check;
  } rows[] = {
      {"size", "font size", [](CTextEditor& e) { e.SetFontSize(24); },
       [&](const std::string& changed) {
         EXPECT_GT(height(word(changed, "Alpha")), plain * 1.6);
         EXPECT_NEAR(height(word(changed, "beta")), plain, 0.5);
       }},
      {"bold", "font weight", [](CTextEditor& e) { e.ToggleBold(e.selection); },
       [&](const std::string& changed) {
         EXPECT_NE(fonts(changed).find("Bold"), std::string::npos) << fonts(changed);
         EXPECT_NEAR(height(word(changed, "beta")), plain, 0.5);
       }},
      {"superscript", "super script", [](CTextEditor& e) { e.SetScript(e.selection, 1); },
       [&](const std::string& changed) {
         EXPECT_LT(height(word(changed, "Alpha")), plain * 0.8);
         EXPECT_NEAR(height(word(changed, "beta")), plain, 0.5);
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
    const std::string changed = save(opened, std::string(r.name) + "-changed.pdf");
    r.check(changed);
    EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
    // The other box, a third of the page down, is drawn as it was.
    EXPECT_TRUE(sameBelow(before, changed, 300, r.name));
    // One undo step puts the word back.
    view.OnEditUndo();
    EXPECT_FALSE(zpSelectCanUndo(select));
    const std::string undone = save(opened, std::string(r.name) + "-undone.pdf");
    EXPECT_NEAR(height(word(undone, "Alpha")), plain, 0.5);
    EXPECT_EQ(fonts(undone).find("Bold"), std::string::npos);
    EXPECT_TRUE(sameBelow(before, undone, 0, std::string(r.name) + "-undo"));
    view.ResetMouseMode();
  }
  doctest::KeepMessages(world->messages);
}

TEST_F(TextAttribsWindow, FrameCommandsFollowTheEditedTextAndTheSizeBoxShowsAndSetsItsSize) {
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
  view.ResetMouseMode();
  doctest::KeepMessages(world->messages);
}

TEST_F(TextAttribsWindow, PickedTextBlocksTakeBoldAsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  CTextEditor* editor = view.GetTextEditor();
  ASSERT_NE(editor, nullptr);
  ZPTLine* const editorLine = editor->caretLine;

  band(view, at(view, 60, 780), at(view, 520, 90));
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  EXPECT_TRUE(update(IDC_BOLD, &CMainFrame::OnUpdateTextStyle).enabled);
  world->frame->OnBold();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "font weight");
  EXPECT_EQ(editor->caretLine, editorLine);  // the editor is as it was
  const std::string bold = save(opened, "bold.pdf");
  const std::string used = fonts(bold);
  EXPECT_NE(used.find("LiberationSerif-Bold"), std::string::npos) << used;
  EXPECT_EQ(used.find("LiberationSerif "), std::string::npos) << used;  // no plain text is left
  // One undo step takes both boxes back.
  view.OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_EQ(fonts(save(opened, "plain.pdf")).find("Bold"), std::string::npos);
  doctest::KeepMessages(world->messages);
}

}  // namespace
