// The Crop tool of the real program on a page turned by /Rotate 90, used with a pointer that
// xdotool moves: a rectangle dragged out and confirmed with Enter reaches the crop dialog in the
// page's own coordinates, within a point of where the pointer went; OK crops the page to it, and
// Ctrl+S still saves a file that qpdf accepts and that poppler shows cropped.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// "X Y" moved by dx, dy.
TEST(XdoCropTool, ACropDraggedOnATurnedPageReachesTheDialogInPagePointsAndTheFileStillSaves) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  WindowUser user;
  const std::string text = user.dir.file("text.pdf"), file = user.dir.file("turned.pdf");
  if (!makeWindowTestPdf(user.dir, "text", text)) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(run("qpdf --rotate=+90:1 " + q(text) + " " + q(file)).status, 0);
  const std::string state = user.statePath();
  std::optional<Child> window;
  // The crop dialog is answered OK; the first save asks for the author's name.
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_VIEW_COMMANDS=3157", "TAVELO_TEST_ANSWERS=ok;form=Ada Lovelace"}));
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 8", 90))
      << readFile(state) << readFile(log);

  // The page as shown: its frame rectangle (pixels) and width in points (792 once turned).
  const std::string rect = stateQuery(state, "' '.join(map(str, s['view']['pageRects'][0]))");
  ASSERT_FALSE(rect.empty());
  const std::string from = screenPointOnPage(state, 0, 0.25, 0.2);
  const int dx = 240, dy = 150;
  ASSERT_FALSE(from.empty());
  // The keys go to the window under the pointer; the drag's moves are each seen by the program.
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, dy * i / 8) + " sleep 0.1";
  steps += " sleep 0.2 mouseup 1 sleep 0.5 key Return";
  ASSERT_EQ(xdo(state, steps).status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['dialogs']) >= 1 and s['document']['modified']", 60))
      << readFile(state) << readFile(log);

  // What the dialog said it received, against the dragged pixels turned into the page's own
  // points: on a page turned a quarter clockwise, own x grows downwards on the screen and own y
  // to the right, both from the shown top-left corner.
  const std::string script = user.dir.file("judge.py");
  writeFile(script,
            "import json, re, sys\n"
            "s = json.load(open(sys.argv[1]))\n"
            "l, t, r, b = map(float, sys.argv[2].split())\n"
            "fx, fy, dx, dy = 0.25, 0.2, float(sys.argv[3]), float(sys.argv[4])\n"
            "scale = (r - l) / 792.0\n"
            "x0, y0 = (r - l) * fx, (b - t) * fy\n"
            "want = [y0 / scale, x0 / scale, (y0 + dy) / scale, (x0 + dx) / scale]\n"
            "texts = [x for d in s['dialogs'] for x in d['texts'] if x.startswith('Crop rectangle')]\n"
            "if not texts: print('no rectangle: %r' % s['dialogs']); sys.exit()\n"
            "got = list(map(float, texts[0].split(':')[1].split()))\n"
            "print('within 1pt' if all(abs(g - w) <= 1.0 for g, w in zip(got, want)) else 'got %r want %r' % (got, want))\n"
            "print(' '.join('%.3f' % v for v in got))\n");
  const ToolRun judged = run("/usr/bin/python3 " + q(script) + " " + q(state) + " " + q(rect) + " " +
                             std::to_string(dx) + " " + std::to_string(dy));
  ASSERT_EQ(judged.out.substr(0, judged.out.find('\n')), "within 1pt") << judged.out << readFile(state);
  const std::string received = judged.out.substr(judged.out.find('\n') + 1);

  // Ctrl+S with the pointer over the page; the program goes once the file is written.
  ASSERT_EQ(xdo(state, "mousemove " + offsetPoint(from, 0, -40) + " sleep 0.3 key ctrl+s").status, 0);
  ASSERT_TRUE(waitForState(state, "not s['document']['modified']", 120)) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  // The saved CropBox is the rectangle the dialog got (within a point), and the page keeps its turn.
  const std::string boxes = user.dir.file("boxes.py");
  writeFile(boxes,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "objs = j.get('objects') or j['qpdf'][1]\n"
            "page = [v.get('value', v) for v in objs.values() if isinstance(v.get('value', v), dict) and v.get('value', v).get('/Type') == '/Page'][0]\n"
            "want = list(map(float, sys.argv[2].split()))\n"
            "box = page.get('/CropBox')\n"
            "print('rotate', page.get('/Rotate'))\n"
            "print('cropbox ok' if box and all(abs(float(a) - b) <= 1.0 for a, b in zip(box, want)) else 'cropbox %r want %r' % (box, want))\n");
  EXPECT_EQ(run("/usr/bin/python3 " + q(boxes) + " " + q(file) + " " + q(received)).out, "rotate 90\ncropbox ok\n");
  // poppler shows the cropped page: at 72 dpi its picture (of the CropBox) is the rectangle's size,
  // turned.
  ASSERT_EQ(run("pdftoppm -cropbox -r 72 -f 1 -l 1 -singlefile -gray " + q(file) + " " + q(user.dir.file("shown"))).status, 0);
  const std::string size = run("/usr/bin/python3 -c " +
                               q("import sys; d = open(sys.argv[1], 'rb').read().split(b'\\n', 3); print(d[1].decode())") +
                               " " + q(user.dir.file("shown.pgm")))
                               .out;
  const std::string sizeCheck = user.dir.file("size.py");
  writeFile(sizeCheck,
            "import sys\n"
            "w, h = map(int, sys.argv[1].split())\n"
            "l, b, r, t = map(float, sys.argv[2].split())\n"
            "print('cropped' if abs(w - (t - b)) <= 2 and abs(h - (r - l)) <= 2 else 'shown %dx%d for %r' % (w, h, sys.argv[2]))\n");
  EXPECT_EQ(run("/usr/bin/python3 " + q(sizeCheck) + " " + q(size) + " " + q(received)).out, "cropped\n");
}

}  // namespace
