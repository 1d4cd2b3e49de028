// The path under construction, shared by the path module and its operators.
#pragma once
#include <cstdint>
#include "content/zppath.h"

// A sentinel head, the tail, the open-subpath flag and the clip rule that W or W* asked for (0, or
// paint type 18 or 19), applied by the next painting operator.
struct ZPPathWork {
  ZPPathSeg head;
  ZPPathSeg* tail;
  uint8_t open;
  uint16_t clipPending;
};

// The page's record, made on first use; NULL when the page has no pool or memory runs out.
ZPPathWork* zpPathGetWork(ZPPage* page);
