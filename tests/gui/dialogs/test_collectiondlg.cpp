// The portfolio member dialog: which members it lists in save and export mode, and the selected
// marks it writes after OK (and leaves after Cancel). The create-portfolio dialog's Help opens its
// topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checklst.h>

#include "document/doc_testutil.h"
#include "document/zpdoccollection.h"
#include "gui/dialogs/collectiondlg.h"
#include "gui/dialogs/createcollectiondlg.h"
#include "gui/gui_testutil.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Runs each dialog test in two stages: outside the display, a TEST passes its own name to
// ExpectPassesUnderXvfb, and the inner run, recognised through kInner, executes the body function.
// The bodies play the user through hooks: a modal hook inspects the dialog and returns its answer,
// and a message box hook records texts. These hooks capture locals by reference, so they are
// cleared once the dialogs are done. Results are then read from outside the dialog, from the
// members' marks or from a log file.
constexpr const char* kInner = "TAVELO_TEST_COLLECTION_DIALOG_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

// Copies the values out, so the result is a snapshot that later writes to the members don't alter.
std::vector<int32_t> marks(ZPDoc* portfolio) {
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < count; i++) out.push_back(files[i].mark);
  return out;
}

// Writes straight into the array the library returns, which marks() and the dialog read again
// later. Stops at the shorter of the two lengths, so surplus members keep their marks.
void setMarks(ZPDoc* portfolio, const std::vector<int32_t>& values) {
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  for (int32_t i = 0; i < count && size_t(i) < values.size(); i++) files[i].mark = values[i];
}

// A portfolio of a text file and two PDFs, both PDFs opened and only the second changed.
void MarksFollowTheChecks() {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;
  const std::string notes = dir.file("notes.txt"), first = dir.file("First.pdf"), second = dir.file("Second.pdf");
  writeFile(notes, "a note\n");
  for (const std::string& file : {first, second})
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  // Holds pointers into the three strings above, which must outlive it. The order fixes the member
  // indices: 0 is the notes, 1 First.pdf, 2 Second.pdf.
  std::vector<const char*> paths = {notes.c_str(), first.c_str(), second.c_str()};
  ZPDoc* portfolio = zpDocCreateCollection(paths.data(), 3, nullptr);
  ASSERT_NE(portfolio, nullptr) << dvkErrorGetMessage();
  // Opened but never modified, so save mode must tell a changed member from one that is merely
  // open.
  ASSERT_NE(zpDocOpenCollectionFile(portfolio, 1), nullptr);
  ZPDoc* changed = zpDocOpenCollectionFile(portfolio, 2);
  ASSERT_NE(changed, nullptr);
  zpDocSetModified(changed);

  struct Case {
    int exportMode;
    std::vector<std::string> listed;
    // These index the listed rows, not the members: in save mode row 0 is Second.pdf, which is
    // member 2.
    std::vector<int> uncheck;  // rows the user clears
    int answer;
    std::vector<int32_t> marks;  // before: 7 7 7
    const char* title;
  } cases[] = {
      {0, {"Second.pdf"}, {}, IDOK, {0, 0, 1}, "Save Portfolio"},
      {0, {"Second.pdf"}, {0}, IDOK, {0, 0, 0}, "Save Portfolio"},
      {0, {"Second.pdf"}, {0}, IDCANCEL, {7, 7, 7}, "Save Portfolio"},
      {1, {"notes.txt", "First.pdf", "Second.pdf"}, {1}, IDOK, {1, 0, 1}, "Export from Portfolio"},
      {1, {"notes.txt", "First.pdf", "Second.pdf"}, {}, IDOK, {1, 1, 1}, "Export from Portfolio"},
      {1, {"notes.txt", "First.pdf", "Second.pdf"}, {0, 2}, IDCANCEL, {7, 7, 7}, "Export from Portfolio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "export " << c.exportMode << " answer " << c.answer << " unchecked "
                                    << c.uncheck.size());
    // OK writes only 0 or 1, so a 7 left over proves a mark was not touched. In the first case 7 7
    // 7 becomes 0 0 1: members that are not listed are cleared too.
    setMarks(portfolio, {7, 7, 7});
    std::vector<std::string> listed;
    bool allChecked = true;
    wxString title;
    SetModalHook([&](CDialog& dialog) {
      auto& members = dynamic_cast<CollectionDlg&>(dialog);
      title = members.GetTitle();
      wxCheckListBox* list = members.GetList();
      for (unsigned row = 0; row < list->GetCount(); row++) {
        listed.push_back(list->GetString(row).utf8_string());
        // Read before any row is cleared below, so this records the state in which the dialog
        // offers its rows.
        allChecked = allChecked && list->IsChecked(row);
      }
      for (int row : c.uncheck) list->Check(unsigned(row), false);
      // The hook's return value stands for the button pressed and is expected back from DoModal.
      return c.answer;
    });
    CollectionDlg dialog(portfolio, c.exportMode);
    EXPECT_EQ(dialog.DoModal(), c.answer);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(listed, c.listed);
    EXPECT_TRUE(allChecked);
    EXPECT_EQ(marks(portfolio), c.marks);
  }
  SetModalHook(nullptr);

  // No member changed: the save question lists nothing, and OK leaves every mark cleared.
  ZPDoc* none = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(none, nullptr);
  // A listed row makes the hook answer -1, which fails the IDOK expectation below.
  SetModalHook([](CDialog& dialog) { return dynamic_cast<CollectionDlg&>(dialog).GetList()->GetCount() ? -1 : IDOK; });
  CollectionDlg unchanged(none, 0);
  EXPECT_EQ(unchanged.DoModal(), IDOK);
  EXPECT_EQ(marks(none), (std::vector<int32_t>{0, 0}));
  SetModalHook(nullptr);
  zpDocFreeCollection(none);
  zpDocClose(none);
  zpDocFreeCollection(portfolio);
  zpDocClose(portfolio);
  dvkErrorClear();
}

// Help and F1 open the topic "Creation" with the desktop's opener (a stand-in on the PATH).
void CreateDialogHelpOpensItsTopic() {
  ScopedProfile profile;
  WriteProfileString("Settings", "HelpHost", "https://help.example/");
  TempDir dir;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  run("mkdir -p " + q(bin));
  // Appends one line per call, so the log's line count is the number of openings and a second call
  // keeps the first address.
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + q(log) + "\n");
  run("chmod 755 " + q(bin + "/xdg-open"));
  const char* path = std::getenv("PATH");
  ScopedEnv onPath("PATH", (bin + ":" + (path ? path : "")).c_str());
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text.utf8_string());
    return IDOK;
  });
  CreateCollectionDlg dialog(nullptr);
  auto* help = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_HELP));
  ASSERT_NE(help, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
  click.SetEventObject(help);
  // Handled synchronously without a modal loop; as a command event, the click can travel from the
  // button up to the dialog.
  help->ProcessWindowEvent(click);
  wxKeyEvent f1(wxEVT_CHAR_HOOK);
  f1.m_keyCode = WXK_F1;
  f1.SetEventObject(&dialog);
  dialog.ProcessWindowEvent(f1);
  SetMessageBoxHook(nullptr);
  const auto opened = [&] { return exists(log) ? readFile(log) : std::string(); };
  // The opener writes from a process of its own, so the log may lag or not exist yet. Counting
  // newlines waits for two complete lines.
  EXPECT_TRUE(PumpUntil(
      [&] {
        const std::string text = opened();
        return std::count(text.begin(), text.end(), '\n') >= 2;
      },
      10));
  EXPECT_EQ(opened(),
            "https://help.example/help/0774/[lc]/Creation.html\nhttps://help.example/help/0774/[lc]/Creation.html\n");
  // The streamed front() is evaluated only on failure, when the vector has an element.
  EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace

TEST(CreateCollectionDialog, HelpOpensItsTopicUnderXvfb) {
  // The name passed on below must stay equal to this test's suite and name.
  if (IsInnerDisplayRun(kInner)) return CreateDialogHelpOpensItsTopic();
  ExpectPassesUnderXvfb(kInner, "CreateCollectionDialog.HelpOpensItsTopicUnderXvfb");
}

TEST(CollectionDialog, MarksFollowTheChecksUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return MarksFollowTheChecks();
  ExpectPassesUnderXvfb(kInner, "CollectionDialog.MarksFollowTheChecksUnderXvfb");
}
