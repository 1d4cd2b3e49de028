// CCITT Group 4 fax decoding (CCITTFaxDecode with K < 0); the decoder itself is shared with the
// Group 3 feeds of zpfaxfeed.h.
#pragma once
#include <cstdint>
#include "pdf/zpfaxfeed.h"

// A Group 4 feed over underlying. NULL with DVK_ERR_NO_MEMORY, or DVK_ERR_LIMIT_CHECK when Columns
// is out of range.
ZPFeed* zpFax4FeedCreate(ZPFeed* underlying, int32_t columns, int endOfLine, int blackIs1, int encodedByteAlign);
