// Highlights of the text edited in place, in a real window under Xvfb: the word at the caret
// without a selection (the caret stays), one annotation with a quadrilateral for each line of a
// selection over three lines, its note's text with paragraph ends as carriage returns, the
// "&Highlight" command that removes what is there, and the saved file as qpdf and pdftotext see it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "annots/zpannot.h"
#include "annots/zphighlight.h"
#include "gui/annots/annotmaster.h"
#include "gui/controls/appprefs.h"
#include "gui/view/editedblock_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdftotext_words_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_HIGHLIGHTS_WINDOW_TEST";

class HighlightsWindow : public editedblock::EditedBlockWindow {
 protected:
  HighlightsWindow() : EditedBlockWindow(kInner) {}

  // The editor on the top box with its page's annotation objects built and the author known.
  CTextEditor* edit(doctest::OpenedFile& opened, int32_t index) {
    SetProfileUserName("Ada Lovelace");
    CTextEditor* editor = editTopBox(opened, index);
    if (editor) opened.view->BuildPageAnnotations(0);
    return editor;
  }

  // The annotation dictionaries of page 0 of a file, read back by a document of their own.
  struct Saved {
    int32_t count = 0;
    int32_t quads = 0;
    ZPQuad first{};
    std::u16string contents;
  };
  Saved readBack(const std::string& pdf) {
    Saved out;
    ZPDoc* doc = zpDocOpen(pdf.c_str());
    ZPPage* page = doc ? zpDocGetPage(doc, 0) : nullptr;
    if (!page) {
      if (doc) zpDocClose(doc);
      ADD_FAILURE() << pdf << " does not open";
      return out;
    }
    for (int32_t i = 0; i < zpPageGetAnnotCount(page); i++) {
      ZPDict* dict = zpPageGetAnnot(page, i);
      if (!dict || !zpAnnotGetSubtype(dict)) continue;
      ZPQuad quads[8];
      const int32_t n = zpAnnotGetQuadPoints(dict, quads, 8);
      if (n == 0) continue;  // a pop-up
      out.count++;
      out.quads = n;
      out.first = quads[0];
      if (ichar* text = zpAnnotGetContents(dict)) {
        out.contents = text;
        free(text);
      }
    }
    zpPageRelease(page);
    zpDocClose(doc);
    return out;
  }
};

TEST_F(HighlightsWindow, WithoutASelectionTheWordAtTheCaretIsHighlightedAndTheCaretStays) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = paragraphFile();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = edit(opened, 8);  // inside "beta"
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  ZPTLine* caret = editor->Cursor().CaretLine();
  EXPECT_TRUE(view.CanHighlightText());
  EXPECT_EQ(view.HighlightCommandCaption(), 465u);
  view.AddHighlight();
  EXPECT_EQ(editor->Cursor().CaretLine(), caret);
  EXPECT_EQ(editor->Cursor().CaretIndex(), 8);
  EXPECT_EQ(editor->Cursor().Selection(), nullptr);
  EXPECT_TRUE(opened.doc->IsModified());
  EXPECT_EQ(view.TextSelectionHasHighlights(nullptr), 1);
  EXPECT_EQ(view.HighlightCommandCaption(), 466u);

  const std::string saved = saveAs(opened.pdf, "word.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  }
  const Saved s = readBack(saved);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.quads, 1);
  EXPECT_EQ(s.contents.substr(0, 4), u"beta");
  EXPECT_LE(s.contents.size(), 5u);  // the word (and its blank), nothing of its neighbours
  if (have("pdftotext")) {
    // The quadrilateral covers "beta" and neither "Alpha" nor "gamma".
    const pdftotextwords::Word beta = word(saved, "beta"), alpha = word(saved, "Alpha"), gamma = word(saved, "gamma");
    ZPRect q;
    dvkQuadBounds(&q, &s.first);
    dvkRectNormalise(&q);
    EXPECT_LE(q.left, beta.xMin + 0.5);
    EXPECT_GE(q.right, beta.xMax - 0.5);
    EXPECT_GT(q.left, alpha.xMax - 0.5);
    EXPECT_LT(q.right, gamma.xMin + 0.5);
    EXPECT_NEAR((q.top + q.bottom) / 2, 842 - (beta.yMin + beta.yMax) / 2, 3);
  }

  // Undo takes the highlight and its note off the page again.
  view.OnEditUndo();
  EXPECT_EQ(view.TextSelectionHasHighlights(nullptr), 0);
  const std::string undone = saveAs(opened.pdf, "undone.pdf");
  ASSERT_FALSE(undone.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(readBack(undone).count, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(HighlightsWindow, ASelectionOverThreeLinesIsOneHighlightWithThreeQuadrilateralsAndCarriageReturns) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = edit(opened, 0);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  // The second line becomes a paragraph of its own, so that the selected text holds a paragraph end.
  std::vector<ZPTLine*> lines = boxLines(editor->Cursor().CaretLine());
  ASSERT_EQ(lines.size(), 3u);
  editor->Cursor().PlaceAt(lines[1], 0);
  ASSERT_TRUE(editor->OnChar(13));
  lines = boxLines(editor->Cursor().CaretLine());
  ASSERT_GE(lines.size(), 3u);
  ZPTLSelect* all = zpTLSelectRange(lines.front(), 0, lines.back(), lines.back()->count - 2);
  ASSERT_NE(all, nullptr);
  editor->SetSelection(all);
  free(all);
  editor->ShowSelection();
  ASSERT_NE(editor->Cursor().Selection(), nullptr);
  view.AddHighlight();
  EXPECT_NE(editor->Cursor().Selection(), nullptr);
  int32_t count = 0;
  CAnnotNote** notes = view.GetTextSelectionHasHighlights(&count);
  free(notes);
  EXPECT_EQ(count, 1);

  const std::string saved = saveAs(opened.pdf, "lines.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  }
  const Saved s = readBack(saved);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.quads, int32_t(lines.size()));
  EXPECT_EQ(s.contents.find(u'\n'), std::u16string::npos);
  EXPECT_NE(s.contents.find(u'\r'), std::u16string::npos);
  EXPECT_EQ(s.contents.substr(0, 5), u"Alpha");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(HighlightsWindow, TheHighlightCommandRemovesTheHighlightThatIsThere) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = edit(opened, 8);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  world->frame->OnTextHighlight();
  ASSERT_EQ(view.TextSelectionHasHighlights(nullptr), 1);
  world->frame->OnTextHighlight();
  EXPECT_EQ(view.TextSelectionHasHighlights(nullptr), 0);
  EXPECT_EQ(readBack(saveAs(opened.pdf, "removed.pdf")).count, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
