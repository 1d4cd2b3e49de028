// tvtool highlight: one Highlight annotation over the rectangles of marked lines, saved and judged by
// qpdf (the file, and the annotation's QuadPoints and colour in its JSON) and pdftoppm (its
// appearance drawn yellow over the first line, and nothing outside the lines); and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

std::string pagePdf() {
  const std::string content = "0.2 g 20 250 180 12 re f 20 222 70 12 re f";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// "Subtype count-of-QuadPoints C" of each annotation of page 1 that has QuadPoints, from qpdf's JSON.
std::string quadSummary(const TempDir& dir, const std::string& pdf) {
  const std::string json = dir.file("out.json"), py = dir.file("summary.py");
  writeFile(py,
            "import json, sys\n"
            "d = json.load(open(sys.argv[1]))\n"
            "objs = d['qpdf'][1]\n"
            "for k, v in objs.items():\n"
            "    o = v.get('value') if isinstance(v, dict) else None\n"
            "    if isinstance(o, dict) and '/QuadPoints' in o:\n"
            "        print(o['/Subtype'], len(o['/QuadPoints']), ' '.join('%g' % c for c in o['/C']))\n");
  if (run("qpdf --json --json-output " + q(pdf) + " > " + q(json)).status != 0) return "qpdf failed";
  return runStdout("/usr/bin/python3 " + q(py) + " " + q(json)).out;
}

TEST(ToolHighlight, TwoLinesGiveOneHighlightThatOtherReadersSee) {
  if (!have("qpdf") || !exists("/usr/bin/python3")) GTEST_SKIP() << "qpdf and python3 are needed";
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, pagePdf());
  const ToolRun r = tvtool("highlight " + q(in) + " " + q(out) + " 1 20,250,200,262 20,222,90,234");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("highlight: 2 quadrilaterals"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(quadSummary(dir, out), "/Highlight 16 1 1 0\n");
  if (!have("pdftoppm")) return;
  // Drawn over the first line's rectangle; the page above the lines stays white.
  const Raster page = renderPdftoppm(dir, out, 1, "page");
  ASSERT_EQ(page.channels, 3);
  auto at = [&](int x, int y) {
    const size_t i = (size_t(300 - y) * page.width + x) * 3;
    return std::array<int, 3>{uint8_t(page.samples[i]), uint8_t(page.samples[i + 1]), uint8_t(page.samples[i + 2])};
  };
  const auto on = at(100, 256), above = at(100, 280);
  EXPECT_GT(on[0], on[2] + 20) << on[0] << " " << on[1] << " " << on[2];  // yellow over the grey
  EXPECT_EQ(above, (std::array<int, 3>{255, 255, 255}));
}

TEST(ToolHighlight, RefusesRectanglesAndValuesThatAreNotRight) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, pagePdf());
  for (const char* args : {" 1 20,250,200", " 1 200,250,20,262", " 1 20,250,200,nan", " 1 1,1,2,2 --opacity 0",
                           " 1 1,1,2,2 --colour 1,2,0", " 0 1,1,2,2"})
    EXPECT_EQ(tvtool("highlight " + q(in) + " " + q(out) + args).status, 2) << args;
  const ToolRun past = tvtool("highlight " + q(in) + " " + q(out) + " 2 1,1,2,2");
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.out.find("error"), std::string::npos) << past.out;
  EXPECT_FALSE(exists(out));
}

}  // namespace
