// Steps of opening a document that the document module shares with its tests and tools.
#pragma once
#include "document/zpdoc.h"

struct ZPFeed;

// A file feed over the whole file, not yet rewound; NULL with the error recorded.
ZPFeed* zpDocOpenFileFeed(const char* path);
// Reads the cross-reference data and trailers (and sets up decryption); 0 or an error code.
int zpDocReadXRefData(ZPDoc* doc);
// Rebuilds the cross-reference data by scanning the file; 0 or an error code.
int zpDocRebuildXRefData(ZPDoc* doc);
// The load sequence from the header check on, over the document's stream.
int zpDocLoadFromStream(ZPDoc* doc);
// Opens a document whose bytes come from a feed (a memory feed, say), which the document takes
// over; name stands in for the path. NULL on failure, with the error of the failing step.
ZPDoc* zpDocOpenStream(ZPFeed* feed, const char* name);
