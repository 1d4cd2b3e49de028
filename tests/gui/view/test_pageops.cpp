// The page operations of the view on a document opened from a file made at test time: which page is
// current after a deletion, the turns of a rotation, the boxes a crop leaves, the place a moved page
// takes, and what the saved file says of it to qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "doc_testfiles.h"
#include "docwindow_testutil.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/dialogs/flightcheckdialog.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/view/unekselectobj.h"
#include "content/zpvisual.h"
#include "text/zpflightcheck.h"
#include "gui/gui_testutil.h"
#include "content/zpguides.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "platform/gui/cmdui.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_PAGEOPS_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

class PageOps : public doctest::DocumentTest {
 protected:
  std::unique_ptr<doctest::OpenedFile> opened;  // without a window
  COrvaloUnekDoc* doc = nullptr;
  COrvaloUnekView* view = nullptr;
  std::vector<uint32_t> refs;  // the page dictionaries of the file, in its order

  void SetUp() override {
    DocumentTest::SetUp();
    if (HasFatalFailure()) return;
    std::string file = doctest::textPagesPdf(dir, "five.pdf", 5);
    if (file.empty()) GTEST_SKIP() << "reportlab is missing";
    opened = std::make_unique<doctest::OpenedFile>(file, false);
    doc = opened->doc;
    view = opened->view;
    ASSERT_NE(opened->pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(doc->GetPageCount(), 5);
    for (int32_t i = 0; i < 5; i++) refs.push_back(zpDocGetPageRef(pdf(), i));
  }
  void TearDown() override {
    opened.reset();
    DocumentTest::TearDown();
  }
  ZPDoc* pdf() const { return doc->GetPdfDoc(); }
  // The file's index of the page now at index (-1 when it is none of them).
  int32_t original(int32_t index) const {
    uint32_t ref = zpDocGetPageRef(pdf(), index);
    for (size_t i = 0; i < refs.size(); i++)
      if (refs[i] == ref) return int32_t(i);
    return -1;
  }
  std::string save() {
    std::string out = dir.file("saved.pdf");
    uint8_t old = zpSetSavePDF14(1);
    int rc = zpSerialise(out.c_str(), pdf(), 0, 0, 0, 0, 0, nullptr, 0);
    zpSetSavePDF14(old);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return out;
  }
  int32_t rotateOf(int32_t index) {
    ZPPage* page = zpDocGetPage(pdf(), index);
    int32_t r = zpPageGetRotate(page);
    zpPageRelease(page);
    return r;
  }
  ZPRect cropOf(int32_t index) {
    ZPPage* page = zpDocGetPage(pdf(), index);
    ZPRect r;
    zpPageGetCropBox(page, &r);
    zpPageRelease(page);
    return r;
  }
};

// The page's editing commands the view decides: inserting a picture and extracting pages while
// editing, a picture's source only with a picture selected, symbols only into an edited block.
TEST_F(PageOps, TheViewDecidesItsEditingCommandsFromTheModeAndTheSelection) {
  auto enabled = [&](unsigned id) {
    CCmdUIState state(id);
    return view->CommandState(&state);
  };
  const struct {
    unsigned id;
    bool expected;
  } cases[] = {{ID_EDIT_INSERTIMAGE, true},   {ID_INSERT_IMAGE, true},    {ID_DOCUMENT_EXTRACTPAGES, true},
               {ID_EDIT_REPLACEIMAGE, false}, {ID_TEXT_CHARMAP, false},   {ID_CHARACTER_PALETTE, false}};
  for (const auto& c : cases) EXPECT_EQ(enabled(c.id), c.expected) << c.id;
  view->SetMouseMode(MOUSE_MODE_HYPERLINK, true);
  EXPECT_FALSE(enabled(ID_EDIT_INSERTIMAGE));
  EXPECT_FALSE(enabled(ID_INSERT_IMAGE));
  EXPECT_TRUE(enabled(ID_DOCUMENT_EXTRACTPAGES));
}

TEST_F(PageOps, DeletingPagesShowsThePageThatTookTheCurrentOnesPlace) {
  struct Case {
    std::vector<int32_t> pages;
    int32_t current;    // before
    int32_t shownFrom;  // the file's index of the page current afterwards
  } cases[] = {
      {{2, 3}, 3, 4},  // the page that followed them
      {{1}, 4, 4},     // the last page stays current
      {{4}, 4, 3},     // the new last page
      {{1, 2}, 0, 0},  // before nothing: the view stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    TearDown();
    refs.clear();
    SetUp();
    ASSERT_TRUE(view->GoToPage(c.current, 1));
    view->DeletePages(c.pages.data(), int32_t(c.pages.size()));
    EXPECT_EQ(doc->GetPageCount(), 5 - int(c.pages.size()));
    EXPECT_EQ(original(view->GetCurPageNum()), c.shownFrom);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetEditorDoc(), nullptr);
    EXPECT_EQ(view->GetLayout().GetPageCount(), doc->GetPageCount());
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PageOps, DeletedPagesAreGoneFromTheSavedFile) {
  const int32_t pages[] = {1, 2};
  view->DeletePages(pages, 2);
  ASSERT_EQ(doc->GetPageCount(), 3);
  std::string out = save();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(run("qpdf --show-npages " + q(out)).out, "3\n");
  EXPECT_NE(run("pdftotext " + q(out) + " -").out.find("Page 4"), std::string::npos);
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out.find("Page 2"), std::string::npos);
}

TEST_F(PageOps, ADeletionThatFailsSaysSoAndKeepsTheDocumentUnchanged) {
  const int32_t pages[] = {7};
  view->DeletePages(pages, 1);
  EXPECT_EQ(doc->GetPageCount(), 5);
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Unable To Delete Page/s"), std::string::npos) << messages[0];
  view->DeletePages(nullptr, 1);
  view->DeletePages(pages, 0);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PageOps, RotationsAddTheirTurnToEachPage) {
  struct Case {
    int32_t before;
    int turn;
    int32_t after;
  } cases[] = {{270, 1, 0}, {90, 2, 270}, {0, 0, 270}, {180, 1, 270}};
  for (const Case& c : cases) {
    ZPPage* page = zpDocGetPage(pdf(), 1);
    ASSERT_EQ(zpPageSetRotation(page, c.before), 0);
    zpPageRelease(page);
    const int32_t one[] = {1};
    view->RotatePages(one, 1, c.turn, true);
    EXPECT_EQ(rotateOf(1), c.after) << c.before << " turn " << c.turn;
  }
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(rotateOf(0), 0);
  // The layout shows the turned page at once: a quarter turn swaps its sides.
  const int32_t both[] = {0, 2};
  view->RotatePages(both, 2, 1, true);
  ZPRect b = view->GetLayout().GetPageBox(2);
  EXPECT_GT(b.right - b.left, b.top - b.bottom);
  EXPECT_EQ(rotateOf(0), 90);
  std::string out = save();
  std::string info = run("pdfinfo -f 1 -l 3 " + q(out)).out;
  EXPECT_NE(info.find("Page    1 rot:   90"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 rot:   90"), std::string::npos) << info;
}

TEST_F(PageOps, ATemporaryRotationLeavesTheModifiedFlagAndTheUndoStack) {
  const int32_t pages[] = {0, 3};
  const int32_t undo = zpDocGetUndoCount(pdf());
  view->RotatePages(pages, 2, 1, false);
  EXPECT_EQ(rotateOf(3), 90);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(zpDocGetUndoCount(pdf()), undo);
  view->RotatePages(pages, 2, 0, false);
  EXPECT_EQ(rotateOf(3), 0);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(PageOps, CroppingSetsRemovesOrFitsTheCropBox) {
  ZPRect rect{500, 100, 300, 400};  // top, left, bottom, right
  const int32_t pages[] = {1, 3};
  view->CropPages(pages, 2, &rect, false, false);
  for (int32_t i : pages) {
    ZPRect r = cropOf(i);
    EXPECT_FLOAT_EQ(r.left, 100) << i;
    EXPECT_FLOAT_EQ(r.top, 500) << i;
  }
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FLOAT_EQ(cropOf(2).top, cropOf(0).top);
  ZPRect b = view->GetLayout().GetPageBox(1);
  EXPECT_FLOAT_EQ(b.right - b.left, 300);

  // Removing the crop shows the whole MediaBox again, which stays.
  const int32_t one[] = {1};
  view->CropPages(one, 1, nullptr, false, false);
  ZPPage* page = zpDocGetPage(pdf(), 1);
  ZPRect media;
  zpPageGetMediaBox(page, &media);
  zpPageRelease(page);
  EXPECT_FLOAT_EQ(cropOf(1).top, media.top);
  EXPECT_FLOAT_EQ(cropOf(1).right, media.right);
  // Asked to take the MediaBox along, a removal still leaves the page its MediaBox.
  const int32_t third[] = {3};
  view->CropPages(third, 1, nullptr, true, false);
  page = zpDocGetPage(pdf(), 3);
  ZPRect kept;
  zpPageGetMediaBox(page, &kept);
  zpPageRelease(page);
  EXPECT_FLOAT_EQ(kept.top, media.top);
  EXPECT_FLOAT_EQ(kept.right, media.right);
  EXPECT_FLOAT_EQ(cropOf(3).right, media.right);

  // The automatic crop fits the text "Page N" near the top left.
  view->CropPages(one, 1, nullptr, false, true);
  ZPRect fit = cropOf(1);
  EXPECT_GE(fit.left, 70);
  EXPECT_LT(fit.right, 200);
  EXPECT_GT(fit.bottom, 700);
  std::string out = save();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PageOps, AnAutomaticCropLeavesABlankPageAsItWas) {
  view->InsertBlankPage(nullptr, 4, 0, 1, -1, -1);
  ASSERT_EQ(doc->GetPageCount(), 6);
  doc->SetModifiedFlag(false);
  const ZPRect before = cropOf(5);
  const int32_t blank[] = {5};
  view->CropPages(blank, 1, nullptr, false, true);
  const ZPRect after = cropOf(5);
  EXPECT_FLOAT_EQ(after.top, before.top);
  EXPECT_FLOAT_EQ(after.right, before.right);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(PageOps, MovedAndInsertedPagesTakeTheirPlaceAndTheCurrentPageFollows) {
  ASSERT_TRUE(view->GoToPage(0, 1));
  view->MovePages(nullptr, 0, 2, 3, 0);  // pages 0 and 1 after page 3
  std::vector<int32_t> order;
  for (int32_t i = 0; i < 5; i++) order.push_back(original(i));
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 0, 1, 4}));
  EXPECT_EQ(original(view->GetCurPageNum()), 0);
  EXPECT_TRUE(doc->IsModified());

  // Inserting before the current page shows the first inserted page.
  std::string other = doctest::textPagesPdf(dir, "two.pdf", 2);
  const int32_t cur = view->GetCurPageNum();
  view->InsertPages(nullptr, other.c_str(), cur, 1, -1, -1);
  ASSERT_EQ(doc->GetPageCount(), 7) << (messages.empty() ? "" : messages.front());
  EXPECT_EQ(view->GetCurPageNum(), cur);
  EXPECT_EQ(original(cur), -1);
  EXPECT_EQ(original(cur + 2), 0);
  view->InsertBlankPage(nullptr, 0, 1, 0, 200, 300);
  EXPECT_EQ(doc->GetPageCount(), 8);
  ZPRect b = view->GetLayout().GetPageBox(0);
  EXPECT_FLOAT_EQ(b.right - b.left, 200);
  EXPECT_EQ(view->GetLayout().GetPageCount(), 8);
  std::string out = save();
  EXPECT_EQ(run("qpdf --show-npages " + q(out)).out, "8\n");
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// Undo takes back the newest rotation or crop on the pages that were turned or cropped, wherever
// they stand by then.
class PageUndo : public PageOps {
 protected:
  void SetUp() override {
    PageOps::SetUp();
    if (!IsSkipped() && !zpDocGetSelect(pdf())) GTEST_SKIP() << "the document has no undo stack";
  }
};

TEST_F(PageUndo, UndoTurnsARotatedPageBack) {
  const int32_t pages[] = {1};
  CCmdUIState undo(ID_EDIT_UNDO);
  EXPECT_FALSE(view->CommandState(&undo));
  view->RotatePages(pages, 1, 1, true);
  ASSERT_EQ(rotateOf(1), 90);
  EXPECT_TRUE(view->CommandState(&undo));
  doc->SetModifiedFlag(false);
  view->OnEditUndo();
  EXPECT_EQ(rotateOf(1), 0);
  EXPECT_FALSE(view->CommandState(&undo));
  EXPECT_TRUE(doc->IsModified());
  ZPRect b = view->GetLayout().GetPageBox(1);
  EXPECT_LT(b.right - b.left, b.top - b.bottom);
  std::string info = run("pdfinfo -f 2 -l 2 " + q(save())).out;
  EXPECT_NE(info.find("Page    2 rot:   0"), std::string::npos) << info;
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PageUndo, UndoingACropAfterAnotherPageWasDeletedRestoresTheCroppedPages) {
  const ZPRect whole = cropOf(0);
  ZPRect rect{500, 100, 300, 400};
  const int32_t cropped[] = {2, 4};
  view->CropPages(cropped, 2, &rect, false, false);
  // Deleted as replacing a page deletes it, with no undo step of its own.
  const int32_t first[] = {0};
  view->DeletePages(first, 1, false);
  ASSERT_EQ(original(1), 2);
  ASSERT_EQ(original(3), 4);
  view->OnEditUndo();
  for (int32_t i = 0; i < 4; i++) {
    ZPRect r = cropOf(i);
    EXPECT_FLOAT_EQ(r.left, whole.left) << i;
    EXPECT_FLOAT_EQ(r.top, whole.top) << i;
    EXPECT_FLOAT_EQ(r.right, whole.right) << i;
  }
  EXPECT_FLOAT_EQ(view->GetLayout().GetPageBox(1).right - view->GetLayout().GetPageBox(1).left,
                  whole.right - whole.left);
  EXPECT_EQ(run("qpdf --check " + q(save())).status, 0);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// Deleting pages is an undo step of its own: the first Undo brings the pages back where they
// stood (the view lays out all of them again), the second takes back the crop made before.
TEST_F(PageUndo, UndoBringsDeletedPagesBackBeforeTheCropBeforeThem) {
  const ZPRect whole = cropOf(0);
  ZPRect rect{500, 100, 300, 400};
  const int32_t cropped[] = {2};
  view->CropPages(cropped, 1, &rect, false, false);
  const int32_t gone[] = {0, 3};
  view->DeletePages(gone, 2);
  ASSERT_EQ(doc->GetPageCount(), 3);
  view->OnEditUndo();
  ASSERT_EQ(doc->GetPageCount(), 5);
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(original(i), i) << i;
  EXPECT_FLOAT_EQ(cropOf(2).right, 400);
  const ZPRect last = view->GetLayout().GetPageBox(4);  // the layout has the fifth page again
  EXPECT_FLOAT_EQ(last.right - last.left, whole.right - whole.left);
  view->OnEditUndo();
  EXPECT_FLOAT_EQ(cropOf(2).right, whole.right);
  EXPECT_EQ(run("qpdf --check " + q(save())).status, 0);
  EXPECT_EQ(run("qpdf --show-npages " + q(save())).out, "5\n");
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The page dialogs on a display: the test hook types into their fields and answers OK, as the
// test driver does.
class PageDialogs : public PageOps {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that PageOpsWindow.OnADisplay starts";
    PageOps::SetUp();
  }
  void TearDown() override {
    SetModalHook(nullptr);
    if (IsInnerDisplayRun(kInner)) PageOps::TearDown();
  }
  // Answers the next dialog: the fill function types, then OK.
  void answer(std::function<void(CDialog&)> fill) {
    SetModalHook([fill](CDialog& dialog) {
      fill(dialog);
      return int(IDOK);
    });
  }
  static void type(wxTextCtrl* edit, const char* text) { edit->ChangeValue(wxString::FromUTF8(text)); }
  // The preferences' ruler unit ("Inches", "Points" ...), which the margins dialog shows.
  static void setRulerUnit(const char* name) {
    AppPrefs* prefs = GetAppPrefs();
    free(prefs->rulerUnits);
    prefs->rulerUnits = strdup(name);
  }
};

TEST_F(PageDialogs, EachDialogHandsItsFieldsToThePageOperation) {
  // Rotate left presets the anti-clockwise turn; the user picks the half turn for pages 1 to 3.
  {
    RotatePageDialog dialog(nullptr, view, 0);
    EXPECT_EQ(dialog.GetTurn(), 0);
    answer([](CDialog& d) {
      static_cast<RotatePageDialog&>(d).SetRange(1, 3);
      for (wxWindow* child : d.GetChildren())
        if (auto* radio = dynamic_cast<wxRadioButton*>(child); radio && radio->GetLabel() == "&180") radio->SetValue(true);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(rotateOf(0), 180);
    EXPECT_EQ(rotateOf(1), 180);
    EXPECT_EQ(rotateOf(2), 180);
    EXPECT_EQ(rotateOf(3), 0);
    // The next opening shows the current page's turn.
    RotatePageDialog again(nullptr, view, 1);
    bool shown = false;
    for (wxWindow* child : again.GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child)) shown |= text->GetLabel() == "Current Rotation: 180 degs";
    EXPECT_TRUE(shown);
    again.Destroy();
  }
  // Extracting pages 2-3 proposes a name after the document and writes a two-page file.
  {
    ExtractPageDialog dialog(nullptr, view);
    std::string proposed;
    answer([&](CDialog& d) {
      auto& extract = static_cast<ExtractPageDialog&>(d);
      extract.SetRange(2, 2);
      extract.GetLastEdit()->SetValue("3");  // sends the change that proposes the name
      proposed = extract.GetFileEdit()->GetValue().utf8_string();
      type(extract.GetFileEdit(), dir.file("part").c_str());
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(proposed, dir.file("five-002-003.pdf"));
    EXPECT_EQ(run("qpdf --show-npages " + q(dir.file("part.pdf"))).out, "2\n");
    EXPECT_EQ(run("qpdf --check " + q(dir.file("part.pdf"))).status, 0);
  }
  // "Save each page as a separate PDF": pages 4 and 5 each into a file of its own, in the folder
  // of the name shown, and the report counts them.
  {
    ExtractPageDialog dialog(nullptr, view);
    answer([&](CDialog& d) {
      auto& extract = static_cast<ExtractPageDialog&>(d);
      extract.SetRange(4, 5);
      extract.GetEachPageCheck()->SetValue(true);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    for (const char* name : {"five-004.pdf", "five-005.pdf"})
      EXPECT_EQ(run("qpdf --show-npages " + q(dir.file(name))).out, "1\n") << name;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Extracted 2 pages");
    messages.clear();
  }
  EXPECT_EQ(doc->GetPageCount(), 5);
  // Re-ordering page 1 after page 3.
  {
    ReorderPageDialog dialog(nullptr, view, pdf(), 5, 0);
    answer([](CDialog& d) {
      std::vector<wxTextCtrl*> edits;
      for (wxWindow* child : d.GetChildren())
        if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) edits.push_back(edit);
      ASSERT_EQ(edits.size(), 3u);
      type(edits[0], "1");
      type(edits[1], "1");
      type(edits[2], "3");
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(original(2), 0);
    EXPECT_EQ(original(0), 1);
  }
  // Exact crop by margins, then the crop removed again.
  {
    setRulerUnit("Points");
    Margin dialog(nullptr, view, 1);
    dialog.SetMargins(10, 20, 30, 40);
    answer([](CDialog& d) { static_cast<Margin&>(d).SetRange(5, 5); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ZPPage* page = zpDocGetPage(pdf(), 4);
    ZPRect media;
    zpPageGetMediaBox(page, &media);
    zpPageRelease(page);
    ZPRect crop = cropOf(4);
    EXPECT_FLOAT_EQ(crop.left, media.left + 10);
    EXPECT_FLOAT_EQ(crop.top, media.top - 20);
    EXPECT_FLOAT_EQ(crop.right, media.right - 30);
    EXPECT_FLOAT_EQ(crop.bottom, media.bottom + 40);
    CropPageDialog remove(nullptr, view, 1);
    answer([](CDialog& d) { static_cast<CropPageDialog&>(d).SetRange(5, 5); });
    EXPECT_EQ(remove.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(cropOf(4).right, media.right);
  }
  // Deleting pages 2-3.
  {
    DeletePageDialog dialog(nullptr, view);
    answer([](CDialog& d) { static_cast<DeletePageDialog&>(d).SetRange(2, 3); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(doc->GetPageCount(), 3);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The margins dialog in inches: equal distances open tied and typing into one edit changes all
// four; margins over "Odd pages only" reach pages 1, 3 and 5 alone. In crop mode the distances are
// insets from the MediaBox as the page is shown (a page turned a quarter shows its left side at the
// top), a drawn rectangle presets them, and "Re&set" then OK gives the pages their MediaBoxes back.
TEST_F(PageDialogs, MarginsAndExactCropWorkInTheRulerUnitAsThePageIsShown) {
  setRulerUnit("Inches");
  ASSERT_TRUE(view->GoToPage(0, 1));
  {
    Margin dialog(nullptr, view, 0);
    EXPECT_EQ(dialog.GetTitle(), "Page Margins");
    EXPECT_STREQ(dialog.GetUnitName(), "Inches");
    EXPECT_EQ(dialog.GetEdit(0)->GetValue(), "0.00");
    EXPECT_TRUE(dialog.GetTieCheck()->GetValue());
    dialog.GetEdit(0)->SetValue("1");  // the user types: the text event copies it
    for (int i = 0; i < 4; i++) EXPECT_EQ(dialog.GetEdit(i)->GetValue(), "1") << i;
    answer([](CDialog& d) {
      auto& margins = static_cast<Margin&>(d);
      margins.SetTie(false);
      margins.GetEdit(1)->SetValue("0.5");  // left alone, now untied
      margins.SetRange(1, 5, 2);            // odd pages only
    });
    EXPECT_EQ(dialog.GetEdit(0)->GetValue(), "1");
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  for (int32_t index = 0; index < 5; index++) {
    ZPPage* page = zpDocGetPage(pdf(), index);
    ZPRect m;
    zpPageGetMargins(page, &m);
    zpPageRelease(page);
    const bool odd = index % 2 == 0;
    EXPECT_FLOAT_EQ(m.top, odd ? 72 : 0) << index;
    EXPECT_FLOAT_EQ(m.left, odd ? 36 : 0) << index;
    EXPECT_FLOAT_EQ(m.right, odd ? 72 : 0) << index;
  }
  EXPECT_TRUE(doc->IsModified());
  {
    // Unequal margins open untied, in the unit.
    Margin again(nullptr, view, 0);
    EXPECT_EQ(again.GetEdit(0)->GetValue(), "1.00");
    EXPECT_EQ(again.GetEdit(1)->GetValue(), "0.50");
    EXPECT_FALSE(again.GetTieCheck()->GetValue());
  }

  // Exact crop of page 2, turned a quarter clockwise: one inch off the top as shown.
  const int32_t second[] = {1};
  view->RotatePages(second, 1, 1, true);
  ASSERT_EQ(rotateOf(1), 90);
  ASSERT_TRUE(view->GoToPage(1, 1));
  ZPPage* page = zpDocGetPage(pdf(), 1);
  ZPRect media;
  zpPageGetMediaBox(page, &media);
  zpPageRelease(page);
  {
    Margin crop(nullptr, view, 1);
    EXPECT_EQ(crop.GetTitle(), "Crop Pages");
    EXPECT_TRUE(crop.GetTieCheck()->GetValue());  // uncropped: four zeros
    answer([](CDialog& d) {
      auto& margins = static_cast<Margin&>(d);
      margins.SetTie(false);
      margins.GetEdit(0)->SetValue("1");
      margins.SetRange(2, 2);
    });
    EXPECT_EQ(crop.DoModal(), IDOK);
  }
  ZPRect cut = cropOf(1);
  EXPECT_FLOAT_EQ(cut.left, media.left + 72);
  EXPECT_FLOAT_EQ(cut.top, media.top);
  EXPECT_FLOAT_EQ(cut.right, media.right);
  EXPECT_FLOAT_EQ(cut.bottom, media.bottom);
  const std::string info = run("pdfinfo -box -f 2 -l 2 " + q(save())).out;
  const size_t at = info.find("Page    2 CropBox:");
  ASSERT_NE(at, std::string::npos) << info;
  float box[4] = {};
  ASSERT_EQ(std::sscanf(info.c_str() + at + 18, "%f %f %f %f", &box[0], &box[1], &box[2], &box[3]), 4) << info;
  EXPECT_NEAR(box[0], media.left + 72, 0.01);
  EXPECT_NEAR(box[2], media.right, 0.01);
  {
    // The dialog opens with the crop as shown; "Re&set" then OK uncrops.
    Margin crop(nullptr, view, 1);
    EXPECT_EQ(crop.GetEdit(0)->GetValue(), "1.00");
    EXPECT_EQ(crop.GetEdit(1)->GetValue(), "0.00");
    EXPECT_FALSE(crop.GetTieCheck()->GetValue());
    answer([](CDialog& d) {
      static_cast<Margin&>(d).OnReset();
      static_cast<Margin&>(d).SetRange(2, 2);
    });
    EXPECT_EQ(crop.DoModal(), IDOK);
  }
  cut = cropOf(1);
  EXPECT_FLOAT_EQ(cut.left, media.left);
  EXPECT_FLOAT_EQ(cut.right, media.right);

  // A rectangle drawn on page 1 presets its insets from the MediaBox.
  ASSERT_TRUE(view->GoToPage(0, 1));
  const ZPRect drawn{media.top - 72, media.left + 36, media.bottom + 18, media.right - 18};
  Margin drawnCrop(nullptr, view, 1, &drawn);
  const char* shown[] = {"1.00", "0.50", "0.25", "0.25"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(drawnCrop.GetEdit(i)->GetValue(), shown[i]) << i;
  EXPECT_FALSE(drawnCrop.GetTieCheck()->GetValue());
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The problem report takes the view to a problem on another page and selects its object there
// (a locked one too, which stays locked), ready for the user to fix.
TEST_F(PageDialogs, TheProblemReportSelectsTheObjectOfAProblem) {
  ASSERT_TRUE(view->GoToPage(0, 1));
  ZPPage* page = zpDocGetPage(pdf(), 2);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPVisual* text = zpPageGetFirstVisual(page);
  ASSERT_NE(text, nullptr);
  zpVisualSetLocked(text, 1);
  ZPFlightCheckItem item{};
  item.doc = pdf();
  item.objectId = text->id;
  item.quad = text->quad;
  item.visualType = text->type;
  item.pageIndex = 2;
  item.kind = 0;  // colour space not CMYK
  auto* check = static_cast<ZPFlightCheck*>(calloc(1, sizeof(ZPFlightCheck)));
  check->items = &item;
  check->itemCount = 1;
  check->kindCounts[0] = 1;
  CFlightCheckDialog report(nullptr);
  report.SetResults(view, check);
  SetModalHook([&](CDialog&) {
    EXPECT_EQ(report.GetShownNumber(), 1);
    EXPECT_EQ(report.GetPageText()->GetLabel(), "3");
    EXPECT_EQ(view->GetCurPageNum(), 2);
    EXPECT_EQ(view->GetCurPage(), page);
    EXPECT_EQ(zpPageFindFlightCheckObject(view->GetCurPage(), &item), text);
    UnekSelectObj* tool = view->FindSelectObj();
    EXPECT_EQ(tool ? tool->GetSelectedCount() : 0u, 1u);
    // The item is the test's own: the record is emptied before the report frees it.
    check->items = nullptr;
    check->itemCount = 0;
    return int(IDCANCEL);
  });
  EXPECT_EQ(report.DoModal(), IDCANCEL);
  EXPECT_EQ(zpPageFindFlightCheckObject(view->GetCurPage(), &item), text);
  EXPECT_TRUE(zpVisualIsLocked(text));
  zpPageRelease(page);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// Pages 2 to 5 with "Odd pages only" delete pages 3 and 5; a lone odd page with "Even pages only"
// deletes nothing and still closes the dialog.
TEST_F(PageDialogs, DeletingKeepsThePagesTheRestrictionLeaves) {
  {
    DeletePageDialog dialog(nullptr, view);
    answer([](CDialog& d) { static_cast<DeletePageDialog&>(d).SetRange(2, 5, PAGES_ODD_ONLY); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ASSERT_EQ(doc->GetPageCount(), 3);
  EXPECT_EQ(original(0), 0);
  EXPECT_EQ(original(1), 1);
  EXPECT_EQ(original(2), 3);
  {
    DeletePageDialog dialog(nullptr, view);
    answer([](CDialog& d) { static_cast<DeletePageDialog&>(d).SetRange(3, 3, PAGES_EVEN_ONLY); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(doc->GetPageCount(), 3);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// Re-ordering moves a run after or before the first page, the last page or a given page.
TEST_F(PageDialogs, ReorderMovesARunToTheFirstTheLastOrAGivenPage) {
  const struct {
    int32_t first, last;
    int destination;  // 0 first page, 1 last page, 2 the page typed
    const char* page;
    const char* placement;
    std::vector<int32_t> order;  // the file's pages afterwards
  } cases[] = {{1, 1, 1, "", "After", {1, 2, 3, 4, 0}},
               {5, 5, 0, "", "Before", {0, 1, 2, 3, 4}},
               {2, 3, 2, "5", "Before", {0, 3, 1, 2, 4}}};
  for (const auto& c : cases) {
    ReorderPageDialog dialog(nullptr, view, pdf(), 5, 0);
    answer([&c](CDialog& d) {
      auto& reorder = static_cast<ReorderPageDialog&>(d);
      reorder.SetRange(c.first, c.last);
      reorder.GetPlacementChoice()->SetStringSelection(c.placement);
      wxRadioButton* radios[] = {reorder.GetFirstPageRadio(), reorder.GetLastPageRadio(), reorder.GetPositionRadio()};
      radios[c.destination]->SetValue(true);
      type(reorder.GetPositionEdit(), c.page);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << c.first;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 5; i++) order.push_back(original(i));
    EXPECT_EQ(order, c.order) << c.first << "-" << c.last;
  }
  EXPECT_TRUE(messages.empty()) << messages[0];
}

// Each page dialog keeps its window's place under its own name, also when cancelled, and has its
// help topic's button; a cancelled dialog changes nothing.
TEST_F(PageDialogs, EachDialogKeepsItsPlaceAndOffersItsHelp) {
  const struct {
    const char* place;
    std::function<std::unique_ptr<PageRangeDialog>()> make;
  } dialogs[] = {
      {"DeletePageDialog", [&] { return std::make_unique<DeletePageDialog>(nullptr, view); }},
      {"RotatePageDialog", [&] { return std::make_unique<RotatePageDialog>(nullptr, view, 1); }},
      {"ExtractPageDialog", [&] { return std::make_unique<ExtractPageDialog>(nullptr, view); }},
      {"ReorderPageDialog", [&] { return std::make_unique<ReorderPageDialog>(nullptr, view, pdf(), 5, 0); }},
      {"CropPageDialog", [&] { return std::make_unique<CropPageDialog>(nullptr, view, 2); }},
  };
  int x = 40;
  for (const auto& d : dialogs) {
    std::unique_ptr<PageRangeDialog> dialog = d.make();
    bool help = false;
    const int left = x += 30;
    SetModalHook([&](CDialog& shown) {
      help = shown.FindWindow(wxID_HELP) != nullptr;
      shown.Move(left, 60);
      return int(IDCANCEL);
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL) << d.place;
    EXPECT_TRUE(help) << d.place;
    int l = 0, t = 0, w = 0, h = 0, state = 0;
    ASSERT_TRUE(ReadWindowPosition(d.place, l, t, w, h, state)) << d.place;
    EXPECT_EQ(l, left) << d.place;
    // Opened again, the dialog stands where it was left.
    std::unique_ptr<PageRangeDialog> again = d.make();
    wxPoint shownAt;
    SetModalHook([&](CDialog& shown) {
      shownAt = shown.GetPosition();
      return int(IDCANCEL);
    });
    again->DoModal();
    EXPECT_EQ(shownAt.x, left) << d.place;
  }
  EXPECT_EQ(doc->GetPageCount(), 5);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(PageDialogs, FieldsThatCannotBeReadChangeNothing) {
  struct Case {
    const char* first;
    const char* last;
    const char* target;  // the re-order dialog's target; null: the delete dialog
    const char* message;
  } cases[] = {
      {"2", "9", nullptr, "valid page range"},
      {"x", "2", nullptr, "valid page range"},
      {"iv", "iv", nullptr, "valid page range"},  // a page label is no page number
      {"3", "2", nullptr, "valid page range"},
      {"1", "5", nullptr, "valid page range"},  // every page: a document keeps one
      {"2", "3", "3", "Location is in the page ranges"},
      {"1", "1", "0", "valid page range"},
      {"1", "1", "ii", "valid page range"},
  };
  for (const Case& c : cases) {
    messages.clear();
    std::unique_ptr<PageRangeDialog> dialog;
    if (c.target) dialog = std::make_unique<ReorderPageDialog>(nullptr, view, pdf(), 5, 0);
    else dialog = std::make_unique<DeletePageDialog>(nullptr, view);
    answer([&c](CDialog& d) {
      auto& range = static_cast<PageRangeDialog&>(d);
      range.SetRange(1, 1);
      type(range.GetFirstEdit(), c.first);
      type(range.GetLastEdit(), c.last);
      std::vector<wxTextCtrl*> edits;
      for (wxWindow* child : d.GetChildren())
        if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) edits.push_back(edit);
      if (c.target) type(edits.back(), c.target);
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL) << c.first << "-" << c.last;
    ASSERT_FALSE(messages.empty()) << c.first << "-" << c.last;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_EQ(doc->GetPageCount(), 5) << c.first;
    for (int32_t i = 0; i < 5; i++) EXPECT_EQ(original(i), i) << c.first;
  }
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace

TEST(PageOpsWindow, OnADisplay) { ExpectPassesUnderXvfb(kInner, "PageDialogs.*", 7); }
