// Text recognition and scanning on a real frame under Xvfb: Recognise Text on the image-only file
// of tests/tools/ocr_judge.py makes its text searchable and keeps its pages; Insert From Scanner
// scans from SANE's test backend (a configuration folder of the test's own) into the open
// document; a scan the device cancels adds nothing and shows nothing. Dialogs are answered through
// the modal hook, message boxes in turn. Create PDF From Scanner runs in the real program, started
// with no document, its dialogs and questions answered by the program's test answers.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include "document/zpdoc.h"
#include "edit/dvkfind.h"
#include "edit/zptlcopy.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/ocrdialogs.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/window_testutil.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpserialise.h"
#include "platform/gui/dialog.h"
#include "tools/tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_OCR_WINDOW_TEST";

ToolFiles& ocrFiles() { return toolFiles("tools/ocr_judge.py", "make"); }

// The modal dialogs of the commands: the recognition and scanner dialogs take the test's choices
// and OK; the progress dialog runs its work in place.
struct Answers {
  int range = 1;                 // Recognise Text: all pages
  bool recognise = false;        // scanner dialogs: OCR off
  int position = 1;              // Insert: last page
  std::vector<std::string> devices;  // the device box, as the dialog listed it
  int dialogs = 0;
  int runs = 0;

  int Answer(CDialog& dialog) {
    if (auto* progress = dynamic_cast<COCRProgDialog*>(&dialog)) {
      // Answered without being shown, as a test's answer is: the command runs the work itself.
      (void)progress;
      ++runs;
      return IDOK;
    }
    ++dialogs;
    if (auto* ocr = dynamic_cast<COCRPDFDlg*>(&dialog)) {
      ocr->OnInitDialog();
      ocr->GetRangeButton(range)->SetValue(true);
      return ocr->TransferDataFromWindow() ? IDOK : IDCANCEL;
    }
    if (auto* scanner = dynamic_cast<CCreateFromScannerDlg*>(&dialog)) {
      scanner->OnInitDialog();
      devices.clear();
      for (unsigned i = 0; i < scanner->GetDeviceBox()->GetCount(); ++i)
        devices.push_back(scanner->GetDeviceBox()->GetString(i).utf8_string());
      scanner->GetRecogniseBox()->SetValue(recognise);
      if (auto* insert = dynamic_cast<CInsertFromScannerDlg*>(&dialog)) insert->GetPositionButton(position)->SetValue(true);
      return scanner->TransferDataFromWindow() ? IDOK : IDCANCEL;
    }
    return IDCANCEL;
  }
};

// The message boxes shown, answered in turn (OK once the answers run out).
struct Boxes {
  std::vector<std::string> shown;
  std::deque<unsigned> answers;
  void Install() {
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      shown.push_back(text.utf8_string());
      if (answers.empty()) return (unsigned)IDOK;
      unsigned a = answers.front();
      answers.pop_front();
      return a;
    });
  }
};

std::vector<std::string> scanimageNames(const std::string& sane) {
  std::string out = runStdout("SANE_CONFIG_DIR=" + q(sane) + " scanimage -L").out;
  std::vector<std::string> names;
  for (size_t at = 0; (at = out.find("device `", at)) != std::string::npos;) {
    size_t end = out.find('\'', at);
    names.push_back(out.substr(at + 8, end - at - 8));
    at = end;
  }
  return names;
}

void RunInner() {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  ScopedEnv library("TAVELO_OCR_LIBRARY", (taveloBinDir() + "/ocr/libtvocr.so").c_str());
  const std::string sane = ocrFiles().folder() + "/sane";
  ScopedEnv saneDir("SANE_CONFIG_DIR", sane.c_str());
  FrameWithDocument w;
  Boxes boxes;
  boxes.Install();
  Answers answers;
  SetModalHook([&](CDialog& dialog) { return answers.Answer(dialog); });
  CMainFrame* frame = w.frame;

  // The progress dialog's keys: while a run goes, Backspace, Escape and Delete stop it; idle, and any
  // other key, they go on to the window.
  {
    COCRProgDialog progress(nullptr, frame);
    EXPECT_FALSE(progress.HandleKey(WXK_BACK));
    progress.m_bRunning = true;
    EXPECT_FALSE(progress.HandleKey('A'));
    EXPECT_EQ(progress.m_bStopRequested, 0);
    for (int key : {WXK_BACK, WXK_ESCAPE, WXK_DELETE}) {
      progress.m_bStopRequested = 0;
      EXPECT_TRUE(progress.HandleKey(key)) << key;
      EXPECT_EQ(progress.m_bStopRequested, 1) << key;
    }
    progress.m_bRunning = false;
  }

  // Recognise Text on all pages: the pages stay two, their text is found where it was drawn.
  ASSERT_TRUE(w.Open(ocrFiles().file("scan.pdf"), "scan"));
  boxes.shown.clear();
  answers.runs = 0;
  EXPECT_TRUE(frame->OnCmdMsg(ID_DOCUMENT_OCR, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.runs, 1);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
  EXPECT_EQ(w.doc->GetPageCount(), 2);
  const std::string recognised = w.dir.file("recognised.pdf");
  ASSERT_EQ(zpSerialise(recognised.c_str(), w.doc->GetPdfDoc(), 0, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(run("qpdf --check " + q(recognised)).status, 0);
  ToolRun find = tvtool("find " + q(recognised) + " zebras");
  EXPECT_NE(find.out.find("page 2 "), std::string::npos) << find.out;
  EXPECT_NE(runStdout("pdftotext -f 1 -l 1 " + q(recognised) + " -").out.find("quick brown fox"), std::string::npos);
  // The recognised text is selected in the window as found text is, and copies as its words.
  {
    DVKFind* find = dvkFindCreate(w.doc->GetEditorDoc(), u"zebras", 0, 0);
    ASSERT_NE(find, nullptr) << dvkErrorGetMessage();
    ZPTLSelect* found = dvkFindNext(find);
    dvkFindFree(find);
    ASSERT_NE(found, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(w.view->StartTextEdit(found, false), 0) << dvkErrorGetMessage();
    free(found);
    CTextEditor* editor = w.view->FindTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->HasSelection());
    editor->Copy();
    ASSERT_NE(editor->CopiedText(), nullptr) << dvkErrorGetMessage();
    ichar* copied = zpTLCopyToText(editor->CopiedText());
    ASSERT_NE(copied, nullptr);
    std::string text;
    for (const ichar* c = copied; *c; ++c) text += char(*c < 128 ? *c : '?');
    free(copied);
    EXPECT_EQ(text, "zebras");
    editor->EndEditing();
    w.view->ResetMouseMode();
  }

  // Insert From Scanner after the last page: two scans (Yes, then No) add two image pages there.
  boxes.shown.clear();
  boxes.answers = {IDYES, IDNO};
  answers.runs = 0;
  EXPECT_TRUE(frame->OnCmdMsg(ID_PAGES_INSERTFROMSCANNER, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.runs, 2) << dvkErrorGetMessage();
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Continue Scanning?", "Continue Scanning?"}));
  EXPECT_EQ(w.doc->GetPageCount(), 4);
  // The device box lists what scanimage -L lists, in its order.
  ASSERT_EQ(answers.devices.size(), 2u);
  std::vector<std::string> names;
  for (const std::string& d : answers.devices) names.push_back(d.substr(0, d.find(' ')));
  EXPECT_EQ(names, scanimageNames(sane));
  const std::string inserted = w.dir.file("inserted.pdf");
  ASSERT_EQ(zpSerialise(inserted.c_str(), w.doc->GetPdfDoc(), 0, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(runStdout("pdfimages -list " + q(inserted) + " | awk 'NR > 2 {print $1, $4, $5}'").out,
            "1 2550 3300\n2 2550 3300\n3 236 295\n4 236 295\n");
  EXPECT_EQ(run("qpdf --check " + q(inserted)).status, 0);

  // A scan the device cancels adds no page and shows no message.
  writeFile(sane + "/test.conf", readFile(sane + "/test.conf") + "read-status-code \"SANE_STATUS_CANCELLED\"\n");
  boxes.shown.clear();
  boxes.answers.clear();
  answers.runs = 0;
  EXPECT_TRUE(frame->OnCmdMsg(ID_PAGES_INSERTFROMSCANNER, CN_COMMAND, nullptr));
  EXPECT_EQ(w.doc->GetPageCount(), 4);
  EXPECT_EQ(answers.runs, 0);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
  std::string conf = readFile(sane + "/test.conf");
  writeFile(sane + "/test.conf", conf.substr(0, conf.find("read-status-code")));

  SetModalHook(nullptr);
  w.doc->SetModifiedFlag(false);
}

}  // namespace

TEST(OcrWindow, RecogniseTextAndScannerCommandsOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "OcrWindow.RecogniseTextAndScannerCommandsOnARealFrame");
}

// Two scans without recognition (Yes, then No to "Continue Scanning?") with no document open: the
// first page opens as a new untitled document, the second goes after it; Save, which asks an
// untitled document for its file, writes the two pictures of the test backend as pages.
TEST(OcrWindow, CreateFromScannerOpensTheScansAsANewUntitledDocument) {
  if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  WindowUser user;
  // The save asks for the author's name when the profile has none.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  const std::string file = user.dir.file("scanned.pdf");
  const std::string keep = taveloBuildDir() + "/tests/tvkeepmodules.so";
  std::vector<std::string> env = {"TAVELO_OCR_LIBRARY=" + taveloBinDir() + "/ocr/libtvocr.so",
                                  "SANE_CONFIG_DIR=" + ocrFiles().folder() + "/sane",
                                  "TAVELO_TEST_COMMANDS=" + std::to_string(ID_FILE_CREATE_FROM_SCANNER),
                                  "TAVELO_TEST_KEYS=Cmd=" + std::to_string(ID_FILE_SAVE),
                                  "TAVELO_TEST_ANSWERS=form=[ ];ok;yes;ok;no;file=" + file};
  // The test backend's allocations are named for the leak check only while it stays mapped.
  if (access(keep.c_str(), R_OK) == 0) env.push_back("LD_PRELOAD=" + keep);
  Child window = startWindow(user, {}, env);
  const std::string state = user.statePath();
  const auto why = [&] {
    return readFile(state) + readFile(user.state + "/dialogs.json") + readFile(user.dir.file("window.log"));
  };
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 1", 180))
      << why();
  // The dialog, two runs, the two questions and the chooser, in that order.
  const std::string answered = stateQuery(state, "[d['answer'] for d in json.load(open('" + user.state +
                                                     "/dialogs.json'))]");
  EXPECT_EQ(answered, "['form', 'ok', 'yes', 'ok', 'no', 'file']") << why();
  EXPECT_EQ(stateQuery(state, "s['document']['pageCount']"), "2") << why();
  ASSERT_TRUE(waitForFilledFile(file, 60)) << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "['Continue Scanning?', 'Continue Scanning?']") << why();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(runStdout("pdfimages -list " + q(file) + " | awk 'NR > 2 {print $1, $4, $5, $6, $8}'").out,
            "1 236 295 gray 8\n2 236 295 gray 8\n");
}
