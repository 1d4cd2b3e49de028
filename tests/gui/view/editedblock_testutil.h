// Shared by the window tests of the view's services for text edited in place: an A4 page with a
// paragraph of three lines near its top and a one-line box near its bottom (12-point Times), shown
// in the Object tool at 100 % and prepared for editing, and the Text edit tool on the top box with
// the caret where a click would leave it.
#pragma once
#include <cstdlib>
#include <string>

#include "text/zptlselect.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/texteditor.h"
#include "pdftotext_words_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace editedblock {

class EditedBlockWindow : public objwindow::ObjWindowTest {
 protected:
  explicit EditedBlockWindow(const char* inner) : ObjWindowTest(inner) {}

  std::string paragraphFile() {
    const std::string content =
        "BT /F1 12 Tf 14 TL 72 748 Td (Alpha beta gamma delta) Tj T* (epsilon zeta eta theta) Tj T* "
        "(iota kappa lambda mu) Tj ET\nBT /F1 12 Tf 72 148 Td (Other words stay) Tj ET";
    return timesPageFile("paragraph.pdf", content);
  }

  // The file shown and prepared, the Text edit tool clicked into the top box (so that the editor
  // holds its page, as for a user) and the caret put at index of its first line, nothing
  // selected; null when the page did not give the box.
  CTextEditor* editTopBox(doctest::OpenedFile& opened, int32_t index) {
    int asked = -1;
    objwindow::showPreparedInObjectTool(*world->frame, opened, &asked);
    COrvaloUnekView& view = *opened.view;
    view.SelectTextEditMode();
    click(view, at(view, 75, 751));
    CTextEditor* editor = view.FindTextEditor();
    if (!editor || !editor->Cursor().CaretLine() || !editor->Cursor().CaretLine()->galley) return nullptr;
    ZPTLine* line = editor->Cursor().CaretLine()->galley->firstLine;
    editor->ClearSelection();
    editor->Cursor().PlaceAt(line, index);
    return editor;
  }

  // The word of a file's page as pdftotext finds it (its first one with the text).
  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << text << " is not in " << pdf;
    return {};
  }

  // The lines of the caret's box, first to last.
  static std::vector<ZPTLine*> boxLines(ZPTLine* line) {
    std::vector<ZPTLine*> lines;
    for (ZPTLine* l = line && line->galley ? line->galley->firstLine : line; l && lines.size() < 100;
         l = zpTLGetNextLine(l))
      if (l->galley == line->galley) lines.push_back(l);
    return lines;
  }
};

}  // namespace editedblock
