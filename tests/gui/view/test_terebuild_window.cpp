// Rebuilding the edited box from its drawn characters and preparing a table box, in a real window
// under Xvfb, through the frame's command as its keys reach it. The saved file shows pdftotext,
// qpdf and pdftoppm that the page reads and draws as before, and undo behaves as the user expects:
// the rebuild is one step that gives the old box back, a table box leaves nothing to undo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEREBUILD_WINDOW_TEST";

class TextRebuildWindow : public ObjWindowTest {
 protected:
  TextRebuildWindow() : ObjWindowTest(kInner) {}

  // The file shown prepared for editing, the caret at the start of its top box.
  CTextEditor* editTop(doctest::OpenedFile& opened) {
    int asked = -1;
    showPreparedInObjectTool(*world->frame, opened, &asked);
    if (HasFatalFailure()) return nullptr;
    COrvaloUnekView& view = *opened.view;
    ZPTLine* line = pickBox(view, 80, 750);
    if (!line) return nullptr;
    view.SelectTextEditMode();
    CTextEditor* editor = view.GetTextEditor();
    if (!editor) return nullptr;
    editor->Cursor().PlaceCaret(line, 0);
    return editor;
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    return out;
  }

  static std::string text(const std::string& pdf) { return runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out; }

  void expectDrawsAsFile(const std::string& saved, const std::string& file, const char* name) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0) << name;
    EXPECT_EQ(differingShare(renderPdftoppm(dir, file, 1, std::string(name) + "-0"),
                             renderPdftoppm(dir, saved, 1, std::string(name) + "-1")),
              0.0)
        << name;
  }
};

TEST_F(TextRebuildWindow, RebuildingTheEditedBoxIsOneStepAndTheCaretGoesIntoTheNewBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTop(opened);
  ASSERT_NE(editor, nullptr);
  ZPTextGalley* old = editor->Cursor().CaretLine()->galley;
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  ASSERT_FALSE(zpSelectCanUndo(select));
  world->frame->OnRebuildFromSelection();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Rebuild Text Box");
  ASSERT_NE(editor->Cursor().CaretLine(), nullptr);
  EXPECT_NE(editor->Cursor().CaretLine()->galley, old);
  EXPECT_EQ(editor->Cursor().CaretIndex(), 0);
  EXPECT_TRUE(old->removed);
  EXPECT_TRUE(opened.doc->IsModified());
  const std::string rebuilt = save(opened, "rebuilt.pdf");
  EXPECT_NE(text(rebuilt).find("Alpha beta gamma"), std::string::npos) << text(rebuilt);
  EXPECT_NE(text(rebuilt).find("Other words stay"), std::string::npos) << text(rebuilt);
  expectDrawsAsFile(rebuilt, file, "rebuilt");
  opened.view->OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_FALSE(old->removed);
  expectDrawsAsFile(save(opened, "undone.pdf"), file, "undone");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextRebuildWindow, AfterATableBoxIsPreparedUndoHasNothingToUndo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTop(opened);
  ASSERT_NE(editor, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  // An edit first, so that there is a step the preparation discards.
  editor->AddBackground(nullptr);
  ASSERT_TRUE(zpSelectCanUndo(select));
  editor->RemoveBackground();
  const ZPRect area{760, 60, 740, 300};  // top, left, bottom, right: around the top line
  editor->PrepareTableBox(area);
  EXPECT_EQ(editor->Cursor().CaretLine(), nullptr);
  EXPECT_FALSE(zpSelectCanUndo(select));
  opened.view->OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  const std::string prepared = save(opened, "table.pdf");
  EXPECT_NE(text(prepared).find("Alpha beta gamma"), std::string::npos) << text(prepared);
  EXPECT_NE(text(prepared).find("Other words stay"), std::string::npos) << text(prepared);
  EXPECT_EQ(run("qpdf --check " + q(prepared)).status, 0);
  // Undo's "No undos left" is the one message.
  for (const std::string& m : world->messages) EXPECT_NE(m.find("undo"), std::string::npos) << m;
}

}  // namespace
