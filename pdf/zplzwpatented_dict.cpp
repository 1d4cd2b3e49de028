// EarlyChange of the LZW feed read from its decode-parameter dictionary.
#include "pdf/zplzwpatented.h"

ZPFeed* zpLZWFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms) {
  return zpLZWFeedCreateParams(underlying, size, zpDecodeParmInt(parms, "EarlyChange", 1));
}
