// The attribute steps of tvtool edit on the object selection: fill and stroke colour, line width and
// opacity, each one undo step, followed by the selection's common value as a property pane shows it.
#pragma once
#include <cstdint>

struct ZPSelect;

enum class TvObjAttr { Fill, Stroke, Width, Opacity };

// Why the step's numbers are refused (colours and opacity from 0 to 1, a width from 0 to 1000), or
// NULL when they are good.
const char* tvtoolObjAttrCheck(TvObjAttr attr, const float* values);
// Runs the step on the selection of page (0-based) and prints the common value. 0 or the error code.
int tvtoolObjAttrRun(ZPSelect* select, int32_t page, TvObjAttr attr, const float* values);
