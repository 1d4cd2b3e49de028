// Strokes under a matrix that is no similarity (a skew, a scale that differs along the axes): the
// line width and the dashes are lengths of the user space the path is stroked in, so the pen is an
// ellipse on the page. A page written again by tvtool rewrite is drawn by the readers as before, and
// tvtool render draws such strokes as pdftoppm does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

struct StrokePage {
  const char* name;
  const char* content;
  // Round-pen strokes along the same page lines, for pages with hairlines: ours and pdftoppm place a
  // thin line's pixels a little apart whatever the matrix, and the page is judged against that.
  const char* uniform = nullptr;
  // Strokes the reader keeps as filled outlines: judged, as fills are, against pdftoppm's render
  // with fills not anti-aliased.
  bool filled = false;
};
void PrintTo(const StrokePage& p, std::ostream* out) { *out << p.name; }

// Each page is 300 x 300 points.
const StrokePage kPages[] = {
    // A hairline and a wide stroke under a skew (the wide one shows the slanted pen).
    {"skew", "q 1 0 0.8 1 0 0 cm 0.12 w 20 20 m 100 180 l 180 20 l S "
             "0 0 1 RG 8 w 20 220 m 140 220 l 60 260 l S Q",
     "q 0.12 w 36 20 m 244 180 l 196 20 l S 0 0 1 RG 8 w 20 220 m 140 220 l 60 260 l S Q"},
    // Single butt-capped lines under a skew, which the reader keeps as the filled outline of their
    // stroke: as wide as the width in user units.
    {"skew_single_lines", "q 1 0 1.6 1 0 0 cm 0 0 1 RG 6 w -100 80 m -100 240 l S 2 w 20 40 m 100 40 l S Q", nullptr,
     true},
    // A thin width under a scale of 595 across and 0.5 up: a band 71 points wide.
    {"wide_scale", "q 595 0 0 0.5 0 0 cm 0.12 w 0.05 100 m 0.25 560 l 0.45 100 l S Q"},
    // A width of 2 set before and after a scale of 3 by 1: 6 across, 2 up.
    {"scale_width_before_and_after",
     "2 w q 3 0 0 1 0 0 cm 10 20 m 10 140 l 60 140 l S Q "
     "q 3 0 0 1 0 0 cm 1 0 0 RG 2 w 30 160 m 30 280 l 80 280 l S Q"},
    // Dashes under a scale of 4 by 1: long along the page's width, short up it.
    {"dashed_scale", "q 4 0 0 1 0 0 cm [6 3] 1 d 3 w 5 40 m 60 40 l 60 260 l S Q"},
    // A curve with round caps and joins under an unequal scale and a skew: the ellipse pen shows
    // along the bends and at the ends.
    {"curve_round", "q 3 0 0 1 0 0 cm 1 J 1 j 6 w 10 60 m 10 160 50 160 50 60 c 80 20 l S Q "
                    "q 1 0 1 2 0 0 cm 0 0 1 RG 1 J 1 j 5 w 40 90 m 60 140 100 140 120 90 c 150 100 l S Q"},
};

std::string strokePdf(const char* content) {
  std::string c = content;
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream",
  });
}

class StrokeMatrix : public ::testing::TestWithParam<StrokePage> {};

// Written again from the display list, the page is drawn by both readers as before.
TEST_P(StrokeMatrix, ARewrittenPageIsDrawnAsBefore) {
  TempDir dir;
  std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, strokePdf(GetParam().content));
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  using Renderer = ToolRun (*)(const std::string&, int, int, const std::string&);
  for (Renderer render : {rendertest::renderPopplerAA, rendertest::renderMupdf}) {
    std::string before = dir.file("before.png"), after = dir.file("after.png");
    ASSERT_EQ(render(in, 1, 72, before).status, 0);
    ASSERT_EQ(render(out, 1, 72, after).status, 0);
    rendertest::Agreement a = rendertest::compare(after, before);
    EXPECT_TRUE(rendertest::meetsBounds(a, rendertest::kMinPsnr, 0.999))
        << (render == rendertest::renderMupdf ? "mutool: " : "pdftoppm: ") << a;
  }
}

// tvtool render draws the elliptical pen as pdftoppm does: as closely as it draws round pens.
TEST_P(StrokeMatrix, OursMatchesPdftoppm) {
  TempDir dir;
  auto agreement = [&](const char* content) {
    std::string in = dir.file("in.pdf");
    writeFile(in, strokePdf(content));
    std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ToolRun r = rendertest::renderOurs(in, 1, 72, ours);
    EXPECT_EQ(r.status, 0) << r.out;
    auto peerRender = GetParam().filled ? rendertest::renderPoppler : rendertest::renderPopplerAA;
    EXPECT_EQ(peerRender(in, 1, 72, peer).status, 0);
    return rendertest::compare(ours, peer);
  };
  double psnr = rendertest::kMinPsnr, within = rendertest::kMinWithin;
  if (GetParam().uniform) {
    rendertest::Agreement round = agreement(GetParam().uniform);
    ASSERT_TRUE(round.error.empty()) << round;
    psnr = std::min(psnr, round.psnr - 1.0);
    within = std::min(within, round.within - 0.002);
  }
  rendertest::Agreement a = agreement(GetParam().content);
  EXPECT_TRUE(rendertest::meetsBounds(a, psnr, within)) << a;
}

// Hostile dashes and matrices under the elliptical pen: a phase far beyond the pattern, dashes finer
// than any pixel along a long path, a pattern of nothing but zeros, and a matrix all but flat. Each
// page is drawn (or refused with its error), never hanging.
TEST(StrokeMatrixHostile, HostileDashesAndMatricesAreDrawnOrRefused) {
  const char* contents[] = {
      "q 3 0 0 1 0 0 cm [2 1] 1e30 d 2 w 10 10 m 90 250 l S Q",
      "q 3 0 0 1 0 0 cm [1e-7 1e-7] 0 d 2 w 10 10 m 90 250 l 10 250 l S Q",
      "q 3 0 0 1 0 0 cm [0 0 0] 0 d 2 w 10 10 m 90 250 l S Q",
      "q 1e-30 0 0 1 0 0 cm [2 1] 0 d 2 w 1e30 10 m 2e30 250 l S Q",
      "q 1e20 0 0 1e-20 0 0 cm 1e-10 w 0 0 m 1e-18 1e22 l S Q",
  };
  for (const char* content : contents) {
    TempDir dir;
    std::string in = dir.file("in.pdf"), png = dir.file("ours.png"), out = dir.file("out.pdf");
    writeFile(in, strokePdf(content));
    ToolRun r = rendertest::renderOurs(in, 1, 72, png);
    EXPECT_TRUE(r.status == 0 || r.out.find("error ") != std::string::npos) << content << ": " << r.out;
    r = tvtool("rewrite " + q(in) + " " + q(out));
    EXPECT_TRUE(r.status == 0 || r.out.find("error ") != std::string::npos) << content << ": " << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, StrokeMatrix, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<StrokePage>& info) { return info.param.name; });

}  // namespace
