// Bidirectional text: reading and display order of the characters of text lines.
#pragma once
#include <cstdint>

struct ZPTLine;
struct ZPVisual;

// Sorts the line's character pointers (a scratch copy of the line's array, count entries) into
// visual order. 0 or an error code; the bidirectional layer is not in this version, so
// DVK_ERR_NOT_IN_VERSION.
int zpTLSortVisual(ZPTLine* line, ZPVisual** chars, int32_t count);
