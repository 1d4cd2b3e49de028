// Text of render modes 4 to 7: the text paints as modes 0 to 2 (mode 7 paints nothing) and then
// clips what the page paints after it until the state is restored, as pdftoppm shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A page of 240 x 100 points: text in the mode, then a blue rectangle over the whole page under
// the clip it made, and after the restore a green bar at the foot that no clip holds.
std::string clipTextPage(const std::string& mode, const std::string& state = "", const std::string& show = "(HOW) Tj") {
  std::string content = "q " + state + " 1 0 0 rg 0 0.5 0 RG 2 w BT /F1 60 Tf " + mode + " Tr 12 30 Td " + show +
                        " ET 0 0 1 rg 0 0 240 100 re f Q 0 0.6 0 rg 0 0 240 12 re f";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 100] /Resources << /Font << /F1 5 0 R >> "
      "/ExtGState << /H << /ca 0.5 /CA 0.5 >> >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

TEST(ClipText, EveryClippingModePaintsAndClipsAsPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    std::string mode;
    std::string state;
    std::string show = "(HOW) Tj";
  };
  const std::vector<Case> cases = {
      {"fill and clip", "4", ""},
      {"stroke and clip", "5", ""},
      {"fill, stroke and clip", "6", ""},
      {"clip only", "7", ""},
      {"fill and clip at half opacity", "4", "/H gs"},
      {"fill and clip in runs of two colours", "4", "", "(H) Tj 0.5 0 0.5 rg (OW) Tj"},
      // One text object makes one clip however often Tr changes inside it.
      {"one clip from two clipping modes", "4", "", "(HO) Tj 7 Tr (W) Tj"},
  };
  TempDir dir;
  const std::string file = dir.file("clip.pdf"), ours = dir.file("ours.png"), peer = dir.file("peer.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file, clipTextPage(c.mode, c.state, c.show));
    ToolRun r = rendertest::renderOurs(file, 1, 72, ours);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(rendertest::renderPoppler(file, 1, 72, peer).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, peer);
    // The clip a text makes is a one-bit map: its edges are not anti-aliased as pdftoppm's, which
    // costs PSNR along every letter; a fill the text failed to clip covers the page instead.
    EXPECT_TRUE(rendertest::meetsBounds(a, 17.0, 0.93)) << a;
    // Between the letters and above them the blue fill is clipped away; the bar after the
    // restore is not.
    std::vector<rendertest::Rgb> px = rendertest::pixelsAt(ours, {{6, 8}, {230, 8}, {120, 95}});
    ASSERT_EQ(px.size(), 3u);
    EXPECT_EQ(px[0], (rendertest::Rgb{255, 255, 255})) << rendertest::show(px[0]);
    EXPECT_EQ(px[1], (rendertest::Rgb{255, 255, 255})) << rendertest::show(px[1]);
    EXPECT_EQ(px[2][1], 153) << rendertest::show(px[2]);
  }
  // Bands that hold none of the letters, or part of them, clip as the whole page does.
  writeFile(file, clipTextPage("6"));
  rendertest::expectBandsGiveOnePicture(file, 72, 240 * 4 * 16);
}

}  // namespace
