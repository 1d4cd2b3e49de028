// Edit image and Edit image with in a real window under Xvfb: a picked image goes to an outside
// "editor" (a script that paints the picture file blue), started as the desktop's program or as
// the program chosen; when idle the view asks whether to take the changed file back: No leaves the
// image, Yes puts the new pixels into it (pdftoppm shows them in the image's box, the rest of the
// page as it was); a file that is gone or holds no picture does nothing harmful.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "content/zpimage.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/msgbox.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

using doctest::ChooserAnswers;

constexpr const char* kInner = "TAVELO_EDITIMG_WINDOW_TEST";
constexpr const char* kQuestion = "has detected that an image has been edited outside of the application";

// The colour pdftoppm gives a page point (72 dpi, a page 792 points high).
std::array<int, 3> colourAt(const Raster& r, int x, int y) {
  const size_t at = (size_t(792 - y) * r.width + x) * 3;
  if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
  return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
}

class EditImageWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  std::vector<std::string> asked;  // what the message boxes said
  int answer = IDNO;
  int64_t stamp = 0;               // seconds added to the next edit's modification time

  void SetUp() override {
    MakeWorld(kInner, wxSize(1000, 900));
    if (!world) return;
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      asked.push_back(text.utf8_string());
      return answer;
    });
  }
  // A red 4 x 2 image drawn over 100,500 to 200,550 and a green box at 300,300.
  std::string imagePage() {
    const std::string file = dir.file("image.pdf");
    const std::string content = "q 100 0 0 50 100 500 cm /Im Do Q 0 1 0 rg 300 300 50 50 re f";
    std::string red;
    for (int i = 0; i < 8; i++) red += "FF0000";
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R "
                             ">> >> /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace "
                             "/DeviceRGB /Filter /ASCIIHexDecode /Length 49 >>\nstream\n" + red + ">\nendstream"}));
    return file;
  }
  // The "editor": paints its file blue at the same size, dates it later (the time is read in whole
  // seconds) and leaves a mark that it ran.
  std::string editor(const std::string& name) {
    const std::string script = dir.file(name);
    writeFile(script, "#!/bin/sh\nconvert -size 4x2 xc:blue \"png:$1\" && touch -d \"@$(( $(date +%s) + 5 ))\" \"$1\" "
                      "&& touch \"$1.done\"\n");
    chmod(script.c_str(), 0755);
    return script;
  }
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  // The image picked alone in the Object mode.
  void pickImage(COrvaloUnekView& view) {
    world->frame->OnMouseSelect();
    for (ViewPoint p : {at(view, 400, 700), at(view, 150, 525)}) {
      view.OnLButtonDown(COrvaloUnekView::MOUSE_KEY_LBUTTON, p);
      view.OnLButtonUp(0, p);
    }
  }
  // The picture file handed out for the page's only image.
  static std::string handedOut(ZPDoc* pdf) {
    ZPPage* page = zpDocGetPage(pdf, 0);
    int32_t n = 0;
    ZPImageEditEntry* entries = zpPageGetEditedImages(page, &n);
    std::string path = n == 1 ? entries[0].path : "";
    zpPageRelease(page);
    return path;
  }
  Raster saved(ZPDoc* pdf) {
    const std::string out = dir.file("saved.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    const ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return renderPdftoppm(dir, out, 1, "saved");
  }
};

TEST_F(EditImageWindow, TheEditedPictureComesBackOnYesAndNoLeavesTheImage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("convert") || !have("pdftoppm") || !have("qpdf")) GTEST_SKIP() << "needs imagemagick, poppler-utils, qpdf";
  // Opened as the program opens files: the view's analysis pages come with its document.
  doctest::OpenedFile shown(imagePage(), true);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.view;
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(view.GoToPage(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }, 30));
  EXPECT_FALSE(view.CanEditSelectedImages());
  pickImage(view);
  ASSERT_TRUE(view.CanEditSelectedImages());
  CCmdUIState state(ID_IMAGE_EDITWITH);
  EXPECT_TRUE(view.CommandState(&state));

  // Edit image: the desktop's program, found on the PATH (here the script under that name).
  const std::string bin = dir.file("bin");
  ASSERT_EQ(run("mkdir -p " + q(bin) + " && cp " + q(editor("editor.sh")) + " " + q(bin + "/xdg-open")).status, 0);
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  world->frame->OnEditImage();
  setenv("PATH", path.c_str(), 1);
  const std::string picture = handedOut(shown.pdf);
  ASSERT_FALSE(picture.empty()) << (asked.empty() ? std::string("nothing said") : asked[0]);
  ASSERT_TRUE(PumpUntil([&] { return exists(picture + ".done"); }, 30));
  // No: the image stays; the same change is not asked about again.
  answer = IDNO;
  view.ReloadEditedImages();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(kQuestion), std::string::npos) << asked[0];
  view.ReloadEditedImages();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_EQ(colourAt(saved(shown.pdf), 150, 525), (std::array<int, 3>{255, 0, 0}));

  // Edit image with: the chosen program edits the same file again; Yes takes it back.
  ChooserAnswers chooser({editor("chosen.sh")}, true);
  std::remove((picture + ".done").c_str());
  world->frame->OnEditWithImage();
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_EQ(handedOut(shown.pdf), picture);  // the image's file is reused
  ASSERT_TRUE(PumpUntil([&] { return exists(picture + ".done"); }, 30));
  // The script dates its file 5 seconds ahead: make this edit later than the first one.
  ASSERT_EQ(run("touch -d \"@$(( $(date +%s) + 10 ))\" " + q(picture)).status, 0);
  answer = IDYES;
  view.ReloadEditedImages();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(shown.doc->IsModified());
  EXPECT_EQ(view.GetMouseMode(), int(MOUSE_MODE_OBJECT));
  EXPECT_EQ(view.GetSelectedObjectCount(), 1);
  const Raster page = saved(shown.pdf);
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(colourAt(page, 150, 525), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(colourAt(page, 105, 545), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(colourAt(page, 325, 325), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(colourAt(page, 250, 525), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(colourAt(page, 150, 560), (std::array<int, 3>{255, 255, 255}));

  EXPECT_EQ(handedOut(shown.pdf), picture);  // still handed out
  ASSERT_NE(view.GetCurPage(), nullptr);
  // A file that holds no picture: the question, then the failure said, and the image as it was.
  writeFile(picture, "no picture");
  ASSERT_EQ(run("touch -d \"@$(( $(date +%s) + 20 ))\" " + q(picture)).status, 0);
  view.ReloadEditedImages();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_NE(asked[3].find("Unable to insert image into document."), std::string::npos) << asked[3];
  // A file that is gone: nothing is asked.
  std::remove(picture.c_str());
  view.ReloadEditedImages();
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(colourAt(saved(shown.pdf), 150, 525), (std::array<int, 3>{0, 0, 255}));
}

}  // namespace
