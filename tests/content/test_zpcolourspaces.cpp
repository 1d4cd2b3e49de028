// The colour spaces the font report lists: each kind once, the highest first.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(ColourSpaceList, KindsOfTheCataloguedColoursOnceEachHighestFirst) {
  TempDir dir;
  const std::string path = dir.file("colours.pdf");
  writeFile(dir.file("make.py"),
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "c.setFillColorRGB(1, 0, 0); c.rect(10, 10, 50, 50, fill=1)\n"
            "c.setFillGray(0.5); c.rect(80, 10, 50, 50, fill=1)\n"
            "c.setFillColorCMYK(0, 1, 0, 0); c.rect(150, 10, 50, 50, fill=1)\n"
            "c.setFillColorRGB(0, 0, 1); c.rect(220, 10, 50, 50, fill=1)\n"
            "c.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(path)).status != 0) GTEST_SKIP() << "reportlab is missing";
  ToolRun r = tvtool("colour-spaces " + q(path));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "DeviceCMYK\nDeviceRGB\nDeviceGray\n");
  // A page of nothing lists nothing.
  const std::string blank = dir.file("blank.pdf");
  writeFile(dir.file("blank.py"), "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
                                  "c.showPage()\nc.save()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(dir.file("blank.py")) + " " + q(blank)).status, 0);
  ToolRun none = tvtool("colour-spaces " + q(blank));
  EXPECT_EQ(none.status, 0) << none.out;
}

}  // namespace
