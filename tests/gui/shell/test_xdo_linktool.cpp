// The Hyperlink tool of the real program, driven with xdotool as a user drives it: a rectangle
// dragged on page 1 opens the link properties dialog, "World Wide Web Link" is picked from its type
// list and an address typed, OK makes the link, Ctrl+S saves, and the saved file holds one /Link
// with that /URI over the dragged rectangle, passes qpdf's check and shows the page as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// "X Y" of a point as two numbers.
int xOf(const std::string& point) { return std::stoi(point.substr(0, point.find(' '))); }
int yOf(const std::string& point) { return std::stoi(point.substr(point.find(' ') + 1)); }

// xdotool steps that press at from, move there in steps (the program sees each move) and release.
std::string dragSteps(const std::string& from, const std::string& to) {
  const int x0 = xOf(from), y0 = yOf(from), x1 = xOf(to), y1 = yOf(to);
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++)
    steps += " mousemove " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) +
             " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1";
}

// The middle of a rectangle of the link dialog's state on the screen, as "X Y".
std::string dialogPoint(const std::string& state, const std::string& key) {
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) "
                           "// 2))(s['linkDialog']['" + key + "'])");
}

// The Link annotations of the first page of a file, from qpdf's JSON: one line each, "URI L B R T".
std::string firstPageLinks(const TempDir& dir, const std::string& pdf) {
  const std::string script = dir.file("links.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
            "objs = j['qpdf'][1]\n"
            "def get(v):\n"
            "    if isinstance(v, str) and v.endswith(' R'): v = objs['obj:' + v]['value']\n"
            "    return v\n"
            "page = get(j['pages'][0]['object'])\n"
            "for a in get(page.get('/Annots', [])):\n"
            "    a = get(a)\n"
            "    if a.get('/Subtype') != '/Link': continue\n"
            "    act = get(a.get('/A', {}))\n"
            "    uri = act.get('/URI', '')\n"
            "    uri = uri[2:] if uri.startswith('u:') or uri.startswith('b:') else uri\n"
            "    print(uri, ' '.join('%.2f' % x for x in get(a['/Rect'])))\n");
  return run("python3 " + q(script) + " " + q(pdf)).out;
}

// The pixels of page 1 (72 dpi, grey) that differ between two files, outside the rectangle of page
// points [l b r t] (widened by 2 pixels); -1 when a page could not be drawn.
int changedPixelsOutside(const TempDir& dir, const std::string& a, const std::string& b, const std::string& rect) {
  const std::string script = dir.file("diff.py");
  writeFile(script,
            "import subprocess, sys\n"
            "def page(path):\n"
            "    out = subprocess.run(['pdftoppm', '-r', '72', '-gray', '-f', '1', '-l', '1', path],\n"
            "                         capture_output=True).stdout\n"
            "    parts = out.split(maxsplit=4)\n"
            "    return int(parts[1]), int(parts[2]), parts[4]\n"
            "w, h, p = page(sys.argv[1])\n"
            "w2, h2, p2 = page(sys.argv[2])\n"
            "if (w, h) != (w2, h2) or not p: print(-1); sys.exit()\n"
            "l, bt, r, t = (float(x) for x in sys.argv[3].split())\n"
            "n = 0\n"
            "for y in range(h):\n"
            "    for x in range(w):\n"
            "        inside = l - 2 <= x <= r + 2 and (792 - t) - 2 <= y <= (792 - bt) + 2\n"
            "        if not inside and p[y * w + x] != p2[y * w + x]: n += 1\n"
            "print(n)\n");
  const std::string out = run("python3 " + q(script) + " " + q(a) + " " + q(b) + " " + q(rect)).out;
  return out.empty() ? -1 : std::stoi(out);
}

TEST(LinkToolXdo, ADraggedWebLinkIsSavedWithItsAddressOverTheRectangle) {
  if (!haveXdotool() || !have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "xdotool, xvfb-run, qpdf and pdftoppm are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("text.pdf");
  if (!makeWindowTestPdf(user.dir, "text", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string original = user.dir.file("original.pdf");
  ASSERT_EQ(run("cp " + q(pdf) + " " + q(original)).status, 0);
  // The Hyperlink tool's command once the view has drawn; the first save asks for the author.
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3160", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 6", 90))
      << readFile(state) << readFile(log);

  // The drag, and where its corners lie on page 1 in page points (612 x 792).
  const std::string from = screenPointOnPage(state, 0, 0.2, 0.3);
  const std::string to = screenPointOnPage(state, 0, 0.6, 0.4);
  ASSERT_FALSE(from.empty());
  ASSERT_FALSE(to.empty());
  const std::string toPage =
      "(lambda r: (lambda x, y: (612 * (x - s['frame']['x'] - r[0]) / (r[2] - r[0]), 792 - 792 * (y - s['frame']['y'] - "
      "r[1]) / (r[3] - r[1]))))(s['view']['pageRects'][s['view']['visiblePages'].index(0)])";
  const std::string expected =
      stateQuery(state, "(lambda f: '%.2f %.2f %.2f %.2f' % (f(" + std::to_string(xOf(from)) + ", " +
                            std::to_string(yOf(to)) + ") + f(" + std::to_string(xOf(to)) + ", " +
                            std::to_string(yOf(from)) + ")))(" + toPage + ")");
  ASSERT_EQ(xdo(state, dragSteps(from, to)).status, 0);
  ASSERT_TRUE(waitForState(state, "s['linkDialog'] and s['linkDialog']['typeRect']", 30)) << readFile(state);

  // The type list: its menu opens on the current entry, and the sixth entry is as many steps down
  // as lie between them. A menu that opened late took none of the keys: the pick is tried again.
  for (int attempt = 0; attempt < 3 && stateQuery(state, "s['linkDialog']['type']") != "5"; attempt++) {
    const int current = std::stoi(stateQuery(state, "s['linkDialog']['type']"));
    std::string keys = "mousemove " + dialogPoint(state, "typeRect") + " sleep 0.3 click 1 sleep " +
                       std::to_string(1 + attempt) + "";
    for (int i = current; i < 5; i++) keys += " key Down sleep 0.1";
    ASSERT_EQ(xdo(state, keys + " key Return").status, 0);
    if (!waitForState(state, "s['linkDialog'] and s['linkDialog']['type'] == 5 and s['linkDialog']['editRect']", 10))
      xdo(state, "key Escape");  // a menu still open goes
  }
  ASSERT_EQ(stateQuery(state, "s['linkDialog']['type']"), "5") << readFile(state);
  const std::string address = "https://example.org/docs?id=7&x=a;b";
  const std::string edit = dialogPoint(state, "editRect");
  ASSERT_EQ(xdo(state, "mousemove " + edit + " sleep 0.3 click 1 sleep 0.3 type --delay 20 " + q(address)).status, 0);
  ASSERT_TRUE(waitForState(state, "s['linkDialog']['text'] == " + q(address), 30)) << readFile(state);
  const std::string ok = dialogPoint(state, "okRect");
  ASSERT_EQ(xdo(state, "sleep 0.3 mousemove " + ok + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['linkDialog'] is None and s['document']['modified']", 30)) << readFile(state);

  // Ctrl+S on the page.
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ASSERT_EQ(xdo(state, "key ctrl+s").status, 0);
  ASSERT_TRUE(waitForState(state, "not s['document']['modified']", 120)) << readFile(state) << readFile(log);

  EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0) << run("qpdf --check " + q(pdf)).out;
  const std::string links = firstPageLinks(user.dir, pdf);
  ASSERT_EQ(std::count(links.begin(), links.end(), '\n'), 1) << links;
  ASSERT_EQ(links.rfind(address + " ", 0), 0u) << links;
  const std::string rect = links.substr(address.size() + 1, links.find('\n') - address.size() - 1);
  std::istringstream got(rect), want(expected);
  for (int i = 0; i < 4; i++) {
    double g = 0, w = 0;
    got >> g;
    want >> w;
    EXPECT_NEAR(g, w, 1.0) << "rect " << rect << " expected " << expected;
  }
  EXPECT_EQ(changedPixelsOutside(user.dir, original, pdf, rect), 0);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
