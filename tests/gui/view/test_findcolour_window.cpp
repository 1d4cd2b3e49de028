// The colour find-and-replace in a real window under Xvfb, on a document of two pages with red
// boxes, a blue box and a red line: "&All Pages" turns every red fill green and nothing else (the
// saved file's operators, qpdf --qdf, and pdftoppm of the untouched areas say so), as one undo
// step; "&Current Page" keeps the other page; strokes are replaced apart; a colour that is nowhere
// reports "Changes made: 0"; the colour dialog's "Change All..." hands its colour over; a swatch
// opens the simple colour picker, and the colour picked there shows on it and is the one put.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/colourpicker.h"
#include "gui/annots/tovekspicker.h"
#include "gui/controls/appprefs.h"
#include "gui/dialogs/findrepcolourdlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDCOLOUR_WINDOW_TEST";

std::array<int, 3> colourAt(const Raster& r, int x, int y) {
  const size_t at = (size_t(792 - y) * r.width + x) * 3;
  if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
  return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

using Shown = doctest::OpenedAndShown;

class FindColourWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  // Page 1: a red box, a blue box, a red line. Page 2: a nearly red box and a blue box.
  std::string twoPages() {
    const std::string file = dir.file("two.pdf");
    const std::string first =
        "1 0 0 rg 100 500 100 80 re f 0 0 1 rg 300 500 100 80 re f 1 0 0 RG 4 w 100 300 m 400 300 l S";
    const std::string second = "0.96 0.02 0.02 rg 100 500 100 80 re f 0 0 1 rg 300 500 100 80 re f";
    auto stream = [](const std::string& s) {
      return "<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream";
    };
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
                             stream(first), stream(second)}));
    return file;
  }
  std::string save(ZPDoc* pdf, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  }
  // Runs the command with the dialog answered: red to find, green to put, then `choose`.
  void replaceRed(const std::function<void(FindRepColourDlg&)>& choose) {
    world->dialog = [choose](CDialog& d) {
      auto& dialog = dynamic_cast<FindRepColourDlg&>(d);
      dialog.FindColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
      dialog.ReplaceColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 0);
      choose(dialog);
      return int(IDOK);
    };
    world->frame->OnFindRepColours();
  }
};

TEST_F(FindColourWindow, AllPagesReplaceTheFillColourWhereItWasAndOnlyThere) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
  Shown shown(twoPages());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  bool allChosen = false;
  replaceRed([&](FindRepColourDlg& d) {
    // Opened on page 1 of 2: the range runs to the end, "&All Pages" chosen, every box checked.
    allChosen = d.GetAllPagesRadio()->GetValue();
    for (int i = 0; i < 4; i++) EXPECT_TRUE(d.GetCheck(i)->GetValue()) << i;
    d.GetCheck(1)->SetValue(false);  // fills only
  });
  EXPECT_TRUE(allChosen);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Changes made: 2");
  EXPECT_TRUE(shown.file.doc->IsModified());
  ZPSelect* select = zpDocGetSelect(shown.file.pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "find/replace colour");

  const std::string ops = save(shown.file.pdf, "all.pdf");
  EXPECT_EQ(occurrences(ops, "0 1 0 rg"), 2) << ops;
  EXPECT_EQ(occurrences(ops, "1 0 0 rg") + occurrences(ops, "0.96 0.02 0.02 rg"), 0);
  EXPECT_EQ(occurrences(ops, "1 0 0 RG"), 1);
  EXPECT_EQ(occurrences(ops, "0 0 1 rg"), 2);
  for (int page : {1, 2}) {
    const Raster r = renderPdftoppm(dir, dir.file("all.pdf"), page, "all" + std::to_string(page));
    ASSERT_GT(r.width, 0);
    EXPECT_EQ(colourAt(r, 150, 540), (std::array<int, 3>{0, 255, 0})) << page;
    EXPECT_EQ(colourAt(r, 350, 540), (std::array<int, 3>{0, 0, 255})) << page;
    EXPECT_EQ(colourAt(r, 500, 100), (std::array<int, 3>{255, 255, 255})) << page;
  }

  // One undo takes both pages back.
  shown.file.view->OnEditUndo();
  const std::string undone = save(shown.file.pdf, "undone.pdf");
  EXPECT_EQ(occurrences(undone, "0 1 0 rg"), 0) << undone;
}

TEST_F(FindColourWindow, TheReplaceSwatchTakesTheSimplePickersColourForTheRun) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  Shown shown(twoPages());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COLORREF swatch = 0;
  bool noColour = true;
  world->dialog = [&](CDialog& d) {
    if (auto* picker = dynamic_cast<ToveksPicker*>(&d)) {
      picker->PickColour(RGB(0, 255, 0));
      return int(IDOK);
    }
    auto& dialog = dynamic_cast<FindRepColourDlg&>(d);
    dialog.FindColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
    dialog.ChooseSwatch(1);
    swatch = dialog.GetReplaceSwatch()->GetColour();
    noColour = dialog.GetReplaceSwatch()->IsNoColour();
    dialog.GetCheck(1)->SetValue(false);  // fills only
    return int(IDOK);
  };
  world->frame->OnFindRepColours();
  EXPECT_EQ(swatch, RGB(0, 255, 0));
  EXPECT_FALSE(noColour);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Changes made: 2");
  const std::string ops = save(shown.file.pdf, "picked.pdf");
  EXPECT_EQ(occurrences(ops, "0 1 0 rg"), 2) << ops;
}

TEST_F(FindColourWindow, CurrentPageStrokesAndNoMatch) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  Shown shown(twoPages());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  // The current page alone, strokes only: the red line, not the red box.
  replaceRed([](FindRepColourDlg& d) {
    d.GetCurrentPageRadio()->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, d.GetCurrentPageRadio()->GetId());
    click.SetEventObject(d.GetCurrentPageRadio());
    d.GetCurrentPageRadio()->GetEventHandler()->ProcessEvent(click);
    // Unchecking both paints leaves the other one checked.
    d.GetCheck(0)->SetValue(false);
    d.OnCheck(0);
    d.GetCheck(1)->SetValue(false);
    d.OnCheck(1);
    EXPECT_TRUE(d.GetCheck(0)->GetValue());
    d.GetCheck(1)->SetValue(true);
    d.GetCheck(0)->SetValue(false);
    EXPECT_EQ(d.GetRangeEdit()->GetValue(), "1");
  });
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Changes made: 1");
  std::string ops = save(shown.file.pdf, "line.pdf");
  EXPECT_EQ(occurrences(ops, "0 1 0 RG"), 1) << ops;
  EXPECT_EQ(occurrences(ops, "1 0 0 rg"), 1);
  EXPECT_EQ(occurrences(ops, "0.96 0.02 0.02 rg"), 1);

  // A colour that is nowhere: nothing changes, and the count says so.
  world->messages.clear();
  world->dialog = [](CDialog& d) {
    auto& dialog = dynamic_cast<FindRepColourDlg&>(d);
    dialog.FindColour().Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, 0, 0, 100, 0);
    dialog.GetRestrictChoice()->SetSelection(1);
    return int(IDOK);
  };
  world->frame->OnFindRepColours();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Changes made: 0");

  // Even pages only over both pages: the box of page 2 alone.
  world->messages.clear();
  replaceRed([](FindRepColourDlg& d) {
    d.GetAllPagesRadio()->SetValue(true);
    d.GetRangeEdit()->SetValue("1-2");
    d.GetRestrictChoice()->SetSelection(1);
  });
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Changes made: 1");
  ops = save(shown.file.pdf, "even.pdf");
  EXPECT_EQ(occurrences(ops, "0.96 0.02 0.02 rg"), 0) << ops;
  EXPECT_EQ(occurrences(ops, "1 0 0 rg"), 1);
}

// A document whose permissions forbid editing gets the permission message instead of the dialog.
TEST_F(FindColourWindow, ADocumentThatForbidsEditingIsNotOffered) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string locked = dir.file("locked.pdf");
  if (run("qpdf --encrypt '' owner 256 --modify=none -- " + q(twoPages()) + " " + q(locked)).status != 0)
    GTEST_SKIP() << "qpdf could not encrypt the file";
  Shown shown(locked);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  world->messages.clear();  // what opening a restricted file says
  bool opened = false;
  world->dialog = [&](CDialog&) {
    opened = true;
    return int(IDOK);
  };
  world->frame->OnFindRepColours();
  EXPECT_FALSE(opened);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0],
            "The permissions set for this document do not allow editing.\n"
            "Choose Document->Security... to modify the permissions.");
  EXPECT_FALSE(shown.file.doc->IsModified());
}

// "Change All..." in the colour dialog with nothing selected: the drawing attributes' fill is the
// colour to find, the chosen fill the replacement.
TEST_F(FindColourWindow, TheColourDialogsChangeAllHandsOver) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(twoPages());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  world->frame->OnMouseSelect();
  world->frame->SetSelectionColour(0x000000FF, false, true);  // the attributes' fill: red
  ColourValue found, replacement;
  bool fillChecked = true;
  world->dialog = [&](CDialog& d) {
    if (auto* picker = dynamic_cast<CColourPickerLineWidth*>(&d)) {
      picker->ChooseColour(true, 0, 0, 1);
      picker->OnChangeAll();
      return int(IDOK);
    }
    auto& dialog = dynamic_cast<FindRepColourDlg&>(d);
    found = dialog.FindColour();
    replacement = dialog.ReplaceColour();
    fillChecked = dialog.GetCheck(0)->GetValue();
    return int(IDCANCEL);
  };
  world->frame->OnColour();
  uint8_t rgb[3];
  found.GetRGBBytes(rgb);
  EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{255, 0, 0}));
  replacement.GetRGBBytes(rgb);
  EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{0, 0, 255}));
  EXPECT_TRUE(fillChecked);
  // From the line colour: strokes only.
  world->dialog = [&](CDialog& d) {
    if (auto* picker = dynamic_cast<CColourPickerLineWidth*>(&d)) {
      picker->ChooseColour(false, 0, 1, 0);
      picker->OnChangeAll();
      return int(IDOK);
    }
    auto& dialog = dynamic_cast<FindRepColourDlg&>(d);
    replacement = dialog.ReplaceColour();
    fillChecked = dialog.GetCheck(0)->GetValue();
    return int(IDCANCEL);
  };
  world->frame->OnColour();
  EXPECT_FALSE(fillChecked);
  replacement.GetRGBBytes(rgb);
  EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{0, 255, 0}));
  EXPECT_FALSE(shown.file.doc->IsModified());
}

// More pages than "Num Batch Pages": after the backup question each batch but the last is saved
// to the next numbered file, the run goes on in it, and the user is told the document was renamed;
// the part file written after the first batch holds that batch's change only.
TEST_F(FindColourWindow, ALongRunGoesInBatchesSavedToTheNextNumberedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  const int batchPages = prefs->batchPages;
  prefs->batchPages = 1;
  const std::string original = twoPages();
  Shown shown(original);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  std::vector<std::string> others;
  world->dialog = [&others](CDialog& d) {
    auto* dialog = dynamic_cast<FindRepColourDlg*>(&d);
    if (!dialog) {
      others.push_back(d.GetTitle().utf8_string());
      return int(IDOK);
    }
    dialog->FindColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
    dialog->ReplaceColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 0);
    dialog->GetCheck(1)->SetValue(false);  // fills only
    return int(IDOK);
  };
  world->frame->OnFindRepColours();
  prefs->batchPages = batchPages;
  // Only the first save's question for the user's name comes between.
  for (const std::string& title : others) EXPECT_EQ(title, "User Name");
  ASSERT_EQ(world->messages.size(), 2u);
  EXPECT_EQ(world->messages[0].rfind("Please ensure you have a backup of this document", 0), 0u) << world->messages[0];
  EXPECT_EQ(world->messages[1],
            "Changes made: 2\n\nPlease note that the document has been renamed.\n\nThe original document is still "
            "available should\nyou need to go back to it.");
  const std::string part = shown.file.doc->GetPathName();
  EXPECT_NE(part, original);
  ASSERT_EQ(run("qpdf --check " + q(part)).status, 0);
  const std::string partOps = run("qpdf --qdf --object-streams=disable " + q(part) + " -").out;
  EXPECT_EQ(occurrences(partOps, "0 1 0 rg"), 1) << partOps;       // page 1 only
  EXPECT_EQ(occurrences(partOps, "0.96 0.02 0.02 rg"), 1);
  const std::string untouched = run("qpdf --qdf --object-streams=disable " + q(original) + " -").out;
  EXPECT_EQ(occurrences(untouched, "0 1 0 rg"), 0);
  const std::string ops = save(shown.file.doc->GetPdfDoc(), "batched.pdf");
  EXPECT_EQ(occurrences(ops, "0 1 0 rg"), 2) << ops;
}

// "&Replace All" runs while the dialog is open and closes it when the run went to its end; a Stop
// asked for while no run goes on is not kept for the next run.
TEST_F(FindColourWindow, ReplaceAllRunsInTheOpenDialog) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(twoPages());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  FindRepColourDlg dialog(world->frame, shown.file.view);
  dialog.SetContext(shown.file.view, shown.file.pdf, nullptr, nullptr, false, false);
  dialog.FindColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
  dialog.ReplaceColour().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 0);
  dialog.GetAllPagesRadio()->SetValue(true);
  dialog.GetRangeEdit()->ChangeValue("1-2");
  dialog.GetCheck(1)->SetValue(false);  // fills only
  dialog.Show();
  dialog.RequestStop();
  wxWindow* run = dialog.FindWindow(wxID_OK);
  wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
  click.SetEventObject(run);
  run->GetEventHandler()->ProcessEvent(click);
  EXPECT_FALSE(dialog.WasStopped());
  EXPECT_FALSE(dialog.IsRunning());
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "Changes made: 2");
  EXPECT_TRUE(shown.file.doc->IsModified());
  // The controls are back for the next run.
  EXPECT_TRUE(run->IsShown());
  EXPECT_FALSE(dialog.GetStopButton()->IsShown());
  EXPECT_TRUE(dialog.GetCheck(0)->IsEnabled());
  EXPECT_TRUE(dialog.FindWindow(wxID_CANCEL)->IsEnabled());
  dialog.Hide();
}

}  // namespace
