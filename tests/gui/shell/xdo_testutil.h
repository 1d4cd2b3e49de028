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
  return run("DISPLAY=" + q(display) + " XAUTHORITY=" + q(authority) + " xdotool " + args);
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
