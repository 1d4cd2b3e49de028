// The export preference sheet under Xvfb, worked as a user works it: at least one output stays on,
// a page picture replaces the text, an e-book or word-processor format turns off what it cannot
// do, a caller that cannot keep the layout keeps "Try to preserve layout" off, image scaling picks
// a mode, a header needs its file; and what OK stores (only the pages shown).
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/dialogs/orvaloprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "platform/gui/profile.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_EXPORT_PREFS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

TEST(ExportFormats, NamesAndCodesAgree) {
  EXPECT_STREQ(GetTextFormatName(4), "HTML 4 - CSS");
  EXPECT_STREQ(GetTextFormatName(9), "");
  EXPECT_TRUE(isEpubFormat(5) && isEpubFormat(6) && !isEpubFormat(7));
  for (int code : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(GetImageFormatCode(GetImageFormatName(code)), code) << code;
  EXPECT_STREQ(GetImageFormatName(4), "");
  EXPECT_EQ(GetImageFormatCode("GIF"), 0);
}

struct SheetRun {
  TempDir dir;
  AppPrefs prefs{};
  ScopedDialogHooks hooks;
  SheetRun() {
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    prefs.outputText = 1;
    prefs.outputImages = 1;
    prefs.outputFormat = 3;
    prefs.imageFormat = 5;
    prefs.retainLayout = 1;
    prefs.filePerPage = 1;
    prefs.renderDepth = 4;
    prefs.characterEncoding = -1;
  }
  ~SheetRun() {
    free(prefs.pageBreakText);
    free(prefs.backgroundColour);
    free(prefs.backgroundImage);
    free(prefs.pageHeaderFile);
    free(prefs.pageFooterFile);
    free(prefs.linkTextPrevious);
    free(prefs.linkTextFirst);
    free(prefs.linkTextNext);
  }
  int run(const std::function<void(COrvaloPrefsSheet&)>& edit, int answer = IDOK, bool noLayout = false) {
    SetModalHook([&](CDialog& dialog) {
      if (auto* sheet = dynamic_cast<COrvaloPrefsSheet*>(&dialog)) edit(*sheet);
      return answer;
    });
    COrvaloPrefsSheet sheet(nullptr, &prefs, noLayout);
    const int rc = sheet.DoModal();
    SetModalHook(nullptr);
    return rc;
  }
};

template <class Page>
Page* page(COrvaloPrefsSheet& sheet, int index) {
  EXPECT_TRUE(sheet.ShowPage(index));
  return dynamic_cast<Page*>(sheet.GetPage(index));
}

void click(wxCheckBox* box, bool value) {
  box->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(value ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(event);
}

void choose(wxChoice* list, const char* item) {
  ASSERT_TRUE(list->SetStringSelection(item)) << item;
  wxCommandEvent event(wxEVT_CHOICE, list->GetId());
  event.SetEventObject(list);
  event.SetInt(list->GetSelection());
  list->GetEventHandler()->ProcessEvent(event);
}

void OutputsAndFormatsFollowEachOther() {
  SheetRun r;
  ASSERT_EQ(r.run([](COrvaloPrefsSheet& sheet) {
    auto* general = page<CPallexPrefsPage5>(sheet, EXPORT_PAGE_GENERAL);
    EXPECT_EQ(general->m_pTextFormat->GetStringSelection(), "HTML 4");
    EXPECT_EQ(general->m_pImageFormat->GetStringSelection(), "PNG");
    // Both outputs can never be off.
    click(general->m_pTextOutput, false);
    EXPECT_TRUE(general->m_pImageOutput->GetValue());
    EXPECT_FALSE(general->m_pTextFormat->IsEnabled());
    click(general->m_pImageOutput, false);
    EXPECT_TRUE(general->m_pTextOutput->GetValue());
    EXPECT_TRUE(general->m_pTextFormat->IsEnabled());
    // A picture of each page replaces the text.
    click(general->m_pImageOutput, true);
    click(general->m_pRenderPage, true);
    EXPECT_FALSE(general->m_pTextOutput->GetValue());
    EXPECT_FALSE(general->m_pTextFormat->IsEnabled());
    EXPECT_FALSE(general->m_pRightToLeft->IsEnabled());
    click(general->m_pRenderPage, false);
    click(general->m_pTextOutput, true);
    // A word-processor format writes its pictures inside: no picture format, no picture boxes.
    choose(general->m_pTextFormat, "RTF");
    EXPECT_FALSE(general->m_pImageFormat->IsEnabled());
    EXPECT_FALSE(general->m_pRenderPage->IsEnabled());
    EXPECT_FALSE(general->m_pImageSubfolder->IsEnabled());
    // An e-book: no layout, no file per page, bookmarks and UTF-8 forced.
    choose(general->m_pTextFormat, "Epub");
    EXPECT_TRUE(general->m_pImageFormat->IsEnabled());
    EXPECT_FALSE(general->m_pImageSubfolder->IsEnabled());
    auto* text = page<CPallexPrefsPage6>(sheet, EXPORT_PAGE_TEXT);
    EXPECT_FALSE(text->m_pRetainLayout->IsEnabled());
    EXPECT_FALSE(text->m_pRetainLayout->GetValue());
    EXPECT_FALSE(text->m_pFilePerPage->GetValue());
    EXPECT_TRUE(text->m_pBookmarks->GetValue());
    EXPECT_FALSE(text->m_pBookmarks->IsEnabled());
    EXPECT_TRUE(text->m_pUtf8->GetValue());
    // Back to HTML 4 the layout box is offered again, when the General page shows the choice.
    page<CPallexPrefsPage5>(sheet, EXPORT_PAGE_GENERAL);
    choose(general->m_pTextFormat, "Epub - CSS");
  }),
            IDOK);
  EXPECT_EQ(r.prefs.outputFormat, 6);
  EXPECT_EQ(r.prefs.outputText, 1);
  EXPECT_EQ(r.prefs.imageFormat, 5);
  EXPECT_EQ(r.prefs.retainLayout, 0);
  EXPECT_EQ(r.prefs.filePerPage, 0);
  EXPECT_EQ(r.prefs.bookmarks, 1);
  EXPECT_EQ(r.prefs.characterEncoding, 33);
  EXPECT_EQ(GetProfileInt("OrvaloPrefs", "LastPane", -1), EXPORT_PAGE_GENERAL);
  // The opener's step forces the e-book settings also when the Text page was never shown.
  r.prefs.retainLayout = 1;
  r.prefs.bookmarks = 0;
  ForceEpubExportSettings(&r.prefs);
  EXPECT_EQ(r.prefs.retainLayout, 0);
  EXPECT_EQ(r.prefs.bookmarks, 1);
}

void LayoutScalingAndHeadersStoreWhatTheyShow() {
  SheetRun r;
  r.prefs.outputFormat = 3;
  r.prefs.retainLayout = 1;
  // A caller that cannot keep the layout: the box is off whatever the format.
  ASSERT_EQ(r.run([](COrvaloPrefsSheet& sheet) {
    auto* text = page<CPallexPrefsPage6>(sheet, EXPORT_PAGE_TEXT);
    EXPECT_FALSE(text->m_pRetainLayout->IsEnabled());
    EXPECT_EQ(text->m_pPageBreakText->GetValue(), "-------");
    EXPECT_FALSE(text->m_pPageBreakText->IsEnabled());
    click(text->m_pPageBreaks, true);
    EXPECT_TRUE(text->m_pPageBreakText->IsEnabled());
    click(text->m_pLineBreaks, true);
    EXPECT_FALSE(text->m_pDehyphenate->IsEnabled());
  },
                  IDOK, true),
            IDOK);
  EXPECT_EQ(r.prefs.pageBreaks, 1);
  EXPECT_EQ(r.prefs.preserveLineBreaks, 1);
  ASSERT_NE(r.prefs.pageBreakText, nullptr);

  const std::string header = r.dir.file("header.html");
  writeFile(header, "<p>Header</p>");
  // The first ask is cancelled, the second answered with the header file.
  doctest::ChooserAnswers chooser({"", header});
  ASSERT_EQ(r.run([&](COrvaloPrefsSheet& sheet) {
    // Scaling off shows neither radio; checking it picks the fixed resolution.
    auto* image = page<CPallexPrefsPage7>(sheet, EXPORT_PAGE_IMAGE);
    EXPECT_FALSE(image->m_pScaling->GetValue());
    EXPECT_FALSE(image->m_pRez->IsEnabled());
    EXPECT_EQ(image->m_pDepth->GetStringSelection(), "RGB");
    click(image->m_pScaling, true);
    EXPECT_TRUE(image->m_pFixedRez->GetValue());
    EXPECT_EQ(image->ScaleMode(), 4);
    image->m_pRez->SetSelection(3);
    // The header box without a file asks for one; cancelled, it stays off.
    auto* html = page<CPallexPrefsPage8>(sheet, EXPORT_PAGE_HTML);
    EXPECT_EQ(html->m_pHeaderName->GetLabel(), "None");
    EXPECT_FALSE(html->m_pLinkFirst->IsEnabled());
    click(html->m_pHeader, true);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_FALSE(html->m_pHeader->GetValue());
    click(html->m_pHeader, true);
    EXPECT_TRUE(html->m_pHeader->GetValue());
    EXPECT_EQ(html->m_pHeaderName->GetLabel(), "header.html");
    click(html->m_pNavigation, true);
    EXPECT_TRUE(html->m_pLinkFirst->IsEnabled());
    html->m_pLinkFirst->SetValue("Start");
    html->m_pBackColour->SetValue("#ffeedd");
  }),
            IDOK);
  EXPECT_EQ(r.prefs.scaleMode, 4);
  EXPECT_EQ(r.prefs.renderRez, 3);
  EXPECT_EQ(r.prefs.pageHeader, 1);
  EXPECT_STREQ(r.prefs.pageHeaderFile, header.c_str());
  EXPECT_EQ(r.prefs.pageFooter, 0);
  EXPECT_EQ(r.prefs.addPageLinks, 1);
  EXPECT_STREQ(r.prefs.backgroundColour, "#ffeedd");
  EXPECT_EQ(r.prefs.renderDepth, 4);

  // Cancel stores nothing.
  ASSERT_EQ(r.run([](COrvaloPrefsSheet& sheet) {
    click(page<CPallexPrefsPage7>(sheet, EXPORT_PAGE_IMAGE)->m_pScaling, false);
  },
                  IDCANCEL),
            IDCANCEL);
  EXPECT_EQ(r.prefs.scaleMode, 4);
}

}  // namespace

TEST(ExportPrefsSheet, OutputsAndFormatsFollowEachOtherUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return OutputsAndFormatsFollowEachOther();
  ExpectPassesUnderXvfb(kInner, "ExportPrefsSheet.OutputsAndFormatsFollowEachOtherUnderXvfb");
}

TEST(ExportPrefsSheet, LayoutScalingAndHeadersStoreWhatTheyShowUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return LayoutScalingAndHeadersStoreWhatTheyShow();
  ExpectPassesUnderXvfb(kInner, "ExportPrefsSheet.LayoutScalingAndHeadersStoreWhatTheyShowUnderXvfb");
}
