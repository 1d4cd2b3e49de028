// Entering the text modes in a real window under Xvfb: the block chosen with the Link text tool is
// the one Text edit edits (its run-on paragraph marks tidied away), and a click that finds no text
// block says why: text hidden under a scan (once per document, never while correcting OCR), or no
// text at all with the offer to recognise it. pdftotext and qpdf judge the saved file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "text/zptlchars.h"
#include "gui/features/ui/ocrdialogs.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/textlinktool.h"
#include "pdf_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTMODE_ENTRY_WINDOW_TEST";

constexpr const char* kInvisibleWarning =
    "Some of the text on this page is invisible and may be difficult to edit.\n"
    "The page may have been created from a scanned image.\n"
    "Use the OCR Corrections facility on the Pages tab to edit this text.";
constexpr const char* kNoTextQuestion =
    "There is no editable text on this page. \nIf you can see text it may be a scanned image\n"
    "or text outlines (drawings).\n\nWould you like to convert to editable text (OCR)?";

class TextModeEntryWindow : public ObjWindowTest {
 protected:
  TextModeEntryWindow() : ObjWindowTest(kInner) {}

  // The file opened in a window, its first page drawn at 100 %.
  static std::unique_ptr<doctest::OpenedAndShown> show(const std::string& file) {
    auto shown = std::make_unique<doctest::OpenedAndShown>(file);
    EXPECT_TRUE(shown->ready) << dvkErrorGetMessage();
    if (!shown->ready) return nullptr;
    COrvaloUnekView& view = *shown->file.view;
    EXPECT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
    EXPECT_TRUE(view.GoToPage(0, 1));
    return shown;
  }

  // The first box of the chain the Link text tool has chosen; null without one.
  static ZPTextGalley* chosenBox(COrvaloUnekView& view) {
    TextLinkTool* tool = view.FindTextLinkTool();
    return tool && tool->chain ? zpTLGetFirstLine(tool->chain)->galley : nullptr;
  }
};

TEST_F(TextModeEntryWindow, TheBlockChosenWithTheLinkToolIsTheOneTypingGoesInto) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // The first box's sentence runs on into the second: linked, its paragraph mark is a run-on.
  const std::string file = timesPageFile("blocks.pdf",
                                         "BT /F1 12 Tf 72 700 Td (Alpha beta gamma,) Tj ET\n"
                                         "BT /F1 12 Tf 72 450 Td (then more words) Tj ET\n"
                                         "BT /F1 12 Tf 72 200 Td (Gamma stays apart.) Tj ET");
  auto shown = show(file);
  ASSERT_TRUE(shown);
  doctest::OpenedFile& opened = shown->file;
  COrvaloUnekView& view = *opened.view;

  view.SelectMouseMode(MOUSE_MODE_LINK_TEXT, true);
  click(view, at(view, 90, 703));
  ZPTextGalley* first = chosenBox(view);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  // The page is drawn again with the chain's marks before the next click, as a user sees it.
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  click(view, at(view, 90, 453));
  ASSERT_EQ(view.FindTextLinkTool()->BoxCount(), 2);
  ZPTLine* firstLast = zpGroupGetLastLine(first);
  ASSERT_NE(firstLast, nullptr);
  ASSERT_TRUE(zpTLIsParaEnd(firstLast)) << "each box ends its own paragraph before the switch";

  view.SelectTextEditMode();
  CTextEditor* editor = view.GetTextEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->Cursor().CaretLine(), nullptr) << "the chosen block is the edited one";
  EXPECT_EQ(editor->Cursor().CaretLine()->galley, first);
  EXPECT_EQ(editor->Cursor().CaretIndex(), 0);
  EXPECT_FALSE(editor->HasSelection());
  EXPECT_TRUE(editor->EditingStarted());
  EXPECT_FALSE(view.FindTextLinkTool()->HasChain()) << "the tool lets go of the chain it handed on";
  firstLast = zpGroupGetLastLine(first);
  ASSERT_NE(firstLast, nullptr);
  EXPECT_FALSE(zpTLIsParaEnd(firstLast)) << "the sentence runs on into the next box";

  for (char c : std::string("New ")) ASSERT_TRUE(editor->OnChar(uint32_t(c)));
  const std::string saved = dir.file("typed.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::string text = runStdout("pdftotext " + q(saved) + " - 2>/dev/null").out;
  EXPECT_EQ(text.find("New Alpha beta"), 0u) << text;
  EXPECT_NE(text.find("Gamma stays apart."), std::string::npos) << text;
  EXPECT_EQ(text.find("New", 1), std::string::npos) << "typed once, into the chosen block: " << text;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextModeEntryWindow, TextHiddenUnderAScanIsReportedOncePerDocumentAndNotWhileCorrectingOCR) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // Visible words at the top, and a line drawn invisibly (render mode 3) as OCR leaves it.
  const std::string file = timesPageFile("scan.pdf",
                                         "BT /F1 12 Tf 72 700 Td (Shown words here) Tj ET\n"
                                         "BT 3 Tr /F1 12 Tf 72 400 Td (Recognised hidden words) Tj ET");
  auto shown = show(file);
  ASSERT_TRUE(shown);
  doctest::OpenedFile& opened = shown->file;
  COrvaloUnekView& view = *opened.view;
  view.SelectTextEditMode();
  const ViewPoint away = at(view, 400, 100);
  click(view, away);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], kInvisibleWarning);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  click(view, away);
  EXPECT_EQ(world->messages.size(), 1u) << "once per document";
  EXPECT_EQ(opened.doc->m_invisibleTextWarnings, 2);
  EXPECT_FALSE(view.IsMouseTracking());

  // A document being corrected counts the clicks and says nothing.
  auto otherShown = show(file);
  ASSERT_TRUE(otherShown);
  doctest::OpenedFile& other = otherShown->file;
  zpDocSetOCRCorrectionMode(other.pdf, 1);
  other.view->SelectTextEditMode();
  world->messages.clear();
  click(*other.view, at(*other.view, 400, 100));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  EXPECT_EQ(other.doc->m_invisibleTextWarnings, 1);
}

TEST_F(TextModeEntryWindow, APageWithoutTextOffersRecognitionAndYesAsksForIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = pageFile("drawing.pdf", kBox);
  auto shown = show(file);
  ASSERT_TRUE(shown);
  doctest::OpenedFile& opened = shown->file;
  COrvaloUnekView& view = *opened.view;
  view.SelectTextEditMode();
  std::vector<std::pair<std::string, unsigned>> asked;
  int answer = IDNO;
  SetMessageBoxHook([&](const wxString& text, unsigned type) {
    asked.emplace_back(text.utf8_string(), type);
    return answer;
  });
  click(view, at(view, 150, 540));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, kNoTextQuestion);
  EXPECT_EQ(asked[0].second & MB_TYPEMASK, unsigned(MB_YESNO));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(asked.size(), 1u) << "No asks for nothing";

  // Yes hands the page to the OCR command, which asks for its range and language.
  answer = IDYES;
  int recognise = 0;
  SetModalHook([&](CDialog& dialog) {
    if (dynamic_cast<COCRPDFDlg*>(&dialog)) recognise++;
    return int(IDCANCEL);
  });
  click(view, at(view, 150, 540));
  ASSERT_TRUE(PumpUntil([&] { return recognise >= 1; }, 5)) << asked.size();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, kNoTextQuestion);
  SetModalHook(nullptr);
  SetMessageBoxHook(nullptr);
}

}  // namespace
