// The text-block commands in a real window under Xvfb, on files whose text boxes tvtool made at
// test time: the page is prepared for editing, a text box is picked with the object tool, and the
// frame's commands run on it. The saved file shows the result to pdftotext and qpdf: bottom
// alignment moves the text to the box's bottom, Split Paragraphs makes a box of each paragraph and
// Merge Vertically makes one box of them again, each as one undo step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textboxfile_testutil.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "content/zptextvisual.h"
#include "text/zpshaping.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTBLOCKS_WINDOW_TEST";
constexpr double kPageHeight = 842;

class TextBlocksWindow : public ObjWindowTest {
 protected:
  TextBlocksWindow() : ObjWindowTest(kInner) {}

  // A blank A4 page with one text box made by tvtool's text steps (script lines); "" on failure.
  std::string boxFile(const std::string& name, const std::string& steps) { return textboxfile::make(dir, name, steps); }

  // The file shown in the object mode, its first page prepared for editing as the object tool's
  // press prepares it.
  void showPrepared(doctest::OpenedFile& opened) {
    int asked = -1;
    objwindow::showPreparedInObjectTool(*world->frame, opened, &asked);
    EXPECT_EQ(asked, 0);  // no text is hidden by a clip
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) { return textboxfile::save(dir, opened, name); }

  // The text boxes the saved page carries (their markers in its content, as qpdf writes it out).
  int savedBoxes(const std::string& pdf) {
    const std::string plain = pdf + ".qdf";
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(plain)).status, 0);
    const std::string text = runStdout("cat " + q(plain)).out;
    const std::regex marker(R"(/Type\s+/Galley)");
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), marker), std::sregex_iterator()));
  }

  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) { return textboxfile::word(pdf, text); }
};

TEST_F(TextBlocksWindow, BottomAlignmentOfAPickedBoxMovesItsTextDownInTheSavedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A box from 760 down to 400 with one line at its top.
  const std::string file =
      boxFile("tall.pdf", "new-text-box 1 72 400 500 760 --font LiberationSerif --size 12\ntype Alpha words\n");
  ASSERT_FALSE(file.empty());
  ASSERT_NEAR(word(file, "Alpha").yMin, kPageHeight - 760, 4);
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Nothing picked: the command does nothing.
  world->frame->OnTextBlockAlign(ID_TEXTBLOCKALIGNMENT_TOP + 2);
  EXPECT_FALSE(zpSelectCanUndo(select));

  click(view, at(view, 80, 750));
  int32_t count = 0;
  ZPVisual** blocks = view.getSelectedTextBlocks(&count);
  free(blocks);
  ASSERT_EQ(count, 1);
  world->frame->OnTextBlockAlign(ID_TEXTBLOCKALIGNMENT_TOP + 2);  // "&Bottom"
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Text Box Alignment");
  EXPECT_TRUE(opened.doc->IsModified());
  // One undo puts the text back at the top.
  view.OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  const std::string undone = save(opened, "undone.pdf");
  EXPECT_NEAR(word(undone, "Alpha").yMin, word(file, "Alpha").yMin, 0.5);

  click(view, at(view, 80, 750));
  world->frame->OnTextBlockAlign(ID_TEXTBLOCKALIGNMENT_TOP + 2);
  const std::string bottom = save(opened, "bottom.pdf");
  EXPECT_NEAR(word(bottom, "Alpha").yMax, kPageHeight - 400, 4);
  EXPECT_EQ(run("qpdf --check " + q(bottom)).status, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextBlocksWindow, SplitParagraphsThenMergeVerticallyInTheSavedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // One box, two paragraphs of two lines each.
  const std::string file = boxFile(
      "paras.pdf",
      "new-text-box 1 72 400 260 760 --font LiberationSerif --size 12\n"
      "type The first paragraph runs over two lines of this box and ends here.\\n"
      "The second paragraph also runs over two lines and then it ends.\n");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(savedBoxes(file), 1);
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  click(view, at(view, 80, 750));
  ASSERT_EQ(view.GetSelectedObjectCount(), 1);
  world->frame->OnSplitText();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Split Text Blocks");
  EXPECT_EQ(view.GetSelectedObjectCount(), 0);  // the split boxes are new objects
  const std::string split = save(opened, "split.pdf");
  EXPECT_EQ(savedBoxes(split), 2);
  // The text stays where it was.
  EXPECT_NEAR(word(split, "second").yMin, word(file, "second").yMin, 0.5);

  // Both boxes picked with a band and merged: one box again, its text in place (a paragraph
  // mark's spacing apart at most). One undo takes the whole merge back.
  band(view, at(view, 60, 770), at(view, 270, 390));
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  world->frame->OnJoinGalleys();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Join Text Blocks");
  view.OnEditUndo();
  EXPECT_EQ(savedBoxes(save(opened, "unmerged.pdf")), 2);
  band(view, at(view, 60, 770), at(view, 270, 390));
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  world->frame->OnJoinGalleys();
  const std::string merged = save(opened, "merged.pdf");
  EXPECT_EQ(savedBoxes(merged), 1);
  EXPECT_NEAR(word(merged, "second").yMin, word(file, "second").yMin, 3);
  EXPECT_EQ(run("qpdf --check " + q(merged)).status, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextBlocksWindow, GalleyAttributesOfAPickedBoxOpenInTheAttributesDialog) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file =
      boxFile("tall.pdf", "new-text-box 1 72 400 500 760 --font LiberationSerif --size 12\ntype Alpha words\n");
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  click(view, at(view, 80, 750));
  int32_t count = 0;
  ZPVisual** blocks = view.getSelectedTextBlocks(&count);
  ASSERT_EQ(count, 1);
  ZPVisual* block = blocks[0];
  free(blocks);
  // Without the text editor there is no caret block to edit.
  EXPECT_FALSE(view.EditGalleyAttributes());
  struct Row {
    int answer;
    bool confirmed;
  } rows[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.answer);
    std::string caption;
    ZPDict* edited = nullptr;
    world->dialog = [&](CDialog& shown) {
      caption = shown.GetTitle().utf8_string();
      if (auto* dialog = dynamic_cast<DictAttributesDlg*>(&shown)) edited = dialog->GetDict();
      return r.answer;
    };
    EXPECT_EQ(view.ShowGalleyAttributes(block), r.confirmed);
    EXPECT_EQ(caption, "Tag (for dynamic text box adjustment)");
    EXPECT_EQ(edited, zpGalleyGetAttribs(block));  // the box's own Galley dictionary
  }
  EXPECT_FALSE(view.ShowGalleyAttributes(nullptr));
}

TEST_F(TextBlocksWindow, FontProblemsShowOneBoxForEachRunOfACodeAndOnlyOnce) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file =
      boxFile("tall.pdf", "new-text-box 1 72 400 500 760 --font LiberationSerif --size 12\ntype Alpha words\n");
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  // Two fonts of the box: its text's and its paragraph mark's.
  click(*opened.view, at(*opened.view, 80, 750));
  int32_t count = 0;
  ZPVisual** blocks = opened.view->getSelectedTextBlocks(&count);
  ASSERT_EQ(count, 1);
  ZPTLine* line = reinterpret_cast<ZPTextGalley*>(blocks[0])->firstLine;
  free(blocks);
  ASSERT_NE(line, nullptr);
  ASSERT_GT(line->count, 1);
  ZPFont* fonts[] = {zpVisualAsText(line->chars[0])->font, zpVisualAsText(line->chars[line->count - 1])->font};
  ASSERT_NE(fonts[0], fonts[1]);
  std::vector<std::pair<std::string, unsigned>> shown;
  SetMessageBoxHook([&shown](const wxString& text, unsigned type) {
    shown.emplace_back(text.utf8_string(), type);
    return int(IDOK);
  });
  // Two fonts that cannot be shaped, then one with another error.
  ASSERT_EQ(zpDocAddFontProblem(opened.pdf, fonts[0], 1), 0);
  ASSERT_EQ(zpDocAddFontProblem(opened.pdf, fonts[1], 1), 0);
  ASSERT_EQ(zpDocAddFontProblem(opened.pdf, fonts[1], 5), 0);
  opened.view->ReportFontProblems(opened.pdf);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(std::regex_match(shown[0].first,
                               std::regex("Some fonts in this PDF cannot be used for character shaping\\.\n"
                                          "Please choose alternative fonts for editing bi-directional text\\.\n\n"
                                          "  1\\. [^\n]+\n  2\\. [^\n]+\n")))
      << shown[0].first;
  EXPECT_EQ(shown[0].second & MB_ICONMASK, 0u);  // only the last box warns
  EXPECT_TRUE(std::regex_match(shown[1].first, std::regex("Error in font\n  1\\. [^\n]+\n"))) << shown[1].first;
  EXPECT_EQ(shown[1].second & MB_ICONMASK, unsigned(MB_ICONWARNING));
  // What was reported is not reported again.
  shown.clear();
  opened.view->ReportFontProblems(opened.pdf);
  EXPECT_TRUE(shown.empty());
  zpDocFreeFontProblems(opened.pdf);
  doctest::KeepMessages(world->messages);
}

}  // namespace
