// PDF streams: the stream dictionary, where the raw data lies, and the chain of feeds that
// delivers the decoded data. (So far only the record and what the interpreter needs to run over a
// stream; opening data on files and the filter dispatch come with the file feed.)
#pragma once
#include <cstdint>

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPName;
struct ZPParseContext;

struct ZPStream {
  int64_t length;       // raw (encoded) bytes
  int64_t dataOffset;   // file offset of the first data byte
  uint8_t created;      // made by the program
  uint8_t isInline;     // the data of an inline image
  ZPDoc* doc;
  ZPDict* dict;
  ZPFeed* feed;         // top feed of the chain; NULL when no chain is open
  ZPName* cryptFilter;  // NULL: the document's default
  DVKChain* pool;       // holds the record; NULL: the heap
};

// A cleared record from the pool (NULL pool: the heap); NULL when memory runs out.
ZPStream* zpStreamCreate(ZPDoc* doc, DVKChain* pool);
// Frees a heap record; a pooled record is left to its pool.
void zpStreamFree(ZPStream* stream);
void zpStreamDetachPool(ZPStream* stream);
ZPDict* zpStreamGetDict(ZPStream* stream);
void zpStreamSetDict(ZPStream* stream, ZPDict* dict);
ZPFeed* zpStreamGetFeed(ZPStream* stream);
void zpStreamSetFeed(ZPStream* stream, ZPFeed* feed);
ZPDoc* zpStreamGetDoc(ZPStream* stream);
void zpStreamSetLength(ZPStream* stream, int64_t n);
// The bottom feed of the chain; NULL for a NULL stream or an empty chain.
ZPFeed* zpStreamGetBaseFeed(ZPStream* stream);
// Kind of the top feed; 0 without one.
int zpStreamGetFeedKind(ZPStream* stream);
// Rewinds the whole chain from the raw source up; 0 for a NULL stream.
int zpStreamReset(ZPStream* stream);
// Up to n decoded bytes; -1 at the end; 0 for a NULL stream.
int64_t zpStreamRead(ZPStream* stream, void* buffer, int64_t n);
// Closes every feed of the chain (top first); a reset reopens them.
void zpStreamReleaseFeeds(ZPStream* stream);
// Frees every feed of the chain and forgets it.
void zpStreamCloseFeeds(ZPStream* stream);
// Frees feeds from the top down to (not including) stop; returns the feed where it stopped.
ZPFeed* zpStreamCloseFeedsTo(ZPStream* stream, ZPFeed* stop);
// Runs the interpreter over the stream (flags: 1 tolerant, 0 strict), then restores the context's
// pool and pops the exec stack back to its depth before the call. 0 for a NULL context or stream.
int zpStreamExec(ZPParseContext* ctx, ZPStream* stream, int flags);
