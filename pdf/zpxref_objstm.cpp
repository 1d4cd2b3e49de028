// Objects inside object streams: the pair table of a stream, the decoded data, and a feed over one
// object for the loader.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

using namespace zpxref;

namespace {

constexpr uint64_t kOffsetsMagic = 0x5a504f626a53746dULL;

// Decoded object streams of this thread, most recently used last. Every object of a stream is read
// from the same bytes, so a stream is decoded once and not once per object.
struct CachedStream {
  const ZPObjArray* objects;
  uint64_t serial;
  const ZPStream* stream;
  std::vector<uint8_t> data;
};
constexpr size_t kCachedStreams = 4;
thread_local std::vector<CachedStream> t_streams;

// Object streams whose objects are being fetched on this thread, innermost last. An object stream
// may need objects of other object streams to be read (an indirect N or First); a fetch from a
// stream already on the list is a cycle (streams that contain themselves or each other) and is
// refused, and the nesting is bounded.
struct Fetch {
  const ZPDoc* doc;
  int32_t stream;
};
thread_local std::vector<Fetch> t_fetching;
constexpr size_t kMaxNestedFetches = 8;

struct FetchGuard {
  FetchGuard(const ZPDoc* doc, int32_t stream) { t_fetching.push_back({doc, stream}); }
  ~FetchGuard() { t_fetching.pop_back(); }
};

bool fetching(const ZPDoc* doc, int32_t stream) {
  for (const Fetch& f : t_fetching)
    if (f.doc == doc && f.stream == stream) return true;
  return false;
}

// The next token (a run of bytes above 32, at most 99 of them) at or after *at, below limit.
bool nextToken(const uint8_t* data, int64_t limit, int64_t* at, char* token) {
  int64_t i = *at;
  while (i < limit && data[i] <= 32) i++;
  if (i >= limit) {
    *at = i;
    return false;
  }
  int n = 0;
  while (i < limit && data[i] > 32) {
    if (n < 99) token[n++] = static_cast<char>(data[i]);
    i++;
  }
  token[n] = 0;
  *at = i;
  return true;
}

int64_t tokenValue(const char* token) {
  int64_t v = 0;
  parseInt(token, &v, nullptr);
  return v;
}

// The pair table's block holds, after the pairs and their zero pair, the pair indexes ordered by
// object number (the first pair of a number first), so that an object is found by its number.
const int32_t* byNumber(const ZPObjStreamOffsets* table) {
  return reinterpret_cast<const int32_t*>(table->pairs + table->count + 1);
}

// The place of the object in the stream: the cross-reference entry's index when the pair there
// names the object, else the first pair that does (producers that write indexes in too few bytes
// wrap them round, and a damaged table may hold any index); -1 when the stream holds no such object.
int32_t placeOf(const ZPObjStreamOffsets* table, uint32_t number, int32_t index) {
  if (index >= 0 && index < table->count && table->pairs[index].number == static_cast<int32_t>(number)) return index;
  const int32_t* order = byNumber(table);
  const int32_t* at = std::lower_bound(order, order + table->count, number, [table](int32_t i, uint32_t n) {
    return static_cast<uint32_t>(table->pairs[i].number) < n;
  });
  if (at != order + table->count && table->pairs[*at].number == static_cast<int32_t>(number)) return *at;
  // A pair whose number is unreadable keeps the entry's object.
  return index >= 0 && index < table->count && table->pairs[index].number == 0 ? index : -1;
}

bool isSpace(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool isDelimiter(uint8_t c) { return strchr("()<>[]{}/%", c) != nullptr && c != 0; }

// Bytes up to the end of the first value in data (a dictionary, array, string, name, number,
// keyword or reference), so that what follows it before the next object (an "endobj", stray
// tokens of a damaged stream) is no part of it; n when the value does not end within the data.
int64_t firstValueEnd(const uint8_t* data, int64_t n) {
  int64_t i = 0;
  int depth = 0;
  auto skipSpace = [&] {
    while (i < n) {
      if (isSpace(data[i])) {
        i++;
      } else if (data[i] == '%') {
        while (i < n && data[i] != 10 && data[i] != 13) i++;
      } else {
        break;
      }
    }
  };
  auto word = [&](int64_t from) {
    int64_t j = from;
    while (j < n && !isSpace(data[j]) && !isDelimiter(data[j])) j++;
    return j;
  };
  auto isInteger = [&](int64_t from, int64_t to) {
    if (from == to) return false;
    for (int64_t j = from; j < to; j++)
      if (data[j] < '0' || data[j] > '9') return false;
    return true;
  };
  for (;;) {
    skipSpace();
    if (i >= n) return n;
    uint8_t c = data[i];
    if (c == '<' && i + 1 < n && data[i + 1] == '<') {
      depth++;
      i += 2;
      continue;
    }
    if (c == '>' && i + 1 < n && data[i + 1] == '>') {
      i += 2;
      if (--depth <= 0) return depth == 0 ? i : n;
      continue;
    }
    if (c == '[' || c == '{') {
      depth++;
      i++;
      continue;
    }
    if (c == ']' || c == '}') {
      i++;
      if (--depth <= 0) return depth == 0 ? i : n;
      continue;
    }
    if (c == '(') {
      int nest = 0;
      for (i++; i < n; i++) {
        if (data[i] == '\\') {
          i++;
        } else if (data[i] == '(') {
          nest++;
        } else if (data[i] == ')' && nest-- == 0) {
          break;
        }
      }
      if (i >= n) return n;
      i++;
    } else if (c == '<') {
      while (i < n && data[i] != '>') i++;
      if (i >= n) return n;
      i++;
    } else if (c == '/') {
      i = word(i + 1);
    } else if (c == ')' || c == '>') {
      return n;  // no value starts here: the parser reports it
    } else {
      int64_t start = i;
      i = word(i);
      if (depth == 0 && isInteger(start, i)) {
        // A reference "N G R" is one value.
        int64_t save = i;
        skipSpace();
        int64_t g = i;
        int64_t gEnd = word(g);
        if (isInteger(g, gEnd)) {
          i = gEnd;
          skipSpace();
          if (i < n && data[i] == 'R' && word(i) == i + 1) return i + 1;
          // An object written with its "N G obj" header: left to the parser as it is.
          if (word(i) == i + 3 && memcmp(data + i, "obj", 3) == 0) return n;
        }
        i = save;
      }
    }
    if (depth == 0) return i;
  }
}

ZPObjStreamOffsets* cachedOffsets(ZPStream* stream, ZPName* key) {
  ZPDictEntry* e = zpDictFind(stream->dict, key);
  if (!e || e->value.kind != ZPOBJ_OPERATOR || !e->value.payload.p) return nullptr;
  // A value of the operator kind from the file holds a handler of the operator table.
  if (zpOperatorName(e->value.payload.op)) return nullptr;
  auto* table = static_cast<ZPObjStreamOffsets*>(e->value.payload.p);
  return table->magic == kOffsetsMagic && table->stream == stream ? table : nullptr;
}

}  // namespace

namespace zpxref {

const uint8_t* objectStreamData(ZPStream* stream, int64_t* size) {
  if (size) *size = 0;
  if (!stream || !stream->doc || !zpDocFile(stream->doc)->objects) return nullptr;
  const ZPObjArray* objects = zpDocFile(stream->doc)->objects;
  for (size_t i = 0; i < t_streams.size(); i++) {
    CachedStream& c = t_streams[i];
    if (c.objects == objects && c.serial == objects->serial && c.stream == stream) {
      if (i + 1 != t_streams.size()) std::rotate(t_streams.begin() + static_cast<long>(i), t_streams.begin() + static_cast<long>(i) + 1, t_streams.end());
      CachedStream& last = t_streams.back();
      if (size) *size = static_cast<int64_t>(last.data.size());
      return last.data.data();
    }
  }
  if (zpStreamReset(stream) != 0) return nullptr;
  CachedStream c{objects, objects->serial, stream, {}};
  std::vector<uint8_t> chunk(65536);
  for (;;) {
    int64_t room = ZPXREF_OBJSTM_MAX_BYTES - static_cast<int64_t>(c.data.size());
    if (room <= 0) break;  // larger object streams keep their first objects only
    int64_t n = zpStreamRead(stream, chunk.data(), std::min<int64_t>(room, static_cast<int64_t>(chunk.size())));
    if (n <= 0) break;
    c.data.insert(c.data.end(), chunk.begin(), chunk.begin() + n);
  }
  zpStreamReleaseFeeds(stream);
  // A few streams, and no more bytes in all than one stream may have.
  size_t total = c.data.size();
  for (const CachedStream& k : t_streams) total += k.data.size();
  while (!t_streams.empty() &&
         (t_streams.size() >= kCachedStreams || total > static_cast<size_t>(ZPXREF_OBJSTM_MAX_BYTES))) {
    total -= t_streams.front().data.size();
    t_streams.erase(t_streams.begin());
  }
  t_streams.push_back(std::move(c));
  CachedStream& last = t_streams.back();
  if (size) *size = static_cast<int64_t>(last.data.size());
  return last.data.data();
}

void forgetObjectStreams(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->objects) return;
  const ZPObjArray* objects = zpDocFile(doc)->objects;
  std::erase_if(t_streams, [objects](const CachedStream& c) { return c.objects == objects; });
}

void forgetObjectStream(const ZPStream* stream) {
  std::erase_if(t_streams, [stream](const CachedStream& c) { return c.stream == stream; });
}

ZPFeed* streamObjectFeed(ZPDoc* doc, uint32_t ref, int64_t* length) {
  if (length) *length = 0;
  if (!doc || !zpDocFile(doc)->xref) return nullptr;
  int32_t i = zpXRefFind(zpDocFile(doc)->xref, ref);
  if (i < 0 || zpDocFile(doc)->xref->entries[i].type != 2) return nullptr;
  // Copies: loading the stream may rebuild the table and move its entries.
  uint32_t streamNumber = static_cast<uint32_t>(zpDocFile(doc)->xref->entries[i].objStream);
  int32_t index = zpDocFile(doc)->xref->entries[i].index;
  if (fetching(doc, static_cast<int32_t>(streamNumber)) || t_fetching.size() >= kMaxNestedFetches) {
    dvkTrace(__FILE__, __LINE__, "Caught recursion in %s\n", "zpXRefGetStreamObj");
    return nullptr;
  }
  // A stream is never stored inside an object stream, so neither is an object stream.
  if (zpXRefIsCompressed(doc, zpRefPack(streamNumber, 0))) {
    dvkTrace(__FILE__, __LINE__, "Object stream %u is inside an object stream\n", streamNumber);
    return nullptr;
  }
  FetchGuard guard(doc, static_cast<int32_t>(streamNumber));
  ZPObj* value = zpDocGetObj(doc, zpRefPack(streamNumber, 0));
  if (!value || value->kind != ZPOBJ_STREAM || !value->payload.stream) return nullptr;
  ZPStream* stream = value->payload.stream;
  ZPObjStreamOffsets* table = zpObjStreamGetOffsets(stream);
  if (!table) return nullptr;
  index = placeOf(table, zpRefNumber(ref), index);
  int64_t n = 0;
  int64_t offset = zpObjStreamGetIndex(stream, index, &n);
  if (offset < 0) return nullptr;
  if (n <= 0) {
    dvkTrace(__FILE__, __LINE__, "*** StreamObject with 0 length!\n");
    return nullptr;
  }
  int64_t size = 0;
  const uint8_t* data = objectStreamData(stream, &size);
  if (!data || offset >= size) return nullptr;
  n = firstValueEnd(data + offset, std::min(n, size - offset));
  ZPString* string = zpStringCreate(nullptr, data + offset, static_cast<size_t>(n));
  if (!string) return nullptr;
  ZPFeed* feed = zpMemFeedCreate(string, 1);
  if (!feed) {
    free(string);
    return nullptr;
  }
  i = zpXRefFind(zpDocFile(doc)->xref, ref);
  if (i >= 0) zpDocFile(doc)->xref->entries[i].state = 0;
  if (length) *length = n;
  return feed;
}

}  // namespace zpxref

ZPObjStreamOffsets* zpObjStreamGetOffsets(ZPStream* stream) {
  if (!stream || !stream->dict || !stream->doc) return nullptr;
  ZPName* key = zpNameIntern("IndexArray");
  if (ZPObjStreamOffsets* cached = cachedOffsets(stream, key)) return cached;
  ZPDict* dict = stream->dict;
  ZPObj* nValue = zpDictGet(dict, "N", ZPOBJ_INT);
  if (!nValue || nValue->payload.i < 0) return nullptr;
  int64_t n = std::min<int64_t>(nValue->payload.i, kMaxEntries);
  int64_t first = 0;
  if (zpDictFind(dict, zpNameIntern("First"))) {
    ZPObj* f = zpDictGet(dict, "First", ZPOBJ_INT);
    if (f && f->payload.i > 0) first = f->payload.i;
  }
  int64_t size = 0;
  const uint8_t* data = objectStreamData(stream, &size);
  if (!data) size = 0;
  // The pairs stand before the first object; pairs that are not there are no objects.
  int64_t limit = first > 0 && first <= size ? first : size;
  std::vector<ZPObjStreamPair> pairs;
  // Offsets of every pair before First, those past an N that is too small included: they still
  // end the objects before them.
  std::vector<int64_t> sorted;
  int64_t at = 0;
  char a[100];
  char b[100];
  while (static_cast<int64_t>(sorted.size()) < kMaxEntries && nextToken(data, limit, &at, a) &&
         nextToken(data, limit, &at, b)) {
    int64_t number = tokenValue(a);
    int64_t offset = tokenValue(b);
    ZPObjStreamPair p{};
    p.number = number > 0 && number <= ZP_REF_MAX_NUMBER ? static_cast<int32_t>(number) : 0;
    p.offset = offset >= 0 && offset <= INT32_MAX ? first + offset : -1;
    if (p.offset >= 0) sorted.push_back(p.offset);
    if (static_cast<int64_t>(pairs.size()) < n) pairs.push_back(p);
    if (first <= 0 && static_cast<int64_t>(pairs.size()) >= n) break;  // no First: the pairs' end is unknown
  }
  // Each object runs to the next larger offset, the last to the end of the data; offsets out of
  // order are allowed.
  std::sort(sorted.begin(), sorted.end());
  for (ZPObjStreamPair& p : pairs) {
    if (p.offset < 0) continue;
    auto next = std::upper_bound(sorted.begin(), sorted.end(), p.offset);
    p.length = (next == sorted.end() ? std::max(size, p.offset) : *next) - p.offset;
  }

  DVKChain* pool = stream->pool ? stream->pool : zpDocFile(stream->doc)->pool;
  auto* table = static_cast<ZPObjStreamOffsets*>(dvkChainAllocr(pool, sizeof(ZPObjStreamOffsets)));
  auto* block = static_cast<ZPObjStreamPair*>(
      dvkChainAllocr(pool, (pairs.size() + 1) * sizeof(ZPObjStreamPair) + pairs.size() * sizeof(int32_t)));
  if (!table || !block) return nullptr;
  if (!pairs.empty()) memcpy(block, pairs.data(), pairs.size() * sizeof(ZPObjStreamPair));
  block[pairs.size()] = ZPObjStreamPair{};
  auto* order = reinterpret_cast<int32_t*>(block + pairs.size() + 1);
  for (size_t i = 0; i < pairs.size(); i++) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order, order + pairs.size(), [&pairs](int32_t x, int32_t y) { return pairs[x].number < pairs[y].number; });
  table->magic = kOffsetsMagic;
  table->stream = stream;
  table->count = static_cast<int32_t>(pairs.size());
  table->pairs = block;
  ZPObj v{};
  v.kind = ZPOBJ_OPERATOR;
  v.payload.p = table;
  zpDictPut(dict, key, &v);
  return table;
}

int64_t zpObjStreamGetIndex(ZPStream* stream, int32_t index, int64_t* length) {
  if (length) *length = 0;
  ZPObjStreamOffsets* table = zpObjStreamGetOffsets(stream);
  if (!table || index < 0 || index >= table->count) return -1;
  const ZPObjStreamPair& p = table->pairs[index];
  if (p.offset < 0) return -1;
  if (length) *length = p.length;
  return p.offset;
}

ZPFeed* zpXRefGetStreamObj(ZPDoc* doc, uint32_t ref, int64_t* length) {
  ZPFeed* feed = streamObjectFeed(doc, ref, length);
  if (!feed) return nullptr;
  ZPParseContext* ctx = zpDocFile(doc)->parseContext;
  ZPObj v;
  if (zpParseContextPush(ctx, zpObjSetInt(static_cast<int32_t>(zpRefNumber(ref)), &v)) != 0 ||
      zpParseContextPush(ctx, zpObjSetInt(0, &v)) != 0 || zpObjOp(ctx, nullptr) != 0) {
    zpFeedFree(feed);
    return nullptr;
  }
  return feed;
}
