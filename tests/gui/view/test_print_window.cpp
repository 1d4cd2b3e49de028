// Printing from the page view under Xvfb, in-process, into a PostScript file at 300 dpi that
// ghostscript turns into a PDF for the independent readers: two pages (one landscape) print as two
// pages, each centred on the paper, the landscape one turned, with the document unchanged; without
// the print permission nothing prints; a page that cannot be drawn says "Printing failed" and ends
// the job; the dialog's options and its Current page range are kept and obeyed, among them whether
// annotations print.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/prntbase.h>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/dialogs/pallexprintdialog.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/render_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "pdf_bytes_testutil.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "tool_testutil.h"

using namespace viewtest;

namespace {

constexpr const char* kInner = "TAVELO_PRINT_WINDOW_TEST";

// The options printing keeps go to a profile of this test's own, from before the frame starts.
struct OwnProfile {
  TempDir dir;
  OwnProfile() { ProfileSetPath(dir.file("profile.ini")); }
  ~OwnProfile() { ProfileSetPath(""); }
};

// The main frame with the print dialogs answered and counted: `answer` changes their settings, then
// OK.
struct PrintWorld : OwnProfile, doctest::WindowWorld {
  int dialogs = 0;
  std::function<void(CPallexPrintDialog&)> answer = [](CPallexPrintDialog&) {};
  PrintWorld() {
    dialog = [this](CDialog& shown) {
      auto* print = dynamic_cast<CPallexPrintDialog*>(&shown);
      if (!print) return int(IDCANCEL);
      dialogs++;
      answer(*print);
      return int(IDOK);
    };
  }
};

// A document window with a file opened by its document; its view prints into ps at 300 dpi on A4.
struct PrintedFile : doctest::OpenedFile {
  PrintedFile(const std::string& path, const std::string& ps) : OpenedFile(path, true) {
    if (!pdf) return;
    wxPrintData& data = view->GetPrintData();
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(ps);
    data.SetQuality(300);
    data.SetPaperId(wxPAPER_A4);
    data.SetOrientation(wxPORTRAIT);
  }
};

class PrintWindow : public doctest::WorldTest<PrintWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner); }
};

// The dark area of a printed page (or its red area): its box in pixels of the page picture at dpi,
// and the picture's size. Empty (all -1) when the page has none.
struct Ink {
  int width = 0, height = 0;
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive
  void add(int x, int y) {
    if (left < 0 || x < left) left = x;
    if (x > right) right = x;
    if (top < 0) top = y;
    bottom = y;
  }
};

// Which pixels of a page picture count as ink: the dark ones, or the strongly red ones.
enum class InkKind { Dark, Red };

Ink InkOfPage(const std::string& pdf, int page, int dpi, const TempDir& dir, InkKind kind = InkKind::Dark) {
  Ink ink;
  const bool red = kind == InkKind::Red;
  const std::string out = dir.file("page" + std::to_string(page));
  ToolRun r = run(std::string("pdftoppm ") + (red ? "" : "-gray ") + "-r " + std::to_string(dpi) + " -f " +
                  std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " + q(pdf) + " " + q(out));
  if (r.status != 0) return ink;
  const std::string bytes = readFile(out + (red ? ".ppm" : ".pgm"));
  int maxval = 0, header = 0;
  if (sscanf(bytes.c_str(), red ? "P6 %d %d %d%n" : "P5 %d %d %d%n", &ink.width, &ink.height, &maxval, &header) != 3)
    return ink;
  const size_t channels = red ? 3 : 1;
  const unsigned char* px = reinterpret_cast<const unsigned char*>(bytes.data()) + header + 1;
  if (bytes.size() < size_t(header + 1) + size_t(ink.width) * ink.height * channels) return ink;
  for (int y = 0; y < ink.height; y++)
    for (int x = 0; x < ink.width; x++) {
      const unsigned char* p = px + (size_t(y) * ink.width + x) * channels;
      if (red ? p[0] >= 192 && p[1] < 96 && p[2] < 96 : p[0] < 128) ink.add(x, y);
    }
  return ink;
}

// Pages filled black to their edges: what prints of them shows where the page landed.
std::string BlackPages(const TempDir& dir, const std::vector<std::pair<int, int>>& sizes, const std::string& name) {
  std::vector<PageSpec> pages;
  for (auto [w, h] : sizes)
    pages.push_back(PageSpec{"0 g 0 0 " + std::to_string(w) + " " + std::to_string(h) + " re f", w, h, 0});
  const std::string path = dir.file(name);
  writeFile(path, pagesPdf(pages));
  return path;
}

// Whether the tools that turn the printed PostScript into pictures are there.
bool HavePrintReaders() { return have("ps2pdf") && have("pdftoppm") && have("pdfinfo"); }

// Whether ghostscript made a PDF of the PostScript file; its page count by pdfinfo.
int PrintedPages(const std::string& ps, const std::string& pdf) {
  if (run("ps2pdf " + q(ps) + " " + q(pdf)).status != 0) return -1;
  ToolRun info = run("pdfinfo " + q(pdf));
  const size_t at = info.out.find("Pages:");
  return at == std::string::npos ? -1 : atoi(info.out.c_str() + at + 6);
}

TEST_F(PrintWindow, PrintsTwoPagesCentredAndTurnedUnderXvfb) {
  if (!HavePrintReaders()) GTEST_SKIP() << "ghostscript or poppler is missing";
  if (!doctest::OnTheDisplay(kInner)) return;
  // A portrait page of 2 x 3 inches and a landscape one of 3 x 2 inches, at actual size.
  const std::string path = BlackPages(dir, {{144, 216}, {216, 144}}, "two.pdf");
  const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  const int32_t undo = zpDocGetUndoCount(file.pdf);
  const int rotate = zpPageGetRotationQuarter(zpDocGetPage(file.pdf, 1));
  zpPageRelease(zpDocGetPage(file.pdf, 1));
  const size_t temps = platTempFileCount();
  world->answer = [](CPallexPrintDialog& d) {
    d.SetRange(CPallexPrintDialog::RANGE_ALL);
    d.SetFitToPage(false);
    d.SetGreyscale(true);
  };
  file.view->OnFilePrint();
  EXPECT_EQ(world->dialogs, 1);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  ASSERT_EQ(PrintedPages(ps, printed), 2);

  // At 30 dpi an inch is 30 pixels; A4 is 248 x 351. Each page lies centred, portrait way up.
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const Ink ink = InkOfPage(printed, page, 30, dir);
    ASSERT_GE(ink.left, 0) << "nothing printed";
    EXPECT_NEAR(ink.right - ink.left + 1, 60, 2);
    EXPECT_NEAR(ink.bottom - ink.top + 1, 90, 2);
    EXPECT_NEAR(ink.left + ink.right, ink.width - 1, 3) << "centred across";
    EXPECT_NEAR(ink.top + ink.bottom, ink.height - 1, 3) << "centred down";
  }
  // Turned for printing only: the document is as it was, with nothing to undo and no change mark.
  ZPPage* second = zpDocGetPage(file.pdf, 1);
  EXPECT_EQ(zpPageGetRotationQuarter(second), rotate);
  zpPageRelease(second);
  EXPECT_EQ(zpDocGetUndoCount(file.pdf), undo);
  EXPECT_FALSE(file.doc->IsModified());
  // The stripe file is gone, and the options are kept.
  EXPECT_EQ(platTempFileCount(), temps);
  EXPECT_EQ(GetProfileInt("CPallexPrintDialog", "greyscale", 0), 1);
  EXPECT_EQ(GetProfileInt("CPallexPrintDialog", "fitToPage", 1), 0);
}

TEST_F(PrintWindow, CurrentPageFittedPrintsAloneUnderXvfb) {
  if (!HavePrintReaders()) GTEST_SKIP() << "ghostscript or poppler is missing";
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = BlackPages(dir, {{144, 216}, {100, 100}, {144, 216}}, "three.pdf");
  const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  ASSERT_TRUE(file.view->GoToPage(1, 1));
  // A light resolution: three fitted pages at 300 dpi are a lot of PostScript.
  file.view->GetPrintData().SetQuality(72);
  world->answer = [](CPallexPrintDialog& d) {
    d.SetRange(CPallexPrintDialog::RANGE_CURRENT);
    d.SetFitToPage(true);
  };
  file.view->OnFilePrint();
  ASSERT_EQ(PrintedPages(ps, printed), 1);
  // The square page fitted: as wide as the paper, centred down.
  const Ink ink = InkOfPage(printed, 1, 30, dir);
  ASSERT_GE(ink.left, 0);
  EXPECT_LE(ink.left, 1);
  EXPECT_GE(ink.right, ink.width - 2);
  EXPECT_NEAR(ink.bottom - ink.top + 1, ink.width, 3);
  EXPECT_NEAR(ink.top + ink.bottom, ink.height - 1, 3);
  EXPECT_EQ(GetProfileInt("CPallexPrintDialog", "fitToPage", 0), 1);

  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // The frame's Print Direct asks nothing and takes the kept options and every page; with the
  // diagnostic setting on, each page first says how it prints (72 dpi: two stripes).
  WriteProfileString("Settings", "PrintDiag", "true");
  world->dialogs = 0;
  world->frame->OnPrintDirect();
  EXPECT_EQ(world->dialogs, 0);
  EXPECT_EQ(PrintedPages(ps, printed), 3);
  ASSERT_EQ(world->messages.size(), 3u);
  for (const std::string& m : world->messages) {
    EXPECT_EQ(m.rfind("xRes = 72 yRes = 72\nbmpWidth = ", 0), 0u) << m;
    EXPECT_NE(m.find("numStripes = 2, fitToPage = 1"), std::string::npos) << m;
  }
}

TEST_F(PrintWindow, NoPrintPermissionPrintsNothingUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string open = BlackPages(dir, {{144, 216}}, "open.pdf"), locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --print=none -- " + q(open) + " " + q(locked)).status, 0);
  const std::string ps = dir.file("out.ps");
  PrintedFile file(locked, ps);
  ASSERT_NE(file.pdf, nullptr);
  file.view->OnFilePrint();
  EXPECT_EQ(world->messages, std::vector<std::string>{"The security settings on this PDF do not allow printing."});
  EXPECT_EQ(world->dialogs, 0);
  EXPECT_FALSE(exists(ps));
}

TEST_F(PrintWindow, FailedPageEndsTheJobUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // The second page has no height: it cannot be drawn.
  const std::string path = BlackPages(dir, {{144, 216}, {144, 0}, {144, 216}}, "flat.pdf");
  const std::string ps = dir.file("out.ps");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  const size_t temps = platTempFileCount();
  file.view->OnFilePrint();
  // Said once (the screen may say on its own that it cannot draw the page).
  EXPECT_EQ(std::count(world->messages.begin(), world->messages.end(), "Printing failed"), 1);
  // The first page and what there is of the second; the third never starts.
  const std::string text = readFile(ps);
  size_t pages = 0;
  for (size_t at = text.find("%%Page:"); at != std::string::npos; at = text.find("%%Page:", at + 1)) pages++;
  EXPECT_EQ(pages, 2u);
  EXPECT_EQ(platTempFileCount(), temps);
}

// The ink of a picture: the box of its dark pixels, as InkOfPage reads it.
Ink InkOfImage(const wxImage& image) {
  Ink ink;
  ink.width = image.GetWidth();
  ink.height = image.GetHeight();
  for (int y = 0; y < ink.height; y++)
    for (int x = 0; x < ink.width; x++)
      if (image.GetRed(x, y) < 128) ink.add(x, y);
  return ink;
}

// Print Preview asks nothing and shows the pages as they would print: drawn into a picture of the
// paper at 30 pixels an inch, the page lies centred at its size.
TEST_F(PrintWindow, PreviewShowsThePagesAsPrintedUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  PrintedFile file(BlackPages(dir, {{144, 216}, {144, 216}}, "two.pdf"), dir.file("unused.ps"));
  ASSERT_NE(file.pdf, nullptr);
  file.view->OnFilePrintPreview();
  EXPECT_EQ(world->dialogs, 0);
  wxPreviewFrame* frame = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* preview = dynamic_cast<wxPreviewFrame*>(window)) frame = preview;
  ASSERT_NE(frame, nullptr) << "no preview window";
  wxPreviewControlBar* bar = nullptr;
  for (wxWindow* child : frame->GetChildren())
    if (auto* found = dynamic_cast<wxPreviewControlBar*>(child)) bar = found;
  ASSERT_NE(bar, nullptr);
  wxPrintPreviewBase* preview = bar->GetPrintPreview();
  ASSERT_NE(preview, nullptr);
  // The preview's own loop, drawn into a picture of the paper as the preview window draws it.
  wxPrintout* printout = preview->GetPrintout();
  // The window goes to the second page as well.
  EXPECT_TRUE(preview->SetCurrentPage(2));
  ASSERT_NE(printout, nullptr);
  int pageWidth = 0, pageHeight = 0;
  printout->GetPageSizePixels(&pageWidth, &pageHeight);
  ASSERT_GT(pageWidth, 0);
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    wxBitmap paper(248, 351);
    {
      wxMemoryDC dc(paper);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      dc.SetUserScale(248.0 / pageWidth, 248.0 / pageWidth);
      printout->SetDC(&dc);
      printout->OnBeginPrinting();
      ASSERT_TRUE(printout->HasPage(page));
      ASSERT_TRUE(printout->OnPrintPage(page));
      printout->OnEndPrinting();
      printout->SetDC(nullptr);
    }
    const Ink ink = InkOfImage(paper.ConvertToImage());
    ASSERT_GE(ink.left, 0) << "nothing drawn";
    EXPECT_NEAR(ink.right - ink.left + 1, 60, 3);
    EXPECT_NEAR(ink.bottom - ink.top + 1, 90, 3);
    EXPECT_NEAR(ink.left + ink.right, ink.width - 1, 4);
    EXPECT_NEAR(ink.top + ink.bottom, ink.height - 1, 4);
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  frame->Close(true);
  PumpUntil([] { return false; }, 0.2);
}

// The scrolling hook: asked, it answers whether the view would scroll and leaves it where it is;
// told, it scrolls within the range and answers whether anything moved.
TEST_F(PrintWindow, ScrollHookAnswersAndScrollsUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  PrintedFile file(BlackPages(dir, {{612, 792}}, "one.pdf"), dir.file("unused.ps"));
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_EQ(view->SetZoom(4.0, ZOOM_FREE), 0);
  view->ScrollToPosition(ViewPoint{0, 0});
  auto at = [view] { return view->GetLayout().GetDeviceScrollPosition(); };
  const ViewPoint start = at();
  EXPECT_TRUE(view->OnScrollBy(0, 100, false));
  EXPECT_EQ(at().y, start.y);
  EXPECT_TRUE(view->OnScrollBy(0, 100, true));
  EXPECT_EQ(at().y, start.y + 100);
  EXPECT_TRUE(view->OnScrollBy(0, -1000, true));
  EXPECT_EQ(at().y, start.y);
  // At the top nothing moves, asked or told.
  EXPECT_FALSE(view->OnScrollBy(0, -10, false));
  EXPECT_FALSE(view->OnScrollBy(0, -10, true));
  EXPECT_EQ(at().y, start.y);
}

// A 2 x 3 inch page painted black, with a Square annotation meant for printing (/F 4) whose
// appearance is a red square of an inch, its corner half an inch in from the page's left and top.
std::string AnnotatedPage(const TempDir& dir) {
  auto stream = [](const std::string& head, const std::string& data) {
    return "<< " + head + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string path = dir.file("annotated.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 216] /Contents 4 0 R /Annots [5 0 R] >>",
                           stream("", "0 g 0 0 144 216 re f"),
                           "<< /Type /Annot /Subtype /Square /Rect [36 108 108 180] /F 4 /C [1 0 0] /IC [1 0 0] "
                           "/AP << /N 6 0 R >> >>",
                           stream("/Type /XObject /Subtype /Form /BBox [0 0 72 72]", "1 0 0 rg 0 0 72 72 re f")}));
  return path;
}

// Whether the renderer draws a page's annotations: it draws their stored appearances.
constexpr bool kRendererDrawsAnnotations = true;

// "printannots", preset from the profile (on at first) and kept there, decides whether the page's
// annotation prints at its place over the page, where pdftoppm draws it in the file.
TEST_F(PrintWindow, PrintAnnotsDecidesWhetherAnnotationsPrintUnderXvfb) {
  if (!HavePrintReaders()) GTEST_SKIP() << "ghostscript or poppler is missing";
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = AnnotatedPage(dir);
  // The file as another reader draws it, at 30 dpi: a square of 30 pixels, 15 in from left and top.
  const Ink peer = InkOfPage(path, 1, 30, dir, InkKind::Red);
  ASSERT_GE(peer.left, 0) << "the annotation does not show in the file";
  EXPECT_NEAR(peer.left, 15, 1);
  EXPECT_NEAR(peer.top, 15, 1);
  EXPECT_NEAR(peer.right - peer.left + 1, 30, 2);
  EXPECT_NEAR(peer.bottom - peer.top + 1, 30, 2);

  struct Case {
    bool annots;
    bool presetOn;  // how the dialog came up: from the profile
    bool shown;
  } cases[] = {{false, true, false}, {true, false, kRendererDrawsAnnotations}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annots ? "printannots on" : "printannots off");
    const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
    PrintedFile file(path, ps);
    ASSERT_NE(file.pdf, nullptr);
    bool preset = !c.presetOn;
    world->answer = [&](CPallexPrintDialog& d) {
      preset = d.GetPrintAnnots();
      d.SetRange(CPallexPrintDialog::RANGE_ALL);
      d.SetFitToPage(false);
      d.SetGreyscale(false);
      d.SetPrintAnnots(c.annots);
    };
    file.view->OnFilePrint();
    EXPECT_EQ(preset, c.presetOn);
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
    EXPECT_EQ(GetProfileInt("CPallexPrintDialog", "printannots", -1), int(c.annots));
    ASSERT_EQ(PrintedPages(ps, printed), 1);
    // The black page, centred on A4 at its size; the red square where the file has it, or nothing red.
    const Ink page = InkOfPage(printed, 1, 30, dir);
    ASSERT_GE(page.left, 0) << "nothing printed";
    EXPECT_NEAR(page.right - page.left + 1, 60, 2);
    EXPECT_NEAR(page.bottom - page.top + 1, 90, 2);
    const Ink red = InkOfPage(printed, 1, 30, dir, InkKind::Red);
    if (!c.shown) {
      EXPECT_LT(red.left, 0) << "red at " << red.left << "," << red.top;
      continue;
    }
    ASSERT_GE(red.left, 0) << "the annotation did not print";
    EXPECT_NEAR(red.left - page.left, peer.left, 2);
    EXPECT_NEAR(red.top - page.top, peer.top, 2);
    EXPECT_NEAR(red.right - red.left, peer.right - peer.left, 2);
    EXPECT_NEAR(red.bottom - red.top, peer.bottom - peer.top, 2);
  }
}

}  // namespace

// The view's progress object: one object, reset for each operation; the engine's messages reach the
// status bar, and Escape held down cancels what asks: a print then ends with nothing printed and no
// failure message, the key's events are taken until it is up, and it prints again once the key is up.
TEST_F(PrintWindow, EscapeHeldDownCancelsThroughTheViewsProgressUnderXvfb) {
  if (!HavePrintReaders() || !have("xdotool")) GTEST_SKIP() << "ghostscript, poppler or xdotool is missing";
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = BlackPages(dir, {{144, 216}}, "one.pdf");
  const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  DVKProgress* progress = file.view->GetProgress();
  ASSERT_NE(progress, nullptr);
  dvkProgressSetDone(progress, 40);
  progress->cancelled = 1;
  EXPECT_EQ(file.view->GetProgress(), progress);
  EXPECT_EQ(dvkProgressGetDone(progress), 0) << "every operation starts from a reset";
  EXPECT_FALSE(dvkProgressCancelled(progress));
  ASSERT_NE(progress->message, nullptr);
  ASSERT_NE(world->frame->LastStatusText(), nullptr);
  // The status bar takes at most one change every 250 ms and drops the others.
  EXPECT_TRUE(PumpUntil([&] {
    progress->message(progress->user, 1, "Rendering stripe 2");
    return *world->frame->LastStatusText() == "Rendering stripe 2";
  }, 3.0));
  ASSERT_NE(progress->cancelTest, nullptr);
  EXPECT_EQ(progress->cancelTest(progress->user), 0) << "no key down";

  ASSERT_EQ(run("xdotool keydown Escape").status, 0);
  struct KeyUp {
    ~KeyUp() { run("xdotool keyup Escape"); }
  } keyUp;
  ASSERT_TRUE(PumpUntil([&] {
    return progress->cancelTest(progress->user) == 1 && *world->frame->LastStatusText() == "Operation cancelled";
  }, 3.0));
  file.view->OnFilePrint();
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  const int pages = PrintedPages(ps, printed);
  EXPECT_TRUE(pages < 1 || InkOfPage(printed, 1, 30, dir).left < 0) << "the page was not printed";
  // The Escape that cancelled is taken: while it is down its key-downs reach no window; once it is
  // up the next Escape does.
  // The count outlives the test's locals: the canvas keeps the handler until the file goes.
  auto escapes = std::make_shared<int>(0);
  wxWindow* canvas = file.view->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  canvas->Bind(wxEVT_KEY_DOWN, [escapes](wxKeyEvent& event) {
    *escapes += event.GetKeyCode() == WXK_ESCAPE;
    event.Skip();
  });
  auto pressEscape = [&] {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_ESCAPE;
    down.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(down);
  };
  pressEscape();
  EXPECT_EQ(*escapes, 0);

  run("xdotool keyup Escape");
  ASSERT_TRUE(PumpUntil([&] { return progress->cancelTest(progress->user) == 0; }, 2.0));
  PumpUntil([] { return false; }, 0.2);
  pressEscape();
  EXPECT_EQ(*escapes, 1);
  file.view->OnFilePrint();
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  ASSERT_EQ(PrintedPages(ps, printed), 1);
  EXPECT_GE(InkOfPage(printed, 1, 30, dir).left, 0);
}
