// The byte-oriented text and run decoders: ASCII85Decode, ASCIIHexDecode and RunLengthDecode.
// None of them takes decode parameters; damaged data ends their data without an error.
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

// Each returns a feed over underlying (size: the stream's Length; the ASCII85 feed stores
// size / 5 * 4), ready to read; NULL with DVK_ERR_NO_MEMORY.
ZPFeed* zpASCII85FeedCreate(ZPFeed* underlying, int64_t size);
ZPFeed* zpASCIIHexFeedCreate(ZPFeed* underlying, int64_t size);
ZPFeed* zpRLEFeedCreate(ZPFeed* underlying, int64_t size);
