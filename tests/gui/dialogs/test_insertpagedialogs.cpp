// The page dialogs' forms: numbers read the same in every language and within their ranges, fields
// checked against each other, and the resize dialog handing its fields to the view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/dialogs/extractstuffdlg.h"
#include "gui/dialogs/insertpagedialogs.h"
#include "gui/dialogs/newdocdialog.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/dialogs/resizepagedialog.h"
#include "gui/gui_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"

using placetest::fill;

namespace {

constexpr const char* kInner = "TAVELO_TEST_PAGE_DIALOGS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

void FormsReadTheirFields() {
  struct Case {
    std::function<PageFormDialog*()> make;
    const char* answer;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {[] { return new ReplacePageDialog(nullptr, 3, 5, 0); }, "2|4|2", "The file has only 3 pages"},
      {[] { return new ReplacePageDialog(nullptr, 3, 5, 0); }, "2|4|1", ""},
      {[] { return new PlacePageDialog(nullptr, 4); }, "5", "Page of the file must be a number from 1 to 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    PageFormDialog* dialog = c.make();
    EXPECT_EQ(fill(*dialog, c.answer), *c.refusal == 0);
    EXPECT_NE(dialog->GetFieldError().utf8_string().find(c.refusal), std::string::npos) << dialog->GetFieldError();
    dialog->Destroy();
  }
}

// Insert New Page without a document behind it (first page as the position): the current size,
// a standard size in either orientation or a custom size in a unit, each read or refused with the
// message a user sees; units convert back and forth; a side below 0.01 becomes 0.01; the choices
// open again as they were left, with the count at 1.
void InsertNewPageDialogReadsSizeAndCount() {
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  // Radios: 0 first page, 1 last page, 2 the position, 3 current size, 4 standard, 5 custom,
  // 6 portrait, 7 landscape. Texts: count, placement, position, size, width, height, unit.
  struct Case {
    const char* form;
    float w, h;  // points; -1 the current page's
    int32_t count;
    const char* refusal;
  } cases[] = {
      {"2|Before||||||#0|#3", -1, -1, 2, ""},
      {"1|After||A4||||#0|#4|#7", 842, 595, 1, ""},
      {"1|After||Envelope DL||||#0|#4|#6", 624.24f, 311.76f, 1, ""},
      {"3 pages|After|||8.5|11|inches|#0|#5", 612, 792, 3, ""},
      {"0|After|||8.5|11|inches|#0|#5", 612, 792, 0, ""},
      {"1|After|||iv|11|inches|#0|#5", 0, 0, 0, "'width' text box"},
      {"1|After|||8.5|v|inches|#0|#5", 0, 0, 0, "'height' text box"},
      {"1|After|||300|11|inches|#0|#5", 0, 0, 0, "between 3 and 14400"},
      {"1001|After||||||#0|#3", 0, 0, 0, "up to 1000"},
      {"1|After|2||||||#2|#3", 0, 0, 0, "Please enter a valid page range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    messages.clear();
    InsertNewPageDialog dialog(nullptr, nullptr);
    const bool read = fill(dialog, c.form);
    EXPECT_EQ(read, *c.refusal == 0);
    if (read) {
      EXPECT_NEAR(dialog.Width(), c.w, 0.01);
      EXPECT_NEAR(dialog.Height(), c.h, 0.01);
      EXPECT_EQ(dialog.Count(), c.count);
      EXPECT_EQ(dialog.Position(), 0);
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(c.refusal), std::string::npos) << messages[0];
    }
    dialog.Destroy();
  }
  {
    InsertNewPageDialog dialog(nullptr, nullptr);
    dialog.GetUnitChoice()->SetSelection(kSizeUnitInches);
    dialog.OnUnitChanged();
    dialog.GetWidthEdit()->ChangeValue("8.5");
    dialog.GetHeightEdit()->ChangeValue("11");
    dialog.GetUnitChoice()->SetSelection(2);  // mm
    dialog.OnUnitChanged();
    EXPECT_EQ(dialog.GetWidthEdit()->GetValue(), "215.90");
    EXPECT_TRUE(dialog.GetCustomRadio()->GetValue());
    EXPECT_FALSE(dialog.GetSizeChoice()->IsEnabled());
    dialog.GetUnitChoice()->SetSelection(kSizeUnitInches);
    dialog.OnUnitChanged();
    EXPECT_EQ(dialog.GetWidthEdit()->GetValue(), "8.50");
    // A standard size fills the edits in the unit and checks its radio.
    dialog.GetSizeChoice()->SetSelection(kSizeA4);
    dialog.OnSizeChosen();
    EXPECT_TRUE(dialog.GetStandardRadio()->GetValue());
    EXPECT_EQ(dialog.GetWidthEdit()->GetValue(), "8.26");
    messages.clear();
    dialog.GetHeightEdit()->ChangeValue("0");
    dialog.OnSizeEditLeft(dialog.GetHeightEdit());
    EXPECT_EQ(dialog.GetHeightEdit()->GetValue(), "0.01");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Value inserted is too low. 0.01 inserted");
    // Left as a custom size in centimetres, with four pages.
    dialog.GetUnitChoice()->SetSelection(kSizeUnitCm);
    dialog.OnUnitChanged();
    dialog.GetWidthEdit()->ChangeValue("10");
    dialog.GetHeightEdit()->ChangeValue("20");
    dialog.GetCountEdit()->ChangeValue("4");
    dialog.GetFirstPageRadio()->SetValue(true);
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_NEAR(dialog.Width(), 283.46, 0.01);
    dialog.Destroy();
  }
  InsertNewPageDialog again(nullptr, nullptr);
  EXPECT_TRUE(again.GetCustomRadio()->GetValue());
  EXPECT_EQ(again.GetUnitChoice()->GetSelection(), kSizeUnitCm);
  EXPECT_EQ(again.GetWidthEdit()->GetValue(), "10.00");
  EXPECT_EQ(again.GetCountEdit()->GetValue(), "1");
  EXPECT_EQ(GetProfileInt("InsertNewPageDialog", "initNumPages", -1), 4);
  EXPECT_EQ(again.GetPlacementChoice()->GetStringSelection(), "After");
  again.Destroy();
  SetMessageBoxHook(nullptr);
}

// The resize dialog gives its size, unit, run and content choice to the view on OK, refuses sizes
// no page may have, follows the lock as the user types, and opens again as it was left.
// Fields in tab order: first, last, the size list, width, height, unit; radios 0 all pages, 1 the
// range, 2 standard, 3 custom, 4 portrait, 5 landscape; the content check box.
void ResizeDialogResizesThroughTheView() {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;
  std::string file = dir.file("letter.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  COrvaloUnekView view;
  auto mediaOf = [&](int32_t index) {
    ZPPage* page = zpDocGetPage(doc, index);
    ZPRect media{};
    zpPageGetMediaBox(page, &media);
    zpPageRelease(page);
    return media;
  };
  {
    // The first opening: 100 by 100 percent, locked, contents scaled; OK changes nothing.
    ResizePageDialog first(nullptr, &view, doc);
    EXPECT_TRUE(first.GetCustomRadio()->GetValue());
    EXPECT_EQ(first.GetWidthEdit()->GetValue(), "100");
    EXPECT_TRUE(first.IsLocked());
    EXPECT_TRUE(first.GetContentsCheck()->GetValue());
    // Locked in percent, the height follows the width typed.
    first.GetWidthEdit()->SetValue("50");
    EXPECT_EQ(first.GetHeightEdit()->GetValue(), "50");
    first.GetWidthEdit()->SetValue("100");
    first.Destroy();
  }
  // Unlocked, as the user's click on the lock leaves it, so that each side takes what is typed.
  auto unlockedFill = [](CDialog& shown, const char* answer) {
    auto& resize = dynamic_cast<ResizePageDialog&>(shown);
    if (resize.IsLocked()) resize.OnLock();
    return fill(shown, answer) ? IDOK : IDCANCEL;
  };
  SetModalHook([&](CDialog& shown) { return unlockedFill(shown, "2|2||4.25|5.5|inches|#1|#3|[ ]"); });
  ResizePageDialog dialog(nullptr, &view, doc);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.Unit(), 1);
  EXPECT_FALSE(dialog.ScaleContent());
  // Half the size in each direction, about the centre, on page 2 only.
  EXPECT_EQ(dialog.GetResult(), 0) << messages.size();
  EXPECT_NEAR(mediaOf(1).left, 153, 0.01);
  EXPECT_NEAR(mediaOf(1).right, 459, 0.01);
  EXPECT_NEAR(mediaOf(0).right, 612, 0.01);
  EXPECT_TRUE(messages.empty());
  dialog.Destroy();
  // Sizes are bounded: 300 inches, or half a percent of a page, is no page size; a roman numeral
  // is no width.
  const struct {
    const char* answer;
    const char* refusal;
  } refused[] = {{"|||300|11|inches|#0|#3|[ ]", "between 3 and 14400 points"},
                 {"|||0.5|0.5|percent|#0|#3|[ ]", "between 3 and 14400 points"},
                 {"|||iv|11|inches|#0|#3|[ ]", "'width' text box"}};
  for (const auto& r : refused) {
    SetModalHook([&](CDialog& shown) { return unlockedFill(shown, r.answer); });
    ResizePageDialog bounded(nullptr, &view, doc);
    EXPECT_EQ(bounded.DoModal(), IDCANCEL) << r.answer;
    EXPECT_NE(bounded.GetFieldError().utf8_string().find(r.refusal), std::string::npos) << bounded.GetFieldError();
    bounded.Destroy();
  }
  EXPECT_NEAR(mediaOf(1).right, 459, 0.01);
  // A standard size in landscape on every page, at the size's own points.
  SetModalHook([](CDialog& shown) { return fill(shown, "|||||||#0|#2|#5|[ ]") ? IDOK : IDCANCEL; });
  {
    ResizePageDialog standard(nullptr, &view, doc);
    standard.GetSizeChoice()->SetSelection(kSizeA4);
    EXPECT_EQ(standard.DoModal(), IDOK);
    standard.Destroy();
  }
  for (int32_t i = 0; i < 2; i++) {
    const ZPRect media = mediaOf(i);
    EXPECT_NEAR(media.right - media.left, 842, 0.05) << i;
    EXPECT_NEAR(media.top - media.bottom, 595, 0.05) << i;
  }
  // Reopened as left: the standard size chosen, the lock released; in cm, locked, a width of 10
  // into 21 x 29.7 gives a height of 14.14.
  ResizePageDialog again(nullptr, &view, doc);
  EXPECT_TRUE(again.GetStandardRadio()->GetValue());
  EXPECT_EQ(again.GetSizeChoice()->GetSelection(), kSizeA4);
  EXPECT_FALSE(again.IsLocked());
  again.OnCustom();
  again.GetUnitChoice()->SetSelection(2);  // cm
  again.OnUnitChanged();
  again.GetWidthEdit()->SetValue("21");
  again.GetHeightEdit()->SetValue("29.7");
  again.OnLock();
  EXPECT_TRUE(again.IsLocked());
  again.GetWidthEdit()->SetValue("10");
  EXPECT_EQ(again.GetHeightEdit()->GetValue(), "14.14");
  again.Destroy();
  SetModalHook(nullptr);
  SetMessageBoxHook(nullptr);
  zpDocClose(doc);
  dvkErrorClear();
}

// The New Document dialog: a standard size in either orientation or a custom size in a unit, and a
// page count, each checked; a roman numeral is no width, and sizes and counts are bounded.
void NewDocumentDialogReadsSizeAndCount() {
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  struct Case {
    const char* pages;
    int size;            // standard size index, or -1 for the custom size
    bool landscape;
    const char* width;   // custom size, in the unit
    const char* height;
    int unit;
    float w, h;          // points; 0: refused
    int32_t count;
    const char* refusal;
  } cases[] = {
      {"3", kSizeUSLetter, false, "", "", 0, 612, 792, 3, ""},
      {"1", kSizeA4, true, "", "", 0, 842, 595, 1, ""},
      {" 2 ", -1, false, "8.5", "11", kSizeUnitInches, 612, 792, 2, ""},
      {"1", -1, false, "14.8", "21", 1, 419.53f, 595.28f, 1, ""},
      {"1", -1, false, "iv", "11", kSizeUnitInches, 0, 0, 0, "'width'"},
      {"1", -1, false, "8.5", "v", kSizeUnitInches, 0, 0, 0, "'height'"},
      {"1", -1, false, "8,5", "11", kSizeUnitInches, 0, 0, 0, "'width'"},
      {"1", -1, false, "0.01", "11", kSizeUnitInches, 0, 0, 0, "between 3 and 14400"},
      {"1", -1, false, "300", "11", kSizeUnitInches, 0, 0, 0, "between 3 and 14400"},
      {"0", kSizeUSLetter, false, "", "", 0, 0, 0, 0, "from 1 to 1000"},
      {"1001", kSizeUSLetter, false, "", "", 0, 0, 0, 0, "from 1 to 1000"},
      {"iii", kSizeUSLetter, false, "", "", 0, 0, 0, 0, "from 1 to 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pages) + "/" + c.width);
    messages.clear();
    NewDocumentDialog dialog;
    dialog.GetPagesEdit()->ChangeValue(c.pages);
    if (c.size >= 0) {
      dialog.GetBuiltInRadio()->SetValue(true);
      dialog.GetSizeChoice()->SetSelection(c.size);
      dialog.GetLandscapeRadio()->SetValue(c.landscape);
    } else {
      dialog.GetCustomRadio()->SetValue(true);
      dialog.GetUnitChoice()->SetSelection(c.unit);
      dialog.GetWidthEdit()->ChangeValue(c.width);
      dialog.GetHeightEdit()->ChangeValue(c.height);
    }
    const bool read = dialog.TransferDataFromWindow();
    EXPECT_EQ(read, *c.refusal == 0);
    if (read) {
      EXPECT_NEAR(dialog.m_fWidth, c.w, 0.01);
      EXPECT_NEAR(dialog.m_fHeight, c.h, 0.01);
      EXPECT_EQ(dialog.m_nPages, c.count);
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(c.refusal), std::string::npos) << messages[0];
    }
  }
  // Changing units keeps the size.
  NewDocumentDialog dialog;
  dialog.GetCustomRadio()->SetValue(true);
  dialog.GetUnitChoice()->SetSelection(kSizeUnitInches);
  dialog.OnUnitChanged();
  dialog.GetWidthEdit()->ChangeValue("8.5");
  dialog.GetHeightEdit()->ChangeValue("11");
  dialog.GetUnitChoice()->SetSelection(2);  // mm
  dialog.OnUnitChanged();
  EXPECT_EQ(dialog.GetWidthEdit()->GetValue(), "215.90");
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_NEAR(dialog.m_fWidth, 612, 0.02);
  // A stored unit the dialog does not offer opens as points, and points are stored again.
  WriteProfileInt("NewDocumentDialog", "initUnitIndex", 6);
  NewDocumentDialog stored;
  EXPECT_EQ(stored.GetUnitChoice()->GetSelection(), kSizeUnitPoints);
  EXPECT_TRUE(stored.TransferDataFromWindow());
  EXPECT_EQ(GetProfileInt("NewDocumentDialog", "initUnitIndex", -1), kSizeUnitPoints);
  SetMessageBoxHook(nullptr);
}

// The page-choice base: the defaults, the bounds that hold only for the range, and typing that
// chooses the range.
void PageChoiceBaseExchangesItsMembers() {
  struct Probe : CExtractStuffDialog {
    Probe() : CExtractStuffDialog({"Pages", "&All", "&Current Page", "&Pages", "&to:", true}, nullptr) { FinishLayout(); }
  };
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  Probe probe;
  probe.TransferDataToWindow();
  EXPECT_TRUE(probe.GetChoiceRadio(CExtractStuffDialog::WHICH_ALL)->GetValue());
  EXPECT_EQ(probe.GetFirstPageEdit()->GetValue(), "1");
  EXPECT_EQ(probe.GetLastPageEdit()->GetValue(), "99");
  const struct {
    int which;
    const char* first;
    const char* last;
    const char* refusal;  // empty: accepted
  } cases[] = {{CExtractStuffDialog::WHICH_RANGE, "5", "3", "Enter an integer between 5 and 99."},
               {CExtractStuffDialog::WHICH_RANGE, "0", "3", "Enter an integer between 1 and 99."},
               {CExtractStuffDialog::WHICH_ALL, "0", "500", ""},
               {CExtractStuffDialog::WHICH_CURRENT, "x", "5", "Enter an integer."},
               {CExtractStuffDialog::WHICH_RANGE, "2", "7", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    messages.clear();
    probe.GetFirstPageEdit()->ChangeValue(c.first);
    probe.GetLastPageEdit()->ChangeValue(c.last);
    probe.GetChoiceRadio(c.which)->SetValue(true);
    EXPECT_EQ(probe.TransferDataFromWindow(), *c.refusal == 0);
    if (*c.refusal) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.refusal);
    } else {
      EXPECT_EQ(probe.m_nWhich, c.which);
      EXPECT_EQ(probe.m_nToPage, std::stoi(c.last));
    }
  }
  probe.GetChoiceRadio(CExtractStuffDialog::WHICH_ALL)->SetValue(true);
  probe.GetFirstPageEdit()->SetValue("3");
  EXPECT_TRUE(probe.GetChoiceRadio(CExtractStuffDialog::WHICH_RANGE)->GetValue());
  SetMessageBoxHook(nullptr);
}

}  // namespace

TEST(PageDialogs, FormsReadTheirFieldsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FormsReadTheirFields();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.FormsReadTheirFieldsUnderXvfb");
}

TEST(PageDialogs, PageChoiceBaseExchangesItsMembersUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return PageChoiceBaseExchangesItsMembers();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.PageChoiceBaseExchangesItsMembersUnderXvfb");
}

TEST(PageDialogs, InsertNewPageDialogReadsSizeAndCountUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return InsertNewPageDialogReadsSizeAndCount();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.InsertNewPageDialogReadsSizeAndCountUnderXvfb");
}

TEST(PageDialogs, ResizeDialogResizesThroughTheViewUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ResizeDialogResizesThroughTheView();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.ResizeDialogResizesThroughTheViewUnderXvfb");
}

TEST(PageDialogs, NewDocumentDialogReadsSizeAndCountUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return NewDocumentDialogReadsSizeAndCount();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.NewDocumentDialogReadsSizeAndCountUnderXvfb");
}
