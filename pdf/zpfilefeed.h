// Feeds: byte sources with a table of callbacks. Every byte the engine reads comes through one:
// the document file, bytes held in memory, and each stream decoder stacked over another feed.
// The generic calls add a one-byte push-back, an end flag and a line reader to the callbacks.
#pragma once
#include <cstdint>
#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END for zpFeedSeek

struct ZPFeed;
struct ZPRC4State;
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
// Takes the bytes that set[byte] marks, up to max, into out (NULL: passes over them) and gives their
// count; the first byte it does not mark is left to be read next.
typedef int64_t (*ZPFeedScanFn)(ZPFeed* feed, const uint8_t* set, char* out, int64_t max);
// The bytes the feed holds ready to deliver, not taken (NULL when it holds none it can show), and
// the taking of the first n of them.
typedef const uint8_t* (*ZPFeedWindowFn)(ZPFeed* feed, int64_t* available);
typedef void (*ZPFeedPassFn)(ZPFeed* feed, int64_t n);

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
  ZPFeedScanFn scan;    // NULL: zpFeedScan takes a byte at a time
  ZPFeedWindowFn window;  // NULL: the feed shows no buffer (zpFeedWindow gives NULL)
  ZPFeedPassFn pass;
  int64_t size;         // bytes the feed delivers
  int64_t position;     // bytes delivered since the last reset
  int64_t start;        // file feed: data offset in the file; decoders: underlying position at creation
  char line[ZPFEED_LINE_SIZE];
  uint8_t pushedBack;   // a byte is pushed back
  uint8_t pushedByte;
  uint8_t ended;        // the feed has ended or was closed
  int32_t failure;      // the error that ended the data early (a decoder's output bound), else 0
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
// Takes the bytes that set (a table of 256 flags) marks, up to max, into out (NULL: passes over
// them) and gives their count; the first byte it does not mark is read next. A feed that holds its
// data in memory takes them in one call, so that the scanner's runs of blanks, comments and the
// letters of a token cost no call a byte.
int64_t zpFeedScan(ZPFeed* feed, const uint8_t* set, char* out, int64_t max);
// The scan of a feed's buffer: the bytes from `from` up to end that set marks, copied to out (NULL:
// passed over); where the run stopped.
const uint8_t* zpFeedScanRun(const uint8_t* from, const uint8_t* end, const uint8_t* set, char* out);
// The bytes the feed holds ready, after any pushed-back byte, without taking them: the scanner reads
// its common tokens straight from them. NULL (and *available 0) when there is a pushed-back byte,
// the feed has ended or shows no buffer. zpFeedPass takes the first n of them (at most *available).
const uint8_t* zpFeedWindow(ZPFeed* feed, int64_t* available);
void zpFeedPass(ZPFeed* feed, int64_t n);
// The next byte that skipped does not mark, or -1 at the end; the bytes before it are passed over.
int zpFeedGetcSkipping(ZPFeed* feed, const uint8_t* skipped);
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
// The error that ended the feed or a feed under it before its data ended (recorded again, with
// message, if the error record has moved on since); 0 when the data ended by itself.
int zpFeedGetFailure(ZPFeed* feed);

// Whether the feed is a real file feed (made by zpFileFeedCreate): other feeds may carry the file
// kind without being one.
int zpFeedIsFileFeed(ZPFeed* feed);
// 1 when a and b are the same feed, or both are file feeds on the same path text; else 0.
int zpFeedSameFile(ZPFeed* a, ZPFeed* b);
// zpFileFeedCreate when kind is ZPFEED_FILE, else NULL.
ZPFeed* zpFeedCreateForKind(int kind, const char* path, int64_t start, int64_t size);

// ---- File feed ---------------------------------------------------------------------------------
// A feed on the bytes [start, start + size) of a file (size -1: up to the end of the file). Sizes
// and offsets are 64-bit. Seek and tell work on absolute file positions (SEEK_SET 0 is the start of
// the file, not of the data); position counts the bytes from start. The feed is created closed and
// must be reset before it is read; it closes itself (releasing the file and its read buffer) once it
// has delivered size bytes or the file ends, and the next reset opens it again.
// NULL with DVK_ERR_OPEN_FAILED "'%s': %s" when the file cannot be opened, DVK_ERR_NO_MEMORY when
// memory runs out, DVK_ERR_INVALID_ARG for a NULL path or a negative start.
ZPFeed* zpFileFeedCreate(const char* path, int64_t start, int64_t size);
// A feed on the bytes [start, start + size) of the file that the file feed `file` reads (a
// document's stream in its document's file). The file is not opened until the first reset: file
// already proved that it can be read. The two feeds (and every feed made beside either, and their
// copies) share one descriptor of the file from then on, which stays open until the last of them
// is freed; the feed releases only its read buffer when it closes. A file of up to 8 MB is read
// whole once, when the group first shares or opens its descriptor, and the group's feeds read that
// copy (one per group, freed with the descriptor; read-only, so feeds on several threads share it):
// they see the file as it was then, and positions past its end read as the end of the file. NULL
// with DVK_ERR_INVALID_ARG when file is not a file feed, DVK_ERR_NO_MEMORY when memory runs out.
ZPFeed* zpFileFeedCreateBeside(ZPFeed* file, int64_t start, int64_t size);
// The group of feeds made beside one another (a document's file feed, its streams and their
// copies): a number no other group of the process has had, so that data read through a group can
// be named by it; 0 for a feed of no group and for another kind of feed.
uint64_t zpFileFeedGroup(ZPFeed* feed);
// The path the feed reads (its own copy); NULL for another kind of feed.
const char* zpFileFeedGetPath(ZPFeed* feed);
// The file is deleted when the feed is freed (a temporary file). Nothing for other feeds.
void zpFileFeedSetDeleteOnFree(ZPFeed* feed, int flag);

// Decryption of the data on the fly. RC4: the state prepared with the object key, copied (it is
// restored at every reset). AES: the data starts with the 16-byte vector, read at every reset; the
// padding of the last block is removed (a pad value outside 1..16 removes nothing; a trailing piece
// shorter than a block ends the data). Each call replaces an earlier set-up; nothing for NULL or
// another kind of feed. The key bytes are copied and wiped when the feed is freed.
void zpFileFeedSetRC4(ZPFeed* feed, const ZPRC4State* state);
void zpFileFeedSetAES128(ZPFeed* feed, const uint8_t* key16);
void zpFileFeedSetAES256(ZPFeed* feed, const uint8_t* key32);
void zpFileFeedClearDecrypt(ZPFeed* feed);
int zpFileFeedIsDecrypting(ZPFeed* feed);

// ---- Memory feed -------------------------------------------------------------------------------
// A memory feed over the string's bytes; owns: the string is freed with the feed (it must then
// come from the heap, not from a pool). NULL with DVK_ERR_NO_MEMORY when memory runs out, NULL for
// NULL.
ZPFeed* zpMemFeedCreate(ZPString* string, int owns);
