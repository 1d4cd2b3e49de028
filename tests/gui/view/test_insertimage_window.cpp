// Pictures dropped on a shown page in a real window under Xvfb: each becomes an image object over
// the part of the page the window shows, selected in the Object tool, upright on a turned page;
// pdftoppm finds the picture where the window showed the page, and qpdf accepts the saved file. A
// file that is no picture is refused aloud and adds nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <wx/image.h>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_INSERTIMAGE_WINDOW_TEST";

using Rgb = std::array<int, 3>;

Rgb colourAt(const Raster& r, int x, int y) {
  const size_t at = (size_t(y) * r.width + x) * 3;
  if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
  return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
}

class InsertImageWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  // One US Letter page, turned by rotate degrees.
  std::string page(int rotate) {
    const std::string file = dir.file("page" + std::to_string(rotate) + ".pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
                                 " >>"}));
    return file;
  }
  // A 40 x 20 picture, red on its left half and blue on its right.
  std::string picture() {
    wxImage image(40, 20);
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 40; x++) image.SetRGB(x, y, x < 20 ? 255 : 0, 0, x < 20 ? 0 : 255);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string file = dir.file("halves.png");
    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG));
    return file;
  }
};

TEST_F(InsertImageWindow, ADroppedPictureIsPlacedUprightWhereTheWindowShowsThePage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm") || !have("qpdf")) GTEST_SKIP() << "pdftoppm or qpdf is not installed";
  const std::string png = picture();
  for (int rotate : {0, 90, 270}) {
    SCOPED_TRACE(rotate);
    ShownFile shown(page(rotate));
    ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
    // The whole page in the window: the picture covers the page.
    ASSERT_TRUE(shown.show(0, 0.5));
    COrvaloUnekView& view = *shown.view;
    const char* files[] = {png.c_str()};
    ASSERT_EQ(view.HandleDroppedFiles(1, files), 0) << dvkErrorGetMessage();
    EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
    EXPECT_EQ(zpSelectCount(zpDocGetSelect(shown.pdf)), 1u);
    EXPECT_TRUE(shown.doc->IsModified());
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();

    const std::string out = dir.file("out" + std::to_string(rotate) + ".pdf");
    ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    // Drawn as a reader shows the page (turned), the red half is on the left.
    const Raster r = renderPdftoppm(dir, out, 1, "shown" + std::to_string(rotate));
    ASSERT_GT(r.width, 0);
    const int cx = r.width / 2, cy = r.height / 2;
    EXPECT_EQ(colourAt(r, cx - 100, cy), (Rgb{255, 0, 0}));
    EXPECT_EQ(colourAt(r, cx + 100, cy), (Rgb{0, 0, 255}));
  }
}

TEST_F(InsertImageWindow, AFileThatIsNoPictureIsRefusedAloudAndAddsNothing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page(0));
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 0.5));
  const std::string fake = dir.file("fake.png");
  writeFile(fake, "not a picture\n");
  const char* files[] = {fake.c_str()};
  EXPECT_NE(shown.view->HandleDroppedFiles(1, files), 0);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("Unable to insert image into document."), std::string::npos) << world->messages[0];
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_EQ(zpSelectCount(zpDocGetSelect(shown.pdf)), 0u);
}

}  // namespace
