// Joined feed: the decoded data of several streams delivered one after another as one run of
// bytes (a page's /Contents array). Streams divide only between tokens, so a stream's end ends the
// name, number or operator it ends in: a line end is delivered between two streams, except inside
// a literal string or a comment, which go on into the next stream byte for byte.
#pragma once
#include <cstdint>

struct ZPFeed;
struct ZPStream;

enum : uint8_t { ZPFEED_JOINED = 18 };

// A feed over the streams' decoded data, in order. The array is copied; the streams are not owned
// and must outlive the feed. Each stream's chain is rewound when its turn comes and closed when it
// is spent. A stream whose data ends early (a damaged filter) gives what it decoded and the next
// one follows; its error stays recorded (zpJoinedFeedGetDamage). A spent work bound
// (DVK_ERR_LIMIT_CHECK) or a stream that cannot be rewound ends the whole feed with that error as
// its failure. Created closed: reset it before reading. NULL with DVK_ERR_NO_MEMORY when memory
// runs out, DVK_ERR_INVALID_ARG for a negative count or NULL streams.
ZPFeed* zpJoinedFeedCreate(ZPStream* const* streams, int32_t count);
// Passes over what is left of the stream being read, so that the next read starts with the next
// stream (an interpreter run that stopped inside a stream goes on with the one after it). Nothing
// for another kind of feed.
void zpJoinedFeedSkipPart(ZPFeed* feed);
// The first error that cut a stream's data short since the last reset, else 0.
int zpJoinedFeedGetDamage(ZPFeed* feed);
