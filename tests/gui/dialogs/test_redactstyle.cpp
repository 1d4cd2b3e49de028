// The "Redact Style" dialog: its label history and its colours, which must be the editor's
// redaction colours index for index (without a display); and in the program's window the choice
// made with OK kept in the preferences and used by the redaction that follows it: the saved page's
// redaction box has the chosen colour.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/redactstyledlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/testructure.h"
#include "gui/view/texteditor.h"
#include "platform/gui/profile.h"

namespace {

// Exercises the dialog at two depths: the rule functions for history and colours are called
// directly, while the fixture's tests open the real dialog from the main frame and answer it
// through a modal hook. What OK stored is then read back from the preferences and the profile, or
// from the pixels of a saved and rendered page. The window tests do nothing unless they run on the
// display that kInner names. Preferences outlive a single test, so the fixture resets the ones it
// touches.
std::vector<wxString> labels(int from, int to) {
  std::vector<wxString> out;
  for (int i = from; i <= to; i++) out.push_back(wxString::Format("L%d", i));
  return out;
}

TEST(RedactStyleRules, TheHistoryKeepsEachLabelOnceAndAtMostTwenty) {
  const struct {
    const char* what;
    std::vector<wxString> history;
    wxString label;
    std::vector<wxString> after;
  } cases[] = {
      {"a new label goes on top", {"A", "B"}, "C", {"C", "A", "B"}},
      {"a label already there moves to the top", {"A", "B", "C"}, "B", {"B", "A", "C"}},
      {"an empty label enters too", {"A"}, "", {"", "A"}},
      {"labels differing in case are two", {"a"}, "A", {"A", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<wxString> history = c.history;
    AddRedactLabelToHistory(history, c.label);
    EXPECT_EQ(history, c.after);
  }
  // Twenty labels plus a new one would make 21, so the oldest, L20, falls off and L19 becomes the
  // last.
  std::vector<wxString> full = labels(1, 20);
  AddRedactLabelToHistory(full, "new");
  ASSERT_EQ(full.size(), kRedactLabelHistory);
  EXPECT_EQ(full.front(), "new");
  EXPECT_EQ(full.back(), "L19");
  // One already in a full list only moves.
  full = labels(1, 20);
  // L19 is last here for another reason: L20 left the back for the front, and nothing was dropped.
  AddRedactLabelToHistory(full, "L20");
  ASSERT_EQ(full.size(), kRedactLabelHistory);
  EXPECT_EQ(full.front(), "L20");
  EXPECT_EQ(full.back(), "L19");
}

TEST(RedactStyleRules, EachColourNameIsTheEditorsColourOfItsIndex) {
  const struct {
    const char* name;
    int red, green, blue;
  } expected[] = {{"red", 255, 0, 0},           {"green", 0, 255, 0},          {"blue", 0, 0, 255},
                  {"light red", 255, 200, 200}, {"light green", 200, 255, 200}, {"light blue", 200, 200, 255},
                  {"yellow", 255, 255, 0},      {"orange", 255, 128, 0},       {"purple", 128, 0, 255},
                  {"black", 0, 0, 0},           {"white", 255, 255, 255}};
  const std::vector<wxString>& names = RedactColourNames();
  // The loop below indexes expected by the position in names, so a longer list of names must stop
  // the test here.
  ASSERT_EQ(names.size(), std::size(expected));
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(names[i], expected[i].name);
    const RedactColour c = RedactColourAt(int(i));
    EXPECT_EQ(c.red, expected[i].red);
    EXPECT_EQ(c.green, expected[i].green);
    EXPECT_EQ(c.blue, expected[i].blue);
  }
}

// ---- In the program's window

constexpr const char* kInner = "TAVELO_REDACTSTYLE_WINDOW_TEST";

class RedactStyleWindow : public TextEditWindowTest {
 protected:
  RedactStyleWindow() : TextEditWindowTest(kInner) {}
  // The label is released with free, so whatever fills it must allocate with the malloc family.
  // Setting it to null afterwards keeps a later cleanup from freeing it twice, and gives the next
  // test the "no label yet" state it asserts.
  void TearDown() override {
    SetModalHook(nullptr);
    if (AppPrefs* prefs = GetAppPrefs()) {
      prefs->redactColour = 0;
      free(prefs->redactLabel);
      prefs->redactLabel = nullptr;
    }
  }
  // The dialog answered by choosing the colour and typing the label, then OK or Cancel.
  int answer(int colour, const wxString& label, bool ok, std::vector<wxString>* shown = nullptr) {
    int dialogs = 0;
    // The hook captures this call's locals by reference, so it must be removed before answer
    // returns.
    SetModalHook([&](CDialog& dialog) {
      // Another dialog is cancelled and not counted, so a result of 1 means the style dialog
      // opened exactly once.
      auto* d = dynamic_cast<CRedactStyle*>(&dialog);
      if (!d) return int(IDCANCEL);
      dialogs++;
      EXPECT_EQ(d->GetTitle(), "Redact Style");
      if (shown) {
        // The record holds the history entries from the top, then the text in the box, then the
        // colour's name. It is taken before the controls are filled, so it shows the state in
        // which the dialog opened.
        shown->clear();
        for (unsigned i = 0; i < d->GetLabelBox()->GetCount(); i++) shown->push_back(d->GetLabelBox()->GetString(i));
        shown->push_back(d->GetLabelBox()->GetValue());
        shown->push_back(d->GetColourList()->GetStringSelection());
      }
      d->GetColourList()->SetSelection(colour);
      d->GetLabelBox()->SetValue(label);
      if (!ok) return int(IDCANCEL);
      // The hook answers in place of a pressed button, so OK's work has to be called here before
      // IDOK is reported.
      d->OnOK();
      return int(IDOK);
    });
    world->frame->OnRedactStyle();
    SetModalHook(nullptr);
    return dialogs;
  }
};

TEST_F(RedactStyleWindow, OKKeepsColourAndLabelAndTheNextOpeningShowsThem) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // The history lives in the profile and would otherwise carry labels from an earlier run into the
  // lists compared below.
  WriteProfileString("RedactStyleDialog", "History", "");
  WriteProfileInt("RedactStyleDialog", "Initial Selection", -1);
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  // Without a document, and Cancel changes nothing.
  EXPECT_EQ(answer(3, "Gone", false), 1);
  EXPECT_EQ(prefs->redactColour, 0);
  EXPECT_EQ(prefs->redactLabel, nullptr);
  EXPECT_EQ(answer(3, "Secret", true), 1);
  EXPECT_EQ(prefs->redactColour, 3);
  ASSERT_NE(prefs->redactLabel, nullptr);
  EXPECT_EQ(WxStringFromIstr(prefs->redactLabel), "Secret");
  EXPECT_EQ(answer(4, "Withheld", true), 1);
  // The labels used, the last one first and shown, with the colour in the preferences.
  std::vector<wxString> shown;
  EXPECT_EQ(answer(4, "Secret", true, &shown), 1);
  // "Withheld" was used last, so it heads the history and fills the box; colour 4 is "light green"
  // in the table of names.
  EXPECT_EQ(shown, (std::vector<wxString>{"Withheld", "Secret", "Withheld", "light green"}));
  EXPECT_EQ(answer(4, "", true, &shown), 1);
  // The previous answer used "Secret" again, which moved it to the top without adding a third
  // entry.
  EXPECT_EQ(shown, (std::vector<wxString>{"Secret", "Withheld", "Secret", "light green"}));
  ASSERT_NE(prefs->redactLabel, nullptr);
  EXPECT_EQ(prefs->redactLabel[0], 0);  // an empty label is an empty text
  // Each label is followed by a newline, so the empty label on top appears as the leading newline.
  EXPECT_EQ(GetProfileString("RedactStyleDialog", "History"), "\nSecret\nWithheld\n");
  // The streamed front() is evaluated only when the expectation fails, hence never on an empty
  // list.
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(RedactStyleWindow, TheSelectedTextIsRedactedInTheChosenColour) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  const struct {
    // Neither index is 0, the value the preference is reset to, so a choice that was ignored would
    // show up as the wrong colour.
    int colour;
    int red, green, blue;
  } cases[] = {{2, 0, 0, 255}, {7, 255, 128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    // Each pass opens the source file again, because the redaction takes the word out of the
    // opened document.
    doctest::OpenedFile opened(file, true);
    showPrepared(opened);
    COrvaloUnekView& view = *opened.view;
    ASSERT_NE(editAlpha(view), nullptr);
    EXPECT_EQ(answer(c.colour, "", true), 1);
    EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Redact");
    const std::string saved = save(opened, "redacted.pdf");
    // The word must be gone from the page's text; a box merely drawn over it would still let
    // pdftotext find it.
    EXPECT_EQ(runStdout("pdftotext " + q(saved) + " - 2>/dev/null").out.find("Alpha"), std::string::npos);
    // The middle of the word's place, at 72 dpi from the page's top-left, is the chosen colour.
    const Raster r = renderPdftoppm(dir, saved, 1, "page");
    ASSERT_GE(r.channels, 3);
    // Samples are stored row by row, so this is row 90, column 86. On a page 612 pixels wide with
    // 3 channels it is (90 * 612 + 86) * 3 = 165498, the red sample, with green and blue right
    // after it.
    const size_t at = (size_t(90) * size_t(r.width) + 86) * size_t(r.channels);
    ASSERT_LT(at + 2, r.samples.size());
    // The cast makes a full sample read as 255 even if it is held in a signed char, and the
    // tolerance of 8 absorbs small rendering differences.
    EXPECT_NEAR(uint8_t(r.samples[at]), c.red, 8);
    EXPECT_NEAR(uint8_t(r.samples[at + 1]), c.green, 8);
    EXPECT_NEAR(uint8_t(r.samples[at + 2]), c.blue, 8);
    view.ResetMouseMode();
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
