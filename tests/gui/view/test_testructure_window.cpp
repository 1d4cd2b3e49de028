// The editor's case, redaction and background operations in a real window under Xvfb, reached
// through the frame's commands as the menus and keys reach them, on a page made at test time. The
// editor is pointed at a word as a drag over it would leave it; the saved file shows the result to
// pdftotext, qpdf and pdftoppm, and each change is one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/button.h>

#include "content/zpcolour.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "fonts/zpfontsearch.h"
#include "gui/text/missingcharsdlg.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/testructure.h"
#include "gui/view/texteditor.h"
#include "gui/controls/appprefs.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "text/zptlgalley.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TESTRUCTURE_WINDOW_TEST";

class TextStructureWindow : public ObjWindowTest {
 protected:
  TextStructureWindow() : ObjWindowTest(kInner) {}

  // The file shown prepared for editing, its top box edited with the characters from..to
  // (inclusive) of its first line selected; null when that could not be done.
  CTextEditor* editTop(doctest::OpenedFile& opened, int32_t from, int32_t to) {
    int asked = -1;
    showPreparedInObjectTool(*world->frame, opened, &asked);
    if (HasFatalFailure()) return nullptr;
    COrvaloUnekView& view = *opened.view;
    ZPTLine* line = pickBox(view, 80, 750);
    if (!line) return nullptr;
    view.SelectTextEditMode();
    CTextEditor* editor = view.GetTextEditor();
    if (!editor) return nullptr;
    ZPTLSelect* word = zpTLSelectRange(line, from, line, to);
    if (!word) return nullptr;
    editor->SetSelection(word);
    editor->Cursor().PlaceCaret(line, to + 1);
    free(word);
    editor->ShowSelection();
    return editor->Cursor().Selection() ? editor : nullptr;
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    return out;
  }

  // The text pdftotext reads, each run of white space one blank (a wider word may wrap).
  static std::string text(const std::string& pdf) {
    std::string out;
    for (char ch : runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out) {
      const bool blank = ch == ' ' || ch == '\n' || ch == '\f';
      if (!blank) out += ch;
      else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
  }

  // The dark pixels of the page drawn at 72 dpi in a rectangle of points from the page's top-left.
  int darkPixels(const std::string& pdf, int left, int top, int right, int bottom, const std::string& name) {
    const Raster r = renderPdftoppm(dir, pdf, 1, name);
    int dark = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, r.height); y++)
      for (int x = std::max(left, 0); x < std::min(right, r.width); x++)
        if (uint8_t(r.samples[(size_t(y) * r.width + x) * r.channels]) < 128) dark++;
    return dark;
  }
};

TEST_F(TextStructureWindow, ChangeCaseCommandsChangeTheSelectedWordsInOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  const struct {
    unsigned id;
    int32_t from, to;  // the selection on "Alpha beta gamma"
    const char* reads;
  } cases[] = {
      {ID_CHANGECASE_CAPITALISE, 0, 4, "ALPHA beta gamma"},
      {ID_CHANGECASE_CAPITALISE + 1, 0, 4, "alpha beta gamma"},
      {ID_CHANGECASE_CAPITALISE_LAST, 6, 15, "Alpha Beta Gamma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads);
    doctest::OpenedFile opened(file, true);
    CTextEditor* editor = editTop(opened, c.from, c.to);
    ASSERT_NE(editor, nullptr);
    COrvaloUnekView& view = *opened.view;
    ZPSelect* select = zpDocGetSelect(opened.pdf);
    world->frame->OnChangeTextCase(c.id);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), "Change Letter Case");
    EXPECT_TRUE(opened.doc->IsModified());
    const std::string changed = save(opened, "case.pdf");
    const std::string words = text(changed);
    EXPECT_NE(words.find(c.reads), std::string::npos) << words;
    EXPECT_NE(words.find("Other words stay"), std::string::npos) << words;
    EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
    // Another id of the range's neighbours changes nothing.
    world->frame->OnChangeTextCase(ID_CHANGECASE_CAPITALISE_LAST + 1);
    view.OnEditUndo();
    EXPECT_FALSE(zpSelectCanUndo(select));
    EXPECT_NE(text(save(opened, "undone.pdf")).find("Alpha beta gamma"), std::string::npos);
    view.ResetMouseMode();
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextStructureWindow, RedactedTextIsGoneFromTheSavedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A dark redaction colour, so that the box shows in the rendering.
  const int savedColour = GetAppPrefs()->redactColour;
  GetAppPrefs()->redactColour = REDACT_COLOUR_BLACK;
  struct RestoreColour {
    int colour;
    ~RestoreColour() { GetAppPrefs()->redactColour = colour; }
  } restoreColour{savedColour};
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTop(opened, 6, 9);  // "beta"
  ASSERT_NE(editor, nullptr);
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  world->frame->OnRedactText();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Redact");
  // Nothing stays selected.
  EXPECT_EQ(editor->Cursor().Selection(), nullptr);
  EXPECT_EQ(editor->Cursor().AnchorLine(), nullptr);
  EXPECT_TRUE(opened.doc->IsModified());
  const std::string redacted = save(opened, "redacted.pdf");
  const std::string words = text(redacted);
  EXPECT_EQ(words.find("beta"), std::string::npos) << words;
  EXPECT_NE(words.find("Alpha"), std::string::npos) << words;
  EXPECT_NE(words.find("gamma"), std::string::npos) << words;
  EXPECT_NE(words.find("Other words stay"), std::string::npos) << words;
  EXPECT_EQ(run("qpdf --check " + q(redacted)).status, 0);
  // The word's place is covered by the redaction box.
  const std::string before = file;
  EXPECT_GT(darkPixels(redacted, 100, 84, 125, 96, "r1"), darkPixels(before, 100, 84, 125, 96, "r0") + 50);
  view.OnEditUndo();
  EXPECT_NE(text(save(opened, "undone.pdf")).find("Alpha beta gamma"), std::string::npos);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextStructureWindow, ABackgroundGoesBehindTheEditedBoxAndComesOffAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTop(opened, 0, 4);
  ASSERT_NE(editor, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  ZPColour black{};
  zpColourSetRGB(&black, 0, 0, 0);
  editor->AddBackground(&black);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "add Background");
  const std::string dark = save(opened, "background.pdf");
  // The box between the words' lines is dark; the lower box is not.
  EXPECT_GT(darkPixels(dark, 72, 84, 150, 96, "b1"), darkPixels(file, 72, 84, 150, 96, "b0") + 300);
  EXPECT_EQ(darkPixels(dark, 72, 684, 170, 696, "b3"), darkPixels(file, 72, 684, 170, 696, "b2"));
  EXPECT_EQ(run("qpdf --check " + q(dark)).status, 0);
  editor->RemoveBackground();
  const std::string plain = save(opened, "plain.pdf");
  EXPECT_EQ(darkPixels(plain, 72, 84, 150, 96, "b5"), darkPixels(file, 72, 84, 150, 96, "b4"));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace

namespace {

using namespace objwindow;

// Text pasted in place of a selection that its font cannot show opens the Missing Characters
// dialog for the pasted range: Cancel takes the paste back in one step, OK with a font that has
// the letters gives them that font; a special character goes in with the font it comes with.
TEST_F(TextStructureWindow, PastedTextThatNeedsAnotherFontAsksForOneAndCancelTakesItBack) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  struct Case {
    int answer;  // MISSINGCHARS_OK or MISSINGCHARS_CANCEL
    const char* reads;
  } cases[] = {{MISSINGCHARS_CANCEL, "Alpha beta gamma"}, {MISSINGCHARS_OK, "Alpha \xD0\x96\xD0\xB8 gamma"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    doctest::OpenedFile opened(file, true);
    CTextEditor* editor = editTop(opened, 6, 9);  // "beta"
    ASSERT_NE(editor, nullptr);
    COrvaloUnekView& view = *opened.view;
    int dialogs = 0;
    SetModalHook([&](CDialog& dialog) {
      auto* d = dynamic_cast<MissingCharsDlg*>(&dialog);
      if (!d) return int(IDCANCEL);
      dialogs++;
      EXPECT_FALSE(d->GetIgnoreButton()->IsEnabled());
      if (c.answer == MISSINGCHARS_CANCEL) {
        d->OnCancel();
        return int(IDCANCEL);
      }
      int sans = -1;
      for (size_t i = 0; i < d->GetNames().size() && sans < 0; i++)
        if (d->GetNames()[i] == "Liberation Sans") sans = int(i);
      EXPECT_GE(sans, 0);
      d->SelectEntry(sans);
      d->OnOK();
      return int(IDOK);
    });
    auto* text16 = static_cast<ichar*>(malloc(3 * sizeof(ichar)));
    text16[0] = 0x0416;
    text16[1] = 0x0438;
    text16[2] = 0;
    const int result = editor->InsertText(text16, nullptr);
    SetModalHook(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(result, c.answer == MISSINGCHARS_CANCEL ? -1 : 0);
    const std::string saved = save(opened, "pasted.pdf");
    EXPECT_NE(text(saved).find(c.reads), std::string::npos) << text(saved);
    if (c.answer == MISSINGCHARS_OK) {
      const std::string fonts = runStdout("pdffonts " + q(saved)).out;
      EXPECT_NE(fonts.find("Liberation Sans"), std::string::npos) << fonts;
      EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
    }
    view.ResetMouseMode();
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextStructureWindow, ASpecialCharacterGoesInAtTheCaretInItsOwnFont) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTop(opened, 0, 4);
  ASSERT_NE(editor, nullptr);
  COrvaloUnekView& view = *opened.view;
  editor->ClearSelection();
  editor->Cursor().PlaceCaret(5);  // after "Alpha"
  ZPFont* sans = zpDocGetFontByName(opened.pdf, "Liberation Sans", 0, 0);
  ASSERT_NE(sans, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  editor->InsertSpecial(0x03A9, sans);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "insert");
  // The caret stands after the new character.
  EXPECT_EQ(editor->Cursor().CaretIndex(), 6);
  const std::string saved = save(opened, "special.pdf");
  EXPECT_NE(text(saved).find("Alpha\xCE\xA9 beta gamma"), std::string::npos) << text(saved);
  EXPECT_NE(runStdout("pdffonts " + q(saved)).out.find("Liberation Sans"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  view.OnEditUndo();
  EXPECT_NE(text(save(opened, "undone.pdf")).find("Alpha beta gamma"), std::string::npos);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
