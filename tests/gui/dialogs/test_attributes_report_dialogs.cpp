// The Dictionary Attributes dialog under Xvfb, on dictionaries of a document in memory and the
// installed product configuration: an object without attributes gets a dictionary with the kind's
// defaults; rows picked by mouse or keyboard show their value in the editor that fits its kind;
// numbers are checked; OK writes every value, Cancel none; a kind the configuration does not
// define is refused before the dialog shows. The Problem Report walks a preflight's findings one
// at a time, of the kinds its boxes show, and starts again after the last.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/doc_testutil.h"
#include "content/zpvisual.h"
#include "document/zpdictattribs.h"
#include "text/zpflightcheck.h"
#include "document/zppage.h"
#include "pdf_bytes_testutil.h"
#include "text/zptlgalley.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/dialogs/flightcheckdialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_DICTATTRIBS_DISPLAY";

struct DialogWorld {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  MemDoc m;
  std::vector<std::string> messages;
  int shown = 0;

  DialogWorld() {
    ProfileSetPath(dir.file("profile.ini"));
    int argc = 1;
    static char name[] = "gui_dialogs_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    wxEntryStart(argc, argv);
    wxTheApp->CallOnInit();
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return IDOK;
    });
  }
  ~DialogWorld() {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    wxEntryCleanup();
  }

  // Runs the dialog on dict with the hook's answer; the dialog's answer.
  int runDialog(ZPDict** dict, const char* kind, const std::function<int(DictAttributesDlg&)>& answer) {
    SetModalHook([&](CDialog& dialog) {
      shown++;
      return answer(dynamic_cast<DictAttributesDlg&>(dialog));
    });
    DictAttributesDlg dialog(m.doc, *dict, nullptr, kind, nullptr, "Page Attributes");
    int result = dialog.DoModal();
    *dict = dialog.GetDict();
    return result;
  }
};

std::string cell(DictAttributesDlg& d, int row, int column) { return d.GetList()->GetItemText(row, column).utf8_string(); }

int rowOf(DictAttributesDlg& d, const char* label) {
  for (int row = 0; row < d.GetList()->GetItemCount(); row++)
    if (cell(d, row, 0) == label) return row;
  return -1;
}

// Picks a row as a click or the arrow keys do: the list tells of the selected item.
void pick(DictAttributesDlg& d, int row) {
  d.GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, d.GetList()->GetId());
  event.SetEventObject(d.GetList());
  event.m_itemIndex = row;
  d.GetList()->GetEventHandler()->ProcessEvent(event);
}

void ANewDictionaryShowsTheDefaultsAndOkWritesTheEdits() {
  DialogWorld w;
  ZPDict* dict = nullptr;
  int result = w.runDialog(&dict, "PageAttributes", [&](DictAttributesDlg& d) {
    EXPECT_EQ(d.GetTitle(), "Page Attributes");
    EXPECT_EQ(d.GetList()->GetItemCount(), 5);
    EXPECT_EQ(cell(d, rowOf(d, "Page role"), 1), "Body");
    EXPECT_EQ(cell(d, rowOf(d, "Print this page"), 1), "True");
    EXPECT_EQ(cell(d, rowOf(d, "Copies"), 1), "1");
    // Row 0 is shown at opening: a list of choices.
    EXPECT_EQ(d.GetCurrentRow(), 0);
    EXPECT_TRUE(d.GetChoiceList()->IsShown());
    EXPECT_FALSE(d.GetEdit()->IsShown());
    d.GetChoiceList()->SetStringSelection("Cover");
    d.ApplyValue(true);
    EXPECT_EQ(cell(d, 0, 1), "Cover");

    pick(d, rowOf(d, "Print this page"));
    EXPECT_EQ(d.GetPropertyLabel()->GetLabel(), "Print this page");
    EXPECT_TRUE(d.GetBoolList()->IsShown());
    EXPECT_EQ(d.GetBoolList()->GetSelection(), 0);
    d.GetBoolList()->SetSelection(1);
    d.ApplyValue(true);

    // An unfinished number waits while it is typed and is refused when the field is left.
    int copies = rowOf(d, "Copies");
    pick(d, copies);
    EXPECT_TRUE(d.GetEdit()->IsShown());
    EXPECT_EQ(d.GetEdit()->GetValue(), "1");
    for (const char* bad : {"-", "+", "2x", "3.5"}) {
      d.GetEdit()->SetValue(bad);
      EXPECT_FALSE(d.ApplyValue(true)) << bad;
      EXPECT_EQ(d.GetEdit()->GetValue(), "1") << bad;
    }
    EXPECT_EQ(w.messages.size(), 4u);
    d.GetEdit()->SetValue("-");
    EXPECT_EQ(w.messages.size(), 4u);
    d.GetEdit()->SetValue("-4");
    EXPECT_EQ(cell(d, copies, 1), "-4");

    pick(d, rowOf(d, "Note"));
    d.GetEdit()->SetValue(wxString::FromUTF8("Přední strana"));
    return IDOK;
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(zpNameGetStr(zpDictProbe(dict, "PageRole")->payload.name), std::string("Cover"));
  EXPECT_EQ(zpDictProbe(dict, "PrintPage")->payload.i, 0);
  EXPECT_EQ(zpDictProbe(dict, "PageCopies")->payload.i, -4);
  char* note = zpObjGetUTF8(zpDictProbe(dict, "PageNote"));
  EXPECT_STREQ(note, "Přední strana");
  free(note);

  // Cancel writes nothing; an emptied number clears the value to nothing typed.
  result = w.runDialog(&dict, "PageAttributes", [&](DictAttributesDlg& d) {
    EXPECT_EQ(cell(d, rowOf(d, "Page role"), 1), "Cover");
    pick(d, rowOf(d, "Copies"));
    d.GetEdit()->SetValue("");
    EXPECT_TRUE(d.ApplyValue(true));
    return IDCANCEL;
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(zpDictProbe(dict, "PageCopies")->payload.i, -4);
}

void AKindWithoutADefinitionIsRefused() {
  DialogWorld w;
  ZPDict* dict = nullptr;
  int result = w.runDialog(&dict, "SculptureAttributes", [](DictAttributesDlg&) { return IDOK; });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(w.shown, 0);
  EXPECT_EQ(dict, nullptr);
  ASSERT_FALSE(w.messages.empty());
  EXPECT_NE(w.messages[0].find("Unable to create attributes dict"), std::string::npos) << w.messages[0];
}

void TheReportWalksTheShownProblemsAndStartsAgain() {
  DialogWorld w;
  ensureStopOperators();
  const std::string file = w.dir.file("boxes.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Two overset text boxes, on pages 1 and 2.
  std::vector<ZPTLine> lines(2);
  std::vector<ZPPage*> pages;
  for (int i = 0; i < 2; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageLoadContents(page), 0);
    auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    galley->group.kind = ZPGROUP_TEXT;
    galley->group.header.quad = ZPQuad{{{10, 10}, {90, 10}, {90, 40}, {10, 40}}};
    lines[i].galley = galley;
    lines[i].count = 1;
    lines[i].fitFailed = 1;
    galley->firstLine = &lines[i];
    zpPageAddVisual(page, &galley->group.header);
    pages.push_back(page);
  }
  ZPFlightCheck* check = zpDocFlightCheck(doc, 1, nullptr);
  ASSERT_EQ(zpFlightCheckGetCount(check), 2);
  CFlightCheckDialog report(nullptr);
  report.SetResults(nullptr, check);
  SetModalHook([&](CDialog&) {
    EXPECT_EQ(report.GetCountText(0)->GetLabel(), "(0)");
    EXPECT_EQ(report.GetCountText(2)->GetLabel(), "(2)");
    EXPECT_TRUE(report.GetKindBox(2)->GetValue());
    // The first problem is shown as the report opens; walking it hides "Save Anyway...".
    EXPECT_EQ(report.GetShownNumber(), 1);
    EXPECT_EQ(report.GetProblemText()->GetLabel(), "Overset text");
    EXPECT_EQ(report.GetPageText()->GetLabel(), "1");
    EXPECT_EQ(report.GetObjectTypeText()->GetLabel(), "Text Group");
    EXPECT_FALSE(report.GetSaveAnywayButton()->IsShown());
    EXPECT_TRUE(report.OnShowNextProblem());
    EXPECT_EQ(report.GetPageText()->GetLabel(), "2");
    EXPECT_EQ(report.GetShownNumber(), 2);
    EXPECT_FALSE(report.OnShowNextProblem());
    EXPECT_EQ(w.messages.back(), "No more problems found");
    EXPECT_EQ(report.GetCurrentIndex(), -1);
    EXPECT_TRUE(report.OnShowNextProblem());
    EXPECT_EQ(report.GetPageText()->GetLabel(), "1");
    EXPECT_EQ(report.GetShownNumber(), 1);
    // With its box cleared, overset text is not shown.
    report.GetKindBox(2)->SetValue(false);
    EXPECT_FALSE(report.OnShowNextProblem());
    return IDCANCEL;
  });
  EXPECT_EQ(report.DoModal(), IDCANCEL);
  // A kind set not to show before the report opens has its box cleared.
  report.SetResults(nullptr, zpDocFlightCheck(doc, 1, nullptr), false);
  report.SetShowState(2, 0);
  SetModalHook([&](CDialog&) {
    EXPECT_FALSE(report.GetKindBox(2)->GetValue());
    EXPECT_TRUE(report.GetSaveAnywayButton()->IsShown());
    EXPECT_EQ(report.GetShownNumber(), 0);
    return IDOK;
  });
  EXPECT_EQ(report.DoModal(), IDOK);
  for (ZPPage* page : pages) zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace

TEST(DictAttributesDialog, ANewDictionaryShowsTheDefaultsAndOkWritesTheEditsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ANewDictionaryShowsTheDefaultsAndOkWritesTheEdits();
  ExpectPassesUnderXvfb(kInner, "DictAttributesDialog.ANewDictionaryShowsTheDefaultsAndOkWritesTheEditsUnderXvfb");
}

TEST(DictAttributesDialog, AKindWithoutADefinitionIsRefusedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return AKindWithoutADefinitionIsRefused();
  ExpectPassesUnderXvfb(kInner, "DictAttributesDialog.AKindWithoutADefinitionIsRefusedUnderXvfb");
}

TEST(ProblemReportDialog, TheReportWalksTheShownProblemsAndStartsAgainUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return TheReportWalksTheShownProblemsAndStartsAgain();
  ExpectPassesUnderXvfb(kInner, "ProblemReportDialog.TheReportWalksTheShownProblemsAndStartsAgainUnderXvfb");
}
