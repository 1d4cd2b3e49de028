// tvtool link-boxes, split-boxes and unlink-boxes on pages made at test time: linked, the text of
// the first block flows on through the next two (pdftotext finds it there); undone, the page reads
// as it was; split, each paragraph gets a block of its own and nothing moves; a block on a layer
// the chain is not on is refused with code 53. qpdf checks every file written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

// Block 1: four lines of Helvetica 12 set 12 points apart; blocks 2 and 3 one line each, far below.
const char kBlocks[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "c.setFont('Helvetica', 12)\n"
    "for i, t in enumerate(['Alpha words run along the first line', 'then a second line of the box',\n"
    "                       'and a third line here', 'and a fourth at the end.']):\n"
    "    c.drawString(72, 700 - 12 * i, t)\n"
    "c.drawString(72, 500, 'Beta box text.')\n"
    "c.drawString(72, 300, 'Gamma box text.')\n"
    "c.showPage()\n"
    "c.save()\n";

// One block of two paragraphs, each opening with an indent.
const char kParagraphs[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "c.setFont('Helvetica', 12)\n"
    "lines = [(90, 'First paragraph starts here and runs on'), (72, 'to its end.'),\n"
    "         (90, 'Second paragraph starts here and runs'), (72, 'on to its end.')]\n"
    "for i, (x, t) in enumerate(lines):\n"
    "    c.drawString(x, 700 - 14.4 * i, t)\n"
    "c.showPage()\n"
    "c.save()\n";

// Two lines of Helvetica, the second inside a layer's marked content (written by hand: reportlab
// makes no layers).
const char kLayers[] =
    "import sys\n"
    "def pdf(objs):\n"
    "    out = b'%PDF-1.7\\n'; offs = []\n"
    "    for i, o in enumerate(objs):\n"
    "        offs.append(len(out)); out += b'%d 0 obj\\n' % (i + 1) + o.encode() + b'\\nendobj\\n'\n"
    "    x = len(out)\n"
    "    out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1)\n"
    "    for o in offs: out += b'%010d 00000 n \\n' % o\n"
    "    out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, x)\n"
    "    return out\n"
    "content = 'BT /F1 12 Tf 72 700 Td (Alpha box text.) Tj ET /OC /L1 BDC BT /F1 12 Tf 72 500 Td (Beta on a layer.) Tj ET EMC'\n"
    "objs = ['<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /Order [5 0 R] >> >> >>',\n"
    "        '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
    "        '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> "
    "/Properties << /L1 5 0 R >> >> >>',\n"
    "        '<< /Length %d >>\\nstream\\n%s\\nendstream' % (len(content), content),\n"
    "        '<< /Type /OCG /Name (Notes) >>',\n"
    "        '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']\n"
    "open(sys.argv[1], 'wb').write(pdf(objs))\n";

bool make(const TempDir& dir, const char* script, const std::string& pdf) {
  const std::string py = dir.file("make.py");
  writeFile(py, script);
  return run("/usr/bin/python3 " + q(py) + " " + q(pdf)).status == 0 && exists(pdf);
}

using pdftotextwords::Word;

// The words of page 1, in pdftotext's reading order.
std::vector<Word> words(const std::string& pdf) { return pdftotextwords::read(pdf, {1, false}); }

// The top (pdftotext's yMin, from the page's top) of the first word with the text; -1 when none.
double topOf(const std::vector<Word>& list, const std::string& text) {
  for (const Word& w : list)
    if (w.text == text) return w.yMin;
  return -1;
}

void expectSameWords(const std::vector<Word>& got, const std::vector<Word>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_NEAR(got[i].xMin, want[i].xMin, 0.01) << want[i].text;
    EXPECT_NEAR(got[i].yMin, want[i].yMin, 0.01) << want[i].text;
    EXPECT_NEAR(got[i].xMax, want[i].xMax, 0.01) << want[i].text;
    EXPECT_NEAR(got[i].yMax, want[i].yMax, 0.01) << want[i].text;
  }
}

bool readers() { return have("pdftotext") && have("qpdf"); }

const char kPoints[] = " 1 99,703.5 99,504.4 99,303.8";

TEST(ToolLinkBoxes, LinkedBlocksKeepTheirLinesInPlaceAndUndoGivesThePageBack) {
  if (!readers()) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  TempDir dir;
  const std::string pdf = dir.file("blocks.pdf"), linked = dir.file("linked.pdf"), undone = dir.file("undone.pdf");
  if (!make(dir, kBlocks, pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::vector<Word> original = words(pdf);

  // As the window does it: the page's content written again after every step.
  ToolRun r = tvtool("link-boxes " + q(pdf) + kPoints + " --rewrite -o " + q(linked));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("point 1: boxes 1\npoint 2: boxes 2\npoint 3: boxes 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(linked)).status, 0);
  const std::vector<Word> after = words(linked);
  // Block 1 holds its four lines at the page's own spacing: linked, they stay where they stood.
  EXPECT_NEAR(topOf(after, "Alpha"), topOf(original, "Alpha"), 0.01);
  EXPECT_NEAR(topOf(after, "fourth"), topOf(original, "fourth"), 0.01) << r.out;
  EXPECT_NEAR(topOf(after, "end."), topOf(original, "end."), 0.01) << r.out;

  // Linked, one taken out again, and every step undone: the chain is block 1 alone and the page
  // reads as it did.
  r = tvtool("link-boxes " + q(pdf) + kPoints + " 99,504.4 --rewrite --undo -o " + q(undone));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("point 4: boxes 2\nundo 1: boxes 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("undo 3: boxes 1\nundone: 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(undone)).status, 0);
  expectSameWords(words(undone), original);
}

TEST(ToolLinkBoxes, SplitGivesEachParagraphABoxAndUnlinkFreesThemWithoutMovingText) {
  if (!readers()) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  TempDir dir;
  const std::string pdf = dir.file("paras.pdf"), split = dir.file("split.pdf"), apart = dir.file("apart.pdf");
  if (!make(dir, kParagraphs, pdf)) GTEST_SKIP() << "reportlab is not installed";
  ToolRun r = tvtool("split-boxes " + q(pdf) + " 1 100,703 -o " + q(split));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("boxes: 2\nbox 1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("box 2: "), std::string::npos) << r.out;
  EXPECT_GT(r.out.find("Second paragraph"), r.out.find("box 2: ")) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(split)).status, 0);
  expectSameWords(words(split), words(pdf));

  r = tvtool("unlink-boxes " + q(pdf) + " 1 100,703 -o " + q(apart));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("unlinked: 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(apart)).status, 0);
  expectSameWords(words(apart), words(pdf));
}

TEST(ToolLinkBoxes, RefusalsSayWhy) {
  TempDir dir;
  const std::string blocks = dir.file("blocks.pdf"), layers = dir.file("layers.pdf"), out = dir.file("out.pdf");
  if (!make(dir, kBlocks, blocks) || !make(dir, kLayers, layers)) GTEST_SKIP() << "reportlab is not installed";
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"link-boxes " + q(layers) + " 1 100,703 100,503 -o " + q(out), 1, "point 2: error 53: "},
      {"split-boxes " + q(blocks) + " 1 500,100 -o " + q(out), 1, "error 15: no text box at 500,100"},
      {"link-boxes " + q(blocks) + " 1 9x,1 -o " + q(out), 2, "a point is X,Y: 9x,1"},
      {"link-boxes " + q(blocks) + " 1 99,703.5", 2, "-o OUT is needed"},
      {"unlink-boxes " + q(blocks) + " 0 99,703.5 -o " + q(out), 2, "PAGE"},
      {"unlink-boxes " + q(blocks) + " 2 99,703.5 -o " + q(out), 1, "error"},
  };
  for (const Case& c : cases) {
    const ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(exists(out)) << "a refused step writes nothing";
}

}  // namespace
