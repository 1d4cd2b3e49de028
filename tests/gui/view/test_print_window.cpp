// Printing from the page view under Xvfb, in-process, into a PostScript file at 300 dpi that
// ghostscript turns into a PDF for the independent readers: two pages (one landscape) print as two
// pages, each centred on the paper, the landscape one turned, with the document unchanged; without
// the print permission nothing prints; a page that cannot be drawn says "Printing failed" and ends
// the job; the dialog's options and its Current page range are kept and obeyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
#include "platform/tempfiles.h"
#include "runtime/diag.h"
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

// The dark area of a printed page: its box in pixels of the page picture at dpi, and the picture's
// size. Empty (all -1) when the page is blank.
struct Ink {
  int width = 0, height = 0;
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive
};

Ink InkOfPage(const std::string& pdf, int page, int dpi, const TempDir& dir) {
  Ink ink;
  const std::string out = dir.file("page" + std::to_string(page));
  ToolRun r = run("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + " -singlefile " + q(pdf) + " " + q(out));
  if (r.status != 0) return ink;
  const std::string bytes = readFile(out + ".pgm");
  int maxval = 0, header = 0;
  if (sscanf(bytes.c_str(), "P5 %d %d %d%n", &ink.width, &ink.height, &maxval, &header) != 3) return ink;
  const unsigned char* px = reinterpret_cast<const unsigned char*>(bytes.data()) + header + 1;
  if (bytes.size() < size_t(header + 1) + size_t(ink.width) * ink.height) return ink;
  for (int y = 0; y < ink.height; y++)
    for (int x = 0; x < ink.width; x++) {
      if (px[size_t(y) * ink.width + x] >= 128) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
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

void PrintsTwoPagesCentredAndTurned() {
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
  // A portrait page of 2 x 3 inches and a landscape one of 3 x 2 inches, at actual size.
  const std::string path = BlackPages(dir, {{144, 216}, {216, 144}}, "two.pdf");
  const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  const int32_t undo = zpDocGetUndoCount(file.pdf);
  const int rotate = zpPageGetRotationQuarter(zpDocGetPage(file.pdf, 1));
  zpPageRelease(zpDocGetPage(file.pdf, 1));
  const size_t temps = platTempFileCount();
  world.answer = [](CPallexPrintDialog& d) {
    d.SetRange(CPallexPrintDialog::RANGE_ALL);
    d.SetFitToPage(false);
    d.SetGreyscale(true);
  };
  file.view->OnFilePrint();
  EXPECT_EQ(world.dialogs, 1);
  EXPECT_TRUE(world.messages.empty()) << world.messages.front();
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

void CurrentPageFittedPrintsAlone() {
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
  const std::string path = BlackPages(dir, {{144, 216}, {100, 100}, {144, 216}}, "three.pdf");
  const std::string ps = dir.file("out.ps"), printed = dir.file("out.pdf");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  ASSERT_TRUE(file.view->GoToPage(1, 1));
  // A light resolution: three fitted pages at 300 dpi are a lot of PostScript.
  file.view->GetPrintData().SetQuality(72);
  world.answer = [](CPallexPrintDialog& d) {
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

  EXPECT_TRUE(world.messages.empty()) << world.messages.front();

  // The frame's Print Direct asks nothing and takes the kept options and every page; with the
  // diagnostic setting on, each page first says how it prints (72 dpi: two stripes).
  WriteProfileString("Settings", "PrintDiag", "true");
  world.dialogs = 0;
  world.frame->OnPrintDirect();
  EXPECT_EQ(world.dialogs, 0);
  EXPECT_EQ(PrintedPages(ps, printed), 3);
  ASSERT_EQ(world.messages.size(), 3u);
  for (const std::string& m : world.messages) {
    EXPECT_EQ(m.rfind("xRes = 72 yRes = 72\nbmpWidth = ", 0), 0u) << m;
    EXPECT_NE(m.find("numStripes = 2, fitToPage = 1"), std::string::npos) << m;
  }
}

void NoPrintPermissionPrintsNothing() {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
  const std::string open = BlackPages(dir, {{144, 216}}, "open.pdf"), locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --print=none -- " + q(open) + " " + q(locked)).status, 0);
  const std::string ps = dir.file("out.ps");
  PrintedFile file(locked, ps);
  ASSERT_NE(file.pdf, nullptr);
  file.view->OnFilePrint();
  EXPECT_EQ(world.messages, std::vector<std::string>{"The security settings on this PDF do not allow printing."});
  EXPECT_EQ(world.dialogs, 0);
  EXPECT_FALSE(exists(ps));
}

void FailedPageEndsTheJob() {
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
  // The second page has no height: it cannot be drawn.
  const std::string path = BlackPages(dir, {{144, 216}, {144, 0}, {144, 216}}, "flat.pdf");
  const std::string ps = dir.file("out.ps");
  PrintedFile file(path, ps);
  ASSERT_NE(file.pdf, nullptr);
  const size_t temps = platTempFileCount();
  file.view->OnFilePrint();
  // Said once (the screen may say on its own that it cannot draw the page).
  EXPECT_EQ(std::count(world.messages.begin(), world.messages.end(), "Printing failed"), 1);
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
    for (int x = 0; x < ink.width; x++) {
      if (image.GetRed(x, y) >= 128) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  return ink;
}

// Print Preview asks nothing and shows the pages as they would print: drawn into a picture of the
// paper at 30 pixels an inch, the page lies centred at its size.
void PreviewShowsThePagesAsPrinted() {
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
  PrintedFile file(BlackPages(dir, {{144, 216}, {144, 216}}, "two.pdf"), dir.file("unused.ps"));
  ASSERT_NE(file.pdf, nullptr);
  file.view->OnFilePrintPreview();
  EXPECT_EQ(world.dialogs, 0);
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
  EXPECT_TRUE(world.messages.empty()) << world.messages.front();
  frame->Close(true);
  PumpUntil([] { return false; }, 0.2);
}

// The scrolling hook: asked, it answers whether the view would scroll and leaves it where it is;
// told, it scrolls within the range and answers whether anything moved.
void ScrollHookAnswersAndScrolls() {
  PrintWorld world;
  ASSERT_NE(world.frame, nullptr);
  TempDir dir;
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

}  // namespace

TEST(PrintWindow, PreviewShowsThePagesAsPrintedUnderXvfb) {
  if (doctest::OnTheDisplay(kInner)) PreviewShowsThePagesAsPrinted();
}

TEST(PrintWindow, ScrollHookAnswersAndScrollsUnderXvfb) {
  if (doctest::OnTheDisplay(kInner)) ScrollHookAnswersAndScrolls();
}

TEST(PrintWindow, PrintsTwoPagesCentredAndTurnedUnderXvfb) {
  if (!HavePrintReaders()) GTEST_SKIP() << "ghostscript or poppler is missing";
  if (doctest::OnTheDisplay(kInner)) PrintsTwoPagesCentredAndTurned();
}

TEST(PrintWindow, CurrentPageFittedPrintsAloneUnderXvfb) {
  if (!HavePrintReaders()) GTEST_SKIP() << "ghostscript or poppler is missing";
  if (doctest::OnTheDisplay(kInner)) CurrentPageFittedPrintsAlone();
}

TEST(PrintWindow, NoPrintPermissionPrintsNothingUnderXvfb) {
  if (doctest::OnTheDisplay(kInner)) NoPrintPermissionPrintsNothing();
}

TEST(PrintWindow, FailedPageEndsTheJobUnderXvfb) {
  if (doctest::OnTheDisplay(kInner)) FailedPageEndsTheJob();
}
