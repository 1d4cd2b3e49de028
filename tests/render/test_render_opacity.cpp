// Constant opacity (ca, CA) and soft masks, drawn by tvtool render and by pdftoppm, and written
// again by tvtool rewrite: what a reader leaves invisible (text, a picture and a form at opacity 0)
// is not drawn, fill and stroke keep their own opacity, and a soft mask lies where the matrix in
// force at its gs put it, whatever matrix the masked visuals are painted under.
#include <gtest/gtest.h>

#include <string>

#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A green backdrop; over it a large text, a picture and a form at opacity 0 (they must not show),
// squares under ca 0.3 / CA 1 and ca 0 / CA 1, and a shading at opacity 0.5.
std::string opacityPage() {
  std::string content =
      "0 0.6 0 rg 0 0 612 792 re f "
      "q /Z gs BT 1 0 0 rg /F1 110 Tf 20 660 Td (HIDDEN) Tj ET Q "
      "q /Z gs 280 0 0 280 20 360 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xe0\xa0\x60 EI Q "
      "q /Z gs /Fm Do Q "
      "q /P gs 1 0 0 rg 0 0 1 RG 24 w 340 400 220 220 re B Q "
      "q /S gs 1 0 0 rg 0 0 1 RG 24 w 340 120 220 220 re B Q "
      "q /H gs 20 40 280 280 re W n /Sh sh Q";
  std::string form = "1 0 0 rg 0 0 280 280 re f";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm 6 0 R >> /ExtGState << /Z << /ca 0 /CA 0 >> /P << /ca 0.3 /CA 1 >> "
      "/S << /ca 0 /CA 1 >> /H << /ca 0.5 /CA 0.5 >> >> /Shading << /Sh << /ShadingType 2 /ColorSpace "
      "/DeviceRGB /Coords [20 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] "
      "/N 1 >> >> >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 280 280] /Matrix [1 0 0 1 20 40] /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
  });
}

// A luminosity mask (a white square 300 wide) set under a half-size matrix, then a page-sized red
// fill, a text and a picture painted under another matrix: they show in a square 150 wide only.
std::string softMaskPage() {
  std::string content =
      "0 0.6 0 rg 0 0 612 792 re f q 0.5 0 0 0.5 100 100 cm /M gs 2 0 0 2 -200 -200 cm "
      "1 0 0 rg 0 0 612 792 re f BT 0 0 1 rg /F1 60 Tf 60 200 Td (MASKED) Tj ET "
      "80 0 0 80 170 110 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xe0\xa0\x60 EI Q";
  std::string mask = "1 1 1 rg 0 0 300 300 re f";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/ExtGState << /M << /SMask << /S /Luminosity /G 6 0 R >> >> >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceRGB >> "
      "/Length " + std::to_string(mask.size()) + " >>\nstream\n" + mask + "\nendstream",
  });
}

// Fill and stroke at their own opacity where one visual has both: text in mode 2 under ca 0.3 /
// CA 1, and inside a form that is a transparency group (itself under ca 0.8) filled and stroked
// squares and text whose ca and CA differ, set by the group's content, one of them only partly
// (the other left to the entry outside the group, which the group does not hand on). The text
// strokes in a green near the backdrop: their edges are not anti-aliased here as pdftoppm's are.
std::string fillAndStrokeApartPage() {
  std::string content =
      "0 0.6 0 rg 0 0 612 792 re f "
      "q /P gs BT 0 0 1 rg 0 0.5 0 RG 2 w 2 Tr /F1 150 Tf 20 640 Td (FILL) Tj ET Q "
      "q /H gs /Fm Do Q";
  std::string form =
      "1 1 0 rg 0 0 1 RG 24 w "
      "q /A gs 40 380 180 180 re B Q q /B gs 330 380 180 180 re B Q "
      "q /C gs 40 100 180 180 re B Q q /D gs 330 100 180 180 re B Q "
      "q /A gs BT 1 0 0 rg 0 0.5 0 RG 2 w 2 Tr /F1 90 Tf 20 10 Td (TEXT) Tj ET Q";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm 6 0 R >> /ExtGState << /P << /ca 0.3 /CA 1 >> /H << /ca 0.8 /CA 0.8 >> >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 612 600] /Group << /S /Transparency >> /Resources << "
      "/Font << /F1 5 0 R >> /ExtGState << /A << /ca 0.3 /CA 1 >> /B << /ca 1 /CA 0.3 >> /C << /ca 0.5 /CA 0.3 >> "
      "/D << /CA 0.3 >> >> >> /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
  });
}

struct OpacityPage {
  const char* name;
  std::string (*make)();
};
void PrintTo(const OpacityPage& p, std::ostream* out) { *out << p.name; }

class RenderOpacity : public ::testing::TestWithParam<OpacityPage> {};

TEST_P(RenderOpacity, OursMatchesPdftoppm) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  writeFile(in, GetParam().make());
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun r = rendertest::renderOurs(in, 1, 72, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  r = rendertest::renderPopplerAA(in, 1, 72, peer);
  ASSERT_EQ(r.status, 0) << r.out;
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

// Written again from the display list, the page is drawn by a reader as before.
TEST_P(RenderOpacity, ARewrittenPageIsDrawnAsBefore) {
  TempDir dir;
  std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, GetParam().make());
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::string before = dir.file("before.png"), after = dir.file("after.png");
  ASSERT_EQ(rendertest::renderPopplerAA(in, 1, 72, before).status, 0);
  ASSERT_EQ(rendertest::renderPopplerAA(out, 1, 72, after).status, 0);
  rendertest::Agreement a = rendertest::compare(after, before);
  EXPECT_TRUE(rendertest::meetsBounds(a, 40.0, 0.995)) << a;
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderOpacity,
                         ::testing::Values(OpacityPage{"constant_opacity", opacityPage},
                                           OpacityPage{"soft_mask_under_cm", softMaskPage},
                                           OpacityPage{"fill_and_stroke_apart", fillAndStrokeApartPage}),
                         [](const ::testing::TestParamInfo<OpacityPage>& info) { return info.param.name; });

}  // namespace
