// Stand-ins until the core page and the core settings hold them: the page's text-gap line list
// and the time limit of the text-gap search.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;

// The points of the page's text-gap line list (two a line, page space) and their count; NULL and 0
// when the page has none.
ZPPoint* zpPageGetGapLines(ZPPage* page, int32_t* count);
// Sets point i to (-1000000, -1000000); nothing for an index outside the list.
void zpPageClearGapPoint(ZPPage* page, int32_t i);
// Empties the page's list (a new parse finds its lines again).
void zpPageClearGapLines(ZPPage* page);
// Appends one point; 0 or DVK_ERR_NO_MEMORY.
int zpPageAddGapPoint(ZPPage* page, const ZPPoint* point);
// The mark that keeps an editor structure's text-gap lines; no page carries it yet.
int zpPageGetStructureKept(ZPPage* page);

// Milliseconds after which the text-gap search of a page gives up and records nothing (default
// 11000; 0 for no limit). Per thread; the setter returns the previous value.
int32_t zpSetTextGapTimeLimit(int32_t milliseconds);
int32_t zpGetTextGapTimeLimit();
// The clock of that limit, in milliseconds of a monotonic clock. Tests replace it; NULL restores
// the real one. The previous clock.
using ZPTextGapClock = int64_t (*)();
ZPTextGapClock zpSetTextGapClock(ZPTextGapClock clock);
int64_t zpTextGapClockNow();
