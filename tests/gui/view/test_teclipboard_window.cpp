// The text editor's clipboard in a real window under Xvfb, judged by another program of the display
// (xclip): a copy of red and bold text offers its plain text, and HTML with the runs' styles under
// "text/html" beside this instance's marker; a paste brings the editor's own copy back with its
// fonts, and text another program offers once it holds the clipboard. The saved page is read by
// pdftotext and pdffonts.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include <wx/clipbrd.h>

#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objclipboard.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/teclipboard_format.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TECLIP_WINDOW_TEST";

// "Hello " in red Helvetica and "world" in black Helvetica-Bold, 24 points, on a letter page.
std::string textPage() {
  const std::string content = "BT /F1 24 Tf 1 0 0 rg 100 700 Td (Hello ) Tj /F2 24 Tf 0 0 0 rg (world) Tj ET";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
                  "/F2 6 0 R >> >> /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"});
}

// A command's output while the window keeps answering the display (xclip asks this process for
// the clipboard it owns).
ToolRun whilePumping(const std::string& command) {
  ToolRun result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = runStdout(command);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30);
  worker.join();
  return result;
}

// The page's text as pdftotext reads it, its lines joined by single spaces.
std::string words(const std::string& pdf) {
  std::string out;
  for (char c : runStdout("pdftotext " + q(pdf) + " -").out) {
    const bool space = c == ' ' || c == '\n' || c == '\f';
    if (!space) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class TEClipWindow : public objwindow::ObjWindowTest {
 protected:
  TEClipWindow() : ObjWindowTest(kInner) {}

  // The file as the program opens it, shown, its text edited from a click in "Hello" with the
  // Text edit tool; editor is null when no block took the caret.
  struct Edited {
    doctest::OpenedAndShown shown;
    CTextEditor* editor = nullptr;
    explicit Edited(const std::string& file) : shown(file) {
      if (!shown.ready) return;
      COrvaloUnekView& view = *shown.file.view;
      view.SelectTextEditMode();
      click(view, at(view, 130, 708));
      editor = view.FindTextEditor();
      if (editor && !editor->Cursor().CaretLine()) editor = nullptr;
    }
  };
  std::string textFile(const std::string& name = "text.pdf") {
    const std::string file = dir.file(name);
    writeFile(file, textPage());
    return file;
  }
};

TEST_F(TEClipWindow, CopyOffersTextAndStyledHTMLAndPasteBringsTextBack) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xclip") || !have("xmllint") || !have("pdftotext") || !have("pdffonts"))
    GTEST_SKIP() << "xclip, xmllint and poppler-utils are needed";
  Edited edited(textFile());
  ASSERT_NE(edited.editor, nullptr) << dvkErrorGetMessage();
  doctest::OpenedAndShown& shown = edited.shown;
  CTextEditor* editor = edited.editor;
  editor->SelectAll();
  // The copy holds its page (the view would let it go when it scrolls out of sight).
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  const int32_t held = zpPageGetRefCount(page);
  editor->Copy();
  EXPECT_EQ(zpPageGetRefCount(page), held + 1);
  zpPageRelease(page);
  TEReleaseCopiedText(editor);
  EXPECT_EQ(editor->CopiedText(), nullptr);
  editor->Copy();
  EXPECT_TRUE(IsClipboardOwn());
  EXPECT_NE(editor->CopiedText(), nullptr);

  // What another program of the display gets.
  const ToolRun targets = whilePumping("xclip -o -selection clipboard -t TARGETS");
  EXPECT_NE(targets.out.find("text/html"), std::string::npos) << targets.out;
  EXPECT_NE(targets.out.find("UTF8_STRING"), std::string::npos) << targets.out;
  EXPECT_NE(targets.out.find("DravikPallexPrivate"), std::string::npos) << targets.out;
  const ToolRun text = whilePumping("xclip -o -selection clipboard");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.substr(0, 11), "Hello world") << text.out;
  const ToolRun html = whilePumping("xclip -o -selection clipboard -t text/html > " + q(dir.file("copy.html")));
  EXPECT_EQ(html.status, 0);
  const ToolRun check = run("xmllint --html --noout " + q(dir.file("copy.html")));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
  auto spanText = [&](const std::string& style) {
    return runStdout("xmllint --html --xpath \"string(//span[contains(@style,'" + style + "')])\" " +
                     q(dir.file("copy.html")))
        .out;
  };
  EXPECT_EQ(spanText("font-weight: bold"), "world\n") << readFile(dir.file("copy.html"));
  EXPECT_EQ(spanText("color: #FF0000"), "Hello \n") << readFile(dir.file("copy.html"));
  EXPECT_EQ(spanText("font-size: 24px"), "Hello \n");

  // The editor's own copy, pasted after the text: its characters come back in their fonts.
  editor->MoveCaretByKey(TE_VK_END, 0);
  ASSERT_TRUE(editor->CanPaste());
  editor->Paste();
  std::string saved = saveAs(shown.file.pdf);
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  // The block is as wide as before: the longer text wraps.
  EXPECT_EQ(words(saved), "Hello worldHello world");
  EXPECT_NE(runStdout("pdffonts " + q(saved)).out.find("Bold"), std::string::npos);

  // Another program's text, once it holds the clipboard, without formatting.
  writeFile(dir.file("other.txt"), "pasted");
  ASSERT_EQ(run("xclip -selection clipboard -i " + q(dir.file("other.txt")) + " >/dev/null 2>&1").status, 0);
  ASSERT_TRUE(PumpUntil([] { return !IsClipboardOwn(); }, 10));
  GetAppPrefs()->pasteWithFormatting = 0;
  editor->Paste();
  saved = saveAs(shown.file.pdf);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(words(saved), "Hello worldHello worldpasted");

  // HTML of another program, with formatting: a heading comes in bold at twice the base size.
  writeFile(dir.file("heading.html"), "<h1>T</h1>");
  ASSERT_EQ(run("xclip -selection clipboard -t text/html -i " + q(dir.file("heading.html")) + " >/dev/null 2>&1").status,
            0);
  ASSERT_TRUE(PumpUntil([&] { return editor->ClipboardHasHTML(); }, 10));
  GetAppPrefs()->pasteWithFormatting = 1;
  editor->Paste();
  saved = saveAs(shown.file.pdf);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(words(saved), "Hello worldHello worldpastedT");
  if (have("mutool")) {
    // The font and size mutool reads for the T.
    std::string font, shownAs;
    std::istringstream lines(runStdout("mutool draw -F stext -o - " + q(saved) + " 2>/dev/null").out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("<font ") != std::string::npos) font = line.substr(line.find("<font "));
      if (line.find("c=\"T\"") != std::string::npos) shownAs = font;
    }
    EXPECT_NE(shownAs.find("Bold"), std::string::npos) << shownAs;
    EXPECT_NE(shownAs.find("size=\"24\""), std::string::npos) << shownAs;
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TEClipWindow, CutIsOneStepAndRestrictedDocumentsKeepTheirText) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xclip") || !have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "xclip, qpdf and poppler-utils are needed";
  const std::string file = textFile();
  {
    Edited edited(file);
    ASSERT_NE(edited.editor, nullptr) << dvkErrorGetMessage();
    doctest::OpenedAndShown& shown = edited.shown;
    CTextEditor* editor = edited.editor;
    editor->SelectAll();
    editor->Cut();
    ZPSelect* select = zpDocGetSelect(shown.file.pdf);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), "cut");
    EXPECT_EQ(whilePumping("xclip -o -selection clipboard").out.substr(0, 11), "Hello world");
    std::string saved = saveAs(shown.file.pdf);
    EXPECT_EQ(words(saved), "");
    // The cut characters come back where the caret is, as one "Paste" step.
    editor->Paste();
    EXPECT_STREQ(zpSelectUndoGetLabel(select), "Paste");
    saved = saveAs(shown.file.pdf);
    EXPECT_EQ(words(saved), "Hello world");
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  }

  // Neither copying nor changes allowed: Copy says so and Cut leaves the text.
  const std::string locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --extract=n --modify=none --form=n -- " + q(file) + " " + q(locked)).status,
            0);
  Edited edited(locked);
  ASSERT_NE(edited.editor, nullptr) << dvkErrorGetMessage();
  ASSERT_FALSE(edited.shown.file.view->HasPermission(VIEW_PERM_COPY));
  CTextEditor* editor = edited.editor;
  editor->SelectAll();
  world->messages.clear();
  editor->Copy();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The permissions set for this document do not allow copying");
  EXPECT_EQ(editor->CopiedText(), nullptr);
  editor->Cut();
  EXPECT_EQ(words(saveAs(edited.shown.file.pdf)), "Hello world");
}

// A paste waits for the clipboard's owner in a loop of the window's events, whose update requests
// ask whether there is something to paste: asked while the clipboard is open, the questions do not
// open it a second time (the toolkit's assertion ended the program) and are asked again later.
TEST_F(TEClipWindow, PasteQuestionsAskedWhileTheClipboardIsOpenDoNotOpenItAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Edited edited(textFile());
  ASSERT_NE(edited.editor, nullptr) << dvkErrorGetMessage();
  CTextEditor* editor = edited.editor;
  TEReleaseCopiedText(editor);
  ForgetObjectClipboardAnswer();
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_FALSE(editor->CanPaste());
  EXPECT_FALSE(ObjectClipboardHasPasteable());
  wxTheClipboard->Close();
  // Once it is closed a copy is pasteable again.
  editor->SelectAll();
  editor->Copy();
  TEReleaseCopiedText(editor);
  EXPECT_TRUE(PumpUntil([&] { return editor->CanPaste(); }, 5));
}

// Delete Pages builds the analysis document again: the editor's page under edit and the pages of
// its copied text go with the old one, and the editor gives them back first. (It kept them, and
// the Save As that ended the editor read a freed page.)
TEST_F(TEClipWindow, DeletePagesTakesThePagesTheEditorHeldBeforeTheyGo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string content = "BT /F1 24 Tf 100 700 Td (Hello world) Tj ET";
  const std::string file = dir.file("two.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
                           ">> >> /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  Edited edited(file);
  ASSERT_NE(edited.editor, nullptr) << dvkErrorGetMessage();
  CTextEditor* editor = edited.editor;
  editor->SelectAll();
  editor->Copy();
  ASSERT_NE(editor->EditedPage(), nullptr);
  ASSERT_NE(editor->CopiedText(), nullptr);
  COrvaloUnekView& view = *edited.shown.file.view;
  const int32_t second[] = {1};
  view.DeletePages(second, 1);
  EXPECT_EQ(editor->EditedPage(), nullptr);
  EXPECT_EQ(editor->CopiedText(), nullptr);
  EXPECT_TRUE(editor->HeldPages().empty());
  // What a save does with the tools first.
  view.EndTools(true);
  const std::string saved = saveAs(edited.shown.file.pdf);
  EXPECT_EQ(words(saved), "Hello world");
  EXPECT_EQ(run("qpdf --show-npages " + q(saved)).out, "1\n");
}

}  // namespace
