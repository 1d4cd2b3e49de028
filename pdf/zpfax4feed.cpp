// Group 4 fax feed: the two-dimensional decoder of zpfaxfeed.cpp with K < 0.
#include "pdf/zpfax4feed.h"

ZPFeed* zpFax4FeedCreate(ZPFeed* underlying, int32_t columns, int endOfLine, int blackIs1, int encodedByteAlign) {
  ZPFaxParams p;
  zpFaxParamsDefault(&p);
  p.k = -1;
  p.columns = columns;
  p.endOfLine = endOfLine ? 1 : 0;
  p.blackIs1 = blackIs1 ? 1 : 0;
  p.encodedByteAlign = encodedByteAlign ? 1 : 0;
  return zpFaxFeedCreateParams(underlying, 0, &p);
}
