// The drawing and dash steps of tvtool edit: draw-line, draw-rect and draw-ellipse make a shape as
// the view's drawing tools do (one undo step each, the new shape then selected); draw-polygon
// draws through its corners as the Pen tool does (closed when the last corner repeats the first);
// set-dash dashes the selected paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPSelect;

struct TvDrawStep {
  enum Kind { Line, Rect, Ellipse, Dash, Polygon } kind = Line;
  bool hasPage = false;
  int32_t page = 0;      // 1-based, when the step names one
  float box[4] = {};     // X0 Y0 X1 Y1
  std::vector<ZPPoint> points;  // a polygon's corners
  float width = 1;
  float stroke = 0;      // gray level; < 0: none
  float fill = -1;       // gray level; < 0: none
  std::vector<int32_t> dash;
};

// Reads the words after a step name (kind from the name: "draw-line", "draw-rect", "draw-ellipse",
// "draw-polygon", "set-dash"). False with *why set.
bool tvtoolParseDrawStep(const std::string& name, const std::vector<std::string>& words, TvDrawStep* out,
                         std::string* why);
// Runs a draw step on the page (0-based index) and selects the new shape, or a set-dash step on the
// selection. Prints what it did; 0 or the error code.
int tvtoolRunDrawStep(ZPSelect* select, ZPPage* page, int32_t pageIndex, const TvDrawStep& step);
