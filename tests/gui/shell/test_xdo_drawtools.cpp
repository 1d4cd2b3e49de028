// The drawing tools of the real program, used with a pointer that xdotool moves on the program's
// display and saved with Ctrl+S: a square drawn with Shift, a line dragged at 45 degrees with
// Shift, and a Pen polygon closed on its first corner become paths of the saved page, a click
// without a drag becomes nothing, and the rest of the page is as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// One run of the program on a copy of the file with one drawing tool chosen (the program's tool
// bars show no drawing tools by default, so each tool gets a run of its own).
struct DrawRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state;
  std::string file;
  DrawRun(const std::string& from, unsigned toolCommand) {
    file = user.dir.file("page.pdf");
    run("cp " + q(from) + " " + q(file));
    window.emplace(startWindow(user, {file},
                               {"TAVELO_TEST_VIEW_COMMANDS=" + std::to_string(toolCommand),
                                "TAVELO_TEST_ANSWERS=form=Ada Lovelace"}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  // Ctrl+S over the page, and the program told to go once the file is written.
  bool save(const std::string& over) {
    if (!waitForState(state, "s['document']['modified']", 60)) return false;
    if (xdo(state, "mousemove " + over + " sleep 0.3 key ctrl+s").status != 0) return false;
    if (!waitForState(state, "not s['document']['modified']", 120)) return false;
    window.reset();
    return true;
  }
};

// "X Y" moved by dx, dy.
// A press at from, moves there in eight steps (each one seen by the program), and the release;
// keys (an xdotool key name) held throughout when given.
std::string dragSteps(const std::string& from, int dx, int dy, const std::string& keys = "") {
  std::string steps = "mousemove " + from + " sleep 0.3 ";
  if (!keys.empty()) steps += "keydown " + keys + " sleep 0.1 ";
  steps += "mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, dy * i / 8) + " sleep 0.1";
  steps += " sleep 0.2 mouseup 1 sleep 0.2";
  if (!keys.empty()) steps += " keyup " + keys;
  return steps;
}

// The paths the page's content draws after its text, one line each: "N x0 y0 x1 y1 ..." (N the
// number of points), from the file's QDF form.
std::string pathsOf(const TempDir& dir, const std::string& pdf) {
  const std::string qdf = dir.file("qdf.pdf");
  if (run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(qdf)).status > 3) return "qpdf failed";
  const std::string script = dir.file("paths.py");
  writeFile(script,
            "import re, sys\n"
            "text = open(sys.argv[1], 'rb').read().decode('latin-1')\n"
            "for block in re.findall(r'\\n((?:[-0-9. ]+ [ml]\\n)+)h?\\n?[SfB]', text):\n"
            "    pts = re.findall(r'([-0-9.]+) ([-0-9.]+) [ml]', block)\n"
            "    print(len(pts), ' '.join('%s %s' % p for p in pts))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(qdf)).out;
}

// The largest difference of gray levels between two renderings of page 1, in the top fifth of the
// page (where no shape was drawn).
int topDifference(const TempDir& dir, const std::string& a, const std::string& b) {
  for (const auto& [pdf, out] : {std::pair{a, "a"}, std::pair{b, "b"}})
    if (run("pdftoppm -gray -r 36 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(dir.file(out))).status != 0) return 999;
  const std::string script = dir.file("compare.py");
  writeFile(script,
            "import sys\n"
            "def pgm(p):\n"
            "    d = open(p, 'rb').read().split(b'\\n', 3)\n"
            "    w, h = map(int, d[1].split())\n"
            "    return w, h, d[3]\n"
            "wa, ha, pa = pgm(sys.argv[1]); wb, hb, pb = pgm(sys.argv[2])\n"
            "if (wa, ha) != (wb, hb): print(999); sys.exit()\n"
            "n = wa * (ha // 5)\n"
            "print(max(abs(x - y) for x, y in zip(pa[:n], pb[:n])))\n");
  const ToolRun r = run("/usr/bin/python3 " + q(script) + " " + q(dir.file("a.pgm")) + " " + q(dir.file("b.pgm")));
  return r.status == 0 && !r.out.empty() ? std::stoi(r.out) : 999;
}

TEST(XdoDrawTools, ShapesDrawnWithThePointerAreSavedAsPathsAndAClickDrawsNothing) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  TempDir dir;
  const std::string original = dir.file("text.pdf");
  if (!makeWindowTestPdf(dir, "text", original)) GTEST_SKIP() << "reportlab is not installed";
  const std::string settled = std::string(kViewSettled) + " and s['view']['mouseMode'] == ";
  std::string file = original;

  {
    // Rectangle: a click draws nothing; a drag 120 pixels right and 70 down with Shift is a square.
    DrawRun rect(file, 3404);
    ASSERT_TRUE(waitForState(rect.state, settled + "17", 90)) << readFile(rect.state) << rect.log();
    const std::string at = screenPointOnPage(rect.state, 0, 0.3, 0.45);
    ASSERT_FALSE(at.empty());
    ASSERT_EQ(xdo(rect.state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.5").status, 0);
    ASSERT_EQ(xdo(rect.state, dragSteps(at, 120, 70, "shift")).status, 0);
    ASSERT_TRUE(rect.save(offsetPoint(at, 0, -100))) << readFile(rect.state) << rect.log();
    EXPECT_EQ(stateQuery(rect.state, "s['messages']"), "[]");
    file = dir.file("rect.pdf");
    run("cp " + q(rect.file) + " " + q(file));
  }
  {
    // Line: 50 pixels right and 50 up with Shift.
    DrawRun line(file, 3405);
    ASSERT_TRUE(waitForState(line.state, settled + "18", 90)) << readFile(line.state) << line.log();
    const std::string at = screenPointOnPage(line.state, 0, 0.6, 0.6);
    ASSERT_FALSE(at.empty());
    ASSERT_EQ(xdo(line.state, dragSteps(at, 50, -50, "shift")).status, 0);
    ASSERT_TRUE(line.save(offsetPoint(at, 0, -100))) << readFile(line.state) << line.log();
    file = dir.file("line.pdf");
    run("cp " + q(line.file) + " " + q(file));
  }
  {
    // Pen: three corners, then a click on the first closes the shape.
    DrawRun pen(file, 3407);
    ASSERT_TRUE(waitForState(pen.state, settled + "20", 90)) << readFile(pen.state) << pen.log();
    const std::string first = screenPointOnPage(pen.state, 0, 0.3, 0.7);
    ASSERT_FALSE(first.empty());
    std::string clicks;
    for (const std::string& corner : {first, offsetPoint(first, 100, 0), offsetPoint(first, 50, 80), first})
      clicks += "mousemove " + offsetPoint(corner, 0, -3) + " sleep 0.2 mousemove " + corner + " sleep 0.3 click 1 sleep 0.6 ";
    ASSERT_EQ(xdo(pen.state, clicks).status, 0);
    ASSERT_TRUE(pen.save(offsetPoint(first, 0, -150))) << readFile(pen.state) << pen.log();
    file = dir.file("pen.pdf");
    run("cp " + q(pen.file) + " " + q(file));
  }

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  // Three shapes more than the page had and no more: the square, the line and the closed polygon,
  // in that order, after what the page drew before.
  const std::string before = pathsOf(dir, original), paths = pathsOf(dir, file);
  const std::string script = dir.file("judge.py");
  writeFile(script,
            "import sys\n"
            "rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]\n"
            "old = [l for l in open(sys.argv[2]) if l.strip()]\n"
            "if len(rows) != len(old) + 3: print('paths: %d after %d' % (len(rows), len(old))); sys.exit()\n"
            "sq, ln, pg = rows[-3:]\n"
            "xs, ys = sq[1::2], sq[2::2]\n"
            "w, h = max(xs) - min(xs), max(ys) - min(ys)\n"
            "print('square' if sq[0] == 5 and h > 20 and abs(w - h) < 1.01 and (xs[0], ys[0]) == (xs[-1], ys[-1]) else 'not a square %r' % sq)\n"
            "dx, dy = ln[3] - ln[1], ln[4] - ln[2]\n"
            "print('45' if ln[0] == 2 and dx > 20 and abs(dx - dy) < 0.01 else 'not 45 %r' % ln)\n"
            "print('closed' if pg[0] == 4 and (pg[1], pg[2]) == (pg[-2], pg[-1]) else 'not closed %r' % pg)\n");
  writeFile(dir.file("paths.txt"), paths);
  writeFile(dir.file("before.txt"), before);
  EXPECT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(dir.file("paths.txt")) + " " + q(dir.file("before.txt"))).out,
            "square\n45\nclosed\n")
      << paths;
  EXPECT_EQ(topDifference(dir, original, file), 0);
}

}  // namespace
