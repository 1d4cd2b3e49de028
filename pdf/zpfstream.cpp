// The stream record, the stream and endstream keywords, the filter chain, and running the
// interpreter over a stream.
#include "pdf/zpfstream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdf/zpasci85.h"
#include "pdf/zpdctdecode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfaxfeed.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpjbig2.h"
#include "pdf/zpjp2000.h"
#include "pdf/zplzwpatented.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

// Creates stream records and reads their data through a chain of feeds linked by underlying: the
// base feed delivers the stored bytes, each decoder reads from the feed below it, and stream->feed
// is the top that readers use. For a stream in a document, zpStreamOp finds the data's start,
// zpStreamCheckLength settles its length, and zpStreamOpenFile makes the base feed and stacks the
// decoders. zpStreamCreateFromData builds the same chain over bytes in memory. The dictionary
// supplies filters and parameters, so it must be set before the filters are pushed.
ZPStream* zpStreamCreate(ZPDoc* doc, DVKChain* pool) {
  ZPStream* s = pool ? static_cast<ZPStream*>(dvkChainAlloc(pool, sizeof(ZPStream)))
                     : static_cast<ZPStream*>(dvkMalloc(sizeof(ZPStream), "zpStreamCreate"));
  if (!s) return nullptr;
  *s = ZPStream{};
  s->doc = doc;
  s->pool = pool;
  return s;
}

void zpStreamFree(ZPStream* stream) {
  // A record from a pool goes when its pool does, so only heap records are freed. The feeds are
  // not touched: close them first with zpStreamCloseFeeds, or the only pointer to them is lost.
  if (stream && !stream->pool) std::free(stream);
}

void zpStreamDetachPool(ZPStream* stream) {
  if (stream) stream->pool = nullptr;
}

ZPDict* zpStreamGetDict(ZPStream* stream) { return stream ? stream->dict : nullptr; }
void zpStreamSetDict(ZPStream* stream, ZPDict* dict) {
  if (stream) stream->dict = dict;
}
ZPFeed* zpStreamGetFeed(ZPStream* stream) { return stream ? stream->feed : nullptr; }
void zpStreamSetFeed(ZPStream* stream, ZPFeed* feed) {
  if (stream) stream->feed = feed;
}
ZPDoc* zpStreamGetDoc(ZPStream* stream) { return stream ? stream->doc : nullptr; }
void zpStreamSetLength(ZPStream* stream, int64_t n) {
  if (stream) stream->length = n;
}

// For a Flate feed over an ASCII85 feed over a file feed this returns the file feed, the one that
// delivers the stored, still encoded bytes.
ZPFeed* zpStreamGetBaseFeed(ZPStream* stream) {
  if (!stream || !stream->feed) return nullptr;
  ZPFeed* f = stream->feed;
  while (f->underlying) f = f->underlying;
  return f;
}

int zpStreamGetFeedKind(ZPStream* stream) {
  return stream && stream->feed ? stream->feed->kind : 0;
}

int zpStreamReset(ZPStream* stream) { return stream ? zpFeedReset(stream->feed) : 0; }

int64_t zpStreamRead(ZPStream* stream, void* buffer, int64_t n) {
  return stream ? zpFeedRead(stream->feed, buffer, n) : 0;
}

// Closes the feeds but neither frees nor unlinks them: stream->feed stays set, unlike after
// zpStreamCloseFeeds.
void zpStreamReleaseFeeds(ZPStream* stream) {
  if (!stream) return;
  for (ZPFeed* f = stream->feed; f; f = f->underlying) zpFeedClose(f);
}

// Frees feeds from the top down until stop is the top. With A over B over C and stop B, only A
// goes. A stop that is not in the chain matches nothing, so the whole chain is freed and NULL
// comes back.
ZPFeed* zpStreamCloseFeedsTo(ZPStream* stream, ZPFeed* stop) {
  if (!stream) return nullptr;
  while (stream->feed && stream->feed != stop) {
    // Read before the free, since the link is inside the feed being freed.
    ZPFeed* below = stream->feed->underlying;
    zpFeedFree(stream->feed);
    stream->feed = below;
  }
  return stream->feed;
}

void zpStreamCloseFeeds(ZPStream* stream) {
  zpStreamCloseFeedsTo(stream, nullptr);
  if (stream) stream->feed = nullptr;
}

int zpStreamExec(ZPParseContext* ctx, ZPStream* stream, int flags) {
  if (!ctx || !stream) return 0;
  // The depths and the pool are noted before the push, so that the context can be put back however
  // the run ends. Operands the stream leaves behind are not removed.
  int depth = ctx->execTop;
  int dictDepth = ctx->dictTop;
  DVKChain* pool = ctx->pool;
  ZPObj entry;
  int rc = zpParseContextExecPush(ctx, zpObjSetStream(stream, &entry));
  if (rc == 0) rc = zpScanExec(ctx, flags & 1);
  ctx->pool = pool;
  // A run that stops on an error can leave entries behind. With execTop 2 on entry the push makes
  // it 3; if the scan fails there, it is cut back to 2 and the caller does not go on executing
  // this stream. The test only ever lowers the depth.
  if (ctx->execTop > depth) ctx->execTop = depth;
  // A "<<" the stream never closed leaves its dictionary on the dictionary stack; it lives in the
  // run's pool, which the caller may free (a pattern cell's content), so it goes with the run.
  if (ctx->dictTop > dictDepth) ctx->dictTop = dictDepth;
  return rc;
}

// ---------------------------------------------------------------------------------------------
// More accessors

uint32_t zpStreamGetID(ZPStream* stream) { return stream && stream->dict ? zpDictGetID(stream->dict) : 0; }

void zpStreamMarkNew(ZPStream* stream) {
  if (stream) stream->created = 1;
}

// The mark decides what the key F means: the short form of Filter for an inline stream, an
// external file otherwise. Set it before zpStreamOpenFile or zpStreamGetFilter is called.
void zpStreamMarkInline(ZPStream* stream) {
  if (stream) stream->isInline = 1;
}

ZPName* zpStreamGetCryptFilter(ZPStream* stream) { return stream ? stream->cryptFilter : nullptr; }

int zpStreamCopy(ZPStream* destination, ZPStream* source) {
  // Copying a stream onto itself must stop here, because the next step frees the destination's
  // feeds, which would be the source's as well.
  if (!destination || !source || destination == source) return 0;
  zpStreamCloseFeeds(destination);
  destination->length = source->length;
  destination->dataOffset = source->dataOffset;
  destination->created = source->created;
  destination->isInline = source->isInline;
  // Both streams now point to the same dictionary, so a change made through one shows in the
  // other. The destination keeps its own doc and pool.
  destination->dict = source->dict;
  destination->cryptFilter = source->cryptFilter;
  if (!source->feed) return 0;
  destination->feed = zpFeedReopen(source->feed, destination);
  if (destination->feed) return 0;
  // A NULL feed may come without a recorded error; a code is then supplied, so that a failed copy
  // never returns 0.
  int code = dvkErrorGetCode();
  if (!code) {
    code = DVK_ERR_NOT_AVAILABLE;
    DVKERR(code, "%s", "zpStreamCopy");
  }
  return code;
}

ZPFeed* zpStreamMarkTempFile(ZPStream* stream) {
  // The mark belongs on the bottom feed, since that is the one that reads the file; the decoders
  // above it have no file of their own.
  ZPFeed* base = zpStreamGetBaseFeed(stream);
  zpFileFeedSetDeleteOnFree(base, 1);
  return base;
}

int64_t zpStreamReadRaw(ZPStream* stream, void* buffer, int64_t n) { return zpStreamRead(stream, buffer, n); }

uint8_t* zpStreamGetRawData(ZPStream* stream, int64_t* outN) {
  if (outN) *outN = 0;
  ZPFeed* base = zpStreamGetBaseFeed(stream);
  if (!base) return nullptr;
  int64_t size = zpFeedGetSize(base);
  if (size < 0) size = 0;
  // One byte more than the data, so that an empty stream still asks for a block and NULL means
  // only that memory ran out. The extra byte is not set: the result is not NUL-terminated.
  auto* data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(size) + 1, "zpStreamGetRawData"));
  if (!data) return nullptr;
  int64_t got = 0;
  // Only the base feed is rewound, past any decoders that read from it, so reset the whole stream
  // before decoding again. A failed rewind or a short read still returns the buffer, with *outN
  // giving the bytes really read.
  if (zpFeedReset(base) == 0) {
    while (got < size) {
      int64_t r = zpFeedRead(base, data + got, size - got);
      if (r <= 0) break;
      got += r;
    }
  }
  if (outN) *outN = got;
  return data;
}

// ---------------------------------------------------------------------------------------------
// Filters

namespace {

// More filters than this in one stream is no real file: a chain is read through nested calls, one
// per feed, and rewound 64 feeds at a time.
constexpr int32_t kMaxFilters = 32;

// The value under key without recording a missing key; NULL when absent.
ZPObj* findEntry(ZPDict* dict, const char* key) {
  // Looking up without interning keeps the process-wide table from growing: keys are interned
  // names, so a text that was never interned cannot be in a dictionary.
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  return entry ? &entry->value : nullptr;
}

ZPDoc* streamDoc(ZPStream* stream) {
  if (stream->doc) return stream->doc;
  return stream->dict ? stream->dict->doc : nullptr;
}

// A reference resolved through the document; NULL when it cannot be loaded.
ZPObj* resolve(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) return doc ? zpDocGetObj(doc, value->payload.ref) : nullptr;
  return value;
}

bool nameIs(const char* text, const char* full, const char* abbreviation) {
  return std::strcmp(text, full) == 0 || (abbreviation && std::strcmp(text, abbreviation) == 0);
}

int failedCreate() {
  // Feed constructors report failure as NULL, perhaps with no code recorded. Returning 0 from here
  // would be taken as success by the callers.
  int code = dvkErrorGetCode();
  return code ? code : DVK_ERR_NO_MEMORY;
}

// The crypt filter a Crypt filter names: Name of its decode parameters, Identity without one.
ZPName* cryptFilterName(ZPStream* stream, int index) {
  ZPDict* parms = zpStreamGetDecodeParms(stream, index);
  ZPObj* name = resolve(streamDoc(stream), findEntry(parms, "Name"));
  if (name && name->kind == ZPOBJ_NAME && name->payload.name) return name->payload.name;
  return zpNameIntern("Identity");
}

}  // namespace

ZPObj* zpStreamGetFilter(ZPDoc* doc, ZPStream* stream) {
  if (!stream || !stream->dict) return nullptr;
  ZPObj* filter = findEntry(stream->dict, "Filter");
  // Only an inline stream may use the short key; elsewhere F marks external data, which
  // zpStreamOpenFile handles.
  if (!filter && stream->isInline) filter = findEntry(stream->dict, "F");
  if (!filter) return nullptr;
  filter = resolve(doc ? doc : streamDoc(stream), filter);
  return filter && filter->kind != ZPOBJ_NULL ? filter : nullptr;
}

ZPDict* zpStreamGetDecodeParms(ZPStream* stream, int index) {
  if (!stream || !stream->dict) return nullptr;
  ZPObj* parms = findEntry(stream->dict, "DecodeParms");
  if (!parms) parms = findEntry(stream->dict, "DP");
  if (!parms) return nullptr;
  ZPDoc* doc = streamDoc(stream);
  parms = resolve(doc, parms);
  // An array is indexed by the filter's position, while a single dictionary serves whatever index
  // is asked for. With [null <<...>>], index 0 gives NULL and index 1 the dictionary; an index
  // past the end also gives NULL.
  if (parms && parms->kind == ZPOBJ_ARRAY && parms->payload.array) {
    ZPArray* array = parms->payload.array;
    parms = index >= 0 && index < zpArrayGetCount(array) ? resolve(doc, &array->items[index]) : nullptr;
  }
  if (parms && parms->kind == ZPOBJ_DICT) return parms->payload.dict;
  dvkTrace(__FILE__, __LINE__, "*** DecodeParams[%d] not a dictionary\n", index);
  return nullptr;
}

int zpStreamPushFilter(ZPName* name, ZPStream* stream, int64_t size, int index) {
  if (!name) return 0;
  if (!stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamPushFilter");
    return DVK_ERR_INVALID_ARG;
  }
  const char* text = zpNameGetStr(name);
  // The present top becomes the new decoder's input, and stream->feed changes only once the
  // decoder exists, so a failure leaves the chain as it was. For [ASCII85Decode FlateDecode] the
  // first call puts ASCII85 over the base, the second puts Flate over ASCII85, and readers get the
  // fully decoded bytes.
  ZPFeed* top = stream->feed;
  ZPFeed* feed = nullptr;
  if (nameIs(text, "ASCIIHexDecode", "AHx")) {
    feed = zpASCIIHexFeedCreate(top, size);
  } else if (nameIs(text, "ASCII85Decode", "A85")) {
    feed = zpASCII85FeedCreate(top, size);
  } else if (nameIs(text, "FlateDecode", "Fl")) {
    feed = zpFlateFeedCreate(top, size, zpStreamGetDecodeParms(stream, index));
  } else if (nameIs(text, "LZWDecode", "LZW")) {
    // The Flate feed over the LZW feed only undoes the predictor.
    ZPDict* parms = zpStreamGetDecodeParms(stream, index);
    ZPFeed* lzw = zpLZWFeedCreate(top, size, parms);
    if (!lzw) return failedCreate();
    feed = zpFlateFeedCreate(lzw, size, parms);
    if (!feed) {
      int code = failedCreate();
      // The stream does not know the LZW feed yet, so closing the stream's feeds would miss it.
      zpFeedFree(lzw);
      return code;
    }
  } else if (nameIs(text, "RunLengthDecode", "RL")) {
    feed = zpRLEFeedCreate(top, size);
  } else if (nameIs(text, "CCITTFaxDecode", "CCF")) {
    feed = zpCCITTFeedCreate(top, size, zpStreamGetDecodeParms(stream, index));
  } else if (nameIs(text, "DCTDecode", "DCT")) {
    feed = zpDCTFeedCreateDict(top, size, zpStreamGetDecodeParms(stream, index), stream->dict);
  } else if (nameIs(text, "JPXDecode", nullptr)) {
    feed = zpJP2FeedCreateDict(top, size, stream->dict);
  } else if (nameIs(text, "JBIG2Decode", nullptr)) {
    // The parameters of this filter's own place in a DecodeParms array.
    ZPObj parms{};
    // Without parameters the record stays of the null kind, and the decoder still gets a valid
    // pointer.
    if (ZPDict* dict = zpStreamGetDecodeParms(stream, index)) zpObjSetDict(dict, &parms);
    feed = zpJBIG2FeedCreate(top, size, &parms, stream->dict);
  } else {
    // Crypt, and any name not known here, decodes nothing: the data is passed on as it is.
    if (std::strcmp(text, "Crypt") == 0) stream->cryptFilter = cryptFilterName(stream, index);
    dvkTrace(__FILE__, __LINE__, "Filter '%s' pushes no decoder\n", text);
    return 0;
  }
  if (!feed) return failedCreate();
  stream->feed = feed;
  return 0;
}

int zpStreamPushFilters(ZPStream* stream, const ZPObj* filter) {
  if (!stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamPushFilters");
    return DVK_ERR_INVALID_ARG;
  }
  if (!filter || filter->kind == ZPOBJ_NULL) return 0;
  if (filter->kind == ZPOBJ_NAME) return zpStreamPushFilter(filter->payload.name, stream, stream->length, 0);
  if (filter->kind != ZPOBJ_ARRAY || !filter->payload.array) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("stream:Filter must be name or array"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPArray* array = filter->payload.array;
  int32_t count = zpArrayGetCount(array);
  // Tested before the first push, so a list that is too long leaves the chain unchanged.
  if (count > kMaxFilters) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("stream:Too many filters"));
    return DVK_ERR_LIMIT_CHECK;
  }
  ZPDoc* doc = streamDoc(stream);
  // Array order is decoding order: item 0 sits nearest the stored bytes. An error part-way leaves
  // the earlier decoders pushed; callers such as zpStreamOpenFile then close the whole chain.
  for (int32_t i = 0; i < count; i++) {
    ZPObj* item = resolve(doc, &array->items[i]);
    if (!item || item->kind != ZPOBJ_NAME) {
      DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("stream:Filter elements must be names"));
      return DVK_ERR_TYPE_CHECK;
    }
    int rc = zpStreamPushFilter(item->payload.name, stream, stream->length, i);
    if (rc) return rc;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening the data

namespace {

int64_t feedFileSize(ZPFeed* feed) {
  // A size already known is used without moving the feed. Otherwise the feed is left at its end,
  // so callers must seek before they read.
  if (feed->size > 0) return feed->size;
  if (feed->ended && zpFeedReset(feed) != 0) return 0;
  zpFeedSeek(feed, 0, SEEK_END);
  int64_t size = zpFeedTell(feed);
  return size > 0 ? size : 0;
}

// Positions the document feed; a feed that closed itself at its end is rewound first.
bool seekFeed(ZPFeed* feed, int64_t position) {
  if (feed->ended && zpFeedReset(feed) != 0) return false;
  zpFeedSeek(feed, position, SEEK_SET);
  // The position is read back because the result of the seek itself is not looked at.
  return zpFeedTell(feed) == position;
}

// The bytes [offset, offset + n) of a feed that is not a file feed, copied into a memory feed.
ZPFeed* copiedData(ZPFeed* source, int64_t offset, int64_t n) {
  // Allocated on the heap, not in a pool, because the memory feed takes the string over; it is
  // freed here only when that feed could not be made.
  ZPString* string = zpStringCreateEmpty(nullptr, static_cast<size_t>(n));
  if (!string) return nullptr;
  int64_t got = 0;
  if (n > 0 && seekFeed(source, offset)) {
    while (got < n) {
      int64_t r = zpFeedRead(source, string->bytes + got, n - got);
      if (r <= 0) break;
      got += r;
    }
  }
  // Cut to what arrived: if 100 bytes were asked for and the source ended after 60, the feed
  // delivers 60 and not 40 bytes of leftover memory.
  string->length = static_cast<uint64_t>(got);
  ZPFeed* feed = zpMemFeedCreate(string, 1);
  if (!feed) std::free(string);
  return feed;
}

}  // namespace

int zpStreamOpenFile(ZPDoc* doc, ZPStream* stream, const char* path) {
  if (!stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamOpenFile");
    return DVK_ERR_INVALID_ARG;
  }
  if (!doc) doc = streamDoc(stream);
  ZPStream* fileStream = doc ? zpDocFile(doc)->stream : nullptr;
  ZPFeed* docFeed = fileStream ? zpStreamGetFeed(fileStream) : nullptr;
  int64_t length = stream->length < 0 ? 0 : stream->length;
  ZPFeed* base = nullptr;
  // With no path given and a document read from a named file, the new feed is made from the
  // document's own feed, starting at the data offset. A given path, or a document without an open
  // feed, goes through the file kind by name instead.
  if (!path && docFeed && zpFeedIsFileFeed(docFeed) && zpFileFeedGetPath(docFeed)) {
    base = zpFileFeedCreateBeside(docFeed, stream->dataOffset, length);
  } else if (!docFeed || zpFeedIsFileFeed(docFeed)) {
    if (!path) path = docFeed ? zpFileFeedGetPath(docFeed) : doc ? zpDocFile(doc)->path : nullptr;
    base = zpFeedCreateForKind(ZPFEED_FILE, path, stream->dataOffset, length);
  } else {
    // A document read from memory: its stream data is copied.
    base = copiedData(docFeed, stream->dataOffset, length);
  }
  if (!base) return failedCreate();
  // The old chain goes only now that its replacement exists; when no base could be made, the
  // stream keeps the feeds it had.
  zpStreamCloseFeeds(stream);
  stream->feed = base;
  // Data in an external file (F) is never opened: the stream delivers its own bytes undecoded.
  if (!stream->isInline && findEntry(stream->dict, "F")) {
    dvkTrace(__FILE__, __LINE__, "External stream data is not read\n");
    return 0;
  }
  ZPObj* filter = zpStreamGetFilter(doc, stream);
  if (!filter) return 0;
  int rc = zpStreamPushFilters(stream, filter);
  if (rc) zpStreamCloseFeeds(stream);  // the decoders already pushed read from the base feed
  return rc;
}

int zpStreamCheckLength(ZPFeed* docFeed, int64_t dataOffset, ZPStream* stream) {
  // On success stream->length is a length that fits the data, either the one that came in or one
  // measured here. A length of -1 skips the first test and goes straight to the search.
  if (!docFeed || !stream || dataOffset < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamCheckLength");
    return DVK_ERR_INVALID_ARG;
  }
  int64_t fileSize = feedFileSize(docFeed);
  int64_t length = stream->length;
  // Comparing with the room left avoids adding first: a huge length would overflow dataOffset +
  // length, which is computed only after this test passes. With a file of 1000 bytes and data at
  // 200, 799 goes on to the keyword test and 800 does not.
  if (length >= 0 && dataOffset < fileSize && length < fileSize - dataOffset &&
      seekFeed(docFeed, dataOffset + length)) {
    int c = zpFeedGetc(docFeed);
    if (c == -1) {
      zpFeedReset(docFeed);
      stream->length = 0;
      return 0;
    }
    while (c != -1 && c <= 32) c = zpFeedGetc(docFeed);
    // Blanks and line ends before the keyword are already skipped, so data followed by CR LF
    // endstream keeps its stated length.
    if (c == 'e') {
      char word[9];
      word[0] = 'e';
      int n = 1;
      while (n < 9 && (c = zpFeedGetc(docFeed)) != -1) word[n++] = static_cast<char>(c);
      if (n == 9 && std::memcmp(word, "endstream", 9) == 0) return 0;
    }
  }

  // The length is wrong: look for the keyword.
  dvkTrace(__FILE__, __LINE__, "Missing 'endstream'. Trying to locate manualy\n");
  constexpr int64_t kChunk = 65536;
  constexpr int64_t kOverlap = 10;  // the keyword and the byte before it
  std::vector<char> chunk(static_cast<size_t>(kChunk));
  int64_t at = dataOffset;
  while (at < fileSize && seekFeed(docFeed, at)) {
    int64_t want = fileSize - at < kChunk ? fileSize - at : kChunk;
    int64_t got = 0;
    while (got < want) {
      int64_t r = zpFeedRead(docFeed, chunk.data() + got, want - got);
      if (r <= 0) break;
      got += r;
    }
    if (got < 9) break;
    const void* hit = memmem(chunk.data(), static_cast<size_t>(got), "endstream", 9);
    if (hit) {
      int64_t i = static_cast<const char*>(hit) - chunk.data();
      int64_t found = at + i;
      // Measured from the data's start, not the chunk's. For abc, CR, LF, endstream it is 5, and
      // the steps below take off LF, then CR, giving 3. An empty stream stays at 0, because bytes
      // before dataOffset belong to the stream keyword's line.
      int64_t newLength = found - dataOffset;
      // Less the end-of-line marker before the keyword, when it lies in the data.
      if (newLength > 0 && chunk[static_cast<size_t>(i - 1)] == '\n') {
        newLength--;
        if (newLength > 0 && i >= 2 && chunk[static_cast<size_t>(i - 2)] == '\r') newLength--;
      } else if (newLength > 0 && chunk[static_cast<size_t>(i - 1)] == '\r') {
        newLength--;
      }
      dvkTrace(__FILE__, __LINE__, "Actual stream len is %lld, stream said %lld\n", static_cast<long long>(newLength),
               static_cast<long long>(stream->length));
      stream->length = newLength;
      return 0;
    }
    // A short read or the end of the file means no further chunk can hold the keyword.
    if (got < want || at + got >= fileSize) break;
    // Chunks overlap so that a keyword cut by the boundary is found whole next time. In a chunk of
    // 65536 bytes the first start that gets cut is 65528; the next chunk begins 65526 further on,
    // so it turns up at index 2 with both bytes before it present, which the end-of-line tests
    // rely on.
    at += got - kOverlap;
  }
  DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Missing 'endstream' in document"));
  return DVK_ERR_SYNTAX;
}

// ---------------------------------------------------------------------------------------------
// The stream and endstream keywords

int zpStreamOp(ZPParseContext* context, ZPObj* op) {
  // Takes the dictionary from the operand stack, builds the stream from the document's file and
  // defines the object at once by calling zpEndObjOp.
  if (!context) return 0;
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "stream");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  ZPObj dictValue = *zpParseContextPop(context);
  if (dictValue.kind != ZPOBJ_DICT || !dictValue.payload.dict) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Stream requires a dictionary object"));
    return DVK_ERR_SYNTAX;
  }
  ZPDoc* doc = context->doc;
  ZPStream* fileStream = doc ? zpDocFile(doc)->stream : nullptr;
  ZPFeed* docFeed = fileStream ? zpStreamGetFeed(fileStream) : nullptr;
  // Stream data lies in the document's file: the keyword read from anything else (an object
  // stream, a content stream) has no data behind it.
  if (!docFeed || zpParseContextGetStream(context) != docFeed) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Stream outside the document's file"));
    return DVK_ERR_SYNTAX;
  }

  // The data starts after the end of the keyword's line (CR, LF or CR LF).
  int64_t dataOffset = zpFeedTell(docFeed);
  // The offset is counted byte by byte from the end of the keyword. If that is 500, CR LF gives
  // 502; CR followed by another byte gives 501 and the byte is put back. Anything else before the
  // line's end is skipped as well.
  for (;;) {
    int c = zpFeedGetc(docFeed);
    if (c == -1) {
      DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Missing 'endstream' in document"));
      return DVK_ERR_SYNTAX;
    }
    dataOffset++;
    if (c == '\n') break;
    if (c == '\r') {
      int next = zpFeedGetc(docFeed);
      if (next == '\n')
        dataOffset++;
      else if (next != -1)
        zpFeedUngetc(docFeed, next);
      break;
    }
  }

  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  if (!stream) return DVK_ERR_NO_MEMORY;
  ZPDict* dict = dictValue.payload.dict;
  stream->dict = dict;
  stream->dataOffset = dataOffset;

  // The length: a direct integer, else a reference resolved (which loads another object), else
  // Length1. Without any, or with a length that does not fit the file, the check below finds the
  // data's end by looking for the keyword.
  int64_t length = -1;
  ZPObj* direct = findEntry(dict, "Length");
  if (direct && direct->kind == ZPOBJ_INT) length = direct->payload.i;
  if (length <= 0) {
    // Loading a referenced length can move the document feed. That does no harm, because
    // dataOffset is already known and the check below seeks for itself. A direct length of 0 is
    // looked up again here too.
    ZPObj* value = zpDictGet(dict, "Length", ZPOBJ_INT);
    if (!value) value = zpDictGet(dict, "Length1", ZPOBJ_INT);
    length = value ? value->payload.i : -1;
  }
  stream->length = length;

  int rc = zpStreamCheckLength(docFeed, dataOffset, stream);
  if (rc) return rc;
  rc = zpStreamOpenFile(doc, stream, nullptr);
  if (rc) return rc;
  // The feeds were created with this same length; setting it on the whole chain gives them all one
  // size, whatever their constructors stored.
  for (ZPFeed* f = stream->feed; f; f = f->underlying) f->size = stream->length;
  ZPObj* length2 = findEntry(dict, "DravikLength2");
  if (length2 && length2->kind == ZPOBJ_INT && length2->payload.i >= 0) {
    stream->length = length2->payload.i;
    // Only the top feed takes this second length; decoders and base below it keep the encoded one.
    // zpStreamOpenFile succeeded, so there is a top feed.
    stream->feed->size = stream->length;
  }

  ZPObj value;
  rc = zpParseContextPush(context, zpObjSetStream(stream, &value));
  if (!rc) rc = zpEndObjOp(context, op);
  if (rc) {
    zpStreamCloseFeeds(stream);
    return rc;
  }
  // An object defined before keeps its place: this stream is dropped.
  int32_t index = zpDocFindObjIndex(doc, context->lastObjId);
  ZPObjArray* objects = zpDocFile(doc)->objects;
  ZPObj* stored = index >= 0 && objects ? objects->entries[index].value : nullptr;
  // The pointers are compared, since the object's place may hold a different stream. Only the
  // feeds are released: the record came from the file's pool and stays there. The result is still
  // 0, so parsing goes on.
  if (!stored || stored->kind != ZPOBJ_STREAM || stored->payload.stream != stream) zpStreamCloseFeeds(stream);
  return 0;
}

int zpEndStreamOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  ZPFeed* feed = zpParseContextGetStream(context);
  // Closes the feed the context is reading from, so this keyword ends the content being scanned;
  // the feed itself is not freed.
  if (feed) zpFeedClose(feed);
  return 0;
}

ZPStream* zpStreamCreateDeflated(ZPDoc* doc, const void* bytes, size_t n, uint32_t* outRef) {
  if (outRef) *outRef = 0;
  DVKBuffer packed{};
  if (zpFlateCompress(bytes, n, &packed, ZPFLATE_DEFAULT_LEVEL) != 0) {
    std::free(packed.data);
    dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    return nullptr;
  }
  ZPString* data = zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
  // The string has its own copy of the packed bytes, so the buffer can go at once, whether or not
  // the string was made.
  std::free(packed.data);
  ZPDict* dict = data ? zpDictCreate(doc) : nullptr;
  if (!dict) {
    std::free(data);
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  return zpStreamCreateFromData(doc, dict, data, "FlateDecode", outRef);
}

ZPStream* zpStreamCreateFromData(ZPDoc* doc, ZPDict* dict, ZPString* data, const char* filter, uint32_t* outRef) {
  if (outRef) *outRef = 0;
  // The function takes data over on every path: it is freed here or below until the memory feed
  // owns it, then goes with the feed. The caller must not free it after a failure, and it must
  // come from the heap.
  if (!doc || !dict) {
    std::free(data);
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamCreateFromData");
    return nullptr;
  }
  ZPFeed* feed = data ? zpMemFeedCreate(data, 1) : nullptr;
  if (!feed) {
    std::free(data);
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  if (!stream) {
    zpFeedFree(feed);
    return nullptr;
  }
  zpStreamSetDict(stream, dict);
  zpStreamSetFeed(stream, feed);
  // This is the length as stored, before any decoding, which is what the Length entry has to say.
  int64_t length = static_cast<int64_t>(data->length);
  zpStreamSetLength(stream, length);
  int rc = zpDictPutInt64(dict, "Length", length);
  if (!rc && filter) {
    // The same name goes into the dictionary and onto the chain, so what is written out matches
    // what is read here. As filter 0 the decoder also picks up decode parameters already in the
    // dictionary.
    rc = zpDictPutName(dict, "Filter", filter);
    ZPObj name{};
    if (!rc) rc = zpStreamPushFilters(stream, zpObjSetName(filter, &name));
  }
  if (rc) {
    zpStreamCloseFeeds(stream);
    return nullptr;
  }
  if (!outRef) return stream;  // only interpreted: its feed stays open
  zpStreamMarkNew(stream);
  // The feeds are closed but stay linked, so the new object keeps its data without holding an open
  // feed.
  zpStreamReleaseFeeds(stream);
  ZPObj value;
  if (!zpDocAddObj(doc, zpObjSetStream(stream, &value), outRef)) {
    zpStreamCloseFeeds(stream);
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpDocAddObj");
    return nullptr;
  }
  // With its id set the dictionary counts as indirect, so zpStreamGetID can give the new object's
  // reference.
  zpDictSetID(dict, *outRef);
  return stream;
}
