// Driving the real program with xdotool, as a user's pointer and keyboard do: the display and its
// authority come from the state the program writes (TAVELO_TEST_STATE), and places on a page are
// turned into screen pixels from the page rectangles in that state (frame pixels, the frame at
// its screen place). Without a window manager the pointer's window takes the keys, so a test
// moves the pointer over the page before typing.
#pragma once
#include <string>

#include "gui/shell/window_testutil.h"

// The view has drawn and what its opening posted (default zoom, start page) is done: input sent
// before this may be undone by the opening.
inline const char* kViewSettled =
    "s.get('view') and s['view']['fullyDrawn'] and s['view']['visiblePages'] and s['driver'] == 'drawn'";

inline bool haveXdotool() { return have("xdotool") && have("xvfb-run") && exists("/usr/bin/python3"); }

// Runs xdotool with args (its own syntax, already quoted for the shell) on the program's display.
inline ToolRun xdo(const std::string& statePath, const std::string& args) {
  const std::string display = stateQuery(statePath, "s['process']['display']");
  const std::string authority = stateQuery(statePath, "s['process']['xauthority']");
  if (display.empty()) return ToolRun{1, "no display in the state"};
  // A window searched for with --sync that never comes ends the call, not the test program.
  return run("DISPLAY=" + q(display) + " XAUTHORITY=" + q(authority) + " timeout 180 xdotool " + args);
}

// A point of the frame picture (frame pixels) on the screen, as "X Y"; empty without a state.
inline std::string screenPointOfFrame(const std::string& statePath, int x, int y) {
  return stateQuery(statePath, "'%d %d' % (s['frame']['x'] + " + std::to_string(x) + ", s['frame']['y'] + " +
                                   std::to_string(y) + ")");
}

// The point of the index-th visible page at fractions (fx from its left edge, fy from its top edge)
// of its rectangle as shown, on the screen, as "X Y"; empty when that page is not shown.
inline std::string screenPointOnPage(const std::string& statePath, int index, double fx, double fy) {
  return stateQuery(statePath, "(lambda r: '%d %d' % (s['frame']['x'] + r[0] + (r[2] - r[0]) * " + std::to_string(fx) +
                                   ", s['frame']['y'] + r[1] + (r[3] - r[1]) * " + std::to_string(fy) +
                                   "))(s['view']['pageRects'][" + std::to_string(index) + "])");
}

// The middle of the view's canvas on the screen, as "X Y".
inline std::string screenPointOfCanvas(const std::string& statePath) {
  return stateQuery(statePath,
                    "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
                    "(s['view']['canvasRect'])");
}

// A click in the middle of the canvas gives it the keyboard, as it does for a user; true once the
// state says the canvas has the focus.
inline bool clickCanvasForKeys(const std::string& statePath) {
  const std::string at = screenPointOfCanvas(statePath);
  return !at.empty() && xdo(statePath, "mousemove " + at + " click 1").status == 0 &&
         waitForState(statePath, "s['view']['focus']", 30);
}

// ---- Pointer moves

// A screen point "X Y" moved by dx, dy pixels.
inline std::string offsetPoint(const std::string& point, int dx, int dy) {
  return std::to_string(std::stoi(point.substr(0, point.find(' '))) + dx) + " " +
         std::to_string(std::stoi(point.substr(point.find(' ') + 1)) + dy);
}

// A press at from, eight moves by dx, dy in all (each seen by the program) and the release.
inline std::string dragSteps(const std::string& from, int dx, int dy) {
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, dy * i / 8) + " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1 sleep 0.5";
}

// ---- Objects on the page, saved and judged in the file

// The box's bounds in points ("left bottom right top", y up) on page 1 of a file: the blue pixels
// of a 72-dpi rendering.
inline std::string blueBox(const TempDir& dir, const std::string& pdf) {
  const std::string base = dir.file("box");
  if (run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base)).status != 0) return "pdftoppm failed";
  const std::string script = dir.file("box.py");
  writeFile(script,
            "import sys\n"
            "d = open(sys.argv[1], 'rb').read().split(b'\\n', 3)\n"
            "w, h = map(int, d[1].split()); p = d[3]\n"
            "xs, ys = [], []\n"
            "for y in range(h):\n"
            "    row = p[3 * w * y: 3 * w * (y + 1)]\n"
            "    for x in range(w):\n"
            "        if row[3 * x] < 60 and row[3 * x + 1] < 60 and row[3 * x + 2] > 200: xs.append(x); ys.append(y)\n"
            "print('%d %d %d %d' % (min(xs), h - max(ys) - 1, max(xs) + 1, h - min(ys)) if xs else 'none')\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(base + ".ppm")).out;
}

// After a save the document is opened again in the start tool: the Object tool's button chooses it.
inline bool objectToolAgain(const std::string& state) {
  if (!waitForState(state, kViewSettled, 90)) return false;
  const std::string button = stateQuery(state, "'%d %d' % (s['frame']['x'] + (s['toolRects']['3163'][0] + "
                                               "s['toolRects']['3163'][2]) // 2, s['frame']['y'] + "
                                               "(s['toolRects']['3163'][1] + s['toolRects']['3163'][3]) // 2)");
  if (button.empty() || xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 0.3").status != 0) return false;
  return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 12", 60);
}

// Ctrl+S over the page; true once the state says the file is written.
inline bool saveWithCtrlS(const std::string& state, const std::string& over) {
  if (!waitForState(state, "s['document']['modified']", 60)) return false;
  if (xdo(state, "mousemove " + over + " sleep 0.3 key ctrl+s").status != 0) return false;
  return waitForState(state, "not s['document']['modified']", 120);
}

// ---- A second running instance

// The program started again for the same user on the display of the first one (whose state is
// firstState), its own state in stateDir: with a window place, as the program starts a file in a
// window of its own, so that it runs as an instance of its own rather than handing the file over.
inline Child startSecondInstance(const WindowUser& user, const std::string& firstState, const std::string& stateDir,
                                 const std::string& file, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env = {"DISPLAY=" + stateQuery(firstState, "s['process']['display']"),
                                  "XAUTHORITY=" + stateQuery(firstState, "s['process']['xauthority']"),
                                  "TAVELO_TEST_STATE=" + stateDir};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  mkdir(stateDir.c_str(), 0700);
  return spawnAs(user, {taveloProgram(), file, "/wtop=40", "/wleft=40"}, env, stateDir + ".log");
}
