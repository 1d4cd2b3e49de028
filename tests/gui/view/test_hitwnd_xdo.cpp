// Links clicked in the real program, driven by xdotool as a user's pointer: the hand tool over a
// pdflatex hyperref file's GoTo link goes to its page, the frame's Back button comes back, and a
// link that would run a script asks first and runs nothing on No.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// The screen point "X Y" of the middle of the index-th Link annotation of the first page, from the
// file's own /Rect and /MediaBox (read by qpdf) and the first page's place in the state. Empty when
// the first page is not the first one shown.
std::string linkPointOnScreen(const TempDir& dir, const std::string& statePath, const std::string& pdf, int index) {
  const std::string script = R"(
import json, subprocess, sys
s = json.load(open(sys.argv[1]))
d = json.loads(subprocess.run(["qpdf", "--json", sys.argv[2]], capture_output=True, check=True).stdout)
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
page = val(d["pages"][0]["object"])
links = [val(a) for a in page.get("/Annots", []) if val(a).get("/Subtype") == "/Link"]
x0, y0, x1, y1 = links[int(sys.argv[3])]["/Rect"]
bl, bb, br, bt = page["/MediaBox"]
v = s["view"]
if v["visiblePages"][0] != 0: sys.exit(1)
l, t, r, b = v["pageRects"][0]
fx = ((x0 + x1) / 2 - bl) / (br - bl)
fy = (bt - (y0 + y1) / 2) / (bt - bb)
print("%d %d" % (s["frame"]["x"] + l + (r - l) * fx, s["frame"]["y"] + t + (b - t) * fy))
)";
  const std::string py = dir.file("link_point.py");
  writeFile(py, script);
  ToolRun r = runStdout("/usr/bin/python3 " + q(py) + " " + q(statePath) + " " + q(pdf) + " " + std::to_string(index));
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.status == 0 ? r.out : std::string();
}

// The middle of a tool bar button of the frame on the screen, "X Y".
std::string toolOnScreen(const std::string& statePath, unsigned command) {
  return stateQuery(statePath, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
                               "(s['toolRects']['" + std::to_string(command) + "'])");
}

// Whether the display has the pointer at "X Y" within seconds.
bool pointerAt(const std::string& state, const std::string& at, double seconds) {
  const double end = monotonicSeconds() + seconds;
  const std::string want = "x:" + at.substr(0, at.find(' ')) + " y:" + at.substr(at.find(' ') + 1) + " ";
  do {
    if (xdo(state, "getmouselocation").out.rfind(want, 0) == 0) return true;
  } while (monotonicSeconds() < end && xdo(state, "sleep 0.2").status == 0);
  return false;
}

// A click at where() (recomputed from the state on every try: the layout may have moved) until
// effect(seconds) holds. The click waits until the pointer is seen there and, for a link, until
// a shown link window of the state holds the point: a press before the window is there goes to the
// page under it and is lost. A loaded machine may lose a click all the same, so it is repeated (up
// to three in all), but only while unchanged() says the one before had no effect at all: a first
// click that took effect late then shows as a second effect, never as a pass.
bool clickUntil(const std::string& state, const std::function<std::string()>& where, bool link,
                const std::function<bool(double)>& effect, const std::function<bool()>& unchanged) {
  for (int attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0 && !unchanged()) return false;
    const std::string at = where();
    if (at.empty()) continue;
    const std::string x = at.substr(0, at.find(' ')), y = at.substr(at.find(' ') + 1);
    if (link && !waitForState(state,
                              "any(l <= " + x + " - s['frame']['x'] < r and t <= " + y +
                                  " - s['frame']['y'] < b for l, t, r, b in s['viewObjects']['hitWindows'])",
                              30))
      continue;
    if (xdo(state, "mousemove " + at).status != 0 || !pointerAt(state, at, 10)) continue;
    if (xdo(state, "sleep 0.3 click 1").status != 0) return false;
    if (effect(30)) return true;
  }
  return false;
}

TEST(HitWindowsXdo, AClickFollowsALinkBackReturnsAndAScriptLinkRunsNothingOnNo) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  WindowUser user;
  const std::string files = user.dir.file("files");
  ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
  const ToolRun made = run("/usr/bin/python3 " + q(testFile("gui/view/link_producers.py")) + " " + q(files));
  if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string pdf = files + "/links.pdf";
  const std::string marker = files + "/marker.txt";
  // The hand tool is the user's default tool: the tool in which links are followed.
  const std::string config = user.home + "/.config/TaveloPDF";
  ASSERT_EQ(run("mkdir -p " + q(config)).status, 0);
  writeFile(config + "/Corvane PDF.cfg", "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\nDefault Tool =1;\n[-- END --]\n");
  // A desktop that runs what it is handed: were the script link followed, the marker would be made.
  const std::string bin = user.dir.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nexec \"$1\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char* path = getenv("PATH");
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_ANSWERS=no", "PATH=" + bin + ":" + (path ? path : "")});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  // The file asks for its outline: the page is placed where it stays once the pane has opened.
  ASSERT_TRUE(waitForState(state,
                           std::string(kViewSettled) + " and s['view']['mouseMode'] == 0 and "
                                                       "any(p['name'] == 'Bookmarks' and p['shown'] for p in s['panes'])",
                           90))
      << readFile(log);
  ASSERT_EQ(stateQuery(state, "s['view']['pageBox']"), "1 / 5");

  // The GoTo link of page 1 goes to page 3.
  ASSERT_FALSE(linkPointOnScreen(user.dir, state, pdf, 0).empty()) << readFile(state);
  auto onPage = [&](const char* box) {
    return [&state, box] { return stateQuery(state, "s['view']['pageBox']") == box; };
  };
  EXPECT_TRUE(clickUntil(
      state, [&] { return linkPointOnScreen(user.dir, state, pdf, 0); }, true,
      [&](double s) { return waitForState(state, "s['view']['pageBox'] == '3 / 5' and s['view']['currentPage'] == 2", s); },
      onPage("1 / 5")))
      << readFile(state) << readFile(log);

  // The frame's Back button returns to page 1.
  ASSERT_FALSE(toolOnScreen(state, 3401).empty()) << readFile(state);
  ASSERT_TRUE(clickUntil(
      state, [&] { return toolOnScreen(state, 3401); }, false,
      [&](double s) {
        return waitForState(state, std::string(kViewSettled) + " and s['view']['pageBox'] == '1 / 5' and s['view']['visiblePages'][0] == 0", s);
      },
      onPage("3 / 5")))
      << readFile(state) << readFile(log);

  // The script link asks before anything runs; No runs nothing and stays on the page.
  ASSERT_FALSE(linkPointOnScreen(user.dir, state, pdf, 1).empty()) << readFile(state);
  const std::string dialogs = user.state + "/dialogs.json";
  ASSERT_TRUE(clickUntil(
      state, [&] { return linkPointOnScreen(user.dir, state, pdf, 1); }, true,
      [&](double s) { return waitForFile(dialogs, s); }, [&] { return !exists(dialogs); }))
      << readFile(state) << readFile(log);
  EXPECT_TRUE(waitForState(dialogs, "len(s) == 1 and s[0]['answer'] == 'no' and 'marker.sh' in s[0]['texts'][0]", 30))
      << readFile(dialogs);
  EXPECT_FALSE(waitForFile(marker, 2)) << "the script ran";
  EXPECT_EQ(stateQuery(state, "s['view']['pageBox']"), "1 / 5");
}

}  // namespace
