// The dialogs of the export boxes on a display (a child run under Xvfb): the page-range dialog's
// choices turned into page counts and its range check, and the render dialog's settings read from
// a box's dictionary or the profile, its format and depth rules, and what Save as, Copy and Cancel
// store.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "annots/zpannot.h"
#include "document/doc_testutil.h"
#include "gui/features/ui/linkpagerangedlg.h"
#include "gui/features/ui/renderimagedlg.h"
#include "gui/gui_testutil.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_BOXDIALOGS_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_features_ui_tests");

class BoxDialogsOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that BoxDialogs.OnADisplay starts";
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      said.push_back(text.utf8_string());
      return int(IDOK);
    });
  }
  void TearDown() override {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
  }
  std::vector<std::string> said;
};

TEST_F(BoxDialogsOnDisplay, RangeChoicesBecomePageCountsAndTheLastPageIsChecked) {
  struct Case {
    int radio;           // the radio checked before OK
    const char* typed;   // the last-page field
    bool taken;
    int32_t pages;       // GetPageCount after OK
    const char* message;
  } cases[] = {
      {CLinkPageRangeDialog::RANGE_TO_END, "12", true, INT32_MAX, ""},
      {CLinkPageRangeDialog::RANGE_CURRENT, "12", true, 1, ""},
      {CLinkPageRangeDialog::RANGE_TO_PAGE, "7", true, 3, ""},
      {CLinkPageRangeDialog::RANGE_TO_PAGE, "5", true, 1, ""},
      {CLinkPageRangeDialog::RANGE_TO_PAGE, "4", false, 0, "Enter an integer between 5 and 12."},
      {CLinkPageRangeDialog::RANGE_TO_PAGE, "13", false, 0, "Enter an integer between 5 and 12."},
      // The bounds hold for the to-page choice only; the field must still hold a number.
      {CLinkPageRangeDialog::RANGE_CURRENT, "500", true, 1, ""},
      {CLinkPageRangeDialog::RANGE_TO_END, "x", false, 0, "Enter an integer."},
  };
  for (const Case& c : cases) {
    said.clear();
    CLinkPageRangeDialog dialog(IDD_LINK_RANGE_TABLE, true);
    dialog.m_nMinPage = dialog.m_nFromPage = 5;
    dialog.m_nMaxPage = 12;
    dialog.m_nWhich = c.radio;
    SetModalHook([&](CDialog& d) {
      dialog.GetLastPageEdit()->ChangeValue(c.typed);
      dialog.GetRadio(c.radio)->SetValue(true);
      return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal() == IDOK, c.taken) << c.typed;
    if (c.taken) {
      EXPECT_EQ(dialog.GetPageCount(), c.pages) << c.typed;
      EXPECT_TRUE(said.empty());
    } else {
      EXPECT_EQ(said, std::vector<std::string>{c.message}) << c.typed;
    }
  }
}

TEST_F(BoxDialogsOnDisplay, RangeDialogOpensWithTheBoxAndKeepsItsFlags) {
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  CLinkPageRangeDialog table(IDD_LINK_RANGE_TABLE, true);
  table.m_nWhich = CLinkPageRangeDialog::RANGE_TO_PAGE;
  table.m_nToPage = 4;
  table.m_bVisible = 0;
  table.m_bIgnoreBorders = 1;
  table.DoModal();
  EXPECT_EQ(table.GetTitle(), "Table box");
  EXPECT_TRUE(table.GetRadio(CLinkPageRangeDialog::RANGE_TO_PAGE)->GetValue());
  EXPECT_EQ(table.GetLastPageEdit()->GetValue(), "4");
  EXPECT_FALSE(table.GetVisibleCheck()->GetValue());
  ASSERT_NE(table.GetIgnoreBordersCheck(), nullptr);
  EXPECT_TRUE(table.GetIgnoreBordersCheck()->GetValue());
  // Typing a page chooses the to-page range.
  table.GetRadio(CLinkPageRangeDialog::RANGE_CURRENT)->SetValue(true);
  table.GetLastPageEdit()->SetValue("3");
  EXPECT_TRUE(table.GetRadio(CLinkPageRangeDialog::RANGE_TO_PAGE)->GetValue());

  // The image and crop boxes have no borders option: the member keeps its value through OK.
  for (int id : {IDD_LINK_RANGE_IMAGE, IDD_LINK_RANGE_CROP}) {
    CLinkPageRangeDialog box(id, false);
    box.m_bIgnoreBorders = 1;
    SetModalHook([&](CDialog& d) {
      box.GetVisibleCheck()->SetValue(false);
      return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(box.GetIgnoreBordersCheck(), nullptr);
    EXPECT_EQ(box.m_bIgnoreBorders, 1);
    EXPECT_EQ(box.m_bVisible, 0);
    EXPECT_EQ(box.GetTitle(), id == IDD_LINK_RANGE_IMAGE ? "Image box" : "Crop box");
  }
}

class RenderDialogOnDisplay : public BoxDialogsOnDisplay {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* box(const std::string& entries) { return m.define("box", "<< /Type /Annot /Subtype /Link " + entries + " >>")->payload.dict; }
  // The settings the dialog shows when it opens for dict, as Save as takes them.
  void OpenAndSave(CRenderImageDlg& dialog) {
    SetModalHook([](CDialog& d) { return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
  }
};

TEST_F(RenderDialogOnDisplay, SettingsComeFromTheBoxOrElseTheProfile) {
  WriteProfileInt("CRenderImageDlg", "initFormat", RENDER_FORMAT_TIFF);
  WriteProfileInt("CRenderImageDlg", "initRez", 5);
  WriteProfileInt("CRenderImageDlg", "initDepth", RENDER_DEPTH_GREY);
  WriteProfileInt("CRenderImageDlg", "initRemove", 1);
  // A box holding only Rez takes the other values from the defaults, not from the profile.
  ZPDict* onlyRez = box("/Rez 3");
  CRenderImageDlg first(onlyRez, nullptr, false);
  OpenAndSave(first);
  EXPECT_EQ(first.GetTitle(), "Render Image Box");
  EXPECT_EQ(first.m_nRez, 3);
  EXPECT_EQ(first.m_nFormat, RENDER_FORMAT_PNG);
  EXPECT_EQ(first.m_nDepth, RENDER_DEPTH_RGB);
  EXPECT_EQ(first.m_bRemove, 0);
  EXPECT_EQ(CRenderImageDlg::ResolutionOfIndex(first.m_nRez), 300);
  // Save as wrote all four into the box and the five into the profile.
  int32_t format = -1, depth = -1, rez = -1, transparent = -1;
  int found = 0;
  zpAnnotGetRenderSettings(onlyRez, &format, &depth, &rez, &transparent, &found);
  EXPECT_EQ(std::vector<int32_t>({format, depth, rez, transparent}),
            std::vector<int32_t>({RENDER_FORMAT_PNG, RENDER_DEPTH_RGB, 3, 0}));
  EXPECT_EQ(GetProfileInt("CRenderImageDlg", "initFormat", -1), RENDER_FORMAT_PNG);
  EXPECT_EQ(GetProfileInt("CRenderImageDlg", "initRemove", -1), 0);

  // A snapshot has no box: every value comes from the profile; a resolution index from outside
  // the list falls back to 150 dpi.
  WriteProfileInt("CRenderImageDlg", "initFormat", RENDER_FORMAT_TIFF);
  WriteProfileInt("CRenderImageDlg", "initRez", 40);
  WriteProfileInt("CRenderImageDlg", "initRemove", 1);
  CRenderImageDlg snapshot(nullptr, nullptr, true);
  OpenAndSave(snapshot);
  EXPECT_EQ(snapshot.GetTitle(), "Snapshot");
  EXPECT_EQ(snapshot.m_nFormat, RENDER_FORMAT_TIFF);
  EXPECT_EQ(snapshot.m_nRez, 2);
  EXPECT_EQ(snapshot.m_bRemove, 1);
}

TEST_F(RenderDialogOnDisplay, FormatAndDepthRules) {
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  CRenderImageDlg dialog(box("/Format 5 /Depth 1"), nullptr, false);
  dialog.DoModal();
  wxChoice* format = dialog.GetFormatList();
  wxChoice* depth = dialog.GetDepthList();
  EXPECT_EQ(depth->GetStringSelection(), "Bitmap");
  EXPECT_FALSE(dialog.GetTransparentCheck()->IsEnabled());
  // JPEG holds no bitmap: Greyscale; back to PNG: Bitmap again.
  format->SetStringSelection("JPEG");
  dialog.OnFormatChanged();
  EXPECT_EQ(depth->GetStringSelection(), "Greyscale");
  format->SetStringSelection("PNG");
  dialog.OnFormatChanged();
  EXPECT_EQ(depth->GetStringSelection(), "Bitmap");
  // RGB enables transparency, even in a JPEG; Bitmap in a JPEG turns it into a PNG.
  format->SetStringSelection("JPEG");
  dialog.OnFormatChanged();
  depth->SetStringSelection("RGB");
  dialog.OnDepthChanged();
  EXPECT_TRUE(dialog.GetTransparentCheck()->IsEnabled());
  depth->SetStringSelection("Dithered");
  dialog.OnDepthChanged();
  EXPECT_EQ(format->GetStringSelection(), "PNG");
  EXPECT_FALSE(dialog.GetTransparentCheck()->GetValue());
  // A JPEG box read from a file never opens with a one-bit depth.
  CRenderImageDlg jpeg(box("/Format 0 /Depth 2 /Transparent 1"), nullptr, false);
  jpeg.DoModal();
  EXPECT_EQ(jpeg.GetDepthList()->GetStringSelection(), "Greyscale");
  EXPECT_FALSE(jpeg.GetTransparentCheck()->GetValue());
}

TEST_F(RenderDialogOnDisplay, CopyStoresLikeSaveAndCancelStoresNothing) {
  ZPDict* dict = box("/Format 5 /Depth 4 /Rez 2 /Transparent 0");
  CRenderImageDlg copy(dict, nullptr, false);
  SetModalHook([&](CDialog&) {
    copy.GetResolutionList()->SetStringSelection("600");
    copy.GetFormatList()->SetStringSelection("TIFF");
    copy.OnFormatChanged();
    copy.OnCopy();
    return copy.GetReturnCode() == wxID_OK ? int(IDOK) : int(IDCANCEL);
  });
  ASSERT_EQ(copy.DoModal(), IDOK);
  EXPECT_EQ(copy.m_bCopy, 1);
  int32_t format = -1, rez = -1;
  zpAnnotGetRenderSettings(dict, &format, nullptr, &rez, nullptr, nullptr);
  EXPECT_EQ(format, RENDER_FORMAT_TIFF);
  EXPECT_EQ(rez, 5);
  EXPECT_EQ(GetProfileInt("CRenderImageDlg", "initRez", -1), 5);

  CRenderImageDlg cancelled(dict, nullptr, false);
  SetModalHook([&](CDialog&) {
    cancelled.GetResolutionList()->SetStringSelection("72");
    return int(IDCANCEL);
  });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  zpAnnotGetRenderSettings(dict, nullptr, nullptr, &rez, nullptr, nullptr);
  EXPECT_EQ(rez, 5);
  EXPECT_EQ(GetProfileInt("CRenderImageDlg", "initRez", -1), 5);
}

TEST(BoxDialogs, OnADisplay) { ExpectPassesUnderXvfb(kInner, "BoxDialogsOnDisplay.*:RenderDialogOnDisplay.*", 5); }

}  // namespace
