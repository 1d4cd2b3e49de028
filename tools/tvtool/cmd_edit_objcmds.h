// The stacking and hiding steps of tvtool edit that the other steps lack: one level forward or
// backward, hiding the selection and showing every hidden object of a page, each one undo step.
#pragma once
#include <cstdint>

struct ZPSelect;

enum class TvObjCmd { Forward, Backward, Hide, ShowAll };

// Runs the step on the selection of page (0-based). 0 or the error code.
int tvtoolObjCmdRun(ZPSelect* select, int32_t page, TvObjCmd cmd);
