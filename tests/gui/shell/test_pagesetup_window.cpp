// The frame's page set-up commands on a real frame under Xvfb, on a five-page document opened in a
// document window: splitting into files of two pages, page labels added and deleted, page margins,
// the grid and guide switches with their menu texts, and the grid spacing. Dialogs are answered by
// the modal hook; outside readers (qpdf, tvtool) judge the files written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "content/zpguides.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/dialogs/gridspacingdialog.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/dialogs/pagelabelsdialog.h"
#include "gui/dialogs/splitdocdialog.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/frame_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/test_place_fixtures.h"
#include "gui/view/viewhost.h"
#include "pdf/zpserialise.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kInner = "TAVELO_PAGESETUP_WINDOW_TEST";

bool shownContaining(const std::vector<std::string>& shown, const std::string& part) {
  for (const std::string& text : shown)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f')) text.pop_back();
  return text;
}

struct PageSetupWindow {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<std::string> shown;
  CMainFrame* frame = nullptr;
  COrvaloUnekDoc* doc = nullptr;
  COrvaloUnekView* view = nullptr;
  ZPDoc* pdf() const { return doc->GetPdfDoc(); }
  bool run(unsigned id) { return frame->OnCmdMsg(id, CN_COMMAND, nullptr); }
  std::string save(const char* name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), pdf(), 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return out;
  }
};

void SplitsIntoFilesOfTheGivenSize(PageSetupWindow& w) {
  const std::string folder = w.dir.file("parts");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  SetModalHook([&](CDialog& dialog) {
    auto& split = dynamic_cast<CSplitDoc&>(dialog);
    return placetest::fill(split, "2|" + folder) ? IDOK : IDCANCEL;
  });
  w.shown.clear();
  EXPECT_TRUE(w.run(ID_SPLITDOCUMENT));
  EXPECT_EQ(w.view->GetCurPageNum(), 1);  // the view stays on its page
  const char* names[] = {"five-001-002.pdf", "five-003-004.pdf", "five-005-005.pdf"};
  const char* pages[] = {"2", "2", "1"};
  for (int i = 0; i < 3; i++) {
    const std::string file = folder + "/" + names[i];
    ASSERT_TRUE(exists(file)) << file;
    EXPECT_EQ(trimmed(run("qpdf --show-npages " + q(file)).out), pages[i]) << file;
    EXPECT_EQ(run("qpdf --check " + q(file)).status, 0) << file;
    EXPECT_EQ(trimmed(run("pdftotext -f 1 -l 1 " + q(file) + " -").out),
              "Page " + std::to_string(2 * i + 1)) << file;
  }
  EXPECT_TRUE(shownContaining(w.shown, "3 new files created from split"));
  EXPECT_EQ(GetProfileInt("SplitDocDialog", "splitNum", 0), 2);
  // The open document is not changed.
  EXPECT_EQ(w.doc->GetPageCount(), 5);
  EXPECT_FALSE(w.doc->IsModified());

  // A second split into the same folder asks before replacing; No writes nothing.
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    w.shown.push_back(text.utf8_string());
    return IDCANCEL;
  });
  const std::string last = folder + "/" + names[2];
  writeFile(last, "kept");
  w.shown.clear();
  EXPECT_TRUE(w.run(ID_SPLITDOCUMENT));
  EXPECT_TRUE(shownContaining(w.shown, "3 of the 3 new files already exist")) << w.shown.size();
  EXPECT_FALSE(shownContaining(w.shown, "created from split"));
  EXPECT_EQ(readFile(last), "kept");
  // A stored size larger than the document is not proposed.
  WriteProfileInt("SplitDocDialog", "splitNum", 10);
  CSplitDoc form(nullptr, w.view);
  std::vector<wxWindow*> fields;
  placetest::collectControls(&form, fields);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(static_cast<wxTextCtrl*>(fields[0])->GetValue(), "2");
  // A folder that does not exist and a size of 0 are refused by the form.
  EXPECT_FALSE(placetest::fill(form, "2|" + folder + "/missing"));
  EXPECT_FALSE(placetest::fill(form, "0|" + folder));
  EXPECT_FALSE(placetest::fill(form, "6|" + folder));
  form.Destroy();
}

void LabelsAreAddedReplacedAndDeleted(PageSetupWindow& w) {
  // Closing without changes leaves the document unmodified.
  SetModalHook([](CDialog& dialog) {
    auto& labels = dynamic_cast<CPageLabels&>(dialog);
    EXPECT_EQ(labels.GetList()->GetItemCount(), 0);
    EXPECT_FALSE(labels.GetDeleteButton()->IsEnabled());
    EXPECT_EQ(labels.GetStartPageEdit()->GetValue(), "2");  // the current page
    return IDOK;
  });
  // The status bar's page-label pane opens the same dialog.
  EXPECT_TRUE(w.run(ID_INDICATOR_NUMLABEL));
  EXPECT_FALSE(w.doc->IsModified());

  SetModalHook([&](CDialog& dialog) {
    auto& labels = dynamic_cast<CPageLabels&>(dialog);
    auto add = [&](const char* start, const char* prefix, const char* number, int style) {
      labels.GetStartPageEdit()->SetValue(start);
      labels.GetPrefixEdit()->SetValue(wxString::FromUTF8(prefix));
      labels.GetStartNumberEdit()->SetValue(number);
      labels.GetStyleChoice()->SetSelection(style);
      return labels.OnAdd();
    };
    EXPECT_TRUE(add("1", "", "1", 3));      // i, ii
    EXPECT_TRUE(add("3", "Př-", "0", 1));   // Př-1, Př-2, Př-3: a start number of 0 is 1
    EXPECT_TRUE(add("5", "", "7", 1));      // 7
    EXPECT_TRUE(add("5", "X", "9", 4));     // replaces the range at page 5: XI
    EXPECT_FALSE(add("6", "", "1", 1));     // outside the document
    EXPECT_TRUE(shownContaining(w.shown, "Please enter a valid page range"));
    EXPECT_EQ(labels.GetList()->GetItemCount(), 3);
    EXPECT_EQ(labels.GetList()->GetItemText(2, 3), "X");
    // Page 3's range is selected after it was added; selecting page 5's and deleting it.
    labels.SelectRow(2);
    EXPECT_EQ(labels.GetStartPageEdit()->GetValue(), "5");
    EXPECT_EQ(labels.GetStyleChoice()->GetSelection(), 4);
    labels.OnDelete();
    EXPECT_EQ(labels.GetList()->GetItemCount(), 2);
    return IDOK;
  });
  w.shown.clear();
  EXPECT_TRUE(w.run(ID_DOCUMENT_PAGELABELS));
  EXPECT_TRUE(w.doc->IsModified());
  const std::string out = w.save("labelled.pdf");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(tvtool("labels " + q(out)).out, "i\nii\nPř-1\nPř-2\nPř-3\n");
  w.doc->SetModifiedFlag(false);
}

void MarginsAreStoredOnTheRangeAndShowTheGuides(PageSetupWindow& w) {
  // The dialog shows the ruler unit with two decimals: points keep these distances whole.
  AppPrefs* prefs = GetAppPrefs();
  char* userUnit = prefs->rulerUnits;
  prefs->rulerUnits = strdup("Points");
  zpDocSetShowGuides(w.pdf(), 0);
  SetModalHook([](CDialog& dialog) {
    auto& margins = dynamic_cast<Margin&>(dialog);
    EXPECT_EQ(margins.GetMode(), 0);
    margins.SetRange(1, 2);
    margins.SetMargins(10, 20, 30, 40);  // left, top, right, bottom
    return IDOK;
  });
  EXPECT_TRUE(w.run(ID_PAGES_MARGINS));
  EXPECT_TRUE(zpDocGetShowGuides(w.pdf()));
  EXPECT_TRUE(w.doc->IsModified());
  for (int32_t index : {0, 1, 2}) {
    ZPPage* page = zpDocGetPage(w.pdf(), index);
    ZPRect m;
    zpPageGetMargins(page, &m);
    zpPageRelease(page);
    EXPECT_FLOAT_EQ(m.left, index < 2 ? 10 : 0) << index;
    EXPECT_FLOAT_EQ(m.top, index < 2 ? 20 : 0) << index;
    EXPECT_FLOAT_EQ(m.bottom, index < 2 ? 40 : 0) << index;
  }
  // Exact crop turns the guides on after OK as well, and crops the range.
  zpDocSetShowGuides(w.pdf(), 0);
  SetModalHook([](CDialog& dialog) {
    auto& crop = dynamic_cast<Margin&>(dialog);
    EXPECT_EQ(crop.GetMode(), 1);
    crop.SetRange(3, 3);
    crop.SetMargins(10, 20, 30, 40);
    return IDOK;
  });
  EXPECT_TRUE(w.run(ID_CROP_EXACT));
  EXPECT_TRUE(zpDocGetShowGuides(w.pdf()));
  ZPPage* cropped = zpDocGetPage(w.pdf(), 2);
  ZPRect box;
  zpPageGetCropBox(cropped, &box);
  zpPageRelease(cropped);
  EXPECT_FLOAT_EQ(box.left, 10);
  EXPECT_FLOAT_EQ(box.bottom, 40);
  // The dialog opens with the current page's margins.
  ASSERT_TRUE(w.view->GoToPage(0, 1));
  Margin again(nullptr, w.view, 0);
  EXPECT_EQ(again.GetEdit(0)->GetValue(), "20.00");  // top
  EXPECT_EQ(again.GetEdit(1)->GetValue(), "10.00");  // left
  EXPECT_EQ(again.GetEdit(2)->GetValue(), "40.00");  // bottom
  EXPECT_EQ(again.GetEdit(3)->GetValue(), "30.00");  // right
  again.Destroy();
  free(prefs->rulerUnits);
  prefs->rulerUnits = userUnit;
  const std::string out = w.save("margins.pdf");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  w.doc->SetModifiedFlag(false);
}

void GridSwitchesAndSpacing(PageSetupWindow& w) {
  ZPDoc* pdf = w.pdf();
  zpDocSetShowGrid(pdf, 0);
  zpDocSetShowGuides(pdf, 0);
  zpDocSetSnapToGrid(pdf, 0);
  // Each switch flips its flag, and the menu text or tick follows.
  struct Case {
    unsigned id;
    int (*get)(ZPDoc*);
    const char* offText;
    const char* onText;
  } cases[] = {
      {ID_GRIDS_SHOWGRID, zpDocGetShowGrid, "Show &Grid", "Hide &Grid"},
      {ID_GRID_SHOWGUIDES, zpDocGetShowGuides, "Show Guides", "Hide Guides"},
      {ID_GRIDS_SNAPTOGRID, zpDocGetSnapToGrid, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(UpdateCommand(w.frame, c.id).enabled);
    if (c.offText) EXPECT_EQ(UpdateCommand(w.frame, c.id).text, c.offText);
    else EXPECT_EQ(UpdateCommand(w.frame, c.id).check, 0);
    EXPECT_TRUE(w.run(c.id));
    EXPECT_EQ(c.get(pdf), 1);
    if (c.onText) EXPECT_EQ(UpdateCommand(w.frame, c.id).text, c.onText);
    else EXPECT_EQ(UpdateCommand(w.frame, c.id).check, 1);
    EXPECT_TRUE(w.run(c.id));
    EXPECT_EQ(c.get(pdf), 0);
  }

  // The spacing is shown in the ruler unit (centimetres here) and stored in points; a new spacing
  // shows the grid whether it was shown or not.
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_EQ(appPrefsGetUnits(prefs, 0), 1);
  zpDocSetGrid(pdf, 72, 2);
  for (int shownBefore : {0, 1}) {
    SCOPED_TRACE(shownBefore);
    zpDocSetShowGrid(pdf, shownBefore);
    SetModalHook([](CDialog& dialog) {
      auto& grid = dynamic_cast<CGridSpacing&>(dialog);
      std::vector<wxWindow*> fields;
      placetest::collectControls(&grid, fields);
      EXPECT_EQ(static_cast<wxTextCtrl*>(fields[0])->GetValue().Left(4), "2.54");
      return placetest::fill(grid, "1|4") ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(w.run(ID_GRIDGUIDES_SPACING));
    int32_t divisions = 0;
    EXPECT_NEAR(zpDocGetGrid(pdf, &divisions), 72 / 2.54, 0.01);
    EXPECT_EQ(divisions, 4);
    EXPECT_EQ(zpDocGetShowGrid(pdf), 1);
    zpDocSetGrid(pdf, 72, 2);
  }
  // Subdivisions of 0 and a spacing of nothing or less are refused with the dialog's own message,
  // as are a grid finer than half a point and more than 100 subdivisions.
  CGridSpacing form(72, 2, 3, nullptr);
  for (const char* bad : {"10|0", "0|2", "-5|2", "0.1|2", "10|-1", "10|101", "20000|2"}) {
    EXPECT_FALSE(placetest::fill(form, bad)) << bad;
    EXPECT_EQ(form.GetFieldError(), "Please enter valid values for spacing and divisions") << bad;
  }
  EXPECT_TRUE(placetest::fill(form, "10|2"));
  EXPECT_EQ(form.GetFieldError(), "");
  EXPECT_FLOAT_EQ(form.GetSpacing(), 10);
  form.Destroy();
  // The grid settings go into the saved file.
  zpDocSetGrid(pdf, 36, 3);
  zpDocSetShowGrid(pdf, 1);
  const std::string out = w.save("grid.pdf");
  ZPDoc* reread = zpDocOpen(out.c_str());
  ASSERT_NE(reread, nullptr) << dvkErrorGetMessage();
  int32_t divisions = 0;
  EXPECT_FLOAT_EQ(zpDocGetGrid(reread, &divisions), 36);
  EXPECT_EQ(divisions, 3);
  EXPECT_EQ(zpDocGetShowGrid(reread), 1);
  zpDocClose(reread);
}

void PageAttributesReachTheSavedPage(PageSetupWindow& w) {
  // The current page is page 2; its attributes are edited and reach its dictionary in the file.
  ASSERT_TRUE(w.view->GoToPage(1, 1));
  SetModalHook([](CDialog& dialog) {
    auto& attributes = dynamic_cast<DictAttributesDlg&>(dialog);
    EXPECT_EQ(attributes.GetTitle(), "Page Attributes");
    EXPECT_EQ(attributes.GetList()->GetItemText(0, 0), "Page role");
    attributes.GetChoiceList()->SetStringSelection("Insert");
    attributes.ApplyValue(true);
    for (int row = 0; row < attributes.GetList()->GetItemCount(); row++) {
      if (attributes.GetList()->GetItemText(row, 0) != "Copies") continue;
      attributes.ShowRow(row);
      attributes.GetEdit()->SetValue("7");
    }
    return IDOK;
  });
  EXPECT_TRUE(UpdateCommand(w.frame, ID_PAGE_ATTRIBUTES).enabled);
  EXPECT_TRUE(w.run(ID_PAGE_ATTRIBUTES));
  EXPECT_TRUE(w.doc->IsModified());
  const std::string out = w.save("attributes.pdf");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string pages = run("qpdf --show-pages " + q(out)).out;
  const size_t at = pages.find("page 2: ");
  ASSERT_NE(at, std::string::npos) << pages;
  const std::string object = pages.substr(at + 8, pages.find(' ', at + 8) - at - 8);
  const std::string page = run("qpdf --show-object=" + object + " " + q(out)).out;
  EXPECT_NE(page.find("/PageRole /Insert"), std::string::npos) << page;
  EXPECT_NE(page.find("/PageCopies 7"), std::string::npos) << page;
  w.doc->SetModifiedFlag(false);
}

void RunInner() {
  int argc = 1;
  char name[] = "gui_shell_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new COrvaloUnekApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  PageSetupWindow w;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    w.shown.push_back(text.utf8_string());
    return IDOK;
  });
  int loaded = 0;
  ASSERT_NE(initOrvaloPreferences(&loaded), nullptr);
  w.frame = new CMainFrame;
  ASSERT_TRUE(w.frame->LoadFrame());
  w.frame->SetStartupShown();
  w.frame->ActivateFrame(true);

  // Without a document the page set-up commands are disabled and do nothing.
  for (unsigned id : {ID_SPLITDOCUMENT, ID_DOCUMENT_PAGELABELS, ID_PAGES_MARGINS, ID_GRIDS_SHOWGRID,
                      ID_GRID_SHOWGUIDES, ID_GRIDS_SNAPTOGRID, ID_GRIDGUIDES_SPACING}) {
    EXPECT_FALSE(UpdateCommand(w.frame, id).enabled) << id;
    EXPECT_TRUE(w.run(id)) << id;
  }
  EXPECT_TRUE(w.shown.empty());

  const std::string file = doctest::textPagesPdf(w.dir, "five.pdf", 5);
  ASSERT_FALSE(file.empty()) << "reportlab is missing";
  auto* window = new COEMChildFrame;
  ASSERT_TRUE(window->Create(w.frame, "five"));
  // The application's start-up is not run here: documents open at once, not after it.
  GetViewAppState()->m_bStartupDone = true;
  w.doc = new COrvaloUnekDoc;
  w.view = new COrvaloUnekView;
  w.view->SetDocument(w.doc);
  ASSERT_TRUE(w.doc->OnOpenDocument(wxString::FromUTF8(file))) << dvkErrorGetMessage();
  w.view->ResetToolsForDocument(-1, 0);
  window->SetActiveViewNow(w.view);
  InstallActiveDocAccess();
  ASSERT_EQ(w.doc->GetPageCount(), 5);
  ASSERT_TRUE(w.view->GoToPage(1, 1));
  EXPECT_TRUE(UpdateCommand(w.frame, ID_SPLITDOCUMENT).enabled);

  SplitsIntoFilesOfTheGivenSize(w);
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    w.shown.push_back(text.utf8_string());
    return IDOK;
  });
  LabelsAreAddedReplacedAndDeleted(w);
  MarginsAreStoredOnTheRangeAndShowTheGuides(w);
  GridSwitchesAndSpacing(w);
  PageAttributesReachTheSavedPage(w);

  SetModalHook(nullptr);
  window->SetActiveViewNow(nullptr);
  w.doc->OnCloseDocument();
  delete w.view;
  FreeDocumentEngine();
  SetActiveDocPathProvider(nullptr);
  EXPECT_TRUE(w.run(ID_FILE_CLOSEALL));
  PumpUntil([&] { return w.frame->GetWindowTitles().empty(); }, 10);
  EXPECT_TRUE(w.run(ID_APP_EXIT));
  PumpUntil([] { return GetMainFrame() == nullptr; }, 10);
  SetMessageBoxHook(nullptr);
  FreeAppPrefs();
  wxEntryCleanup();
}

}  // namespace

TEST(PageSetupWindow, SplitLabelsMarginsAndGridOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "PageSetupWindow.SplitLabelsMarginsAndGridOnARealFrame");
}
