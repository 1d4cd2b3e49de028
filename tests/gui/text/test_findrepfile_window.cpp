// Find & Replace in Files in a real window under Xvfb, over a folder of three PDFs of which two
// hold the word: Find All lists the matches of each file in Find Results, Replace All (overwriting
// the sources after the user's Yes) changes exactly those two, which pdftotext reads and qpdf finds
// sound, and leaves the third file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>

#include "edit/reportlab_testutil.h"
#include "gui/controls/colouredlists.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findrepfiledlg.h"
#include "gui/text/findresults.h"
#include "gui/text/setupfoldersdlg.h"
#include "gui/view/objwindow_testutil.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDREPFILE_WINDOW_TEST";

class ReplaceInFilesWindow : public objwindow::ObjWindowTest {
 protected:
  ReplaceInFilesWindow() : ObjWindowTest(kInner) {}

  std::string page(const std::string& name, const std::string& text) {
    return reportlabtest::pdf(dir, "batch/" + name,
                              "c.setFont('Helvetica', 14)\nc.drawString(72, 720, '" + text + "')\nc.showPage()\n");
  }
  // A file of one line per page.
  std::string pages(const std::string& name, const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& l : lines)
      body += "c.setFont('Helvetica', 14)\nc.drawString(72, 720, '" + l + "')\nc.showPage()\n";
    return reportlabtest::pdf(dir, "batch/" + name, body);
  }
  static std::string pageText(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    // The words in reading order, one space apart (a longer word may wrap its line).
    std::string out;
    for (char ch : runStdout("pdftotext -f " + n + " -l " + n + " " + q(pdf) + " - 2>/dev/null").out) {
      const bool space = ch == '\n' || ch == '\f' || ch == ' ';
      if (!space) out += ch;
      else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  static std::string text(const std::string& pdf) {
    std::string out;
    for (char ch : runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out) out += ch == '\n' || ch == '\f' ? ' ' : ch;
    return out;
  }
  // The list's rows by file name: status and comment.
  static std::map<std::string, std::pair<std::string, std::string>> rows(wxListCtrl* list) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (long r = 0; r < list->GetItemCount(); r++)
      out[list->GetItemText(r, BATCH_COL_NAME).utf8_string()] = {list->GetItemText(r, BATCH_COL_STATUS).utf8_string(),
                                                                 list->GetItemText(r, BATCH_COL_COMMENTS).utf8_string()};
    return out;
  }
};

TEST_F(ReplaceInFilesWindow, FindListsMatchesPerFileAndReplaceChangesOnlyTheFilesWithTheWord) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ASSERT_EQ(run("mkdir -p " + q(dir.file("batch"))).status, 0);
  const std::string a = page("a.pdf", "The quick brown fox jumps"), b = page("b.pdf", "Nothing here to see"),
                    c = page("c.pdf", "Another fox sits by the fox den");
  if (a.empty() || b.empty() || c.empty()) GTEST_SKIP() << "reportlab is missing";
  ASSERT_EQ(run("touch -d 2020-01-02 " + q(b)).status, 0);
  const std::string bBefore = readFile(b);

  const int32_t privateInfo = zpGetAddPallexInfo();
  world->frame->OnTextReplaceInFiles();
  CFindRepFileDialog* dialog = GetFindRepFileDialog(world->frame, false);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  // Files the runs write carry no private information.
  EXPECT_EQ(zpGetAddPallexInfo(), 0);
  EXPECT_EQ(dialog->GetTitle(), "Find & Replace in Files");
  wxListCtrl* list = dialog->GetFileList();

  // An empty list: nothing to run, four zeros.
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(dialog->GetCounters().unprocessed, 0);

  dialog->AddFolderFiles(wxString::FromUTF8(dir.file("batch")));
  dialog->AddFile(wxString::FromUTF8(a));  // already listed
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(dialog->GetCounters().unprocessed, 3);

  dialog->SetSearch("fox", false, false);
  dialog->OnFindAll();
  EXPECT_EQ(rows(list), (std::map<std::string, std::pair<std::string, std::string>>{
                            {"a.pdf", {kBatchProcessed, "1"}},
                            {"b.pdf", {kBatchProcessed, "0"}},
                            {"c.pdf", {kBatchProcessed, "2"}}}));
  EXPECT_EQ(dialog->GetCounters().processed, 3);
  EXPECT_EQ(dialog->GetCounters().unprocessed, 0);
  for (long r = 0; r < list->GetItemCount(); r++) EXPECT_EQ(list->GetItemTextColour(r), wxColour(0, 139, 0)) << r;
  CFindResults* results = GetFindResults(world->frame, false);
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->IsShown());
  // However the results window comes or goes, the dialog's button says what a press does now.
  auto buttonSays = [dialog](const char* label) {
    for (wxWindow* child : dialog->GetChildren())
      if (dynamic_cast<wxButton*>(child) && child->IsShown() && child->GetLabel() == label) return true;
    return false;
  };
  EXPECT_TRUE(buttonSays("Hide &Results"));
  results->Hide();
  EXPECT_TRUE(buttonSays("Show &Results"));
  results->Show();
  EXPECT_TRUE(buttonSays("Hide &Results"));
  wxListCtrl* found = results->GetList();
  ASSERT_EQ(found->GetItemCount(), 3);
  std::map<std::string, int> perFile;
  for (long r = 0; r < found->GetItemCount(); r++) {
    perFile[found->GetItemText(r, RESULTS_COL_FILENAME).utf8_string()]++;
    EXPECT_NE(found->GetItemText(r, RESULTS_COL_LOCATION).Find("fox"), wxNOT_FOUND) << r;
    EXPECT_EQ(found->GetItemText(r, RESULTS_COL_PAGE), "1");
  }
  EXPECT_EQ(perFile, (std::map<std::string, int>{{"a.pdf", 1}, {"c.pdf", 2}}));
  // Nothing was written by a find.
  EXPECT_EQ(readFile(b), bBefore);

  // Replace All: Setup Folders without folders, and Yes to overwriting the originals.
  int asked = 0;
  world->dialog = [&asked](CDialog& shown) {
    auto* folders = dynamic_cast<CFileOptions*>(&shown);
    if (!folders) return int(IDCANCEL);
    asked++;
    folders->SetOptions(false, "", false, "");
    return folders->Confirm() ? int(IDOK) : int(IDCANCEL);
  };
  std::vector<std::string> questions;
  SetMessageBoxHook([&questions](const wxString& message, unsigned type) {
    questions.push_back(message.utf8_string());
    return (type & MB_YESNO) == MB_YESNO ? int(IDYES) : int(IDOK);
  });
  dialog->SetReplacement("cat");
  dialog->OnReplaceAll();
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], kSetupFoldersOverwriteQuestion);
  EXPECT_EQ(rows(list), (std::map<std::string, std::pair<std::string, std::string>>{
                            {"a.pdf", {kBatchProcessed, "1"}},
                            {"b.pdf", {kBatchProcessed, "0"}},
                            {"c.pdf", {kBatchProcessed, "2"}}}));
  EXPECT_NE(text(a).find("The quick brown cat jumps"), std::string::npos) << text(a);
  EXPECT_NE(text(c).find("Another cat sits by the cat den"), std::string::npos) << text(c);
  EXPECT_EQ(text(a).find("fox"), std::string::npos);
  for (const std::string& f : {a, c}) EXPECT_EQ(run("qpdf --check " + q(f) + " >/dev/null 2>&1").status, 0) << f;
  // The file without the word is not touched at all.
  EXPECT_EQ(readFile(b), bBefore);
  struct stat st{};
  ASSERT_EQ(stat(b.c_str(), &st), 0);
  EXPECT_LT(int64_t(st.st_mtim.tv_sec), 1600000000);

  // A file that cannot be opened is reported on its row and skipped; with errors ignored the run goes on.
  const std::string broken = dir.file("batch/zz-broken.pdf");
  writeFile(broken, "not a pdf");
  dialog->AddFile(wxString::FromUTF8(broken));
  dialog->SetIgnoreErrors(true);
  dialog->SetSearch("cat", false, false);
  dialog->SetReplacement("owl");
  const std::string errors = dir.file("errors");
  ASSERT_EQ(run("mkdir -p " + q(errors)).status, 0);
  dialog->RunReplace("", wxString::FromUTF8(errors));
  const auto after = rows(list);
  EXPECT_EQ(after.at("zz-broken.pdf").first, kBatchError);
  EXPECT_FALSE(after.at("zz-broken.pdf").second.empty());
  EXPECT_EQ(after.at("a.pdf"), (std::pair<std::string, std::string>{kBatchProcessed, "1"}));
  EXPECT_EQ(dialog->GetCounters().errors, 1);
  EXPECT_EQ(dialog->GetCounters().processed, 3);
  EXPECT_EQ(readFile(broken), "not a pdf");
  // The failing file is copied into the error folder, and its row names the copy.
  EXPECT_EQ(readFile(errors + "/zz-broken.pdf"), "not a pdf");
  for (long r = 0; r < list->GetItemCount(); r++)
    if (list->GetItemText(r, BATCH_COL_NAME) == "zz-broken.pdf")
      EXPECT_EQ(list->GetItemText(r, BATCH_COL_WRITTEN).utf8_string(), errors + "/zz-broken.pdf");
  EXPECT_NE(text(c).find("Another owl sits by the owl den"), std::string::npos) << text(c);

  // Escape hides the dialog, and the setting is the program's again.
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  escape.SetEventObject(dialog);
  dialog->GetEventHandler()->ProcessEvent(escape);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(zpGetAddPallexInfo(), privateInfo);
}

TEST_F(ReplaceInFilesWindow, ReplaceAllRefusesWhileAListedFileIsTheActiveDocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ASSERT_EQ(run("mkdir -p " + q(dir.file("batch"))).status, 0);
  const std::string a = page("a.pdf", "The quick brown fox jumps");
  if (a.empty()) GTEST_SKIP() << "reportlab is missing";
  doctest::OpenedFile opened(a, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  int promptAnswers = -1;
  objwindow::showPreparedInObjectTool(*world->frame, opened, &promptAnswers);
  ASSERT_EQ(world->frame->ActiveView(), opened.view);
  const std::string before = readFile(a);

  world->frame->OnTextReplaceInFiles();
  CFindRepFileDialog* dialog = GetFindRepFileDialog(world->frame, false);
  ASSERT_NE(dialog, nullptr);
  dialog->AddFile(wxString::FromUTF8(a));
  dialog->SetSearch("fox", false, false);
  dialog->SetReplacement("cat");
  int asked = 0;
  world->dialog = [&asked](CDialog&) {
    asked++;
    return int(IDCANCEL);
  };
  world->messages.clear();
  dialog->OnReplaceAll();
  EXPECT_EQ(asked, 0);  // Setup Folders is not shown
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Please close the current PDF before starting.");
  // Run anyway (as a stale list would), the open file is refused and stays as it was.
  dialog->SetIgnoreErrors(true);
  dialog->RunReplace("", "");
  EXPECT_EQ(dialog->GetFileList()->GetItemText(0, BATCH_COL_STATUS), kBatchError);
  EXPECT_EQ(dialog->GetFileList()->GetItemTextColour(0), wxColour(255, 0, 0));
  EXPECT_TRUE(dialog->GetFileList()->GetItemText(0, BATCH_COL_COMMENTS).StartsWith("Document currently opened"));
  EXPECT_EQ(readFile(a), before);
}

// The range link, "&Use wildcards" and "&Whole words" reach every file of the run: pages outside
// the range keep their text, a file shorter than the range fails with the range message (a copy in
// the error folder, the source untouched), and a pattern changes only what it matches.
TEST_F(ReplaceInFilesWindow, TheRangeAndTheWildcardsDecideWhatEachFileChanges) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ASSERT_EQ(run("mkdir -p " + q(dir.file("batch")) + " " + q(dir.file("errors"))).status, 0);
  const std::string three = pages("three.pdf", {"fox one", "fox two", "fox three"});
  const std::string one = pages("one.pdf", {"fox alone"});
  if (three.empty() || one.empty()) GTEST_SKIP() << "reportlab is missing";
  const std::string oneBefore = readFile(one);

  world->frame->OnTextReplaceInFiles();
  CFindRepFileDialog* dialog = GetFindRepFileDialog(world->frame, false);
  ASSERT_NE(dialog, nullptr);
  dialog->AddFile(wxString::FromUTF8(three));
  dialog->AddFile(wxString::FromUTF8(one));
  dialog->SetIgnoreErrors(true);
  FindSearchRange range;
  range.kind = SEARCH_PAGE_RANGE;
  range.from = 2;
  range.to = 3;
  dialog->SetRange(range);
  dialog->SetSearch("fox", false, false);
  dialog->SetReplacement("cat");
  const std::string errors = dir.file("errors");
  dialog->RunReplace("", wxString::FromUTF8(errors));
  auto after = rows(dialog->GetFileList());
  EXPECT_EQ(after.at("three.pdf"), (std::pair<std::string, std::string>{kBatchProcessed, "2"}));
  EXPECT_EQ(after.at("one.pdf"),
            (std::pair<std::string, std::string>{kBatchError, "Search Range exceeds the total no. of pages"}));
  EXPECT_EQ(pageText(three, 1), "fox one");
  EXPECT_EQ(pageText(three, 2), "cat two");
  EXPECT_EQ(pageText(three, 3), "cat three");
  EXPECT_EQ(run("qpdf --check " + q(three) + " >/dev/null 2>&1").status, 0);
  EXPECT_EQ(readFile(one), oneBefore);
  EXPECT_EQ(readFile(errors + "/one.pdf"), oneBefore);

  // Odd pages of the whole file, a wildcard pattern: page 3 changes, page 2 (even) and page 1 (no
  // match) do not.
  range.kind = SEARCH_DOCUMENT;
  range.oddEven = RESTRICT_ODD;
  dialog->SetRange(range);
  dialog->GetWildcardsCheck()->SetValue(true);
  dialog->SetSearch("c?t", false, false);
  dialog->SetReplacement("owl");
  dialog->RunReplace("", "");
  after = rows(dialog->GetFileList());
  EXPECT_EQ(after.at("three.pdf"), (std::pair<std::string, std::string>{kBatchProcessed, "1"}));
  EXPECT_EQ(after.at("one.pdf"), (std::pair<std::string, std::string>{kBatchProcessed, "0"}));
  EXPECT_EQ(pageText(three, 1), "fox one");
  EXPECT_EQ(pageText(three, 2), "cat two");
  EXPECT_EQ(pageText(three, 3), "owl three");
  EXPECT_EQ(readFile(one), oneBefore);
  dialog->GetWildcardsCheck()->SetValue(false);

  // Whole words hold during the run too (the run disables the box while it goes).
  const std::string words = pages("words.pdf", {"fox foxes"});
  dialog->AddFile(wxString::FromUTF8(words));
  dialog->SetRange(FindSearchRange());
  dialog->SetSearch("fox", false, true);
  dialog->SetReplacement("hen");
  dialog->RunReplace("", "");
  EXPECT_EQ(rows(dialog->GetFileList()).at("words.pdf"), (std::pair<std::string, std::string>{kBatchProcessed, "1"}));
  EXPECT_EQ(pageText(words, 1), "hen foxes");
}

}  // namespace
