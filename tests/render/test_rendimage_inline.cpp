// Inline images through every filter an inline image may use (abbreviated names and full ones,
// chains, and data that ends before the last row), drawn by "tvtool render" as pdftoppm draws them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "render/render_testutil.h"

namespace {

TEST(RenderInlineImage, EveryFilterIsDrawnAsPdftoppmDrawsIt) {
  TempDir dir;
  ToolRun made = run(std::string(textfixtures::kPython) + " " + q(testFile("render/inline_image_pages.py")) + " " +
                     q(dir.path));
  ASSERT_EQ(made.status, 0) << made.out;
  std::istringstream names(made.out);
  int pages = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty()) continue;
    pages++;
    std::string pdf = dir.file(name + ".pdf"), ours = dir.file(name + ".png"), peer = dir.file(name + "-peer.png");
    ToolRun r = rendertest::renderOurs(pdf, 1, 72, ours);
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << name << ": " << r.out;
    ASSERT_EQ(rendertest::renderPoppler(pdf, 1, 72, peer).status, 0) << name;
    rendertest::Agreement a = rendertest::compare(ours, peer);
    // A skewed picture's edges are stepped where pdftoppm smooths them (a whole picture as much as
    // one cut short): its bound is that of smoothed effects.
    double minPsnr = name.find("skewed") != std::string::npos ? rendertest::kMinPsnrEffects : rendertest::kMinPsnr;
    EXPECT_TRUE(rendertest::meetsBounds(a, minPsnr)) << name << ": " << a;
  }
  EXPECT_EQ(pages, 18);
}

}  // namespace
