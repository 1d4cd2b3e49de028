// tvtool edit's forward and backward steps on a ghostscript page with a red box under a blue one:
// the colour poppler draws where they overlap tells their order, and an undo puts it back.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

// The colour of one pixel of page 1 at 72 dpi (x right, y down from the top), as "R G B".
std::string pixel(const std::string& file, int x, int y) {
  ToolRun r = run("pdftoppm -r 72 -f 1 -l 1 -x " + std::to_string(x) + " -y " + std::to_string(y) +
                  " -W 1 -H 1 " + q(file) + " | tail -c 3 | od -An -tu1 | xargs");
  EXPECT_EQ(r.status, 0) << r.out;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST(ToolObjCmds, ForwardAndBackwardChangeWhichBoxIsOnTop) {
  TempDir dir;
  const std::string in = dir.file("boxes.pdf");
  // A4: the overlap (150..200, 540..580) shows at pixel (175, 842 - 560).
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [595 842] >> setpagedevice 1 0 0 setrgbcolor 100 500 100 80 rectfill "
                               "0 0 1 setrgbcolor 150 540 100 80 rectfill showpage")
                .status,
            0);
  const char* red = "255 0 0";
  const char* blue = "0 0 255";
  ASSERT_EQ(pixel(in, 175, 282), blue);
  struct Case {
    const char* script;
    const char* overlap;
  } cases[] = {
      // The red box alone is picked by a rectangle over its free corner; the blue one likewise.
      {"select-rect 1 90 490 140 530\nforward\n", red},
      {"select-rect 1 240 610 260 630\nbackward\n", red},
      {"select-rect 1 90 490 140 530\nforward\nundo\n", blue},
      // At the front already: nothing changes.
      {"select-rect 1 240 610 260 630\nforward\n", blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string script = dir.file("s.txt"), out = dir.file("out.pdf");
    writeFile(script, c.script);
    ToolRun r = run(taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) + " --script " + q(script));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(pixel(out, 175, 282), c.overlap);
    // The red box's free corner stays red whatever the order.
    EXPECT_EQ(pixel(out, 110, 332), red);
  }
}

}  // namespace
