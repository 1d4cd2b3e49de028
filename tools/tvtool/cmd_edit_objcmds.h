// The stacking, hiding and style steps of tvtool edit that the other steps lack: one level forward
// or backward, hiding the selection and showing every hidden object of a page; locking and
// unlocking, adding to and taking out of clipping masks, borders, text backgrounds, arrow heads, and
// taking fill or line off. Each is one undo step, but for taking borders and backgrounds off, which
// the engine does not record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ZPDoc;
struct ZPSelect;

enum class TvObjCmd { Forward, Backward, Hide, ShowAll };

// Runs the step on the selection of page (0-based). 0 or the error code.
int tvtoolObjCmdRun(ZPSelect* select, int32_t page, TvObjCmd cmd);

// The style steps, in the order of their names: lock, unlock-all, clip-add, clip-remove,
// border W|none, background white|black|none, arrows START END, no-fill, no-line.
enum class TvObjStyle { Lock, UnlockAll, ClipAdd, ClipRemove, Border, Background, Arrows, NoFill, NoLine };
// Reads the words after the step's name into values (border: the width, -1 for none; background:
// 1 white, 0 black, -1 none; arrows: the start and end kinds, -1 leaving an end). False with the
// reason when they are refused.
bool tvtoolObjStyleParse(TvObjStyle style, const std::vector<std::string>& words, float* values, std::string* why);
// Runs the step on the selection of page (0-based) and prints what the selection then has. 0 or
// the error code.
int tvtoolObjStyleRun(ZPDoc* doc, ZPSelect* select, int32_t page, TvObjStyle style, const float* values);
