// LZW decoding of stream data (LZWDecode). A predictor is undone by a Flate feed stacked over the
// LZW feed, which passes LZW output through without inflating it.
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

struct ZPDict;

// An LZW feed over underlying (size: the stream's Length); EarlyChange from the DecodeParms
// dictionary (NULL or missing: 1). NULL with DVK_ERR_NO_MEMORY.
ZPFeed* zpLZWFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms);
ZPFeed* zpLZWFeedCreateParams(ZPFeed* underlying, int64_t size, int earlyChange);
