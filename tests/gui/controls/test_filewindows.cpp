// The file dialog, the drop-target edits and the file-name label: the name and PDF rules as
// tables, and the windows on a display (a drop of several files, the label's place and look in a
// screenshot, the idle work held off while the dialog is up).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>

#include "gui/controls/screenshot_testutil.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/themecolours.h"
#include "gui/gui_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "testutil.h"
#include "tool_testutil.h"

TEST(FileWindows, FileNamePartAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/ana/DOCS/REPORT.PDF", "REPORT.PDF"}, {"C:\\Docs\\a.pdf", "a.pdf"}, {"plain name.pdf", "plain name.pdf"},
      {"a\\b/c.pdf", "c.pdf"},  {"a/b\\c.pdf", "c.pdf"}, {"folder/", ""}, {"/r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileNamePart(wxString::FromUTF8(c.path)).utf8_string(), c.name) << c.path;
}

TEST(FileWindows, OnlyReadablePdfDocumentsAreTaken) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  const std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
  run("mkdir -p " + q(dir.file("DOCS")) + " " + q(dir.file("a.pdf")));
  writeFile(dir.file("DOCS/REPORT.PDF"), pdf);
  writeFile(dir.file("copy.pdf.txt"), pdf);
  writeFile(dir.file("notes.pdf"), "just some text, not a document\n");
  writeFile(dir.file("a.pdf/b.txt"), pdf);
  const struct {
    std::string path;
    bool taken;
  } cases[] = {
      {dir.file("DOCS/REPORT.PDF"), true}, {dir.file("copy.pdf.txt"), false}, {dir.file("notes.pdf"), false},
      {dir.file("a.pdf/b.txt"), false},    {dir.file("a.pdf"), false},        {dir.file("missing.pdf"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReadablePDFPath(wxString::FromUTF8(c.path)), c.taken) << c.path;
}

TEST(FileWindows, FileNameLabelSitsAtTheBottomLeft) {
  EXPECT_EQ(FileNameLabelRect(wxSize(800, 600), 57), wxRect(20, 560, 77, 20));
  EXPECT_EQ(FileNameLabelRect(wxSize(300, 30), 0), wxRect(20, -10, 20, 20));
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_FILEWINDOWS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// Cancels every file dialog without showing it, noting the idle state it saw.
class ChooserCancel : public wxModalDialogHook {
 public:
  std::vector<bool> idleWhenShown;
  std::vector<wxString> captions, folders;  // what each chooser shows and starts in
  const bool* idle = nullptr;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    idleWhenShown.push_back(*idle);
    captions.push_back(chooser->GetMessage());
    folders.push_back(chooser->GetDirectory());
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

void FileWindowsOnADisplay() {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  run("mkdir -p " + q(dir.file("DOCS")));
  const std::string report = dir.file("DOCS/REPORT.PDF"), other = dir.file("other.pdf");
  const std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
  writeFile(report, pdf);
  writeFile(other, pdf);
  writeFile(dir.file("notes.pdf"), "text\n");

  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Files", wxPoint(0, 0), wxSize(500, 400));
  auto* view = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
  auto* edit = new CDropPDFEdit(frame, wxID_ANY, "", wxPoint(10, 320), wxSize(300, 30));
  edit->AcceptDroppedFiles(true);
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return edit->IsShownOnScreen(); }, 5));

  // Only the first of several files counts; a refused file changes nothing.
  wxArrayString three;
  three.Add(wxString::FromUTF8(report));
  three.Add(wxString::FromUTF8(other));
  three.Add(wxString::FromUTF8(dir.file("notes.pdf")));
  EXPECT_TRUE(edit->OnDropFiles(three));
  EXPECT_EQ(edit->GetValue(), "REPORT.PDF");
  EXPECT_EQ(edit->GetPath().utf8_string(), report);
  wxArrayString refused;
  refused.Add(wxString::FromUTF8(dir.file("notes.pdf")));
  refused.Add(wxString::FromUTF8(other));
  EXPECT_FALSE(edit->OnDropFiles(refused));
  EXPECT_EQ(edit->GetValue(), "REPORT.PDF");
  EXPECT_EQ(edit->GetPath().utf8_string(), report);
  edit->SetPath("no-separator.pdf");
  EXPECT_EQ(edit->GetValue(), "no-separator.pdf");
  EXPECT_EQ(edit->GetPath(), "no-separator.pdf");

  // The label: 20 from the left, 40 above the bottom of a 300-high view, 20 wider than its name.
  view->SetBackgroundColour(wxColour(60, 60, 60));
  auto* label = new CFileNameWindow(view, frame, (dir.path + "/DOCS/Quarterly report.pdf").c_str());
  ASSERT_TRUE(label->Create());
  label->Show(5);
  EXPECT_EQ(label->GetFileName(), "Quarterly report.pdf");
  EXPECT_EQ(label->GetId(), 4851);
  EXPECT_FALSE(label->IsEnabled());
  int nameWidth = 0;
  {
    wxClientDC dc(label);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 12)).FaceName("Arial")));
    nameWidth = dc.GetTextExtent(label->GetFileName()).GetWidth();
  }
  EXPECT_EQ(label->GetRect(), wxRect(20, 260, nameWidth + 20, 20));
  // Moved away, it goes back to its corner.
  label->Move(100, 30);
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(label->GetPosition(), wxPoint(20, 260));
  const std::string shot = ScreenShot(label, ScreenShotFolder() + "/filenamewindow.ppm");
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  const int width = label->GetClientSize().x;
  // Framed in the window-frame colour, filled with the window colour, the name in black.
  EXPECT_EQ(pixelAt(shot, width, 0, 10), ColourFromRef(GetThemeColour(COLOR_WINDOWFRAME)));
  EXPECT_EQ(pixelAt(shot, width, width - 1, 10), ColourFromRef(GetThemeColour(COLOR_WINDOWFRAME)));
  EXPECT_EQ(pixelAt(shot, width, 5, 10), ColourFromRef(GetThemeColour(COLOR_WINDOW)));
  int dark = 0;
  for (size_t i = 0; i + 2 < shot.size(); i += 3) dark += (unsigned char)shot[i] + (unsigned char)shot[i + 1] + (unsigned char)shot[i + 2] < 330;
  EXPECT_GT(dark, 20);

  // The dialog holds the timer-driven idle work off while it is up and switches it on after,
  // whatever it was before.
  bool idle = false;
  std::vector<bool> switched;
  SetTimedIdleSwitch([&](bool on) {
    idle = on;
    switched.push_back(on);
  });
  ChooserCancel chooser;
  chooser.idle = &idle;
  chooser.Register();
  {
    CMvFileDialog dialog(true, "pdf", "", wxFD_FILE_MUST_EXIST, "PDF files (*.pdf)|*.pdf", frame);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // A chooser's caption and starting folder are the caller's.
    CMvFileDialog named(false, "pdf", "a.pdf", 0, "PDF files (*.pdf)|*.pdf", frame, "Save resource pages as",
                        wxString::FromUTF8(dir.path));
    EXPECT_EQ(named.DoModal(), IDCANCEL);
  }
  chooser.Unregister();
  SetTimedIdleSwitch(nullptr);
  EXPECT_EQ(chooser.idleWhenShown, std::vector<bool>({false, false}));
  EXPECT_EQ(chooser.captions[1], "Save resource pages as");
  EXPECT_EQ(chooser.folders[1], wxString::FromUTF8(dir.path));
  EXPECT_EQ(switched, std::vector<bool>({false, true, false, true}));
  EXPECT_TRUE(idle);

  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(FileWindowsDisplay, DropLabelAndDialog) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "FileWindowsDisplay.DropLabelAndDialog");
    return;
  }
  FileWindowsOnADisplay();
}
