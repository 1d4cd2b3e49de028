// Shared pieces of the cross-reference reader, the repair and the object loader: file access at
// absolute positions, lines with their positions, the parse context of a run, and table entries.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace zpxref {

// ---- File access --------------------------------------------------------------------------------

ZPFeed* docFeed(ZPDoc* doc) {
  ZPStream* stream = doc ? zpDocFile(doc)->stream : nullptr;
  return stream ? zpStreamGetFeed(stream) : nullptr;
}

// A result of 0 stands for a missing feed as well as for an empty file. When the feed carries no
// size, it is measured by seeking to the end, which moves the feed, so a caller must position it
// again before reading.
int64_t fileSize(ZPDoc* doc) {
  ZPFeed* feed = docFeed(doc);
  if (!feed) return 0;
  if (feed->size > 0) return feed->size;
  if (feed->ended) zpFeedReset(feed);
  zpFeedSeek(feed, 0, SEEK_END);
  int64_t size = zpFeedTell(feed);
  return size > 0 ? size : 0;
}

bool seekTo(ZPDoc* doc, int64_t position) {
  ZPFeed* feed = docFeed(doc);
  if (!feed || position < 0) return false;
  // A closed file feed ignores seeks until it is rewound.
  if (feed->ended && zpFeedReset(feed) != 0) return false;
  zpFeedSeek(feed, position, SEEK_SET);
  return true;
}

int64_t readAt(ZPDoc* doc, int64_t position, void* buffer, int64_t n) {
  ZPFeed* feed = docFeed(doc);
  if (!feed || !buffer || n <= 0) return 0;
  int64_t size = fileSize(doc);
  if (position < 0 || position >= size) return 0;
  // Compared by subtraction so that a huge n cannot overflow position + n. With size 1000,
  // position 900 and n 65536, n becomes 100.
  if (n > size - position) n = size - position;
  // The seek has to come after fileSize, which may have left the feed at its end.
  if (!seekTo(doc, position)) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  if (feed->read) {
    // One call may deliver fewer bytes than asked for, so reading goes on until n bytes are there
    // or the feed gives nothing more; the caller then gets a short count, not an error.
    while (got < n) {
      int64_t r = zpFeedRead(feed, bytes + got, n - got);
      if (r <= 0) break;
      got += r;
    }
  } else {
    while (got < n) {
      int c = zpFeedGetc(feed);
      if (c < 0) break;
      bytes[got++] = static_cast<uint8_t>(c);
    }
  }
  return got;
}

// ---- Lines ----------------------------------------------------------------------------------------

namespace {
constexpr int64_t kLineBuffer = 65536;
}

LineReader::LineReader(ZPDoc* doc, int64_t position) : doc_(doc), position_(position < 0 ? 0 : position) {
  line_[0] = 0;
}

// The buffer is kept: fill compares the new position with the window it holds, so a move within
// that window costs no file access.
void LineReader::moveTo(int64_t position) { position_ = position < 0 ? 0 : position; }

// The window always starts at position_, so reading forward reloads once per 65536 bytes, while
// stepping back before bufferStart_ reloads at once. A failed read leaves the length 0, so the
// next call tries the file again.
int LineReader::fill() {
  if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) return 0;
  if (buffer_.empty()) buffer_.resize(kLineBuffer);
  bufferStart_ = position_;
  bufferLength_ = readAt(doc_, position_, buffer_.data(), kLineBuffer);
  return bufferLength_ > 0 ? 0 : -1;
}

bool LineReader::atEnd() { return fill() != 0; }

// The returned pointer leads into line_ and is overwritten by the next call. Trailing white space
// is kept.
const char* LineReader::next() {
  for (;;) {
    if (fill() != 0) return nullptr;
    int64_t start = position_;
    int length = 0;
    bool more = true;
    // A longer line is cut here without losing anything: position_ stays at the first character
    // not taken, and the next call returns the rest as a line of its own.
    while (length < ZPFEED_LINE_SIZE - 1) {
      if (fill() != 0) {
        more = false;
        break;
      }
      char c = buffer_[static_cast<size_t>(position_ - bufferStart_)];
      position_++;
      // After CR LF the CR ends the line and the LF then forms an empty line, which the outer loop
      // skips.
      if (c == '\n' || c == '\r' || c == 0) break;
      line_[length++] = c;
    }
    line_[length] = 0;
    int skip = 0;
    while (skip < length && std::isspace(static_cast<unsigned char>(line_[skip]))) skip++;
    if (skip < length) {
      lineStart_ = start + skip;
      return line_ + skip;
    }
    // Reached with a blank line. A last line without an end-of-line byte has already been returned
    // above if it held text, so nothing is left here.
    if (!more) return nullptr;
  }
}

// ---- The parse context of a run -------------------------------------------------------------------

RunContext::RunContext(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->parseContext) return;
  ctx_ = zpDocFile(doc)->parseContext;
  if (ctx_->execNesting > 0) {
    // The document's context is in the middle of a run; give this one its own stacks.
    temp_ = zpParseContextCreate(doc, nullptr, zpDocFile(doc)->pool);
    ctx_ = temp_;
    // Without a temporary context get() returns null, and both dropExtra and the destructor do
    // nothing.
    if (!ctx_) return;
  }
  opTop_ = ctx_->opTop;
  dictTop_ = ctx_->dictTop;
  objNum_ = ctx_->objNum;
  objGen_ = ctx_->objGen;
  procDepth_ = ctx_->procDepth;
  arrayMarkDepth_ = ctx_->arrayMarkDepth;
  quiet_ = ctx_->quiet;
  pool_ = ctx_->pool;
}

void RunContext::dropExtra() {
  if (!ctx_) return;
  // The stacks are only ever cut back, never raised: operands that a run took from below base()
  // are not restored.
  if (ctx_->opTop > opTop_) ctx_->opTop = opTop_;
  if (ctx_->dictTop > dictTop_) ctx_->dictTop = dictTop_;
  ctx_->procDepth = procDepth_;
  ctx_->arrayMarkDepth = arrayMarkDepth_;
  ctx_->quiet = quiet_;
}

RunContext::~RunContext() {
  if (!ctx_) return;
  if (temp_) {
    zpParseContextFree(temp_);
    return;
  }
  // objNum, objGen and pool are put back here and not in dropExtra, so they keep their current
  // values when dropExtra is called in the middle of a scope.
  dropExtra();
  ctx_->objNum = objNum_;
  ctx_->objGen = objGen_;
  ctx_->pool = pool_;
}

// ---- Entries ------------------------------------------------------------------------------------

ZPXRef* createTable(ZPDoc* doc, int64_t capacity, bool withEntryZero) {
  if (!doc) return nullptr;
  capacity = std::clamp<int64_t>(capacity, ZPXREF_INITIAL_CAPACITY, kMaxEntries);
  auto* t = static_cast<ZPXRef*>(dvkChainAllocr(zpDocFile(doc)->pool, sizeof(ZPXRef)));
  if (!t) return nullptr;
  memset(t, 0, sizeof(ZPXRef));
  size_t size = static_cast<size_t>(capacity) * sizeof(ZPXRefEntry);
  t->entries = static_cast<ZPXRefEntry*>(dvkChainAllocr(zpDocFile(doc)->pool, size));
  if (!t->entries) return nullptr;
  memset(t->entries, 0, size);
  t->capacity = static_cast<int32_t>(capacity);
  t->info.kind = ZPOBJ_NULL;
  if (withEntryZero) {
    ZPXRefEntry& e = t->entries[0];
    e.type = 1;
    t->count = 1;
  }
  return t;
}

// On failure the table is left as it was. On growth the entries move to a new array, so a pointer
// or reference to an entry taken before the call no longer refers to the table.
int ensureCapacity(ZPDoc* doc, ZPXRef* table, int64_t need, int32_t keep) {
  if (!doc || !table) return 0;
  if (need <= table->capacity) return 0;
  if (need > kMaxEntries) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many index entries"));
    return DVK_ERR_LIMIT_CHECK;
  }
  // Starting from at least 500 keeps the doubling going even for a capacity of 0. A capacity of
  // 500 and a need of 1200 give 2000.
  int64_t capacity = std::max<int64_t>(table->capacity, ZPXREF_INITIAL_CAPACITY);
  while (capacity < need) capacity *= 2;
  capacity = std::min<int64_t>(capacity, kMaxEntries);
  size_t size = static_cast<size_t>(capacity) * sizeof(ZPXRefEntry);
  auto* entries = static_cast<ZPXRefEntry*>(dvkChainAllocr(zpDocFile(doc)->pool, size));
  if (!entries) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many index entries"));
    return DVK_ERR_LIMIT_CHECK;
  }
  memset(entries, 0, size);
  // Bounded by the capacity and not by count, since a section being read fills entries before
  // count includes them. Entries from keep onwards come out zeroed.
  keep = std::clamp<int32_t>(keep, 0, table->capacity);
  if (keep > 0) memcpy(entries, table->entries, static_cast<size_t>(keep) * sizeof(ZPXRefEntry));
  table->entries = entries;
  table->capacity = static_cast<int32_t>(capacity);
  return 0;
}

void sortTable(ZPXRef* table) {
  if (!table || table->count < 2) return;
  ZPXRefEntry* first = table->entries;
  ZPXRefEntry* last = table->entries + table->count;
  // The sort must be stable, because the pass below keeps the first of equal numbers. Entries 5
  // (read first), 3, 5 (read later) become 3, 5 with the first-read 5, and count drops to 2.
  std::stable_sort(first, last, [](const ZPXRefEntry& a, const ZPXRefEntry& b) {
    return static_cast<uint32_t>(a.number) < static_cast<uint32_t>(b.number);
  });
  int32_t out = 1;
  for (int32_t i = 1; i < table->count; i++) {
    if (table->entries[i].number == table->entries[out - 1].number) continue;
    if (out != i) table->entries[out] = table->entries[i];
    out++;
  }
  if (out < table->count)
    memset(&table->entries[out], 0, static_cast<size_t>(table->count - out) * sizeof(ZPXRefEntry));
  table->count = out;
}

// ---- Held numbers ---------------------------------------------------------------------------------

namespace {
thread_local ReadState* t_readState = nullptr;

// Bit number & 7 of byte number >> 3: number 19 is bit 3 of byte 2. Numbers outside the table's
// range are ignored, and doubling the vector keeps marking in ascending order cheap.
void setBit(std::vector<uint8_t>& bits, int64_t number) {
  if (number < 0 || number >= kMaxEntries) return;
  size_t byte = static_cast<size_t>(number >> 3);
  if (byte >= bits.size()) bits.resize(std::max(byte + 1, bits.size() * 2), 0);
  bits[byte] |= static_cast<uint8_t>(1u << (number & 7));
}
}  // namespace

struct HeldNumbers::State {
  ZPXRef* table;
  std::vector<uint8_t>* bits;
  std::vector<uint8_t> own;
};

HeldNumbers::HeldNumbers(ZPXRef* table) : state_(new State{table, nullptr, {}}), owner_(true) {
  ReadState* rs = t_readState;
  // While this table is being read, its marks live in the read state and outlast this object; they
  // are taken as they stand, without a resync. Otherwise a private set is built from the table's
  // entries.
  if (rs && rs->table == table && table) {
    state_->bits = &rs->held;
    owner_ = false;
  } else {
    state_->bits = &state_->own;
    resync();
  }
}

HeldNumbers::~HeldNumbers() { delete state_; }

bool HeldNumbers::holds(int64_t number) const {
  if (number < 0 || number >= kMaxEntries) return false;
  size_t byte = static_cast<size_t>(number >> 3);
  const std::vector<uint8_t>& bits = *state_->bits;
  return byte < bits.size() && (bits[byte] >> (number & 7)) & 1;
}

void HeldNumbers::mark(int32_t from, int32_t to) {
  ZPXRef* t = state_->table;
  if (!t) return;
  // Limited by capacity, not count, so that entries just read can be marked before count takes
  // them in.
  to = std::min(to, t->capacity);
  for (int32_t i = std::max(from, 0); i < to; i++) setBit(*state_->bits, t->entries[i].number);
}

void HeldNumbers::resync() {
  // With shared marks this clears the read state's own set, so other HeldNumbers sharing it see
  // the change too.
  state_->bits->clear();
  if (state_->table) mark(0, state_->table->count);
}

ReadState* readState(ZPDoc* doc) {
  ReadState* rs = t_readState;
  return rs && rs->doc == doc ? rs : nullptr;
}

// The reader installs its state for the duration of one read (see zpDocReadXRef).
void installReadState(ReadState* state) { t_readState = state; }

// ---- Numbers ----------------------------------------------------------------------------------------

bool parseInt(const char* text, int64_t* value, const char** end) {
  // Set before parsing, so that on failure the value is 0 and end is back at the start of the
  // text, even when blanks or a sign were passed over.
  if (value) *value = 0;
  if (end) *end = text;
  if (!text) return false;
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  int64_t v = 0;
  constexpr int64_t kLimit = INT64_MAX / 10 - 10;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Below the limit, v * 10 + 9 cannot overflow. Once v reaches it, further digits are passed
    // over without changing v, so end still lands after the whole number and the value stays very
    // large instead of wrapping.
    if (v < kLimit) v = v * 10 + (*p - '0');
    p++;
  }
  if (value) *value = negative ? -v : v;
  if (end) *end = p;
  return true;
}

}  // namespace zpxref
