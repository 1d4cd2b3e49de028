// The header and footer option dialogs under Xvfb, answered as a user types into them: numbers
// that do not read keep the last good value, a fraction is cut, a backward page range is refused,
// tied margins follow the one typed (in the preferred unit) and Reset clears them, the font and
// colour dialog keeps one paint on and picks colours on its swatches, and the header and footer
// dialog's field buttons put a code into the box once; each dialog's Help opens its own topic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "gui/annots/colourbuttons.h"
#include "gui/annots/tovekspicker.h"
#include "gui/dialogs/headerfooterdlg.h"
#include "gui/dialogs/multifiledlg.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "tool_testutil.h"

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

  // Reset puts 0 into the four margins.
  answerWith({}, [](CDialog& dialog) { dynamic_cast<HeaderMargin&>(dialog).OnReset(); });
  HeaderMargin reset(uneven, nullptr);
  ASSERT_EQ(reset.DoModal(), IDOK);
  for (float m : reset.m_rcMargins) EXPECT_EQ(m, 0.0f);
  reset.Destroy();

  answerWith({}, [](CDialog& dialog) {
    auto& font = dynamic_cast<HeaderFontColour&>(dialog);
    font.GetFontBox()->SetValue("Times New Roman");
    font.GetSizeBox()->SetValue("10.5");
    for (wxCheckBox* check : childrenOf<wxCheckBox>(&dialog)) check->SetValue(false);
  });
  HeaderFontColour font("Arial", 12, true, false, nullptr);
  ASSERT_EQ(font.DoModal(), IDOK);
  EXPECT_EQ(font.m_strFontName, "Times New Roman");
  EXPECT_FLOAT_EQ(font.m_fFontSize, 10.5f);
  EXPECT_TRUE(font.m_bFillChecked);  // one of fill and stroke stays on
  font.Destroy();
}

// The font and colour dialog as it opens: the font found by the start of its name (case ignored)
// or shown as given, the size as typed before; the only paint checked cannot be cleared and only a
// checked paint's swatch picks; a picked colour shows on its swatch and reaches the opener.
void FontAndColourChecksAndSwatches() {
  ScopedDialogHooks hooks;
  HeaderFontColour font("times new", 10.5, true, false, nullptr);
  EXPECT_EQ(font.GetFontBox()->GetValue(), "Times New Roman");
  EXPECT_EQ(font.GetSizeBox()->GetValue(), "10.5");
  EXPECT_EQ(font.GetSizeBox()->GetCount(), HeaderFontSizes().size());
  EXPECT_FALSE(font.GetFillCheck()->IsEnabled()) << "the only paint checked";
  EXPECT_TRUE(font.GetStrokeCheck()->IsEnabled());
  EXPECT_TRUE(font.GetSwatch(true)->IsEnabled());
  EXPECT_FALSE(font.GetSwatch(false)->IsEnabled());
  font.GetStrokeCheck()->SetValue(true);
  font.UpdateChecks();
  EXPECT_TRUE(font.GetFillCheck()->IsEnabled());
  EXPECT_TRUE(font.GetSwatch(false)->IsEnabled());
  font.GetFillCheck()->SetValue(false);
  font.UpdateChecks();
  EXPECT_FALSE(font.GetStrokeCheck()->IsEnabled());
  EXPECT_FALSE(font.GetSwatch(true)->IsEnabled());

  int pickers = 0;
  SetModalHook([&](CDialog& dialog) {
    auto* picker = dynamic_cast<ToveksPicker*>(&dialog);
    if (!picker) return int(IDCANCEL);
    pickers++;
    picker->PickColour(0x0000FF);  // red
    return int(IDOK);
  });
  font.PickColour(false);
  EXPECT_EQ(pickers, 1);
  EXPECT_TRUE(font.m_bStrokePicked);
  EXPECT_FALSE(font.m_bFillPicked);
  EXPECT_EQ(font.GetSwatch(false)->GetColour(), COLORREF(0x0000FF));
  EXPECT_FALSE(font.GetSwatch(false)->IsNoColour());
  float r = 0, g = 0, b = 0;
  int32_t kind = 0;
  font.m_strokeColour.Get(COLOUR_SPACE_RGB, &kind, &r, &g, &b, nullptr);
  EXPECT_EQ(kind, COLOUR_KIND_COMPONENTS);
  EXPECT_FLOAT_EQ(r, 255);
  EXPECT_FLOAT_EQ(g, 0);
  font.Destroy();

  // A name the list lacks is kept as it is; no name takes the first font and a size of 0 the first.
  HeaderFontColour other("Futura", 0, false, true, nullptr);
  EXPECT_EQ(other.GetFontBox()->GetValue(), "Futura");
  EXPECT_EQ(other.GetSizeBox()->GetValue(), "2");
  EXPECT_FALSE(other.GetStrokeCheck()->IsEnabled());
  other.Destroy();
  HeaderFontColour none("", 12, false, false, nullptr);
  EXPECT_EQ(none.GetFontBox()->GetValue(), "Arial");
  EXPECT_TRUE(none.GetFillCheck()->GetValue()) << "fill comes on when neither paint is given";
  none.Destroy();

  // A settings colour as a swatch: grey and CMYK read as RGB.
  const float grey[4] = {0.5f, 0, 0, 0}, cyan[4] = {1, 0, 0, 0};
  HeaderSwatchColour(1, grey).Get(COLOUR_SPACE_RGB, &kind, &r, &g, &b, nullptr);
  EXPECT_NEAR(r, 127.5, 0.01);
  EXPECT_NEAR(b, 127.5, 0.01);
  HeaderSwatchColour(3, cyan).Get(COLOUR_SPACE_RGB, &kind, &r, &g, &b, nullptr);
  EXPECT_NEAR(r, 0, 0.01);
  EXPECT_NEAR(g, 255, 0.01);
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

// Help pressed in each dialog hands its topic's page to the desktop's opener (a stand-in that
// writes down what it got).
void HelpButtonsOpenTheirTopics() {
  ScopedDialogHooks hooks;
  ScopedProfile profile;
  TempDir dir;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  ASSERT_EQ(run("mkdir -p " + q(bin)).status, 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + q(log) + "\n");
  ASSERT_EQ(run("chmod 755 " + q(bin + "/xdg-open")).status, 0);
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  ScopedEnv onPath{"PATH", searched.c_str()};
  WriteProfileString("Settings", "HelpHost", "https://help.example");
  const float margins[4] = {10, 10, 10, 10};
  std::vector<wxWindow*> dialogs = {new HeaderFooterDlg(nullptr), new CBatesFileDialog(nullptr),
                                    new CJoinFilesDialog(nullptr), new HeaderMargin(margins, nullptr),
                                    new HeaderFontColour("Arial", 12, true, false, nullptr)};
  for (wxWindow* dialog : dialogs) {
    wxWindow* help = dialog->FindWindow(wxID_HELP);
    ASSERT_NE(help, nullptr) << dialog->GetLabel().utf8_string();
    wxCommandEvent press(wxEVT_BUTTON, wxID_HELP);
    press.SetEventObject(help);
    help->ProcessWindowEvent(press);
    dialog->Destroy();
  }
  const std::string page = "https://help.example/help/0774/[lc]/";
  EXPECT_EQ(exists(log) ? readFile(log) : std::string(),
            page + "Formatting.html\n" + page + "Bates.html\n" + page + "JoiningPDFfiles.html\n" + page +
                "Formatting.html\n" + page + "Colour.html\n");
}

}  // namespace

TEST(HeaderFooterDialogs, HelpButtonsOpenTheirTopicsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return HelpButtonsOpenTheirTopics();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.HelpButtonsOpenTheirTopicsUnderXvfb");
}

TEST(HeaderFooterDialogs, OptionDialogsReadWhatWasTypedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return OptionDialogsReadWhatWasTyped();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.OptionDialogsReadWhatWasTypedUnderXvfb");
}

TEST(HeaderFooterDialogs, FontAndColourChecksAndSwatchesUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FontAndColourChecksAndSwatches();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.FontAndColourChecksAndSwatchesUnderXvfb");
}

TEST(HeaderFooterDialogs, FieldButtonsPutACodeInOnceUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FieldButtonsPutACodeInOnce();
  ExpectPassesUnderXvfb(kInner, "HeaderFooterDialogs.FieldButtonsPutACodeInOnceUnderXvfb");
}
