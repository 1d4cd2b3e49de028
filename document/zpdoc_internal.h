// Steps of opening a document that the document module shares with its tests and tools.
#pragma once
#include "document/zpdoc.h"

struct ZPFeed;

// The load sequence from the header check on, over the document's stream.
int zpDocLoadFromStream(ZPDoc* doc);
// Opens a document whose bytes come from a feed (a memory feed, say), which the document takes
// over; name stands in for the path. NULL on failure, with the error of the failing step.
ZPDoc* zpDocOpenStream(ZPFeed* feed, const char* name);
