// Feeds: byte sources with a table of callbacks. Every byte the engine reads comes through one:
// the document file, bytes held in memory, and each stream decoder stacked over another feed.
// The generic calls add a one-byte push-back, an end flag and a line reader to the callbacks.
#pragma once
#include <cstdint>
#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END for zpFeedSeek

struct ZPFeed;
struct ZPString;
struct ZPStream;

// Feed kinds; decoder feeds use kinds of their own.
enum : uint8_t {
  ZPFEED_FILE = 1,
  ZPFEED_MEMORY = 14,
  ZPFEED_JPX = 16,
};

enum { ZPFEED_LINE_SIZE = 512 };

// Callbacks of one feed kind. Any of them may be NULL; the generic calls then do the documented
// default.
typedef void (*ZPFeedFreeFn)(ZPFeed* feed);                         // releases the feed and what it owns
typedef ZPFeed* (*ZPFeedReopenFn)(ZPFeed* feed, ZPStream* stream);  // a new feed on the same data
typedef int (*ZPFeedEofFn)(ZPFeed* feed);                           // non-zero at the end
typedef int (*ZPFeedGetcFn)(ZPFeed* feed);                          // 0..255, or -1
typedef int64_t (*ZPFeedReadFn)(ZPFeed* feed, void* buffer, int64_t n);  // bytes read, or -1
typedef void (*ZPFeedSeekFn)(ZPFeed* feed, int64_t offset, int whence);  // whence as for fseek
typedef int64_t (*ZPFeedTellFn)(ZPFeed* feed);
typedef int (*ZPFeedResetFn)(ZPFeed* feed);                         // rewind: 0 or an error code
typedef void (*ZPFeedCloseFn)(ZPFeed* feed);                        // release handles, set the end flag

// The header shared by every feed kind; a kind's own record starts with it.
struct ZPFeed {
  uint8_t kind;
  uint8_t feedNumber;   // tells feeds apart in traces only
  uint8_t inlineData;   // top feed of an inline image: decoders read one byte at a time
  ZPFeedFreeFn free;
  ZPFeedReopenFn reopen;
  ZPFeedEofFn eof;
  ZPFeedGetcFn getc;
  ZPFeedReadFn read;
  ZPFeedSeekFn seek;
  ZPFeedTellFn tell;
  ZPFeedResetFn reset;
  ZPFeedCloseFn close;
  int64_t size;         // bytes the feed delivers
  int64_t position;     // bytes delivered since the last reset
  int64_t start;        // file feed: data offset in the file; decoders: underlying position at creation
  char line[ZPFEED_LINE_SIZE];
  uint8_t pushedBack;   // a byte is pushed back
  uint8_t pushedByte;
  uint8_t ended;        // the feed has ended or was closed
  ZPFeed* underlying;   // next feed down the chain; NULL for a raw source
};

// Memory feed: delivers the bytes of a ZPString.
struct ZPMemFeed {
  ZPFeed header;
  ZPString* string;
  int64_t readPos;
  uint8_t ownsString;   // the string is freed with the feed
};

// Clears a new feed record's header and gives it its kind and the next feed number.
// For the creators of feed kinds (memory, file, decoders).
void zpFeedInit(ZPFeed* feed, uint8_t kind);

// Generic operations; a NULL feed is allowed everywhere.
int zpFeedGetc(ZPFeed* feed);
int64_t zpFeedRead(ZPFeed* feed, void* buffer, int64_t n);
void zpFeedSeek(ZPFeed* feed, int64_t offset, int whence);
int64_t zpFeedTell(ZPFeed* feed);
int zpFeedEof(ZPFeed* feed);
void zpFeedUngetc(ZPFeed* feed, int byte);
int zpFeedReset(ZPFeed* feed);
// Rewinds the chain from its raw source up to the feed, leaving stop (and what is below it) alone.
int zpFeedResetTo(ZPFeed* feed, ZPFeed* stop);
// The next non-blank line in the feed's line buffer (valid until the next call); NULL at the end.
char* zpFeedReadLine(ZPFeed* feed);
void zpFeedSetSize(ZPFeed* feed, int64_t n);
int64_t zpFeedGetSize(ZPFeed* feed);
void zpFeedFree(ZPFeed* feed);
void zpFeedClose(ZPFeed* feed);
ZPFeed* zpFeedReopen(ZPFeed* feed, ZPStream* stream);
void zpFeedSetInline(ZPFeed* feed, int flag);

// A memory feed over the string's bytes; owns: the string is freed with the feed (it must then
// come from the heap, not from a pool). NULL with error 4 when memory runs out, NULL for NULL.
ZPFeed* zpMemFeedCreate(ZPString* string, int owns);
