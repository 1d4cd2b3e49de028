// Task dialogs: the redaction question's texts and answers, every dialog's buttons, default and
// answers as a table, the "don't ask again" value in the profile and the answer without a window
// once it is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/commandlinkbutton.h>
#include <algorithm>
#include <functional>
#include <wx/stattext.h>

#include "gui/controls/taskdialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "testutil.h"
#include "platform/gui/profile_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_TASK_DIALOG_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// A profile file of the test's own.
int suppression() { return GetProfileInt(kTaskDialogSection, "redactTaskDlg", -1); }

// The dialog's words with the wrapping of the lines taken out: each text, title and note, in order.
std::string words(const wxString& text) {
  // Runs of blanks and line feeds shrink to one blank, and those at either end go: " a \n b "
  // becomes "a b". Where a line wraps depends on font and width, so the comparison would otherwise
  // depend on the machine. Bytes of a multi-byte UTF-8 character are never a blank or a line feed,
  // so walking by bytes is enough.
  std::string out;
  for (char c : std::string(text.utf8_string())) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> textsOf(CTaskDialog& dialog) {
  std::vector<std::string> texts = {words(dialog.GetTitle())};
  for (wxWindow* child : dialog.GetChildren()) {
    if (auto* link = dynamic_cast<wxCommandLinkButton*>(child)) {
      // The dialog is asked which id owns the button; a -1 in the text would mean a button outside
      // the three known answers.
      int answer = -1;
      for (int id : {REDACT_SAVE_ANYWAY, REDACT_DISABLE_BACKUPS, REDACT_CANCEL_SAVE})
        if (dialog.GetButton(id) == link) answer = id;
      // An empty note leaves the separator with its blank at the end, as the expected texts below
      // have it.
      texts.push_back(std::to_string(answer) + ": " + words(link->GetMainLabel()) + " | " + words(link->GetNote()));
    }
    else if (auto* box = dynamic_cast<wxCheckBox*>(child))
      texts.push_back("[ ] " + words(box->GetLabel()));
    else if (auto* line = dynamic_cast<wxStaticText*>(child))
      texts.push_back(words(line->GetLabelText()));
  }
  return texts;
}

wxCheckBox* verificationBox(wxWindow& dialog) {
  for (wxWindow* child : dialog.GetChildren())
    if (auto* box = dynamic_cast<wxCheckBox*>(child)) return box;
  return nullptr;
}

void RedactQuestionShowsItsTexts() {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  std::vector<std::string> texts;
  bool cancelIsDefault = false;
  // The hook takes the place of the modal loop: it gets the finished dialog, and what it returns
  // is the dialog's answer. The texts are copied out here because the dialog is gone once the call
  // returns.
  SetModalHook([&](CDialog& dialog) {
    auto& task = dynamic_cast<CTaskDialog&>(dialog);
    texts = textsOf(task);
    // The null test comes first, since a dialog with neither a default item nor this button would
    // otherwise compare equal.
    cancelIsDefault = task.GetDefaultItem() && task.GetDefaultItem() == task.GetButton(REDACT_CANCEL_SAVE);
    return REDACT_DISABLE_BACKUPS;
  });
  // The ampersand in the file name would be taken for a shortcut mark and dropped by GetLabelText
  // unless the dialog escapes it; the expected text has R&D whole.
  EXPECT_EQ(ShowRedactTaskDialog(nullptr, "/home/ann/R&D report.pdf.bak"), REDACT_DISABLE_BACKUPS);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       words(wxTheApp->GetAppDisplayName()),
                       "Saving with redactions - security warning",
                       "Saving now will also save a backup copy of the document called '/home/ann/R&D "
                       "report.pdf.bak'. What do want to do?",
                       "1: Save anyway - I don't care about the backup file. | ",
                       "10: Disable backups for me then save. | ",
                       "40146: Cancel the save. | ",
                       "[ ] Don't ask me again",
                       "Note that there may already be backups of this file on your system.",
                   }));
  // Return pressed at once must not write the unredacted backup.
  EXPECT_TRUE(cancelIsDefault);
  // -1 is the default of the read: with the box unchecked nothing is written, not even 0.
  EXPECT_EQ(suppression(), -1);
}

// Each answer of the hook with the box checked or not: the answer comes back (an answer that is no
// button's cancels the save), and a checked box silences the question from then on.
void AnswersAndDontAskAgain() {
  // hook is what the modal hook returns, check the state it gives the box, answer what the caller
  // must get. IDCANCEL and 0 belong to no button here and turn into the cancelling answer, so an
  // unexpected end does not let the save go ahead.
  struct Case {
    int hook;
    bool check;
    int answer;
  } cases[] = {
      {REDACT_SAVE_ANYWAY, false, REDACT_SAVE_ANYWAY},     {REDACT_DISABLE_BACKUPS, false, REDACT_DISABLE_BACKUPS},
      {REDACT_CANCEL_SAVE, false, REDACT_CANCEL_SAVE},     {IDCANCEL, false, REDACT_CANCEL_SAVE},
      {0, false, REDACT_CANCEL_SAVE},                      {REDACT_DISABLE_BACKUPS, true, REDACT_DISABLE_BACKUPS},
      {REDACT_CANCEL_SAVE, true, REDACT_CANCEL_SAVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hook << (c.check ? " checked" : ""));
    // A new profile for each case, or a box checked in one would silence the next.
    ScopedProfile profile;
    ScopedDialogHooks hooks;
    int asked = 0;
    SetModalHook([&](CDialog& dialog) {
      ++asked;
      wxCheckBox* box = verificationBox(dialog);
      if (!box) return -1;
      box->SetValue(c.check);
      return c.hook;
    });
    // The box counts with the cancelling answer too: that case gives cancel now, stores 1 and
    // gives "save anyway" the second time.
    EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), c.answer);
    EXPECT_EQ(suppression(), c.check ? 1 : -1);
    // Asked again: silenced questions answer "save anyway" without a window.
    EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), c.check ? REDACT_SAVE_ANYWAY : c.answer);
    EXPECT_EQ(asked, c.check ? 1 : 2);
  }
}

// Shown for real: a pressed button ends the dialog with its own id; the close box cancels the save.
void ShownDialogAnswersWithTheButtonsId() {
  struct Case {
    int press;  // 0: the close box
    int answer;
  } cases[] = {{REDACT_DISABLE_BACKUPS, REDACT_DISABLE_BACKUPS}, {REDACT_SAVE_ANYWAY, REDACT_SAVE_ANYWAY}, {0, REDACT_CANCEL_SAVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    ScopedProfile profile;
    ScopedDialogHooks hooks;
    bool pressed = false;
    // Queued before the dialog opens, because the call below does not return until the dialog
    // ends; its modal loop runs the queued function.
    wxTheApp->CallAfter([&] {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<CTaskDialog*>(top);
        if (!dialog || !dialog->IsModal()) continue;
        pressed = true;
        if (!c.press) {
          dialog->Close();
          return;
        }
        wxButton* button = dialog->GetButton(c.press);
        // A button event built by hand goes through the same handlers as a click, without
        // depending on pointer position or focus.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
      }
    });
    EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), c.answer);
    // Shows that a window was really open; an answer given without one would leave pressed false.
    EXPECT_TRUE(pressed);
  }
}

// Every dialog: its main instruction, buttons and default; each button's id comes back as the
// answer, closing gives the safe answer, and a dialog with a value answers its fixed result
// without a window once the value is set.
void EveryDialogAnswersItsButtons() {
  using Show = std::function<int()>;
  // suppressed is a fixed number and need not be a button's id: the OCR question has buttons 7, 6
  // and 40146 yet answers 1 once silenced, and the missing-characters question answers 2, so their
  // callers have one more value to handle. The page passed to the OCR question counts from 0, so 2
  // reads as "Page 3".
  struct Case {
    const char* instruction;  // the start of the main instruction (or of the content without one)
    Show show;
    std::vector<int> buttons;
    // The two can differ: the bookmark question has 1 as its default, but closing it gives 40146.
    int defaultButton, closed;
    const char* value;  // null: none
    int suppressed;
    bool details;
  } cases[] = {
      {"LiveCycle interactive form", [] { return ShowXfaFormTaskDialog(nullptr); }, {6501, 4696}, 6501, 6501, nullptr, 0, false},
      {"Change spellcheck Language [GNU ASpell]", [] { return ShowSpellLanguageTaskDialog(nullptr, "Welsh", false); },
       {1, 11}, 1, 11, nullptr, 0, false},
      {"Change Spellcheck Language", [] { return ShowSpellLanguageTaskDialog(nullptr, "Welsh", true); }, {1, 11}, 1, 11,
       nullptr, 0, false},
      {"OCR Corrections Mode", [] { return ShowOcrCorrectionTaskDialog(nullptr); }, {1, 10}, 1, 10, nullptr, 0, true},
      {"Saving with redactions", [] { return ShowRedactTaskDialog(nullptr, "a.bak"); }, {1, 10, 40146}, 40146, 40146,
       "redactTaskDlg", 1, false},
      {"First time ordering text tags?", [] { return ShowOrderFieldsTaskDialog(nullptr); }, {1}, 1, 1,
       "orderFieldsTaskDlg", 1, false},
      {"Editing this document is restricted.", [] { return ShowFormFillOnlyTaskDialog(nullptr); }, {1}, 1, 1,
       "formFillOnlyTaskDlg", 1, false},
      {"Want to send an object to a different layer?", [] { return ShowChooseLayerTaskDialog(nullptr); }, {1}, 1, 1,
       nullptr, 0, false},
      {"First time using the Crop Tool?", [] { return ShowCropTaskDialog(nullptr); }, {1}, 1, 1, "cropTaskDlg", 1, false},
      {"Save Final Version", [] { return ShowSaveFinalTaskDialog(nullptr); }, {1}, 1, 1, "saveFinalTaskDlg", 1, false},
      {"Save As PDF/A", [] { return ShowSavePdfaTaskDialog(nullptr); }, {1}, 1, 1, "savePDFATaskDlg", 1, false},
      {"Change Line Width.", [] { return ShowLineWidthTaskDialog(nullptr); }, {1}, 1, 1, "lineWidthTaskDlg", 1, false},
      {"Are you sure you want to delete the bookmark(s)", [] { return ShowBookmarkDeleteTaskDialog(nullptr); },
       {1, 40146}, 1, 40146, "bookmarkDeleteTaskDlg", 1, false},
      {"Text problems found", [] { return ShowTextOverflowTaskDialog(nullptr); }, {7, 6}, 7, 7, nullptr, 0, false},
      {"Page 3 already contains editable text.", [] { return ShowOcrTaskDialog(nullptr, false, 2); }, {7, 6, 40146}, 7,
       40146, "ocrTaskDlg", 1, false},
      {"Some characters are not available in this font.", [] { return ShowMissingCharsTaskDialog(nullptr); }, {7, 6}, 7,
       7, "missCharTaskDlg", 2, false},
      {"Clipped Text", [] { return ShowDeleteTextClipTaskDialog(nullptr); }, {7, 6}, 7, 7, "delTextClipTaskDlg", 1, false},
      {"Auto Correct Encoding", [] { return ShowAutoCorrectTaskDialog(nullptr); }, {1, 40146}, 1, 40146,
       "autoCorrectTaskDlg", 1, false},
      {"Signature Invalidated", [] { return ShowSignatureInvalidatedTaskDialog(nullptr); }, {6, 7}, 6, 7, nullptr, 0, false},
      {"Now that your document has had a digital signature", [] { return ShowAddSignatureSaveTaskDialog(nullptr); }, {1},
       1, 1, "addSignatureSaveTaskDlg", 1, false},
      {"Please drag out the area", [] { return ShowAddSignatureDragTaskDialog(nullptr); }, {1}, 1, 1,
       "addSignatureDragTaskDlg", 1, false},
      {"Do you want to Save b.pdf before refreshing the comparison?",
       [] { return ShowSaveBeforeCompareTaskDialog(nullptr, "/home/ann/b.pdf"); }, {6, 7}, 6, 7, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    // Buttons 1 and 11, for instance, make three runs: 1, 11 and IDCANCEL, each with its own
    // profile so that a value stored by one does not silence the next.
    std::vector<int> answers = c.buttons;
    answers.push_back(IDCANCEL);  // closed without a button
    for (int hookAnswer : answers) {
      ScopedProfile profile;
      ScopedDialogHooks hooks;
      // A copy of the configuration, since the dialog has ended when the checks below read it.
      TaskDialogConfig seen;
      int defaultButton = -1, asked = 0;
      bool hasDetails = false;
      SetModalHook([&](CDialog& dialog) {
        auto& task = dynamic_cast<CTaskDialog&>(dialog);
        ++asked;
        seen = task.GetConfig();
        // defaultButton stays -1 when the default item is none of the expected buttons, so the
        // check below fails instead of passing by chance.
        for (int id : c.buttons)
          if (task.GetDefaultItem() && task.GetDefaultItem() == task.GetButton(id)) defaultButton = id;
        for (wxWindow* child : task.GetChildren()) hasDetails |= dynamic_cast<wxCollapsiblePane*>(child) != nullptr;
        // Checking the box here prepares the second call: a dialog with a value must be silenced
        // whichever answer ended it.
        if (wxCheckBox* box = task.GetVerificationBox()) box->SetValue(true);
        return hookAnswer;
      });
      // An answer that is one of the buttons comes back unchanged; IDCANCEL, where no button has
      // that id, becomes the row's closed value. For the text overflow question that is 7, its
      // default.
      const int expected = hookAnswer == IDCANCEL && std::find(c.buttons.begin(), c.buttons.end(), IDCANCEL) ==
                                                         c.buttons.end()
                               ? c.closed
                               : hookAnswer;
      EXPECT_EQ(c.show(), expected) << hookAnswer;
      // Without a shown dialog seen would be empty and the checks after this would mislead, so the
      // function stops here.
      ASSERT_EQ(asked, 1);
      const wxString head = seen.mainInstruction.empty() ? seen.content : seen.mainInstruction;
      EXPECT_TRUE(head.StartsWith(wxString::FromUTF8(c.instruction))) << head;
      std::vector<int> ids;
      for (const TaskDialogButton& b : seen.buttons) ids.push_back(b.id);
      EXPECT_EQ(ids, c.buttons);
      EXPECT_EQ(defaultButton, c.defaultButton);
      EXPECT_EQ(hasDetails, c.details);
      EXPECT_EQ(seen.valueName.utf8_string(), c.value ? c.value : "");
      if (!c.value) continue;
      // The checked box silences the dialog: its fixed answer comes without a window.
      EXPECT_EQ(GetProfileInt(kTaskDialogSection, c.value, 0), 1);
      // The hook is still set and would return hookAnswer, so the fixed result and the unchanged
      // count show that it was not called.
      EXPECT_EQ(c.show(), c.suppressed);
      EXPECT_EQ(asked, 1);
    }
  }
}

// The OCR question: forced, it is asked although silenced, and it writes the box's state either
// way; a new search asks the missing-characters question again.
void OcrForcedAndMissingCharsReset() {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  int asked = 0;
  SetModalHook([&](CDialog&) {
    ++asked;
    return IDYES;
  });
  ASSERT_TRUE(WriteProfileInt(kTaskDialogSection, "ocrTaskDlg", 1));
  EXPECT_EQ(ShowOcrTaskDialog(nullptr, false, 0), 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ShowOcrTaskDialog(nullptr, true, 0), IDYES);
  EXPECT_EQ(asked, 1);
  // The hook left the box alone, so the forced call replaces the stored 1 with 0. The redaction
  // question differs: unchecked, it leaves the profile untouched.
  EXPECT_EQ(GetProfileInt(kTaskDialogSection, "ocrTaskDlg", -1), 0);

  ASSERT_TRUE(WriteProfileInt(kTaskDialogSection, "missCharTaskDlg", 1));
  EXPECT_EQ(ShowMissingCharsTaskDialog(nullptr), 2);
  // The same call gives the fixed 2 before the reset and asks after it, which brings the count to
  // 2.
  ResetMissingCharsTaskDialog();
  EXPECT_EQ(ShowMissingCharsTaskDialog(nullptr), IDYES);
  EXPECT_EQ(asked, 2);
  // The in-place editor's overflow answer is fixed: no window.
  EXPECT_EQ(AskTextOverflowAction(nullptr), TEXT_OVERFLOW_ENLARGE);
  EXPECT_EQ(asked, 2);
}

// Shown for real, the details open with their control, whose label follows.
void DetailsOpenAndCloseOnRequest() {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  wxString collapsed, expanded, details;
  bool found = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<CTaskDialog*>(top);
      if (!dialog || !dialog->IsModal()) continue;
      for (wxWindow* child : dialog->GetChildren()) {
        auto* pane = dynamic_cast<wxCollapsiblePane*>(child);
        if (!pane) continue;
        found = true;
        collapsed = dialog->GetDetailsControlText();
        // Expanding from code does not send the pane's change event, as a user's click would, so
        // the event is sent by hand to let the dialog relabel its control. The false says that the
        // pane is not collapsed.
        pane->Expand();
        wxCollapsiblePaneEvent changed(pane, pane->GetId(), false);
        pane->GetEventHandler()->ProcessEvent(changed);
        expanded = dialog->GetDetailsControlText();
        // The text belongs to the inner window from GetPane, not to the collapsible pane itself.
        for (wxWindow* line : pane->GetPane()->GetChildren())
          if (auto* text = dynamic_cast<wxStaticText*>(line)) details = text->GetLabelText();
      }
      dialog->Close();
    }
  });
  EXPECT_EQ(ShowOcrCorrectionTaskDialog(nullptr), 10);
  ASSERT_TRUE(found);
  EXPECT_EQ(collapsed, "See details");
  EXPECT_EQ(expanded, "Hide details");
  EXPECT_TRUE(details.StartsWith("In this mode images are locked")) << details;
}

}  // namespace

TEST(TaskDialogs, RedactQuestionShowsItsTextsUnderXvfb) {
  // The outer run starts the named test again under Xvfb, and the inner run, told apart by kInner,
  // executes the body; a renamed TEST needs its string renamed too.
  if (IsInnerDisplayRun(kInner)) return RedactQuestionShowsItsTexts();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.RedactQuestionShowsItsTextsUnderXvfb");
}

TEST(TaskDialogs, AnswersAndDontAskAgainUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return AnswersAndDontAskAgain();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.AnswersAndDontAskAgainUnderXvfb");
}

TEST(TaskDialogs, ShownDialogAnswersWithTheButtonsIdUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ShownDialogAnswersWithTheButtonsId();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.ShownDialogAnswersWithTheButtonsIdUnderXvfb");
}

// Without a window system: a silenced question still answers; any other says it cannot be shown.
TEST(TaskDialogs, WithoutWindowsOnlyTheSilencedAnswerComes) {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned type) {
    messages.push_back(text.utf8_string());
    EXPECT_EQ(type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    return IDOK;
  });
  // This hook would answer with a button's id; the 0 below shows that the failure comes before the
  // hook is reached.
  SetModalHook([](CDialog&) { return REDACT_DISABLE_BACKUPS; });
  // 0 is no button's id, so a caller can tell that the question was not answered.
  EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"The TaskDialog returned an error, Error Code:1B"});
  // A 2 silences as well as a 1, and the answer stays "save anyway": the stored number is a flag,
  // not the answer.
  ASSERT_TRUE(WriteProfileInt(kTaskDialogSection, "redactTaskDlg", 2));
  EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), REDACT_SAVE_ANYWAY);
  EXPECT_EQ(messages.size(), 1u);
}

TEST(TaskDialogs, EveryDialogAnswersItsButtonsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return EveryDialogAnswersItsButtons();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.EveryDialogAnswersItsButtonsUnderXvfb");
}

TEST(TaskDialogs, OcrForcedAndMissingCharsResetUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return OcrForcedAndMissingCharsReset();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.OcrForcedAndMissingCharsResetUnderXvfb");
}

TEST(TaskDialogs, DetailsOpenAndCloseOnRequestUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return DetailsOpenAndCloseOnRequest();
  ExpectPassesUnderXvfb(kInner, "TaskDialogs.DetailsOpenAndCloseOnRequestUnderXvfb");
}
