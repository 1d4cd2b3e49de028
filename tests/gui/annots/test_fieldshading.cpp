// Form fields on the screen: the shading the view's pictures carry while widgets are shown (and
// only then), and the page's order of text fields that the next-field command follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpacroform.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/pagerenderthread.h"
#include "pdf/zpsettings.h"

namespace {

class FieldShading : public AnnotPageTest {
 protected:
  // The picture's pixel (0xRRGGBB) at a page point, drawn at 1 pixel a point on the 300-point page.
  uint32_t pixel(float x, float y) {
    PageRenderRequest request;
    request.page = 0;
    request.zoom = 1;
    OCPicture picture;
    EXPECT_EQ(RenderPagePicture(doc, page, request, nullptr, &picture), 0) << dvkErrorGetMessage();
    if (picture.Width() <= 0) return 0;
    return picture.Row(int32_t(300 - y))[int32_t(x)] & 0xFFFFFF;
  }
};

TEST_F(FieldShading, WidgetsShownShadeEveryShownFieldOnly) {
  // A white page: a signature field, a text field with a white appearance, and a hidden field.
  open("[5 0 R 6 0 R 7 0 R]",
       {"<< /FT /Sig /T (sig) /F 4 /P 3 0 R /Subtype /Widget /Rect [20 200 120 260] >>",
        "<< /FT /Tx /T (name) /F 4 /P 3 0 R /Subtype /Widget /Rect [150 200 250 260] /AP << /N 8 0 R >> >>",
        "<< /FT /Tx /T (gone) /F 6 /P 3 0 R /Subtype /Widget /Rect [20 20 120 80] >>",
        form("/BBox [0 0 100 60]", "1 g 0 0 100 60 re f")},
       "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R] >>");
  ASSERT_NE(page, nullptr);
  // The page's own grey under the fields.
  const int32_t before = zpSetShowWidgets(0);
  const uint32_t sig = pixel(70, 230), text = pixel(200, 230), hidden = pixel(70, 50), page0 = pixel(280, 150);
  EXPECT_EQ(text, 0xFFFFFFu);
  zpSetShowWidgets(1);
  auto shaded = [](uint32_t under, uint32_t got) {
    // RGB (221, 228, 255) at 0.7 over what was there.
    const int channel[3] = {221, 228, 255};
    for (int c = 0; c < 3; c++) {
      const int was = int((under >> (16 - 8 * c)) & 0xFF), now = int((got >> (16 - 8 * c)) & 0xFF);
      if (std::abs(now - int(0.7 * channel[c] + 0.3 * was)) > 3) return false;
    }
    return true;
  };
  EXPECT_TRUE(shaded(sig, pixel(70, 230))) << std::hex << pixel(70, 230);
  EXPECT_TRUE(shaded(text, pixel(200, 230))) << std::hex << pixel(200, 230);
  EXPECT_EQ(pixel(70, 50), hidden);
  EXPECT_EQ(pixel(280, 150), page0);
  zpSetShowWidgets(before);
  EXPECT_EQ(pixel(70, 230), sig);
}

TEST_F(FieldShading, NextTextFieldFollowsThePageOrder) {
  // In Annots order: a, a check box, a read-only b, c, a hidden d.
  open("[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]",
       {"<< /FT /Tx /T (a) /F 4 /P 3 0 R /Subtype /Widget /Rect [20 250 120 270] >>",
        "<< /FT /Btn /T (box) /F 4 /P 3 0 R /Subtype /Widget /Rect [20 220 40 240] >>",
        "<< /FT /Tx /T (b) /Ff 1 /F 4 /P 3 0 R /Subtype /Widget /Rect [20 190 120 210] >>",
        "<< /FT /Tx /T (c) /F 4 /P 3 0 R /Subtype /Widget /Rect [20 160 120 180] >>",
        "<< /FT /Tx /T (d) /F 6 /P 3 0 R /Subtype /Widget /Rect [20 130 120 150] >>"},
       "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>");
  auto name = [](ZPAcroForm* r) { return std::string(r && zpAcroFormGetName(r) ? zpAcroFormGetName(r) : "none"); };
  ZPAcroForm* first = zpPageGetNextTextField(page, nullptr);
  EXPECT_EQ(name(first), "a");
  ZPAcroForm* second = zpPageGetNextTextField(page, first);
  EXPECT_EQ(name(second), "c");
  EXPECT_EQ(name(zpPageGetNextTextField(page, second)), "a");
  open("[5 0 R]", {"<< /FT /Btn /T (box) /F 4 /P 3 0 R /Subtype /Widget /Rect [20 220 40 240] >>"},
       "/AcroForm << /Fields [5 0 R] >>");
  EXPECT_EQ(zpPageGetNextTextField(page, nullptr), nullptr);
}

}  // namespace
