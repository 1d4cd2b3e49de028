// The header and footer option dialogs under Xvfb, answered as a user types into them: numbers
// that do not read keep the last good value, a fraction is cut, a backward page range is refused,
// tied margins follow the one typed (in the preferred unit), and the header and footer dialog's
// field buttons put a code into the box once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "gui/dialogs/headerfooterdlg.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_HEADERFOOTER_DIALOGS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

template <typename T>
std::vector<T*> childrenOf(wxWindow* window) {
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren())
    if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
  return found;
}

// Answers the next dialog: texts into its text fields in order (nullptr leaves one), then OK.
void answerWith(std::vector<const char*> texts, std::function<void(CDialog&)> more = nullptr) {
  SetModalHook([texts, more](CDialog& dialog) {
    std::vector<wxTextCtrl*> fields = childrenOf<wxTextCtrl>(&dialog);
    for (size_t i = 0; i < texts.size() && i < fields.size(); i++)
      if (texts[i]) fields[i]->SetValue(wxString::FromUTF8(texts[i]));
    if (more) more(dialog);
    return dialog.TransferDataFromWindow() ? IDOK : IDCANCEL;
  });
}

void OptionDialogsReadWhatWasTyped() {
  ScopedDialogHooks hooks;
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });

  answerWith({"12a", "250", "ABC", "-X"});
  CBatesOptions bates("", "", 6, 1, nullptr);
  ASSERT_EQ(bates.DoModal(), IDOK);
  EXPECT_EQ(bates.m_nDigits, 6);  // "12a" is no number
  EXPECT_EQ(bates.m_nStart, 250);
  EXPECT_EQ(bates.m_strPrefix, "ABC");
  EXPECT_EQ(bates.m_strSuffix, "-X");
  bates.Destroy();

  answerWith({"12.7"}, [](CDialog& dialog) { childrenOf<wxChoice>(&dialog)[0]->SetSelection(4); });
  CPageNumDateFormat numbering(0, 0, 1, nullptr);
  ASSERT_EQ(numbering.DoModal(), IDOK);
  EXPECT_EQ(numbering.m_nStartNumber, 12);
  EXPECT_EQ(numbering.m_nPageIndex, 4);
  numbering.Destroy();

  // A backward range is refused with the message; a good one is taken.
  auto range = [](CDialog& dialog) { childrenOf<wxCheckBox>(&dialog)[0]->SetValue(true); };
  answerWith({"5", "3"}, range);
  CPageRangeFile backward(0, 1, 1, 0, nullptr);
  EXPECT_EQ(backward.DoModal(), IDCANCEL);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid page number");
  backward.Destroy();
  answerWith({"0", "3"}, range);
  CPageRangeFile zero(0, 1, 1, 0, nullptr);
  EXPECT_EQ(zero.DoModal(), IDCANCEL);
  zero.Destroy();
  answerWith({"3", "5"}, [](CDialog& dialog) {
    childrenOf<wxCheckBox>(&dialog)[0]->SetValue(true);
    childrenOf<wxChoice>(&dialog)[0]->SetSelection(1);
  });
  CPageRangeFile good(0, 1, 1, 0, nullptr);
  ASSERT_EQ(good.DoModal(), IDOK);
  EXPECT_EQ(good.m_nRangeMode, 1);
  EXPECT_EQ(good.m_nFirst, 3);
  EXPECT_EQ(good.m_nLast, 5);
  EXPECT_EQ(good.m_nRestriction, 1);
  good.Destroy();

  // Ten-point margins shown in centimetres and tied; "1" typed into Left goes into all four.
  const float margins[4] = {10, 10, 10, 10};
  std::vector<wxString> shown;
  answerWith({nullptr, "1"}, [&](CDialog& dialog) {
    for (wxTextCtrl* field : childrenOf<wxTextCtrl>(&dialog)) shown.push_back(field->GetValue());
  });
  HeaderMargin tied(margins, nullptr);
  EXPECT_TRUE(tied.m_bTie);
  ASSERT_EQ(tied.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<wxString>{"1", "1", "1", "1"}));
  for (float m : tied.m_rcMargins) EXPECT_NEAR(m, 28.346457, 0.001);
  tied.Destroy();
  const float uneven[4] = {10, 20, 10, 10};
  answerWith({nullptr, "1"});
  HeaderMargin loose(uneven, nullptr);
  EXPECT_FALSE(loose.m_bTie);
  ASSERT_EQ(loose.DoModal(), IDOK);
  EXPECT_NEAR(loose.m_rcMargins[0], 9.92, 0.01);  // "0.35" cm read back
  EXPECT_NEAR(loose.m_rcMargins[1], 28.346457, 0.001);
  loose.Destroy();

  answerWith({"Times New Roman", "10.5"}, [](CDialog& dialog) {
    for (wxCheckBox* check : childrenOf<wxCheckBox>(&dialog)) check->SetValue(false);
  });
  HeaderFontColour font("Arial", 12, true, false, nullptr);
  ASSERT_EQ(font.DoModal(), IDOK);
  EXPECT_EQ(font.m_strFontName, "Times New Roman");
  EXPECT_FLOAT_EQ(font.m_fFontSize, 10.5f);
  EXPECT_TRUE(font.m_bFillChecked);  // one of fill and stroke stays on
  font.Destroy();
}

void FieldButtonsPutACodeInOnce() {
  ScopedDialogHooks hooks;
  HeaderFooterDlg dialog(nullptr);
  std::vector<wxTextCtrl*> boxes = childrenOf<wxTextCtrl>(&dialog);
  ASSERT_EQ(boxes.size(), 6u);
  boxes[4]->SetValue("Page ");
  boxes[4]->SetInsertionPointEnd();
  dialog.InsertField(4, "[PAGENUM]");
  dialog.InsertField(4, "[PAGENUM]");
  EXPECT_EQ(boxes[4]->GetValue(), "Page [PAGENUM]");
  // Another code goes in beside it; the other boxes are untouched.
  boxes[4]->SetInsertionPointEnd();
  dialog.InsertField(4, "[DATE]");
  EXPECT_EQ(boxes[4]->GetValue(), "Page [PAGENUM][DATE]");
  for (int k : {0, 1, 2, 3, 5}) EXPECT_EQ(boxes[static_cast<size_t>(k)]->GetValue(), "") << k;
  dialog.Destroy();
}

}  // namespace

TEST(HeaderFooterDialogs, OptionDialogsReadWhatWasTypedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return OptionDialogsReadWhatWasTyped();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.OptionDialogsReadWhatWasTypedUnderXvfb");
}

TEST(HeaderFooterDialogs, FieldButtonsPutACodeInOnceUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FieldButtonsPutACodeInOnce();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.FieldButtonsPutACodeInOnceUnderXvfb");
}
