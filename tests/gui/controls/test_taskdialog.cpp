// Task dialogs: the redaction question's texts and answers, the buttons' own ids as the answer, the
// "don't ask again" value in the profile and the answer without a window once it is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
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
      int answer = -1;
      for (int id : {REDACT_SAVE_ANYWAY, REDACT_DISABLE_BACKUPS, REDACT_CANCEL_SAVE})
        if (dialog.GetButton(id) == link) answer = id;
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
  bool saveIsDefault = false;
  SetModalHook([&](CDialog& dialog) {
    auto& task = dynamic_cast<CTaskDialog&>(dialog);
    texts = textsOf(task);
    saveIsDefault = task.GetDefaultItem() && task.GetDefaultItem() == task.GetButton(REDACT_SAVE_ANYWAY);
    return REDACT_DISABLE_BACKUPS;
  });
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
  EXPECT_TRUE(saveIsDefault);
  EXPECT_EQ(suppression(), -1);
}

// Each answer of the hook with the box checked or not: the answer comes back (an answer that is no
// button's cancels the save), and a checked box silences the question from then on.
void AnswersAndDontAskAgain() {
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
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
      }
    });
    EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), c.answer);
    EXPECT_TRUE(pressed);
  }
}

}  // namespace

TEST(TaskDialogs, RedactQuestionShowsItsTextsUnderXvfb) {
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
  SetModalHook([](CDialog&) { return REDACT_DISABLE_BACKUPS; });
  EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"The TaskDialog returned an error, Error Code:1B"});
  ASSERT_TRUE(WriteProfileInt(kTaskDialogSection, "redactTaskDlg", 2));
  EXPECT_EQ(ShowRedactTaskDialog(nullptr, "a.pdf.bak"), REDACT_SAVE_ANYWAY);
  EXPECT_EQ(messages.size(), 1u);
}
