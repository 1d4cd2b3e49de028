// tvtool edit's style steps on a ghostscript page with a red box and a thin black line: borders,
// locking, arrow heads and the fill taken off, judged by what they print and by the colours poppler
// draws; bad words are usage errors that leave no output file.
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

class ToolObjStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A4: the box (100..200, 500..580), the line from (300, 500) to (450, 600).
    ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [595 842] >> setpagedevice 1 0 0 setrgbcolor 100 500 100 80 rectfill "
                                 "0 setgray 1 setlinewidth 300 500 moveto 450 600 lineto stroke showpage")
                  .status,
              0);
  }
  ToolRun edit(const std::string& steps) {
    writeFile(script, steps);
    return run(taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) + " --script " + q(script));
  }
  TempDir dir;
  const std::string in = dir.file("shapes.pdf"), out = dir.file("out.pdf"), script = dir.file("s.txt");
};

constexpr const char* kBox = "select-rect 1 90 490 210 590\n";
constexpr const char* kLine = "select-rect 1 290 490 460 610\n";

TEST_F(ToolObjStyle, StepsChangeTheSelectionAndSayWhatItHas) {
  const char* red = "255 0 0";
  const char* white = "255 255 255";
  const char* black = "0 0 0";
  struct Case {
    std::string script;
    const char* says;      // in the output
    const char* edge;      // just left of the box, where a 3 pt border runs (98, 842 - 540)
    const char* inside;    // inside the box (150, 842 - 540)
  } cases[] = {
      {std::string(kBox) + "border 3\n", "border width: 3", black, red},
      {std::string(kBox) + "border 3\nundo\n", "undone: border/background", white, red},
      {std::string(kBox) + "border 3\nborder none\n", "selected: 1", white, red},
      {std::string(kBox) + "lock\nunlock-all\n", "selected: 0\nselected: 1", white, red},
      {std::string(kBox) + "no-fill\n", "selected: 1", white, white},
      {std::string(kLine) + "arrows 0 8\n", "arrows: 0 8", white, red},
      {std::string(kLine) + "arrows 3 -1\narrows -1 5\n", "arrows: 3 5", white, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ToolRun r = edit(c.script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(pixel(out, 98, 302), c.edge);
    EXPECT_EQ(pixel(out, 150, 302), c.inside);
  }
}

TEST_F(ToolObjStyle, BadStepsAreRefused) {
  struct Case {
    std::string script;
    int status;
    const char* says;
  } cases[] = {
      {std::string(kBox) + "border thick\n", 2, "border takes a width"},
      {std::string(kBox) + "border -2\n", 2, "border takes a width"},
      {std::string(kBox) + "background grey\n", 2, "background takes white, black or none"},
      {std::string(kLine) + "arrows 11 0\n", 2, "arrows takes START END"},
      {std::string(kLine) + "arrows 1.5 0\n", 2, "arrows takes START END"},
      {"lock\n", 2, "needs a selection"},
      // Two plain shapes are no clipping mask and an object to add to it.
      {"select-all 1\nclip-add\n", 1, "Select a clipping path and the object to add to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    run("rm -f " + q(out));
    ToolRun r = edit(c.script);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
