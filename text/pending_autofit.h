// Stand-ins for a tab operation and a document switch that auto-fit needs before their own
// modules have them.
#pragma once
#include <cstdint>

struct ZPTLine;

// Removes every tab character (zpTLDropChar) from the lines of the line's paragraph. The number
// removed, or a negative error code.
int32_t zpTLRemoveTabChars(ZPTLine* line);

struct ZPDoc;

// The document's fixed-reference-size switch: while on, a change of a character's size (a
// transform, a fitting step) leaves the size its content gave it as it is. The previous value.
int zpDocSetFixedReferenceSizes(ZPDoc* doc, int on);
int zpDocKeepsReferenceSizes(ZPDoc* doc);
