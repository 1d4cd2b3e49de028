// Lists: bullet and numbering labels of list paragraphs.
#pragma once
#include <cstdint>

struct ZPDict;
struct ZPTLine;

// Brings the labels of the chain's list paragraphs that need layout up to date. Nothing (0) while
// bullets are off (zpGetDoBullets), when the document has no list level styles, or when no
// paragraph of the chain that needs layout has a ListType; otherwise the labels would have to be
// made: DVK_ERR_NOT_IN_VERSION until list labels are built.
int zpTLChainApplyListLabels(ZPTLine* line);

// Sets the paragraph's list type and level: 1 when changed, 0 when unchanged; until list paragraphs
// are built, DVK_ERR_NOT_IN_VERSION (and 0).
int zpTLSetListLevel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level);
