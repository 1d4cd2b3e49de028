// tvtool flow --autofit over a chain of linked boxes, judged by pdftotext's word boxes and qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

using pdftotextwords::Word;

// The words of page 1 as pdftotext finds them.
std::vector<Word> pageWords(const std::string& file) { return pdftotextwords::read(file, {1, false}); }

std::string firstWords(const std::string& path, int n) {
  std::istringstream in(readFile(path));
  std::string out;
  for (std::string w; n-- > 0 && in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A box as tvtool takes it: lower-left corner and size, in points from the page's bottom.
struct Box {
  double x, y, w, h;
  bool holds(const Word& word, double pageHeight) const {
    double top = pageHeight - (y + h), bottom = pageHeight - y;
    return word.xMin >= x - 0.5 && word.xMax <= x + w + 0.5 && word.yMin >= top - 0.5 && word.yMax <= bottom + 0.5;
  }
  std::string arg() const {
    std::ostringstream s;
    s << x << ',' << y << ',' << w << ',' << h;
    return s.str();
  }
};

// 150 words at 12 points need more than the two boxes beside each other: the chain shrinks as one
// story until every word lies inside one of its boxes, and the boxes read in order give the text.
TEST(ToolFlowAutofit, ALinkedChainShrinksUntilEveryWordLiesInItsBoxes) {
  const char* gpl = "/usr/share/common-licenses/GPL-3";
  if (!exists(gpl)) GTEST_SKIP() << "needs " << gpl;
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf"), text = dir.file("t.txt");
  constexpr double kPageHeight = 792;
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice /Times-Roman 12 selectfont 72 72 moveto"
                               " (A page of a real file) show showpage")
                .status,
            0);
  const std::string source = firstWords(gpl, 150);
  writeFile(text, source + "\n");
  const Box boxes[] = {{72, 400, 200, 150}, {300, 400, 200, 100}};
  ToolRun r = tvtool("flow " + q(in) + " " + q(out) + " 1 --box " + boxes[0].arg() + " --link-box " + boxes[1].arg() +
                     " --text " + q(text) + " --align start --no-hyphenate --autofit shrink");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_NE(r.out.find("overset: no"), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(text scale: ([0-9.]+))"))) << r.out;
  EXPECT_LT(std::stod(m[1]), 0.95);

  std::vector<Word> inBox[2];
  for (const Word& w : pageWords(out)) {
    if (w.yMin > kPageHeight - 100) continue;  // the page's own line
    int at = boxes[0].holds(w, kPageHeight) ? 0 : boxes[1].holds(w, kPageHeight) ? 1 : -1;
    ASSERT_GE(at, 0) << w.text << " at " << w.xMin << "," << w.yMin << " lies outside both boxes";
    inBox[at].push_back(w);
  }
  std::vector<std::string> read(2);
  for (int b = 0; b < 2; b++) {
    std::stable_sort(inBox[b].begin(), inBox[b].end(), [](const Word& p, const Word& n) {
      return std::fabs(p.yMin - n.yMin) > 1 ? p.yMin < n.yMin : p.xMin < n.xMin;
    });
    for (const Word& w : inBox[b]) read[b] += (read[b].empty() ? "" : " ") + w.text;
  }
  EXPECT_FALSE(read[1].empty()) << "the text should run on into the second box";
  EXPECT_EQ(read[0] + " " + read[1], source);
}

}  // namespace
