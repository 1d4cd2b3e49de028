// Resampling images from the window under Xvfb: Resample image on an image picked with the object
// tool changes that image alone, as one undo step; on a page range it changes every page's images
// and reports the images it cannot work on; Cancel changes nothing; Save with reduced size writes a
// smaller file that qpdf accepts. pdfimages -list judges the pixel sizes of the saved files. The
// dialog opens with the profile's choices and hands the view what its controls say. Without a
// display: the engine options made from the dialog's choices.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/dialogs/downsampleimgdlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/resampleoptions.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "platform/gui/profile.h"
#include "tool_testutil.h"

namespace {

using doctest::ChooserAnswers;

constexpr const char* kInner = "TAVELO_RESAMPLE_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

// ---- The engine's options (no display) ----

TEST(ResampleEngineOptions, EachKindIsLimitedRecompressedOrLeftAlone) {
  struct Case {
    const char* what;
    int32_t resolution, compression;
    int32_t threshold, target, engineCompression;
  };
  const Case cases[] = {
      {"limit, unchanged format", 72, RESAMPLE_UNCHANGED, 72, 72, DVK_RESAMPLE_AUTO},
      {"limit, JPEG", 150, RESAMPLE_JPEG, 150, 150, DVK_RESAMPLE_JPEG},
      {"ZIP without a limit rewrites every image", 0, RESAMPLE_ZIP, 0, 0, DVK_RESAMPLE_PNG},
      // The engine's threshold 0 would take every image: a kind not ticked must get none.
      {"not ticked", 0, RESAMPLE_UNCHANGED, INT32_MAX, 0, DVK_RESAMPLE_AUTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResampleOptions o{};
    o.colourResX = o.colourResY = o.greyResX = o.greyResY = c.resolution;
    o.colourCompression = o.greyCompression = c.compression;
    const DVKImageOptimise e = ResampleEngineOptions(o);
    EXPECT_EQ(e.colourThreshold, c.threshold);
    EXPECT_EQ(e.colourTarget, c.target);
    EXPECT_EQ(e.colourCompression, c.engineCompression);
    EXPECT_EQ(e.greyThreshold, c.threshold);
    EXPECT_EQ(e.greyCompression, c.engineCompression);
    EXPECT_EQ(e.monoThreshold, INT32_MAX);
  }
  // Monochrome formats are the fax codings; a quality outside 1..100 (a kind not set to JPEG) is
  // the engine's default.
  ResampleOptions o{};
  o.monoResX = o.monoResY = 200;
  o.monoCompression = RESAMPLE_CCITT_G4;
  o.colourToGrey = o.removeHidden = 1;
  const DVKImageOptimise e = ResampleEngineOptions(o);
  EXPECT_EQ(e.monoThreshold, 200);
  EXPECT_EQ(e.monoCompression, DVK_RESAMPLE_MONO_G4);
  EXPECT_EQ(e.toGrey, 1);
  EXPECT_EQ(e.crop, 1);
  EXPECT_EQ(e.inlineImages, 0);
  EXPECT_EQ(e.colourQuality, 75);
}

// ---- Windows (under Xvfb) ----

// A gradient of w x h RGB samples, unfiltered.
std::string imageObject(int w, int h) {
  std::string samples;
  samples.reserve(size_t(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      samples += char(x * 255 / w);
      samples += char(y * 255 / h);
      samples += char((x * 7 + y * 3) & 0xFF);
    }
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " + std::to_string(samples.size()) +
         " >>\nstream\n" + samples + "\nendstream";
}

std::string stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// "page WxH" of each image of the file, as pdfimages lists them.
std::vector<std::string> pixelSizes(const std::string& pdf) {
  const ToolRun r = run("pdfimages -list " + q(pdf));
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> out;
  std::istringstream lines(r.out);
  std::string line;
  for (int n = 0; std::getline(lines, line); n++) {
    std::istringstream f(line);
    std::string page, number, type, width, height;
    if (n < 2 || !(f >> page >> number >> type >> width >> height)) continue;
    out.push_back(page + " " + width + "x" + height);
  }
  return out;
}

// The pixels of page (1-based) of two files, drawn by pdftoppm at 36 dpi, that differ outside the
// rectangle x0 y0 x1 y1 (points, PDF space; an empty rectangle leaves nothing out); -1 when they
// cannot be drawn or differ in size.
int outsideDiffers(const std::string& a, const std::string& b, int page, int x0, int y0, int x1, int y1) {
  auto draw = [page](const std::string& pdf) {
    const std::string n = std::to_string(page);
    return runStdout("pdftoppm -r 36 -f " + n + " -l " + n + " -singlefile " + q(pdf)).out;
  };
  const std::string first = draw(a), second = draw(b);
  int width = 0, height = 0, offset = 0;
  if (first.size() != second.size() || sscanf(first.c_str(), "P6 %d %d 255%n", &width, &height, &offset) != 2)
    return -1;
  const size_t start = size_t(offset) + 1;
  if (start + size_t(width) * size_t(height) * 3 > first.size()) return -1;
  int differing = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // A pixel one pixel around the rectangle may take part of the image when it is smoothed.
      const double px = x * 2.0, py = 792 - y * 2.0;
      if (px >= x0 - 2 && px <= x1 + 2 && py >= y0 - 2 && py <= y1 + 2 && x1 > x0) continue;
      const size_t at = start + 3 * (size_t(y) * size_t(width) + size_t(x));
      if (first.compare(at, 3, second, at, 3) != 0) differing++;
    }
  return differing;
}

// The pixel widths of the page's images in the engine's document.
std::vector<uint32_t> imageWidths(ZPDoc* pdf, int32_t index) {
  std::vector<uint32_t> out;
  ZPPage* page = zpDocGetPage(pdf, index);
  if (!page) return out;
  int status = 0;
  zpPageGetVisList(page, &status);
  int32_t n = 0;
  ZPVisual** images = zpPageGetImageArray(page, &n, 0);
  for (int32_t i = 0; i < n; i++) out.push_back(zpVisualGetImage(images[i])->width);
  free(images);
  zpPageRelease(page);
  return out;
}

using Shown = doctest::OpenedAndShown;

const char* const kSection = "Downsample dialog";

class ResampleWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override {
    MakeWorld(kInner, wxSize(1000, 900));
    if (!world) return;
    // A profile of the test's own: no stored choices, and the author name a save asks for.
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    SetProfileUserName("Test Author");
  }
  void TearDown() override {
    if (world) ProfileSetPath(wxString());
  }
  // Page 1: a 300 x 300 colour image drawn one inch wide (300 ppi) at (100, 500). Page 2: the same
  // and a 100 x 100 stencil mask, which resampling leaves alone.
  std::string imagesFile() {
    const std::string file = dir.file("images.pdf");
    const std::string stencil = "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /ImageMask true "
                                "/BitsPerComponent 1 /Length 1300 >>\nstream\n" +
                                std::string(1300, '\x55') + "\nendstream";
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                             "/Resources << /XObject << /Im0 7 0 R >> >> >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
                             "/Resources << /XObject << /Im0 8 0 R /Mask 9 0 R >> >> >>",
                             stream("q 72 0 0 72 100 500 cm /Im0 Do Q"),
                             stream("q 72 0 0 72 100 500 cm /Im0 Do Q 0 0 1 rg q 72 0 0 72 300 500 cm /Mask Do Q"),
                             imageObject(300, 300), imageObject(300, 300), stencil}));
    return file;
  }
  // A file of count empty pages.
  std::string blankPages(int count) {
    const std::string file = dir.file("blank" + std::to_string(count) + ".pdf");
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < count; i++) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    for (int i = 0; i < count; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    writeFile(file, makePdf(objects));
    return file;
  }
  std::string save(ZPDoc* pdf) {
    const std::string out = dir.file("saved.pdf");
    const int rc = zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return out;
  }
  static void click(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    const ViewPoint p = layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
    view.OnLButtonDown(kDown, p);
    view.OnLButtonUp(0, p);
  }
  // The dialog's answer: the colour limit set to dpi, then OK.
  static std::function<int(CDialog&)> limitColourTo(const char* dpi, DownsampleImgDlg** seen = nullptr) {
    return [dpi, seen](CDialog& d) {
      auto& dialog = dynamic_cast<DownsampleImgDlg&>(d);
      if (seen) *seen = &dialog;
      EXPECT_TRUE(dialog.GetKindCheck(RESAMPLE_KIND_COLOUR)->GetValue());
      EXPECT_TRUE(dialog.GetLimitCheck(RESAMPLE_KIND_COLOUR)->GetValue());
      dialog.GetResolutionEdit(RESAMPLE_KIND_COLOUR)->SetValue(dpi);
      return int(IDOK);
    };
  }
};

const char* const kTwoPagesReport =
    "002 Resampled images\n\n001 Ignored images\n\t001 image masks\n\t000 images with indexed colour-spaces\n"
    "\t000 1-bpc CMYK images\n";

TEST_F(ResampleWindow, ThePickedImageAloneIsResampledAsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(imagesFile());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  world->frame->OnMouseSelect();
  click(view, 400, 300);
  click(view, 136, 536);
  ASSERT_EQ(zpSelectCount(zpDocGetSelect(shown.file.pdf)), 1u);

  bool selectedForm = false;
  wxString title;
  world->dialog = [&](CDialog& d) {
    auto& dialog = dynamic_cast<DownsampleImgDlg&>(d);
    selectedForm = dialog.m_bSelectedImages && !dialog.GetRangeRadio(1)->IsShown();
    title = dialog.GetTitle();
    return limitColourTo("72")(d);
  };
  world->frame->OnDownsampleImages();
  EXPECT_TRUE(selectedForm);
  EXPECT_EQ(title, "Resample Selected Images");
  EXPECT_EQ(world->messages, std::vector<std::string>{"Resampled 1 images"});
  EXPECT_TRUE(shown.file.doc->IsModified());
  EXPECT_EQ(imageWidths(shown.file.pdf, 0), std::vector<uint32_t>{72});
  EXPECT_EQ(imageWidths(shown.file.pdf, 1), (std::vector<uint32_t>{300, 100}));
  // Drawn by pdftoppm, the saved file is the original everywhere but inside the picked image.
  if (have("pdftoppm")) {
    const std::string resampled = dir.file("resampled.pdf");
    ASSERT_EQ(zpSerialise(resampled.c_str(), shown.file.pdf, 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(pixelSizes(resampled), (std::vector<std::string>{"1 72x72", "2 300x300", "2 100x100"}));
    EXPECT_EQ(outsideDiffers(imagesFile(), resampled, 1, 100, 500, 172, 572), 0);
    EXPECT_EQ(outsideDiffers(imagesFile(), resampled, 2, 0, 0, 0, 0), 0);
  }

  // Undo puts the old picture back, and a save writes it again under a name of its own.
  view.OnEditUndo();
  EXPECT_EQ(imageWidths(shown.file.pdf, 0), std::vector<uint32_t>{300});
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.file.pdf)));
  EXPECT_EQ(pixelSizes(save(shown.file.pdf)), (std::vector<std::string>{"1 300x300", "2 300x300", "2 100x100"}));
}

TEST_F(ResampleWindow, APageRangeResamplesEveryPageAndReportsTheIgnoredImagesCancelChangesNothing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(imagesFile());
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  // Cancel: nothing changes, nothing is stored, nothing is said.
  world->dialog = [](CDialog& d) {
    dynamic_cast<DownsampleImgDlg&>(d).GetResolutionEdit(RESAMPLE_KIND_COLOUR)->SetValue("72");
    return int(IDCANCEL);
  };
  world->frame->OnDownsampleImages();
  EXPECT_FALSE(shown.file.doc->IsModified());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  EXPECT_EQ(imageWidths(shown.file.pdf, 0), std::vector<uint32_t>{300});
  EXPECT_EQ(GetProfileInt(kSection, "initDPIFromCol", -1), -1);

  // The Hand tool has no selection: the page range form, every page of the two.
  bool rangeForm = false;
  world->dialog = [&](CDialog& d) {
    auto& dialog = dynamic_cast<DownsampleImgDlg&>(d);
    rangeForm = !dialog.m_bSelectedImages && dialog.GetRangeRadio(1)->GetValue();
    dialog.GetResolutionEdit(RESAMPLE_KIND_COLOUR)->SetValue("72");
    return int(IDOK);
  };
  world->frame->OnDownsampleImages();
  EXPECT_TRUE(rangeForm);
  EXPECT_EQ(world->messages, std::vector<std::string>{kTwoPagesReport});
  EXPECT_TRUE(shown.file.doc->IsModified());
  const std::string saved = save(shown.file.pdf);
  EXPECT_EQ(pixelSizes(saved), (std::vector<std::string>{"1 72x72", "2 72x72", "2 100x100"}));
  const ToolRun check = run("qpdf --check " + q(saved));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(GetProfileInt(kSection, "initDPIFromCol", -1), 72);
}

TEST_F(ResampleWindow, SaveWithReducedSizeWritesASmallerFileWithEveryPageResampled) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string original = imagesFile();
  Shown shown(original);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  auto sizeOf = [](const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? int64_t(s.st_size) : int64_t(-1);
  };
  const int64_t before = sizeOf(original);

  // Save As cancelled: no file, no image changed; the dialog would stay open (its hook gets Cancel).
  {
    ChooserAnswers chooser({""}, true);
    world->dialog = limitColourTo("72");
    world->frame->RunReducedSizeSaveDialog();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(imageWidths(shown.file.pdf, 0), std::vector<uint32_t>{300});
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  }

  const std::string smaller = dir.file("smaller.pdf");
  ChooserAnswers chooser({smaller}, true);
  bool saveForm = false;
  world->dialog = [&](CDialog& d) {
    auto& dialog = dynamic_cast<DownsampleImgDlg&>(d);
    // Every page is taken: the range is not offered.
    saveForm = !dialog.m_bApplyNow && !dialog.GetRangeRadio(0)->IsShown();
    return limitColourTo("72")(d);
  };
  world->frame->RunReducedSizeSaveDialog();
  EXPECT_TRUE(saveForm);
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_EQ(world->messages, std::vector<std::string>{kTwoPagesReport});
  EXPECT_EQ(pixelSizes(smaller), (std::vector<std::string>{"1 72x72", "2 72x72", "2 100x100"}));
  EXPECT_LT(sizeOf(smaller) * 4, before) << sizeOf(smaller) << " of " << before;
  const ToolRun check = run("qpdf --check " + q(smaller));
  EXPECT_EQ(check.status, 0) << check.out;
  // The document is now the saved file, unchanged since; the original is as it was.
  EXPECT_FALSE(shown.file.doc->IsModified());
  EXPECT_EQ(shown.file.doc->GetPathName(), smaller);
  EXPECT_EQ(sizeOf(original), before);
  EXPECT_EQ(pixelSizes(original), (std::vector<std::string>{"1 300x300", "2 300x300", "2 100x100"}));
}

TEST_F(ResampleWindow, TheDialogOpensWithTheStoredChoices) {
  if (!doctest::OnTheDisplay(kInner)) return;
  struct Case {
    const char* what;
    int pages;
    std::vector<std::pair<const char*, int>> stored;
    int radio;                     // checked: 0 current, 1 all, 2 range
    const char *first, *last;      // the range edits
    const char* colourDpi;
    bool colourQuality, greyFormat, rangeEdits, allPages;  // enabled
  };
  const Case cases[] = {
      {"first opening", 3, {}, 1, "1", "1", "72", false, true, false, true},
      {"a range past the end", 5, {{"initPageRangeRadio", 2}, {"initFrom", 12}, {"initTo", 12}}, 2, "1", "5", "72",
       false, true, true, true},
      {"a stored 0 resolution, JPEG colour, greyscale not ticked", 3,
       {{"initDPIFromCol", 0}, {"initColourComp", 1}, {"initDownsampleGrey", 0}}, 1, "1", "1", "72", true, false,
       false, true},
      {"one page", 1, {{"initPageRangeRadio", 2}}, 0, "1", "1", "72", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileSetPath(wxString::FromUTF8(dir.file(std::string("profile-") + c.what + ".ini")));
    SetProfileUserName("Test Author");
    for (const auto& [key, value] : c.stored) WriteProfileInt(kSection, key, value);
    Shown shown(blankPages(c.pages));
    ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
    DownsampleImgDlg dialog;
    dialog.SetTarget(shown.file.view, false);
    world->dialog = [&](CDialog&) {
      for (int r = 0; r < 3; r++) EXPECT_EQ(dialog.GetRangeRadio(r)->GetValue(), r == c.radio) << r;
      EXPECT_EQ(dialog.GetFirstPageEdit()->GetValue(), c.first);
      EXPECT_EQ(dialog.GetLastPageEdit()->GetValue(), c.last);
      EXPECT_EQ(dialog.GetResolutionEdit(RESAMPLE_KIND_COLOUR)->GetValue(), c.colourDpi);
      EXPECT_EQ(dialog.GetQualityEdit(RESAMPLE_KIND_COLOUR)->GetValue(), "75");
      EXPECT_EQ(dialog.GetQualityEdit(RESAMPLE_KIND_COLOUR)->IsEnabled(), c.colourQuality);
      EXPECT_EQ(dialog.GetFormatList(RESAMPLE_KIND_GREY)->IsEnabled(), c.greyFormat);
      EXPECT_EQ(dialog.GetFirstPageEdit()->IsEnabled(), c.rangeEdits);
      EXPECT_EQ(dialog.GetRangeRadio(1)->IsEnabled(), c.allPages);
      return int(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(ResampleWindow, OkHandsTheViewWhatTheControlsSayOrTellsWhatIsWrong) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(blankPages(6));
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  struct Case {
    const char* what;
    std::function<void(DownsampleImgDlg&)> fill;
    const char* message;  // null: OK is taken
    std::vector<int32_t> pages;
    int32_t colourRes, colourCompression, colourQuality, monoRes, monoCompression;
    int storedDpi;  // the colour resolution the profile keeps
  };
  const Case cases[] = {
      {"pages 2 to 4, mono G4 at 200",
       [](DownsampleImgDlg& d) {
         d.GetRangeRadio(1)->SetValue(false);
         d.GetRangeRadio(2)->SetValue(true);
         d.GetFirstPageEdit()->SetValue("2");
         d.GetLastPageEdit()->SetValue("4");
         d.GetResolutionEdit(RESAMPLE_KIND_MONO)->SetValue("200");
         d.GetFormatList(RESAMPLE_KIND_MONO)->SetSelection(RESAMPLE_CCITT_G4);
       },
       nullptr, {1, 2, 3}, 72, 0, 0, 200, RESAMPLE_CCITT_G4, 72},
      {"colour JPEG at 0%",
       [](DownsampleImgDlg& d) {
         d.GetFormatList(RESAMPLE_KIND_COLOUR)->SetSelection(RESAMPLE_JPEG);
         d.GetQualityEdit(RESAMPLE_KIND_COLOUR)->SetValue("0");
       },
       "The colour JPEG quality must contain a value between 1 and 100%", {}, 0, 0, 0, 0, 0, 0},
      {"colour not ticked: its quality is not read",
       [](DownsampleImgDlg& d) {
         d.GetKindCheck(RESAMPLE_KIND_COLOUR)->SetValue(false);
         d.GetFormatList(RESAMPLE_KIND_COLOUR)->SetSelection(RESAMPLE_JPEG);
         d.GetQualityEdit(RESAMPLE_KIND_COLOUR)->SetValue("0");
       },
       nullptr, {0, 1, 2, 3, 4, 5}, 0, 0, 0, 72, 0, 72},
      {"an empty resolution: no limit",
       [](DownsampleImgDlg& d) {
         d.GetResolutionEdit(RESAMPLE_KIND_COLOUR)->SetValue("");
         d.GetFormatList(RESAMPLE_KIND_COLOUR)->SetSelection(RESAMPLE_JPEG);
         d.GetQualityEdit(RESAMPLE_KIND_COLOUR)->SetValue("60");
       },
       nullptr, {0, 1, 2, 3, 4, 5}, 0, RESAMPLE_JPEG, 60, 72, 0, 0},
      {"a range past the end",
       [](DownsampleImgDlg& d) {
         d.GetRangeRadio(1)->SetValue(false);
         d.GetRangeRadio(2)->SetValue(true);
         d.GetFirstPageEdit()->SetValue("5");
         d.GetLastPageEdit()->SetValue("9");
       },
       "Please enter a valid page range", {}, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileSetPath(wxString::FromUTF8(dir.file(std::string("ok-") + c.what + ".ini")));
    world->messages.clear();
    DownsampleImgDlg dialog;
    dialog.SetTarget(shown.file.view, false);
    world->dialog = [&](CDialog&) {
      c.fill(dialog);
      return int(IDOK);
    };
    const int answer = dialog.DoModal();
    if (c.message) {
      EXPECT_EQ(answer, IDCANCEL);
      ASSERT_FALSE(world->messages.empty());
      EXPECT_EQ(world->messages.front(), c.message);
      // Nothing is stored.
      EXPECT_EQ(GetProfileInt(kSection, "initDPIFromCol", -1), -1);
      continue;
    }
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(world->messages, std::vector<std::string>{"Resampled 0 images"});
    const ResampleOptions& o = dialog.GetOptions();
    EXPECT_EQ(std::vector<int32_t>(o.pages, o.pages + o.pageCount), c.pages);
    EXPECT_EQ(o.colourResX, c.colourRes);
    EXPECT_EQ(o.colourResY, c.colourRes);
    EXPECT_EQ(o.colourCompression, c.colourCompression);
    EXPECT_EQ(o.colourQuality, c.colourQuality);
    EXPECT_EQ(o.monoResX, c.monoRes);
    EXPECT_EQ(o.monoCompression, c.monoCompression);
    EXPECT_EQ(o.selectedImages, 0);
    // What was stored opens again; an empty resolution was stored as 0 and opens as 72.
    EXPECT_EQ(GetProfileInt(kSection, "initDPIFromCol", -1), c.storedDpi);
    EXPECT_EQ(LoadDownsampleSettings().dpi[RESAMPLE_KIND_COLOUR], c.storedDpi ? c.storedDpi : 72);
  }
}

}  // namespace
