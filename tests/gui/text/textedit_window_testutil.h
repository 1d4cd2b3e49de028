// The fixture of the window tests of the text attribute operations and dialogs: a page of two
// text boxes, the editor pointed at the first word of the top one as a drag over it would leave
// it, the document saved, and what pdftotext, pdffonts and pdftoppm see in the saved file.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "text/zptlselect.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "platform/gui/cmdui.h"
#include "raster_testutil.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

class TextEditWindowTest : public objwindow::ObjWindowTest {
 protected:
  explicit TextEditWindowTest(const char* inner) : ObjWindowTest(inner) {}

  // The file shown in the object mode, its page prepared for editing as the object tool prepares it.
  void showPrepared(doctest::OpenedFile& opened) {
    int asked = -1;
    objwindow::showPreparedInObjectTool(*world->frame, opened, &asked);
  }

  // The editor edits the top box with "Alpha" selected, as a drag over it would leave it.
  CTextEditor* editAlpha(COrvaloUnekView& view) {
    ZPTLine* line = pickBox(view, 80, 750);
    if (!line) return nullptr;
    view.SelectTextEditMode();
    CTextEditor* editor = view.GetTextEditor();
    if (!editor) return nullptr;
    editor->Cursor().Span(line, 0, line, 5);
    ZPTLSelect* alpha = zpTLSelectRange(line, 0, line, 4);
    if (!alpha) return nullptr;
    editor->SetSelection(alpha);
    free(alpha);
    editor->ShowSelection();
    return editor->Cursor().Selection() ? editor : nullptr;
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

  // The dark pixels of the page drawn at 72 dpi in a rectangle of points from the page's top-left.
  int darkPixels(const std::string& pdf, int left, int top, int right, int bottom, const std::string& name) {
    const Raster r = renderPdftoppm(dir, pdf, 1, name);
    int dark = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, r.height); y++)
      for (int x = std::max(left, 0); x < std::min(right, r.width); x++)
        if (uint8_t(r.samples[(size_t(y) * r.width + x) * r.channels]) < 128) dark++;
    return dark;
  }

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
