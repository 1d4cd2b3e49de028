// The Link text tool in the real program, driven by xdotool as a user's pointer and keyboard: on a
// page that reportlab makes with three separate text blocks, the first of four lines, clicks on
// blocks 1, 2 and 3 chain them (numbered 1, 2, 3) and the text flows on from block to block; a
// click on a chained block takes it out; Ctrl+Z goes back step by step in the same tool; Delete
// forgets the chain; a block on another layer than the chain is refused with a message. Independent
// readers judge the saved files: pdftotext finds the words where the flow put them (or, after undo,
// where they stood), qpdf checks the file.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdftotext_words_testutil.h"

namespace {

// Block 1: four lines of Helvetica 12 set 12 points apart; blocks 2 and 3 one line each, far below.
bool makeBlocks(const TempDir& dir, const std::string& pdf) {
  const std::string script =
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
  const std::string py = dir.file("blocks.py");
  writeFile(py, script);
  return run("/usr/bin/python3 " + q(py) + " " + q(pdf)).status == 0 && exists(pdf);
}

// Two lines of Helvetica, the second inside a layer's marked content (written by hand: reportlab
// makes no layers).
bool makeLayers(const TempDir& dir, const std::string& pdf) {
  const std::string script =
      "import sys\n"
      "content = b'BT /F1 12 Tf 72 700 Td (Alpha box text.) Tj ET /OC /L1 BDC BT /F1 12 Tf 72 500 Td (Beta on a layer.) Tj ET EMC'\n"
      "objs = [b'<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /Order [5 0 R] >> >> >>',\n"
      "        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
      "        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> "
      "/Properties << /L1 5 0 R >> >> >>',\n"
      "        b'<< /Length %d >>\\nstream\\n' % len(content) + content + b'\\nendstream',\n"
      "        b'<< /Type /OCG /Name (Notes) >>', b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']\n"
      "out = b'%PDF-1.7\\n'; offs = []\n"
      "for i, o in enumerate(objs):\n"
      "    offs.append(len(out)); out += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
      "x = len(out)\n"
      "out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1) + b''.join(b'%010d 00000 n \\n' % o for o in offs)\n"
      "out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, x)\n"
      "open(sys.argv[1], 'wb').write(out)\n";
  const std::string py = dir.file("layers.py");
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

// The screen point over a place of page 1 given in page points (y up).
std::string onPage(const std::string& state, double x, double y) {
  return screenPointOnPage(state, 0, x / 612.0, (792.0 - y) / 792.0);
}

bool clickAndWait(const std::string& state, const std::string& at, const std::string& want) {
  return xdo(state, "mousemove " + at + " sleep 0.3 click 1").status == 0 && waitForState(state, want, 30);
}

bool keyAndWait(const std::string& state, const std::string& over, const std::string& key, const std::string& want) {
  return xdo(state, "mousemove " + over + " sleep 0.2 key " + key).status == 0 && waitForState(state, want, 30);
}

// The Link text tool's button; true once the view is in mode 9.
bool linkTextTool(const std::string& state) {
  if (!waitForState(state, std::string(kViewSettled) + " and '3167' in s['toolRects']", 90)) return false;
  const std::string button = stateQuery(state, "'%d %d' % (s['frame']['x'] + (s['toolRects']['3167'][0] + "
                                               "s['toolRects']['3167'][2]) // 2, s['frame']['y'] + "
                                               "(s['toolRects']['3167'][1] + s['toolRects']['3167'][3]) // 2)");
  if (button.empty() || xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 0.3").status != 0) return false;
  return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 9", 60);
}

std::string chainIs(int boxes) {
  return "s['textLink'] and s['textLink']['boxes'] == " + std::to_string(boxes) + " and s['view']['mouseMode'] == 9";
}

TEST(TextLinkXdo, ThreeBlocksClickedInTurnFlowAsOneAndUndoGivesThePageBack) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("blocks.pdf");
  if (!makeBlocks(user.dir, pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::vector<Word> original = words(pdf);
  ASSERT_EQ(original.size(), 31u);

  // The Link text tool from the start; the first save asks for the user's name.
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3167", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 9", 90))
      << readFile(state);
  const std::string block1 = onPage(state, 100, 703), block2 = onPage(state, 100, 503), block3 = onPage(state, 100, 303);

  // Block 1 chooses its chain; blocks 2 and 3 join it and are numbered in flow order.
  ASSERT_TRUE(clickAndWait(state, block1, chainIs(1))) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, block2, chainIs(2))) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, block3, chainIs(3))) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "[m[1] for m in s['textLink']['marks']]"), "[1, 2, 3]") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textLink']['story'].startswith('Alpha words') and s['textLink']['story'].rstrip().endswith('Gamma box text.')"),
            "True")
      << readFile(state);
  // The marks lie in flow order down the page.
  EXPECT_EQ(stateQuery(state, "(lambda m: m[0][3] < m[1][3] < m[2][3])(s['textLink']['marks'])"), "True");

  // A chained block clicked again leaves the chain; Ctrl+Z puts it back, in the same tool with the
  // whole chain chosen; two more take the links back, and the tool has block 1's chain again.
  ASSERT_TRUE(clickAndWait(state, block2, chainIs(2))) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "[m[1] for m in s['textLink']['marks']]"), "[1, 2]") << readFile(state);
  ASSERT_TRUE(keyAndWait(state, block2, "ctrl+z", chainIs(3))) << readFile(state) << readFile(log);
  ASSERT_TRUE(keyAndWait(state, block2, "ctrl+z sleep 1 key ctrl+z", chainIs(1))) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "s['textLink']['story'].rstrip().endswith('and a fourth at the end.')"), "True")
      << readFile(state);
  const std::string away = onPage(state, 400, 100);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0) << run("qpdf --check " + q(pdf)).out;
  const std::vector<Word> undone = words(pdf);
  ASSERT_EQ(undone.size(), original.size());
  for (size_t i = 0; i < original.size(); i++) {
    EXPECT_EQ(undone[i].text, original[i].text);
    EXPECT_NEAR(undone[i].xMin, original[i].xMin, 0.01) << original[i].text;
    EXPECT_NEAR(undone[i].yMin, original[i].yMin, 0.01) << original[i].text;
    EXPECT_NEAR(undone[i].xMax, original[i].xMax, 0.01) << original[i].text;
    EXPECT_NEAR(undone[i].yMax, original[i].yMax, 0.01) << original[i].text;
  }

  // Linked again and saved: block 1's last line flows into block 2, and block 2's text on into
  // block 3. Delete first forgets the chain (the links stay).
  ASSERT_TRUE(linkTextTool(state)) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, block1, chainIs(1))) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, block2, chainIs(2))) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, block3, chainIs(3))) << readFile(state) << readFile(log);
  ASSERT_TRUE(keyAndWait(state, block3, "Delete", chainIs(0) + " and s['textLink']['marks'] == []")) << readFile(state) << readFile(log);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0) << run("qpdf --check " + q(pdf)).out;
  const std::vector<Word> linked = words(pdf);
  // Block 1 holds its four lines at the page's own spacing: linked, they stay where they stood.
  EXPECT_NEAR(topOf(linked, "Alpha"), topOf(original, "Alpha"), 0.01);
  EXPECT_NEAR(topOf(linked, "fourth"), topOf(original, "fourth"), 0.01);
  EXPECT_NEAR(topOf(linked, "end."), topOf(original, "end."), 0.01);
  const std::string text = runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out;
  EXPECT_LT(text.find("here"), text.find("fourth")) << text;
  EXPECT_LT(text.find("fourth"), text.find("Beta")) << text;
}

TEST(TextLinkXdo, ABlockOnAnotherLayerIsRefusedAndTheChainStays) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("layers.pdf");
  ASSERT_TRUE(makeLayers(user.dir, pdf));
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3167"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 9", 90))
      << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, onPage(state, 100, 703), chainIs(1))) << readFile(state) << readFile(log);
  ASSERT_TRUE(clickAndWait(state, onPage(state, 100, 503), "len(s['messages']) == 1")) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "s['messages'][0].startswith('You cannot link text blocks from different layers.')"), "True")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textLink']['boxes']"), "1") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textLink']['story'].startswith('Alpha box text.')"), "True") << readFile(state);
}

}  // namespace
