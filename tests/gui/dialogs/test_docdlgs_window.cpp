// The document dialogs opened from their commands in a real frame under Xvfb, on a page of two text
// boxes in Times-Roman: Document Fonts lists the font and leads on to the replace-font dialog; Word
// Count counts the pages, refuses a reversed range, and counts the editor's selection or story;
// the font report writes an HTML report of the character the font lacks, opens it and steps to the
// text in that font; Insert Page Number Field puts the page number at the caret as a field that
// the saved file shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "content/zpvisual.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "edit/reportlab_testutil.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/docfontsdlg.h"
#include "gui/dialogs/flightcheckdialog.h"
#include "gui/dialogs/fontreportdlg.h"
#include "gui/dialogs/pagenumfielddlg.h"
#include "gui/dialogs/wordcountdlg.h"
#include "gui/text/findrepfontdlg.h"
#include "gui/text/fontencodingdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/gui/cmdtarget.h"
#include "text/zpflightcheck.h"
#include "text/zptlfield.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_DOCDLGS_WINDOW_TEST";

class DocDialogsWindow : public TextEditWindowTest {
 protected:
  DocDialogsWindow() : TextEditWindowTest(kInner) {}

  // Runs the command with its dialog answered by fill; the answer is fill's.
  template <class Dialog>
  void runWith(unsigned id, std::function<int(Dialog&)> fill) {
    int shown = 0;
    world->dialog = [&](CDialog& dialog) {
      shown++;
      auto* ours = dynamic_cast<Dialog*>(&dialog);
      if (!ours) {
        ADD_FAILURE() << "another dialog: " << dialog.GetTitle().utf8_string();
        return int(IDCANCEL);
      }
      return fill(*ours);
    };
    EXPECT_TRUE(world->frame->OnCmdMsg(id, CN_COMMAND, nullptr));
    EXPECT_EQ(shown, 1) << id;
    world->dialog = [](CDialog&) { return int(IDCANCEL); };
  }

  // A PDF whose text, "A" and the Hebrew letter shin, is the character set the report checks.
  std::string charsetFile() {
    return reportlabtest::pdf(dir, "charset.pdf",
                              std::string(reportlabtest::kDejaVu) +
                                  "c.setFont('DejaVu', 14)\nc.drawString(72, 720, 'A\\u05e9')\n");
  }

  static std::string storyText(ZPTLine* line) {
    ZPTLSelect* story = zpTLSelectStory(line);
    ichar* text = story ? zpTLSelectGetText(story) : nullptr;
    std::string out;
    for (const ichar* p = text; p && *p; p++) out += *p < 0x80 ? char(*p) : '?';
    free(text);
    free(story);
    return out;
  }
};

TEST_F(DocDialogsWindow, EachDialogOpensFromItsCommandOnTheDocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string charset = charsetFile();
  if (charset.empty()) GTEST_SKIP() << "reportlab or DejaVu is missing";
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  COrvaloUnekView& view = *opened.view;

  // ---- Document Fonts: the one font, and Replace leading on to the replace-font dialog.
  runWith<CDocumentFonts>(ID_VIEW_DOCFONTS, [&](CDocumentFonts& fonts) {
    EXPECT_EQ(fonts.GetFontCount(), 1);
    EXPECT_EQ(fonts.GetCountText()->GetLabel(), "1");
    CBCGPListCtrlStyled* list = fonts.GetList();
    EXPECT_EQ(list->GetColumnCount(), CDocumentFonts::COLUMN_COUNT);
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    EXPECT_EQ(list->GetItemText(0, 1), "Times-Roman");
    EXPECT_EQ(list->GetItemText(0, 2), "Type 1");
    EXPECT_NE(list->GetItemText(0, 3), "Embedded");
    EXPECT_TRUE(fonts.GetRemapButton()->IsShown());
    EXPECT_FALSE(fonts.GetReplaceButton()->IsEnabled());
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fonts.OnItemChanged(0, true);
    EXPECT_TRUE(fonts.GetReplaceButton()->IsEnabled());
    fonts.OnReplace();
    return int(IDOK);
  });
  auto* replace = dynamic_cast<FindRepFontDlg*>(wxWindow::FindWindowByName("FindRepFontDialog", world->frame));
  ASSERT_NE(replace, nullptr);
  EXPECT_TRUE(replace->IsShown());
  replace->Hide();
  // "Re&map..." leads on to the font remapping dialog on the row's font.
  std::string remapFont;
  int fontDialogs = 0;
  world->dialog = [&](CDialog& dialog) {
    if (auto* remap = dynamic_cast<FontEncodingDlg*>(&dialog)) {
      remapFont = remap->GetCurFontName();
      return int(IDCANCEL);
    }
    if (auto* fonts = dynamic_cast<CDocumentFonts*>(&dialog)) {
      fontDialogs++;
      // The replace's reflow has loaded the text boxes' own font beside it by now.
      CBCGPListCtrlStyled* list = fonts->GetList();
      for (long row = 0; row < list->GetItemCount(); row++)
        if (list->GetItemText(row, 1) == "Times-Roman")
          list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      fonts->OnRemap();
    }
    return int(IDCANCEL);
  };
  EXPECT_TRUE(world->frame->OnCmdMsg(ID_VIEW_DOCFONTS, CN_COMMAND, nullptr));
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  EXPECT_EQ(fontDialogs, 1);
  EXPECT_EQ(remapFont, "Times-Roman");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // ---- Word Count over the pages, then a reversed range.
  runWith<WordCountDlg>(ID_TRANSLATE_WORDCOUNT, [&](WordCountDlg& count) {
    EXPECT_TRUE(count.GetPagesRadio()->GetValue());
    EXPECT_FALSE(count.GetStoryRadio()->IsEnabled());
    EXPECT_EQ(count.GetPageCountText()->GetLabel(), "1");
    EXPECT_EQ(count.GetLastEdit()->GetValue(), "1");
    count.OnCount();
    EXPECT_EQ(count.GetResultText()->GetLabel(), "6 (28 chars)");
    EXPECT_TRUE(count.GetCountButton()->IsEnabled());
    EXPECT_FALSE(count.GetStopButton()->IsEnabled());
    count.GetFirstEdit()->SetValue("2");
    count.OnCount();
    EXPECT_EQ(count.GetResultText()->GetLabel(), "0 (0 chars)");
    return int(IDCANCEL);
  });
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Please enter a valid page range");
  world->messages.clear();

  // ---- The font report: Times-Roman lacks the shin of the character set.
  const std::string report = dir.file("report.html");
  std::string opener;
  {
    doctest::ChooserAnswers chooser({report});
    runWith<FontReportDialog>(ID_FLIGHT_CHECK_REPORT, [&](FontReportDialog& d) {
      EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND) << "the view returns to the Hand tool first";
      EXPECT_FALSE(d.GetNextProblemButton()->IsEnabled());
      EXPECT_FALSE(d.GetApplyToAllButton()->IsEnabled());
      EXPECT_FALSE(d.GetStartEdit()->IsEnabled());
      d.SetReportOpener([&](const wxString& path) { opener = path.utf8_string(); });
      d.GetCharsetEdit()->SetValue(wxString::FromUTF8(charset));
      d.OnOK();
      EXPECT_TRUE(d.IsShown() || !d.IsModal()) << "the dialog stays open";
      EXPECT_TRUE(d.GetNextProblemButton()->IsEnabled());
      d.OnNextProblem();
      EXPECT_TRUE(view.IsTextEditActive());
      CTextEditor* editor = view.FindTextEditor();
      EXPECT_TRUE(editor && editor->Cursor().Selection()) << "the text in the problem font is selected";
      EXPECT_STREQ(d.GetProblemFont(), "Times-Roman");
      d.OnCancel();
      return int(IDCANCEL);
    });
    EXPECT_EQ(chooser.asked, 1);
  }
  EXPECT_EQ(opener, report);
  const std::string html = readFile(report);
  EXPECT_NE(html.find("<TITLE>"), std::string::npos) << html;
  EXPECT_NE(html.find("Times-Roman"), std::string::npos) << html;
  EXPECT_NE(html.find("Missing Chars:"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt05E9&gt"), std::string::npos) << html;
  EXPECT_EQ(std::string(GetAppPrefs()->charsetFile), charset) << "the charset file is remembered";
  // The next showing starts from the remembered file, its results gone.
  view.ResetMouseMode();
  runWith<FontReportDialog>(ID_FLIGHT_CHECK_REPORT, [&](FontReportDialog& d) {
    EXPECT_EQ(d.GetCharsetEdit()->GetValue().utf8_string(), charset);
    EXPECT_FALSE(d.GetNextProblemButton()->IsEnabled());
    EXPECT_EQ(d.GetAudit().charsetCount, 0);
    return int(IDCANCEL);
  });
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
  // Text between two markers: each occurrence is listed in the report with the fonts it is set in.
  const std::string tokens = dir.file("tokens.html");
  {
    doctest::ChooserAnswers chooser({tokens});
    runWith<FontReportDialog>(ID_FLIGHT_CHECK_REPORT, [&](FontReportDialog& d) {
      d.SetReportOpener([](const wxString&) {});
      d.GetScopeRadio(FontReportDialog::TOKEN_TEXT)->SetValue(true);
      d.OnScope(FontReportDialog::TOKEN_TEXT);
      EXPECT_TRUE(d.GetStartEdit()->IsEnabled());
      d.GetStartEdit()->SetValue("Oth");
      d.GetEndEdit()->SetValue("ds");
      d.OnOK();
      EXPECT_GT(d.GetAudit().charsetCount, 0);
      return int(IDCANCEL);
    });
    EXPECT_EQ(chooser.asked, 1);
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
  const std::string tokenHtml = readFile(tokens);
  EXPECT_NE(tokenHtml.find("Found Fielded/Tokenised Text:"), std::string::npos) << tokenHtml;
  EXPECT_NE(tokenHtml.find("Other words<BR>fonts: (TimesRoman)"), std::string::npos) << tokenHtml;
  EXPECT_EQ(tokenHtml.find("Alpha"), std::string::npos) << tokenHtml;

  // ---- With the editor on the top box: the word count counts its selection, else its story.
  showPrepared(opened);
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  runWith<WordCountDlg>(ID_TRANSLATE_WORDCOUNT, [&](WordCountDlg& count) {
    EXPECT_TRUE(count.GetStoryRadio()->GetValue());
    count.OnCount();
    EXPECT_EQ(count.GetResultText()->GetLabel(), "1 (5 chars)");
    return int(IDCANCEL);
  });
  editor->ClearSelection();
  runWith<WordCountDlg>(ID_TRANSLATE_WORDCOUNT, [&](WordCountDlg& count) {
    count.OnCount();
    EXPECT_EQ(count.GetResultText()->GetLabel(), "3 (14 chars)");
    return int(IDCANCEL);
  });

  // ---- Insert Page Number Field after "Alpha": page 1 with offset 3 in lower-case Roman is "iv".
  ZPTLine* line = editor->Cursor().CaretLine();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(editor->Cursor().CaretIndex(), 5);
  runWith<InsertPageNumField>(ID_TEXT_INSERTPAGENUMBERFIELD, [&](InsertPageNumField& d) {
    EXPECT_TRUE(d.GetStyleRadio(0)->GetValue());
    EXPECT_EQ(d.GetOffsetEdit()->GetValue(), "0");
    d.GetStyleRadio(1)->SetValue(true);
    d.GetOffsetEdit()->SetValue("3");
    EXPECT_TRUE(d.OnOK());
    return int(IDOK);
  });
  EXPECT_EQ(storyText(editor->Cursor().CaretLine()), "Alphaiv beta gamma\n");
  ZPTLSelect* fieldRun = zpTLSelectFieldRun(editor->Cursor().CaretLine(), editor->Cursor().CaretIndex() - 1);
  ASSERT_NE(fieldRun, nullptr) << "the number is a field";
  ichar* runText = zpTLSelectGetText(fieldRun);
  EXPECT_EQ(std::u16string(runText ? runText : u""), u"iv");
  free(runText);
  ZPDict* field = zpTLSelectGetFieldDict(fieldRun);
  free(fieldRun);
  ASSERT_NE(field, nullptr);
  ZPObj* format = zpDictProbe(field, "PageNumFormat");
  ZPObj* offset = zpDictProbe(field, "PageNumOffset");
  ASSERT_TRUE(format && offset);
  EXPECT_EQ(zpObjGetInt(format), 1);
  EXPECT_EQ(zpObjGetInt(offset), 3);
  EXPECT_TRUE(opened.doc->IsModified());
  const std::string saved = save(opened, "numbered.pdf");
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::string text = runStdout("pdftotext " + q(saved) + " -").out;
  EXPECT_NE(text.find("Alphaiv beta"), std::string::npos) << text;  // "gamma" wraps to the next line
  // The insertion is one undo step.
  EXPECT_TRUE(world->frame->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr));
  PumpUntil([] { return false; }, 0.2);
  ZPTLine* top = pickBox(view, 80, 750);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(storyText(top), "Alpha beta gamma\n");
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
}

}  // namespace

// A problem in another member of a portfolio: the view opens that member, and the problem's
// object becomes the object tool's selection there.
TEST_F(DocDialogsWindow, AProblemInAnotherMemberOfAPortfolioOpensItAndSelectsTheObject) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string first = timesPageFile("first.pdf", "BT /F1 12 Tf 72 700 Td (Alpha beta) Tj ET");
  const std::string second = pageFile("second.pdf", "0 0 1 rg 100 500 100 80 re f");
  std::vector<const char*> paths = {first.c_str(), second.c_str()};
  ZPDoc* made = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  const std::string portfolio = dir.file("portfolio.pdf");
  ASSERT_EQ(zpSerialise(portfolio.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(made);
  doctest::OpenedFile opened(portfolio, true);
  // A portfolio opens on its initial member (its first, without /D): the portfolio is its parent.
  ZPDoc* holder = doctest::PortfolioOf(opened);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(zpDocIsCollection(holder));
  showPrepared(opened);
  COrvaloUnekView& view = *opened.view;

  // The problem: the blue rectangle of the second member's page.
  ZPDoc* member = zpDocOpenCollectionFile(holder, 1);
  ASSERT_NE(member, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(member, view.GetPdfDoc());
  ZPPage* page = zpDocGetPage(member, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPVisual* box = zpPageGetFirstVisual(page);
  while (box && box->type != 2) box = zpVisualWalkNext(box);  // the path
  ASSERT_NE(box, nullptr);
  ZPFlightCheckItem item{};
  item.doc = member;
  item.objectId = box->id;
  item.quad = box->quad;
  item.visualType = box->type;
  item.pageIndex = 0;
  item.kind = 0;  // colour space not CMYK
  zpPageRelease(page);
  auto* check = static_cast<ZPFlightCheck*>(calloc(1, sizeof(ZPFlightCheck)));
  check->items = &item;
  check->itemCount = 1;
  check->kindCounts[0] = 1;
  CFlightCheckDialog report(world->frame);
  report.SetResults(&view, check);
  world->dialog = [&](CDialog&) {
    EXPECT_EQ(report.GetShownNumber(), 1);
    EXPECT_EQ(report.GetCountText(0)->GetLabel(), "(1)");
    EXPECT_EQ(view.GetPdfDoc(), member) << "the member is shown";
    UnekSelectObj* tool = view.FindSelectObj();
    EXPECT_EQ(tool ? tool->GetSelectedCount() : 0u, 1u) << "its object is selected";
    // The item is the test's own: the record is emptied before the report frees it.
    check->items = nullptr;
    check->itemCount = 0;
    return int(IDCANCEL);
  };
  EXPECT_EQ(report.DoModal(), IDCANCEL);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}
