// Helpers shared by the cross-reference reader, the repair and the object loader. Not for other
// modules: use pdf/zpxref.h.
#pragma once
#include <cstdint>
#include <set>
#include <vector>
#include "pdf/zpxref.h"

struct DVKChain;
struct ZPParseContext;

namespace zpxref {

// The index of object number among the first count entries of the table (sorted by number), or -1.
int32_t findSorted(const ZPXRef* table, int32_t count, int64_t number);

// ---- The document's file at absolute positions -------------------------------------------------
// The file feed closes itself at the end of its data and then ignores seeks, so every access
// rewinds a closed feed first.
ZPFeed* docFeed(ZPDoc* doc);
int64_t fileSize(ZPDoc* doc);
bool seekTo(ZPDoc* doc, int64_t position);
// Up to n bytes at the position; the count read (0 at the end of the file).
int64_t readAt(ZPDoc* doc, int64_t position, void* buffer, int64_t n);

// Lines of the file as zpFeedReadLine gives them (a line ends at LF, CR, a zero byte or the end of
// the file, at most 511 characters, leading white space and blank lines skipped), with the file
// position of each line.
class LineReader {
 public:
  LineReader(ZPDoc* doc, int64_t position);
  // The next non-blank line, or NULL at the end of the file.
  const char* next();
  // File position of the first character of the last line returned.
  int64_t lineStart() const { return lineStart_; }
  // File position after the last line returned (and its end-of-line byte).
  int64_t position() const { return position_; }
  void moveTo(int64_t position);
  bool atEnd();

 private:
  int fill();  // refills the buffer at position_; -1 at the end
  ZPDoc* doc_;
  int64_t position_;
  int64_t lineStart_ = 0;
  int64_t bufferStart_ = 0;
  int64_t bufferLength_ = 0;
  std::vector<char> buffer_;
  char line_[512];
};

// ---- Running the interpreter on behalf of the table --------------------------------------------
// The parse context a load or a trailer run uses: the document's own, or a temporary one when the
// document's context is in the middle of a run (a stream whose Length is an indirect object is
// parsed while its own object is being read), so that the inner run never sees or consumes the
// outer run's operands. The state a run changes is put back when the scope ends.
class RunContext {
 public:
  explicit RunContext(ZPDoc* doc);
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;
  ZPParseContext* get() const { return ctx_; }
  // Operands on the stack when the scope began.
  int base() const { return opTop_ + 1; }
  // Drops what a failed run left on the operand and dictionary stacks.
  void dropExtra();

 private:
  ZPParseContext* ctx_ = nullptr;
  ZPParseContext* temp_ = nullptr;
  int32_t opTop_ = -1;
  int32_t dictTop_ = -1;
  int32_t objNum_ = 0;
  int32_t objGen_ = 0;
  int32_t procDepth_ = 0;
  int32_t arrayMarkDepth_ = 0;
  int32_t quiet_ = 0;
  DVKChain* pool_ = nullptr;
};

// Whether the object is being loaded on this thread (further up the stack).
bool isLoading(const ZPDoc* doc, uint32_t ref);

// ---- Entries --------------------------------------------------------------------------------
// The most entries a table holds: one per possible object number.
constexpr int32_t kMaxEntries = static_cast<int32_t>(ZP_REF_MAX_NUMBER) + 1;

// Entries zpXRefNewRef has examined on this thread (heap entries looked at), so that tests can see
// that a new number costs no search of the table.
uint64_t newRefEntriesVisited();

// A new table in the document's main pool with room for capacity entries (at least 500); it
// holds entry 0 when withEntryZero is set. NULL on failure (error recorded).
ZPXRef* createTable(ZPDoc* doc, int64_t capacity, bool withEntryZero);
// Grows the table so that it holds at least need entries, keeping the first keep entries (which
// may be more than count while a section is being read). 0 or the error code.
int ensureCapacity(ZPDoc* doc, ZPXRef* table, int64_t need, int32_t keep);
// Sorts the entries by object number (stable, so that among entries of one number the first read
// comes first) and keeps only the first entry of each number.
void sortTable(ZPXRef* table);

// Object numbers a table holds while it is being read: a section only consults the entries that
// were there before it, so new numbers are marked when a section (or an Index pair) is complete.
class HeldNumbers {
 public:
  explicit HeldNumbers(ZPXRef* table);
  ~HeldNumbers();
  HeldNumbers(const HeldNumbers&) = delete;
  HeldNumbers& operator=(const HeldNumbers&) = delete;
  bool holds(int64_t number) const;
  void mark(int32_t from, int32_t to);  // entries [from, to) of the table
  void resync();                       // every entry of the table

 private:
  struct State;
  State* state_;
  bool owner_;
};

// ---- The reader's per-read state (thread-local while zpDocReadXRef runs) ------------------------
struct ReadState {
  ZPDoc* doc = nullptr;
  ZPXRef* table = nullptr;
  std::vector<uint8_t> held;  // one bit per object number
  std::set<int64_t> visited;  // positions of the sections read
  int64_t firstTrailer = -2;  // cached searches: -2 not searched yet, -1 none
  int64_t lastTrailer = -2;
  // A section's Prev could not be followed (not an integer, or naming the section itself): older
  // sections may hold objects that the table lacks.
  bool chainBroken = false;
};
ReadState* readState(ZPDoc* doc);
// Makes state the calling thread's read state (NULL: none).
void installReadState(ReadState* state);

// File positions of "trailer" keywords: the last one in the last 1024 bytes (else the first in
// the file), and the first in the file; -1 when the file has none.
int64_t lastTrailerPosition(ZPDoc* doc);
int64_t firstTrailerPosition(ZPDoc* doc);

// Parses the trailer dictionary that follows the keyword at the position (or the cross-reference
// stream object there); NULL when there is none. The stream, when the source is one, in *stream.
ZPDict* parseTrailerAt(ZPDoc* doc, int64_t position, ZPStream** stream);

// ---- Object streams ----------------------------------------------------------------------------
// A memory feed over the object inside its object stream, without touching the parse context.
ZPFeed* streamObjectFeed(ZPDoc* doc, uint32_t ref, int64_t* length);
// The decoded bytes of an object stream (kept in a small per-thread cache); NULL when it cannot
// be decoded. *size receives their count.
const uint8_t* objectStreamData(ZPStream* stream, int64_t* size);
// Forgets the cached data of the document's object streams (the document is being closed).
void forgetObjectStreams(ZPDoc* doc);
// Forgets the cached data of one stream (its record is being freed).
void forgetObjectStream(const ZPStream* stream);

// Whole-number parsing of file text, locale-free and saturating: leading white space, an optional
// sign, digits. *end (when given) points after the digits; false when there are none.
bool parseInt(const char* text, int64_t* value, const char** end);

}  // namespace zpxref
