// The indent macros INDENT, INDENTSIZE and MARGINSIZE: the first-line indent and the margins of
// the paragraph being written, as repetitions of a text or as numbers; and the indent measures
// behind them.
#pragma once
#include <cstdint>

struct DVKLine;
struct Runway;

enum { DVK_INDENT_FIRST = 1, DVK_INDENT_LEFT = 2, DVK_INDENT_RIGHT = 3 };

// The measure in points of the paragraph (its first line): first-line indent, left or right
// margin; never negative.
float paraIndentMeasure(const DVKLine* paragraph, int32_t kind);
// The first line's left minus the left of the paragraph's galley box, rounded (0 without one).
int32_t paraIndentSize(const DVKLine* paragraph);
// Registers INDENT, INDENTSIZE and MARGINSIZE (unbuffered, the run context as user data).
int registerIndentMacros(Runway* runway);
