// The comment tools of the real program, used with a pointer and keys that xdotool gives the
// program's display and saved with Ctrl+S, on a page made by reportlab at test time: the sticky
// note tool's click and a typed note become a Text annotation with its Popup and the typed
// Contents where the click was; the rectangle, ellipse, line, polygon and scribble tools make
// annotations of their kinds where they were dragged, red and 3 wide, which pdftoppm draws inside
// their rectangles; a click with a shape tool makes nothing, and Undo of an "add ..." step takes
// its shape away again; the stamp tool's click places the frame's stamp, "Approved", whose
// appearance pdftoppm draws. qpdf --check passes on every file saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// A letter page with a heading in black at its top: every other mark on it is a comment's.
bool makePage(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("page.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "c.setFont('Helvetica', 16)\n"
            "c.drawString(72, 740, 'Comments are added below')\n"
            "c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path)).status == 0 && exists(path);
}

// One run of the program on a copy of the file with one comment tool chosen, the author name in
// the profile (the tools ask for it first otherwise).
struct NoteToolRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state;
  std::string file;
  NoteToolRun(const std::string& from, unsigned toolCommand) {
    file = user.dir.file("page.pdf");
    run("cp " + q(from) + " " + q(file));
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
    writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=" + std::to_string(toolCommand)}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  bool save(const std::string& over) {
    if (!saveWithCtrlS(state, over)) return false;
    window.reset();
    return true;
  }
};

// A press at from, eight moves (each seen by the program) and the release; with bend the path
// bows sideways (a scribble).
std::string dragSteps(const std::string& from, int dx, int dy, int bend = 0) {
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) {
    const int side = bend * i * (8 - i) / 16;
    steps += " mousemove " + offsetPoint(from, dx * i / 8 + side, dy * i / 8) + " sleep 0.1";
  }
  return steps + " sleep 0.2 mouseup 1 sleep 0.5";
}

// A screen point ("X Y") as a point of the first page shown, in points with y up, as "x y": the
// page is 612 by 792 points and shown in its rectangle of the state.
std::string pagePointOf(const std::string& state, const std::string& screen) {
  const std::string x = screen.substr(0, screen.find(' ')), y = screen.substr(screen.find(' ') + 1);
  return stateQuery(state, "(lambda r: '%.3f %.3f' % ((" + x + " - s['frame']['x'] - r[0]) * 612.0 / (r[2] - r[0]), "
                           "792 - (" + y + " - s['frame']['y'] - r[1]) * 792.0 / (r[3] - r[1])))"
                           "(s['view']['pageRects'][0])");
}

// The pixels of the screen per point of the page shown.
double pixelsPerPoint(const std::string& state) {
  const std::string scale = stateQuery(state, "(lambda r: (r[2] - r[0]) / 612.0)(s['view']['pageRects'][0])");
  return scale.empty() ? 0 : std::stod(scale);
}

// The annotations of page 1 as qpdf reads them, one line each: subtype, rectangle, colour, border
// width, and for a Text note its Popup's presence and Contents, for a Stamp its Name; then for
// each drawn kind whether pdftoppm's 72-dpi picture has red pixels inside its rectangle, and the
// red pixels outside every rectangle.
std::string judge(const TempDir& dir, const std::string& pdf) {
  const std::string base = dir.file("judged");
  if (run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base)).status != 0) return "pdftoppm failed";
  const std::string script = dir.file("judge.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "objects = j['qpdf'][1]\n"
            "value = lambda v: objects['obj:' + v]['value'] if isinstance(v, str) and v.endswith(' R') else v\n"
            "d = open(sys.argv[2], 'rb').read().split(b'\\n', 3)\n"
            "w, h = map(int, d[1].split()); p = d[3]\n"
            "px = lambda x, y: p[3 * (w * y + x): 3 * (w * y + x) + 3]\n"
            "red = lambda c: c[0] > 150 and c[1] < 90 and c[2] < 90\n"
            "page = value(j['pages'][0]['object'])\n"
            "rects = []\n"
            "for ref in value(page.get('/Annots', [])):\n"
            "    a = value(ref)\n"
            "    kind = a['/Subtype']\n"
            "    if kind == '/Popup': continue\n"
            "    r = [float(v) for v in value(a['/Rect'])]\n"
            "    bs = value(a.get('/BS', {}))\n"
            "    extra = ''\n"
            "    if kind == '/Text': extra = ' popup=%s contents=%s' % ('/Popup' in a, value(a.get('/Contents', 'u:'))[2:])\n"
            "    if kind == '/Stamp':\n"
            "        x0, x1, y0, y1 = int(r[0]), int(r[2]), h - int(r[3]), h - int(r[1])\n"
            "        inked = sum(1 for y in range(max(y0, 0), min(y1, h)) for x in range(max(x0, 0), min(x1, w)) if px(x, y) != b'\\xff\\xff\\xff')\n"
            "        extra = ' name=%s drawn=%s' % (a.get('/Name'), inked > 50)\n"
            "    if kind in ('/Square', '/Circle', '/Line', '/Polygon', '/Ink'):\n"
            "        rects.append(r)\n"
            "        x0, x1, y0, y1 = int(r[0]), int(r[2]) + 1, h - int(r[3]) - 1, h - int(r[1])\n"
            "        inked = sum(1 for y in range(max(y0, 0), min(y1, h)) for x in range(max(x0, 0), min(x1, w)) if red(px(x, y)))\n"
            "        extra = ' C=%s W=%s drawn=%s' % (value(a.get('/C')), value(bs.get('/W')), inked > 20)\n"
            "    print(kind + ' ' + ' '.join('%.1f' % v for v in r) + extra)\n"
            "inside = lambda x, y: any(r[0] - 1 <= x + 0.5 <= r[2] + 1 and r[1] - 1 <= h - y - 0.5 <= r[3] + 1 for r in rects)\n"
            "print('red outside: %d' % sum(1 for y in range(h) for x in range(w) if red(px(x, y)) and not inside(x, y)))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(pdf) + " " + q(base + ".ppm")).out;
}

// The rectangle of the line of judge's output that starts with kind: left bottom right top.
std::vector<double> rectOf(const std::string& judged, const std::string& kind) {
  std::vector<double> out;
  const size_t at = judged.find(kind + " ");
  if (at == std::string::npos) return out;
  std::istringstream words(judged.substr(at + kind.size() + 1));
  for (int i = 0; i < 4; i++) {
    double v = 0;
    if (words >> v) out.push_back(v);
  }
  return out;
}

std::vector<double> numbersOf(const std::string& text) {
  std::istringstream words(text);
  std::vector<double> out;
  double v;
  while (words >> v) out.push_back(v);
  return out;
}

TEST(XdoNoteTools, AStickyNoteClickAndATypedNoteAreSavedAsATextNoteWithItsPopupWhereTheClickWas) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  if (!makePage(dir, original)) GTEST_SKIP() << "reportlab is not installed";
  NoteToolRun note(original, 3428);
  ASSERT_TRUE(waitForState(note.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 22", 90))
      << readFile(note.state) << note.log();
  const std::string at = screenPointOnPage(note.state, 0, 0.3, 0.4);
  ASSERT_FALSE(at.empty());
  const std::vector<double> click = numbersOf(pagePointOf(note.state, at));
  const double scale = pixelsPerPoint(note.state);
  ASSERT_EQ(click.size(), 2u);
  ASSERT_GT(scale, 0);
  // The click places the note; its pop-up takes the keys typed.
  ASSERT_EQ(xdo(note.state, "mousemove " + at + " sleep 0.3 click 1 sleep 1 type --delay 40 'Check the totals'").status, 0);
  ASSERT_TRUE(note.save(offsetPoint(at, 0, 150))) << readFile(note.state) << note.log();
  EXPECT_EQ(stateQuery(note.state, "s['messages']"), "[]");

  EXPECT_EQ(run("qpdf --check " + q(note.file)).status, 0) << run("qpdf --check " + q(note.file)).out;
  const std::string judged = judge(dir, note.file);
  EXPECT_NE(judged.find("/Text "), std::string::npos) << judged;
  EXPECT_NE(judged.find("popup=True contents=Check the totals"), std::string::npos) << judged;
  // The icon's top-left corner is 11 pixels up and left of the click, the click inside the icon.
  const std::vector<double> r = rectOf(judged, "/Text");
  ASSERT_EQ(r.size(), 4u) << judged;
  EXPECT_NEAR(r[0], click[0] - 11 / scale, 1) << judged;
  EXPECT_NEAR(r[3], click[1] + 11 / scale, 1) << judged;
  EXPECT_TRUE(r[0] < click[0] && click[0] < r[2] && r[1] < click[1] && click[1] < r[3]) << judged;
}

TEST(XdoNoteTools, TheShapeToolsDrawTheirKindsWhereDraggedAndAClickOrAnUndoneShapeLeavesNothing) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  if (!makePage(dir, original)) GTEST_SKIP() << "reportlab is not installed";
  const std::string settled = std::string(kViewSettled) + " and s['view']['mouseMode'] == ";
  // Each tool: its command, its mode, where its drag starts (fractions of the page) and the drag.
  const struct {
    unsigned command;
    int mode;
    const char* kind;
    double fx, fy;
    int dx, dy, bend;
  } tools[] = {{3426, 31, "/Square", 0.15, 0.25, 120, 60, 0},
               {3427, 32, "/Circle", 0.55, 0.25, 110, 70, 0},
               {3431, 35, "/Line", 0.15, 0.5, 130, 50, 0},
               {3430, 34, "/Ink", 0.55, 0.5, 100, 80, 40}};
  std::string file = original;
  std::vector<std::vector<double>> dragged;
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.kind);
    NoteToolRun shape(file, tool.command);
    ASSERT_TRUE(waitForState(shape.state, settled + std::to_string(tool.mode), 90))
        << readFile(shape.state) << shape.log();
    const std::string at = screenPointOnPage(shape.state, 0, tool.fx, tool.fy);
    ASSERT_FALSE(at.empty());
    std::vector<double> from = numbersOf(pagePointOf(shape.state, at));
    const std::vector<double> to = numbersOf(pagePointOf(shape.state, offsetPoint(at, tool.dx, tool.dy)));
    from.insert(from.end(), to.begin(), to.end());
    dragged.push_back(from);
    // A click first, away from the drag: nothing comes of it.
    ASSERT_EQ(xdo(shape.state, "mousemove " + offsetPoint(at, 0, 200) + " sleep 0.3 click 1 sleep 0.5").status, 0);
    ASSERT_EQ(xdo(shape.state, dragSteps(at, tool.dx, tool.dy, tool.bend)).status, 0);
    if (tool.mode == 32) {
      // A second ellipse, taken away again by Undo (Ctrl+Z) of its "add ellipse" step.
      ASSERT_EQ(xdo(shape.state, dragSteps(offsetPoint(at, 0, 120), 60, 40)).status, 0);
      ASSERT_EQ(xdo(shape.state, "sleep 0.3 key ctrl+z sleep 0.8").status, 0);
    }
    ASSERT_TRUE(shape.save(offsetPoint(at, 0, 200))) << readFile(shape.state) << shape.log();
    EXPECT_EQ(stateQuery(shape.state, "s['messages']"), "[]");
    file = dir.file(std::string(tool.kind + 1) + ".pdf");
    run("cp " + q(shape.file) + " " + q(file));
  }
  {
    // Polygon: three corners, the last one double-clicked.
    NoteToolRun polygon(file, 3429);
    ASSERT_TRUE(waitForState(polygon.state, settled + "33", 90)) << readFile(polygon.state) << polygon.log();
    const std::string first = screenPointOnPage(polygon.state, 0, 0.3, 0.75);
    ASSERT_FALSE(first.empty());
    const std::string second = offsetPoint(first, 120, 0), third = offsetPoint(first, 60, 70);
    std::vector<double> corners = numbersOf(pagePointOf(polygon.state, first));
    for (const std::string& p : {second, third}) {
      const std::vector<double> c = numbersOf(pagePointOf(polygon.state, p));
      corners.insert(corners.end(), c.begin(), c.end());
    }
    dragged.push_back(corners);
    ASSERT_EQ(xdo(polygon.state, "mousemove " + first + " sleep 0.3 click 1 sleep 0.5 mousemove " + second +
                                     " sleep 0.3 click 1 sleep 0.5 mousemove " + third +
                                     " sleep 0.3 click --repeat 2 --delay 60 1 sleep 0.8")
                  .status,
              0);
    ASSERT_TRUE(polygon.save(offsetPoint(first, 0, -200))) << readFile(polygon.state) << polygon.log();
    EXPECT_EQ(stateQuery(polygon.state, "s['messages']"), "[]");
    file = dir.file("polygon.pdf");
    run("cp " + q(polygon.file) + " " + q(file));
  }

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string judged = judge(dir, file);
  // One of each kind, in the order drawn, red and 3 wide, each drawn inside its rectangle, and
  // nothing red anywhere else (the click and the undone ellipse left nothing).
  std::string kinds;
  for (const std::string kind : {"/Square", "/Circle", "/Line", "/Ink", "/Polygon"}) {
    const size_t at = judged.find(kind + " ");
    ASSERT_NE(at, std::string::npos) << kind << "\n" << judged;
    const std::string line = judged.substr(at, judged.find('\n', at) - at);
    EXPECT_NE(line.find("C=[1, 0, 0] W=3 drawn=True"), std::string::npos) << line;
    kinds += kind;
  }
  EXPECT_EQ(std::count(judged.begin(), judged.end(), '\n'), 6) << judged;
  EXPECT_NE(judged.find("red outside: 0"), std::string::npos) << judged;
  // The rectangles: a square's and an ellipse's are the rectangle dragged; a line, a scribble and
  // a polygon reach half the border's width past their points.
  for (size_t i = 0; i < 5; i++) {
    const char* kind = i == 0 ? "/Square" : i == 1 ? "/Circle" : i == 2 ? "/Line" : i == 3 ? "/Ink" : "/Polygon";
    SCOPED_TRACE(std::string(kind) + "\n" + judged);
    const std::vector<double> r = rectOf(judged, kind);
    ASSERT_EQ(r.size(), 4u);
    const std::vector<double>& p = dragged[i];
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (size_t k = 0; k + 1 < p.size(); k += 2) {
      left = std::min(left, p[k]), right = std::max(right, p[k]);
      bottom = std::min(bottom, p[k + 1]), top = std::max(top, p[k + 1]);
    }
    if (i < 2) {
      EXPECT_NEAR(r[0], left, 1);
      EXPECT_NEAR(r[1], bottom, 1);
      EXPECT_NEAR(r[2], right, 1);
      EXPECT_NEAR(r[3], top, 1);
      continue;
    }
    // The points inside, and no more than the stroke's half width (1.5) around them; a scribble
    // bows sideways past its ends.
    EXPECT_TRUE(r[0] <= left + 1 && (i == 3 || r[0] >= left - 2.5)) << r[0];
    EXPECT_TRUE(r[2] >= right - 1 && (i == 3 || r[2] <= right + 2.5)) << r[2];
    EXPECT_TRUE(r[1] <= bottom + 1 && r[1] >= bottom - 2.5) << r[1];
    EXPECT_TRUE(r[3] >= top - 1 && r[3] <= top + 2.5) << r[3];
  }
}

TEST(XdoNoteTools, TheStampToolPlacesTheFramesStampApprovedWhichPdftoppmDraws) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  if (!makePage(dir, original)) GTEST_SKIP() << "reportlab is not installed";
  NoteToolRun stamp(original, 3432);
  ASSERT_TRUE(waitForState(stamp.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 36", 90))
      << readFile(stamp.state) << stamp.log();
  const std::string at = screenPointOnPage(stamp.state, 0, 0.3, 0.4);
  ASSERT_FALSE(at.empty());
  const std::vector<double> click = numbersOf(pagePointOf(stamp.state, at));
  ASSERT_EQ(xdo(stamp.state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.8").status, 0);
  ASSERT_TRUE(stamp.save(offsetPoint(at, 0, 200))) << readFile(stamp.state) << stamp.log();
  EXPECT_EQ(stateQuery(stamp.state, "s['messages']"), "[]");
  EXPECT_EQ(run("qpdf --check " + q(stamp.file)).status, 0) << run("qpdf --check " + q(stamp.file)).out;
  const std::string judged = judge(dir, stamp.file);
  EXPECT_NE(judged.find("name=/Approved drawn=True"), std::string::npos) << judged;
  // Its top-left corner where the click was.
  const std::vector<double> r = rectOf(judged, "/Stamp");
  ASSERT_EQ(r.size(), 4u) << judged;
  EXPECT_NEAR(r[0], click[0], 1) << judged;
  EXPECT_NEAR(r[3], click[1], 1) << judged;
}

}  // namespace
