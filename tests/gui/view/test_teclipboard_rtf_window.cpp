// Rich text of another program pasted with formatting in a real window under Xvfb: RTF that xclip
// offers under "text/rtf" comes in bold at its own size, and where the clipboard offers HTML beside
// the RTF, the RTF wins. The saved page is read by pdftotext and mutool.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/teclipboard_format.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TERTF_WINDOW_TEST";

// "Hello" in 12-point Helvetica on a letter page, and lower down two words in its bold and oblique
// faces (what the pasted styles find in the document).
std::string helloPage() {
  const std::string content =
      "BT /F1 12 Tf 100 700 Td (Hello) Tj ET BT /F2 12 Tf 100 300 Td (Bold) Tj ET BT /F3 12 Tf 100 200 Td (Oblique) Tj ET";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
                  "/F3 7 0 R >> >> /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >>"});
}

// The font and size mutool reads for each character of the saved page, as "c:FONT@SIZE" lines.
std::string fontOf(const std::string& pdf, char c) {
  std::string font;
  std::istringstream lines(runStdout("mutool draw -F stext -o - " + q(pdf) + " 2>/dev/null").out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<font ") != std::string::npos) font = line.substr(line.find("<font "));
    if (line.find(std::string("c=\"") + c + "\"") != std::string::npos) return font;
  }
  return "";
}

// The words of the page's top line, as read in content order.
std::string topLine(const std::string& pdf) {
  std::string out = runStdout("pdftotext -raw -y 0 -H 200 -W 612 " + q(pdf) + " -").out;
  std::string words;
  for (char c : out)
    if (c != '\n' && c != '\f' && c != ' ') words += c;
  return words;
}

class TERTFWindow : public objwindow::ObjWindowTest {
 protected:
  TERTFWindow() : ObjWindowTest(kInner) {}
};

TEST_F(TERTFWindow, RichTextComesInWithItsFormatAndWinsOverHTML) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xclip") || !have("pdftotext") || !have("mutool")) GTEST_SKIP() << "xclip, poppler-utils and mupdf-tools are needed";
  const std::string file = dir.file("hello.pdf");
  writeFile(file, helloPage());
  doctest::OpenedAndShown shown(file);
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView& view = *shown.file.view;
  view.SelectTextEditMode();
  click(view, at(view, 110, 704));
  CTextEditor* editor = view.FindTextEditor();
  ASSERT_TRUE(editor && editor->Cursor().CaretLine()) << dvkErrorGetMessage();
  editor->MoveCaretByKey(TE_VK_END, 0);
  GetAppPrefs()->pasteWithFormatting = 1;

  // Another program's RTF: a bold word at 30 points (60 half-points) in Helvetica.
  writeFile(dir.file("bold.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs60 {\\b Big}}");
  ASSERT_EQ(run("xclip -selection clipboard -t text/rtf -i " + q(dir.file("bold.rtf")) + " >/dev/null 2>&1").status, 0);
  ASSERT_TRUE(PumpUntil([&] { return editor->ClipboardHasRichText(); }, 10));
  editor->Paste();
  std::string saved = saveAs(shown.file.pdf);
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(topLine(saved), "HelloBig");
  std::string font = fontOf(saved, 'g');
  EXPECT_NE(font.find("Bold"), std::string::npos) << font;
  EXPECT_NE(font.find("size=\"30\""), std::string::npos) << font;
  font = fontOf(saved, 'H');
  EXPECT_EQ(font.find("Bold"), std::string::npos) << font;

  // An offer of HTML and RTF together (this process offering them, as another program would,
  // without its marker): the RTF's italic 20-point word comes in, not the HTML's bold heading.
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* offer = new wxDataObjectComposite;
  const std::string html = "<html><body><h1>Heading</h1></body></html>";
  const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs40\\i Slant}";
  auto* htmlData = new wxCustomDataObject(wxDataFormat("text/html"));
  htmlData->SetData(html.size(), html.data());
  offer->Add(htmlData);
  auto* rtfData = new wxCustomDataObject(wxDataFormat("text/rtf"));
  rtfData->SetData(rtf.size(), rtf.data());
  offer->Add(rtfData);
  auto* textData = new wxCustomDataObject(wxDataFormat("UTF8_STRING"));
  textData->SetData(5, "Plain");
  offer->Add(textData);
  ASSERT_TRUE(wxTheClipboard->SetData(offer));
  wxTheClipboard->Close();
  ASSERT_FALSE(IsClipboardOwn());
  ASSERT_TRUE(editor->ClipboardHasRichText());
  ASSERT_TRUE(editor->ClipboardHasHTML());
  editor->Paste();
  saved = saveAs(shown.file.pdf);
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(topLine(saved), "HelloBigSlant");
  font = fontOf(saved, 'S');
  EXPECT_NE(font.find("Oblique"), std::string::npos) << font;
  EXPECT_NE(font.find("size=\"20\""), std::string::npos) << font;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
