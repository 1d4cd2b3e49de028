// The hyperlink find dialog and the field tag dialog in a real window under Xvfb. Find All lists
// the links whose address holds the text, "Even pages only" keeping to pages 2, 4 and 6, and a
// row's View shows its link; Replace All rewrites those three addresses and no other (qpdf reads
// the new URIs from the saved file); Find Next shows each link with the Hyperlink tool and Replace
// rewrites the one shown; each undoes as one step. The Tag command names the edited word as a
// field that field replacement then fills; Cancel takes back the letter spacing its apply button set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findrephyperlinkdlg.h"
#include "gui/text/findresults.h"
#include "gui/text/searchrange.h"
#include "gui/text/textattribsdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/texteditor.h"
#include "pdf/zpsettings.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDREPHYPERLINK_WINDOW_TEST";

class LinkWindow : public TextEditWindowTest {
 protected:
  LinkWindow() : TextEditWindowTest(kInner) {}

  // Six pages, each with one web link "http://old.example/pN" and, on page 3, a second link to
  // another host.
  std::string sixLinks() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int p = 0; p < 6; p++) kids += std::to_string(3 + p) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 6 >>");
    int next = 9;
    std::vector<std::string> annots;
    for (int p = 0; p < 6; p++) {
      std::string list = std::to_string(next++) + " 0 R";
      annots.push_back("<< /Type /Annot /Subtype /Link /Rect [72 700 200 720] /Border [0 0 0] /A << /S /URI /URI "
                       "(http://old.example/p" + std::to_string(p + 1) + ") >> >>");
      if (p == 2) {
        list += " " + std::to_string(next++) + " 0 R";
        annots.push_back(
            "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /A << /S /URI /URI (http://other.net/x) >> >>");
      }
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [" + list + "] >>");
    }
    objects.insert(objects.end(), annots.begin(), annots.end());
    const std::string file = dir.file("links.pdf");
    writeFile(file, makePdf(objects));
    return file;
  }

  // The URIs of the file's link actions in page order, as qpdf reads them.
  static std::vector<std::string> uris(const std::string& pdf) {
    const ToolRun r = runStdout(
        "qpdf --json " + q(pdf) +
        " | /usr/bin/python3 -c 'import json,sys; d=json.load(sys.stdin); o=d[\"qpdf\"][1]; "
        "pages=[p[\"object\"] for p in d[\"pages\"]]\n"
        "def get(r): return o.get(\"obj:\"+r, {}).get(\"value\", {})\n"
        "for p in pages:\n"
        "  for a in get(p).get(\"/Annots\", []):\n"
        "    act = get(a).get(\"/A\", {})\n"
        "    act = get(act) if isinstance(act, str) else act\n"
        "    print(act.get(\"/URI\", \"\")[2:])'");
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1)
      out.push_back(r.out.substr(from, end - from));
    return out;
  }

  CFindRepHyperlinkDlg* dialog(doctest::OpenedFile& opened, const wxString& find, const wxString& replace,
                               int32_t restriction) {
    showPrepared(opened);
    world->frame->OnFindRepHyperlinks();
    CFindRepHyperlinkDlg* d = GetFindRepHyperlinkDlg(world->frame, false);
    if (!d) return nullptr;
    d->GetFindCombo()->SetValue(find);
    d->GetReplaceCombo()->SetValue(replace);
    d->GetRange()->m_restriction = restriction;
    d->GetRange()->UpdateSummary();
    return d;
  }
};

TEST_F(LinkWindow, EvenPagesOnlyFindsAndReplacesTheLinksOfPagesTwoFourAndSix) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  doctest::OpenedFile opened(sixLinks(), true);
  CFindRepHyperlinkDlg* d = dialog(opened, "old.example", "new.example", RESTRICT_EVEN);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsShown());
  EXPECT_TRUE(d->IsReplaceLayout());
  EXPECT_EQ(d->GetTitle(), "Find and Replace in Hyperlinks");

  d->OnFindAll();
  CFindResults* results = GetFindResults(world->frame, false);
  ASSERT_NE(results, nullptr);
  wxListCtrl* list = results->GetList();
  ASSERT_EQ(list->GetItemCount(), 3);
  for (long row = 0; row < 3; row++) {
    EXPECT_EQ(list->GetItemText(row, RESULTS_COL_PAGE), std::to_string(2 * row + 2)) << row;
    EXPECT_EQ(list->GetItemText(row, RESULTS_COL_LOCATION), "http://old.example/p" + std::to_string(2 * row + 2));
  }
  EXPECT_EQ(results->GetTitle(), "Hyperlinks matching: \"old.example\"");
  EXPECT_EQ(d->GetFindAllButton()->GetLabel(), "Find &All");
  // "View" on a row shows its link with the Hyperlink tool on its page.
  results->SelectRow(1);
  results->View();
  EXPECT_EQ(opened.view->GetCurPageNum(), 3);
  EXPECT_EQ(opened.view->GetMouseMode(), MOUSE_MODE_HYPERLINK);
  EXPECT_NE(opened.view->GetAnnotRect().GetAnnot(), nullptr);
  EXPECT_TRUE(world->messages.empty());

  d->OnReplaceAll();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Replaced 3 occurrences in text\n");
  EXPECT_EQ(d->GetTotal(), 3);
  const std::string saved = save(opened, "replaced.pdf");
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::vector<std::string> expected = {"http://old.example/p1", "http://new.example/p2", "http://old.example/p3",
                                             "http://other.net/x",    "http://new.example/p4", "http://old.example/p5",
                                             "http://new.example/p6"};
  EXPECT_EQ(uris(saved), expected);
  // The three addresses undo as one step.
  ZPSelect* select = zpDocGetSelect(opened.view->GetPdfDoc());
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Replace All");
  opened.view->OnEditUndo();
  const std::vector<std::string> original = {"http://old.example/p1", "http://old.example/p2", "http://old.example/p3",
                                             "http://other.net/x",    "http://old.example/p4", "http://old.example/p5",
                                             "http://old.example/p6"};
  EXPECT_EQ(uris(save(opened, "undone.pdf")), original);
}

TEST_F(LinkWindow, FindNextShowsEachLinkAndReplaceRewritesTheOneShown) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  doctest::OpenedFile opened(sixLinks(), true);
  CFindRepHyperlinkDlg* d = dialog(opened, "p3", "page3", RESTRICT_NONE);
  ASSERT_NE(d, nullptr);
  // A text that no address holds.
  d->GetFindCombo()->SetValue("nowhere");
  d->OnFindNext();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The specified text was not found.");
  EXPECT_FALSE(d->WasFound());

  d->GetFindCombo()->SetValue("p3");
  d->OnFindNext();
  ASSERT_TRUE(d->WasFound());
  EXPECT_EQ(opened.view->GetMouseMode(), MOUSE_MODE_HYPERLINK);
  EXPECT_EQ(opened.view->GetCurPageNum(), 2);
  EXPECT_NE(d->GetFoundLink(), nullptr);
  // Replace rewrites the link shown, then finds on: no other address holds "p3".
  d->OnReplace();
  ASSERT_EQ(world->messages.size(), 2u);
  EXPECT_EQ(world->messages[1], "Find reached the starting point of the search.");
  const std::string saved = save(opened, "one.pdf");
  const std::vector<std::string> got = uris(saved);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[2], "http://old.example/page3");
  EXPECT_EQ(got[1], "http://old.example/p2");
  // Undo puts the one address back.
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.view->GetPdfDoc())), "Replace Link");
  opened.view->OnEditUndo();
  const std::vector<std::string> undone = uris(save(opened, "undone.pdf"));
  ASSERT_EQ(undone.size(), 7u);
  EXPECT_EQ(undone[2], "http://old.example/p3");
}

TEST_F(LinkWindow, TheTagCommandNamesTheWordAsAFieldThatFieldReplacementFills) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  ASSERT_NE(editAlpha(*opened.view), nullptr);
  int asked = 0;
  world->dialog = [&](CDialog& shown) {
    asked++;
    auto* d = dynamic_cast<CTextAttribsDlg*>(&shown);
    if (!d) {
      // The author's name the save asks for.
      for (wxWindow* c : shown.GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(c)) {
          t->SetValue("Ada Lovelace");
          break;
        }
      shown.TransferDataFromWindow();
      return int(IDOK);
    }
    // The selected word is proposed as the name; a new field has nothing to remove.
    EXPECT_EQ(d->GetNameEdit()->GetValue(), "Alpha");
    EXPECT_TRUE(d->GetOKButton()->IsEnabled());
    EXPECT_FALSE(d->GetRemoveButton()->IsEnabled());
    d->GetNameEdit()->SetValue("");
    EXPECT_FALSE(d->GetOKButton()->IsEnabled());
    // Answered as the program's test driver answers a dialog: the field filled, then OK.
    d->GetNameEdit()->SetValue("Greeting");
    return int(IDOK);
  };
  world->frame->OnImageAttributes();
  EXPECT_EQ(asked, 1);
  // Leaving the text keeps the field.
  opened.view->ResetMouseMode();
  // Saved as the program saves by default: with its layout data, which holds the fields.
  const int32_t layoutData = zpSetAddPallexInfo(1);
  const uint8_t optimise = zpSetOptimise(1);
  const std::string saved = dir.file("tagged.pdf");
  ASSERT_TRUE(opened.doc->DoSave(saved, true));
  zpSetAddPallexInfo(layoutData);
  zpSetOptimise(optimise);
  const std::string fields = tvtool("fields " + q(saved)).out;
  EXPECT_NE(fields.find("Greeting: Alpha"), std::string::npos) << fields;
  const std::string filled = dir.file("filled.pdf");
  const ToolRun fill = tvtool("fill-template " + q(saved) + " " + q(filled) + " Greeting=Hello");
  ASSERT_EQ(fill.status, 0) << fill.out;
  const std::string text = runStdout("pdftotext " + q(filled) + " -").out;
  EXPECT_NE(text.find("Hello beta gamma"), std::string::npos) << text;
  EXPECT_EQ(text.find("Alpha"), std::string::npos) << text;
}

TEST_F(LinkWindow, CancelTakesBackTheLetterSpacingTheApplyButtonSet) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const std::string file = twoBoxes();
  // Letter spacing in the word moves the words after it.
  const double before = word(file, "beta").xMin;
  doctest::OpenedFile opened(file, true);
  showPrepared(opened);
  ASSERT_NE(editAlpha(*opened.view), nullptr);
  double applied = 0;
  world->dialog = [&](CDialog& shown) {
    auto* d = dynamic_cast<CTextAttribsDlg*>(&shown);
    if (!d) return int(IDCANCEL);
    d->GetSetToButton()->SetValue(true);
    d->GetSpacingEdit()->SetValue("250");
    d->OnApplySpacing();
    const std::string spaced = save(opened, "spaced.pdf");
    applied = word(spaced, "beta").xMin;
    d->OnCancel();
    return int(IDCANCEL);
  };
  world->frame->OnImageAttributes();
  EXPECT_GT(applied, before + 8);
  const std::string saved = save(opened, "cancelled.pdf");
  EXPECT_NEAR(word(saved, "beta").xMin, before, 0.5);
  EXPECT_NE(tvtool("fields " + q(saved)).out.find("fields: 0"), std::string::npos);
}

}  // namespace

