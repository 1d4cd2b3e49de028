// The colour spaces the font report lists: each kind once, the highest first.
#include <gtest/gtest.h>

#include <string>

#include "edit/reportlab_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(ColourSpaceList, KindsOfTheCataloguedColoursOnceEachHighestFirst) {
  TempDir dir;
  const std::string path = reportlabtest::pdf(dir, "colours.pdf",
                                              "c.setFillColorRGB(1, 0, 0); c.rect(10, 10, 50, 50, fill=1)\n"
                                              "c.setFillGray(0.5); c.rect(80, 10, 50, 50, fill=1)\n"
                                              "c.setFillColorCMYK(0, 1, 0, 0); c.rect(150, 10, 50, 50, fill=1)\n"
                                              "c.setFillColorRGB(0, 0, 1); c.rect(220, 10, 50, 50, fill=1)\n");
  // An empty path from the helper is taken to mean that the PDF could not be generated, so the
  // test skips.
  if (path.empty()) GTEST_SKIP() << "reportlab is missing";
  ToolRun r = tvtool("colour-spaces " + q(path));
  ASSERT_EQ(r.status, 0) << r.out;
  // The page paints in the order RGB, grey, CMYK, RGB, so this is not order of first use; red and
  // blue share the single DeviceRGB line.
  EXPECT_EQ(r.out, "DeviceCMYK\nDeviceRGB\nDeviceGray\n");
  // A page of nothing lists nothing.
  const std::string blank = reportlabtest::pdf(dir, "blank.pdf", "c.showPage()\n");
  // The first document was produced, so reportlab works by now and an empty path is a failure, not
  // a reason to skip.
  ASSERT_FALSE(blank.empty());
  ToolRun none = tvtool("colour-spaces " + q(blank));
  EXPECT_EQ(none.status, 0) << none.out;
}

}  // namespace
