// PDF streams: the stream dictionary, where the raw data lies, and the chain of feeds that
// delivers the decoded data: a file feed (or, for documents not read from a file, a memory copy of
// the data) at the bottom and one decoder feed per filter above it.
#pragma once
#include <cstddef>
#include <cstdint>

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPName;
struct ZPObj;
struct ZPParseContext;
struct ZPString;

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
// A new stream of the document (in its pool) whose data is `data` (a heap string, taken over in
// every case), stored with the filter (none when NULL); Length and Filter are put in dict. With
// outRef it becomes a new object (its reference in *outRef); without, it is only to be interpreted
// and its feed stays open. NULL with the error recorded.
ZPStream* zpStreamCreateFromData(ZPDoc* doc, ZPDict* dict, ZPString* data, const char* filter, uint32_t* outRef);
// A new indirect stream of the document (its reference in *outRef) whose dictionary holds only
// Length and Filter, holding the n bytes deflated. NULL with the error recorded.
ZPStream* zpStreamCreateDeflated(ZPDoc* doc, const void* bytes, size_t n, uint32_t* outRef);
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
// Packed object id of the stream's dictionary; 0 for NULL.
uint32_t zpStreamGetID(ZPStream* stream);
// Made by the program / the data of an inline image (whose filter may be given under F).
void zpStreamMarkNew(ZPStream* stream);
void zpStreamMarkInline(ZPStream* stream);
// The crypt filter recorded by the filter dispatch; NULL: the document's default.
ZPName* zpStreamGetCryptFilter(ZPStream* stream);
// Copies length, data offset, flags, dictionary and crypt filter; the destination keeps its
// document and pool and gets a reopened copy of the source's chain (its old chain is freed).
// 0, or the error code when the chain cannot be reopened (the destination then has no chain).
int zpStreamCopy(ZPStream* destination, ZPStream* source);
// The base feed, whose file is then deleted when the feed is freed (a temporary file).
ZPFeed* zpStreamMarkTempFile(ZPStream* stream);
// Rewinds the whole chain from the raw source up; 0 for a NULL stream.
int zpStreamReset(ZPStream* stream);
// Up to n decoded bytes; -1 at the end; 0 for a NULL stream.
int64_t zpStreamRead(ZPStream* stream, void* buffer, int64_t n);
int64_t zpStreamReadRaw(ZPStream* stream, void* buffer, int64_t n);
// The undecoded data in a new heap block (caller frees; room for the base feed's size, at least one
// byte): the base feed alone is reset and read; *outN gets the count read. The chain above must be
// reset before it is read again. NULL without a chain or when memory runs out (DVK_ERR_NO_MEMORY).
uint8_t* zpStreamGetRawData(ZPStream* stream, int64_t* outN);
// Closes every feed of the chain (top first); a reset reopens them.
void zpStreamReleaseFeeds(ZPStream* stream);
// Frees every feed of the chain and forgets it.
void zpStreamCloseFeeds(ZPStream* stream);
// Frees feeds from the top down to (not including) stop; returns the feed where it stopped.
ZPFeed* zpStreamCloseFeedsTo(ZPStream* stream, ZPFeed* stop);
// ---- Opening the data and the filter chain ----------------------------------------------------
// Opens the data [dataOffset, dataOffset + length) of the document's file as the stream's chain and
// pushes the filters. path NULL: the path of the document's file feed (or the document's path).
// A document not read from a file gets a memory copy of the data. 0 or an error code (the stream
// is then left without a chain). Data in an external file (F in a stream that is not inline) is
// never opened: the stream then delivers its own bytes, undecoded.
int zpStreamOpenFile(ZPDoc* doc, ZPStream* stream, const char* path);
// Filter of the dictionary (F for inline images when Filter is absent), a reference resolved; NULL
// when there is none.
ZPObj* zpStreamGetFilter(ZPDoc* doc, ZPStream* stream);
// One decoder per filter (a name or an array of names) over the current top feed. 0, or the error
// code (DVK_ERR_TYPE_CHECK for a Filter that is not a name or an array of names).
int zpStreamPushFilters(ZPStream* stream, const ZPObj* filter);
// The filter dispatch: the decoder of one filter name (abbreviations accepted) over the top feed.
// An unknown name (Crypt among them) pushes nothing and records the stream's crypt filter. NULL
// name: nothing, 0.
int zpStreamPushFilter(ZPName* name, ZPStream* stream, int64_t size, int index);
// The DecodeParms (or DP) dictionary of filter index; NULL when there is none.
ZPDict* zpStreamGetDecodeParms(ZPStream* stream, int index);
// Checks that "endstream" follows the stream's data in the document feed; when it does not (or the
// length is negative or runs past the file), the length becomes the distance from dataOffset to the
// first "endstream" (less the end-of-line marker before it). 0, or DVK_ERR_SYNTAX "Missing
// 'endstream' in document".
int zpStreamCheckLength(ZPFeed* docFeed, int64_t dataOffset, ZPStream* stream);

// Operators "stream" and "endstream".
int zpStreamOp(ZPParseContext* context, ZPObj* op);
int zpEndStreamOp(ZPParseContext* context, ZPObj* op);

// Runs the interpreter over the stream (flags: 1 tolerant, 0 strict), then restores the context's
// pool and pops the exec stack back to its depth before the call. 0 for a NULL context or stream.
int zpStreamExec(ZPParseContext* ctx, ZPStream* stream, int flags);
