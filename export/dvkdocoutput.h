// What the export writes of an editor document (document/dvkdoc.h) through a style: its macro
// texts, its outline or synthetic bookmarks into memory, and a pro-forma layout.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKStyle;

ichar* dvkDocExpandMacrosIStr(DVKDoc* dvkdoc, DVKStyle* style, const ichar* text, int64_t* length);
ichar* dvkDocExpandMacros(DVKDoc* dvkdoc, DVKStyle* style, const char* text, int64_t* length);
int dvkDocOutputMacroText(DVKDoc* dvkdoc, DVKStyle* style, const char* text);
// The synthetic bookmark list (mode non-zero) or the outline (mode 0) written through the style
// into memory: a new text (free with free()) and its length; NULL and 0 on failure.
ichar* dvkDocExportToMemory(DVKDoc* dvkdoc, DVKStyle* style, int64_t* length, int mode);
// 0, or DVK_ERR_OUT_OF_RANGE "ProForma id out of range", or the error of the output.
int dvkDocApplyProForma(DVKDoc* dvkdoc, int32_t id, DVKStyle* style);
