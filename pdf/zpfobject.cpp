// The value record: constructors, typed accessors, equality, trace text, interned names and the
// obj/endobj keywords.
#include "pdf/zpfobject.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/pdfdate.h"
#include "runtime/randname.h"
#include "runtime/realnum.h"
#include "runtime/utils.h"

// Builds, reads, compares and prints the tagged ZPObj values that the parser passes around, and
// defines document objects from them. A value is a kind plus one payload member; setters fill
// both, and the typed getters check the kind before touching the payload. Names go through one
// process-wide table, so equal texts share one ZPName and can be compared by pointer. Two
// per-thread caches sit in front of that table and its lock. The obj operator marks an object as
// open, and endobj pops its number, generation and value and stores it in the document.
void zpValueErrorT(int code, const char* english) {
  dvkErrorSet(__FILE__, __LINE__, code, "%s", zpGStrTr(english));
}

// ---------------------------------------------------------------------------------------------
// Interned names: one table for the process. Look-ups take the lock shared, insertions exclusive.

namespace {

// The tree and the index hold the same ZPName records, allocated from pool, and lock guards all
// three. The index keys are views into the text inside those records, so a record must never move
// or be released while the table exists.
struct NameTable {
  std::shared_mutex lock;
  RBTree tree;
  // The same names by their text: every key of every dictionary read is looked up, and a hash
  // finds it without comparing texts down the tree.
  std::unordered_map<std::string_view, ZPName*> index;
  DVKChain* pool = nullptr;  // never freed: names live until the process ends
};

// Both casts rely on node being the first member of ZPName, so that a pointer to the node is also
// a pointer to the name.
int compareNames(const RBNode* node, const RBNode* key) {
  return strcmp(reinterpret_cast<const ZPName*>(node)->text, reinterpret_cast<const ZPName*>(key)->text);
}

// The table is built once, on first use, and is deliberately left on the heap: no destructor runs
// at exit, so names can still be looked up by code that runs late in shutdown.
NameTable& nameTable() {
  static NameTable* table = [] {
    NameTable* t = new NameTable();
    rbTreeInit(&t->tree, compareNames);
    return t;
  }();
  return *table;
}

// The names this thread asked for last, by the address of the text asked with: most look-ups pass
// a literal ("Font", "Resources") from the same place again and again, and a hit costs a compare of
// the text instead of a hash and the table's lock. Names never go, so an entry never dangles; the
// compare keeps a buffer reused for another text from hitting.
struct RecentName {
  const char* text = nullptr;
  ZPName* name = nullptr;
};
constexpr size_t kRecentNames = 64;
thread_local RecentName t_recentNames[kRecentNames];

// Dropping the low three bits spreads neighbouring addresses over the slots: 0x1000 gives slot 0
// and 0x1008 slot 1. 0x1200 gives slot 0 again, and the later of the two simply replaces the
// earlier.
RecentName& recentSlot(const char* text) {
  return t_recentNames[(reinterpret_cast<uintptr_t>(text) >> 3) % kRecentNames];
}

// The address test comes first: an unused slot holds a NULL text, which cannot match the non-NULL
// text callers pass, so r.name is not followed while it is still NULL.
ZPName* recentName(const char* text) {
  const RecentName& r = recentSlot(text);
  return r.text == text && strcmp(r.name->text, text) == 0 ? r.name : nullptr;
}

// A NULL name is not stored, because recentName follows the name of any slot whose address
// matches.
ZPName* remember(const char* text, ZPName* name) {
  if (name) recentSlot(text) = RecentName{text, name};
  return name;
}

// The names this thread found last, by their text: the tokenizer asks with one buffer whatever
// name it read, which the cache by address cannot tell apart, and the table's hash and lock cost
// more than the look-up itself.
constexpr size_t kNamesByText = 256;
thread_local ZPName* t_namesByText[kNamesByText];

// Gives a reference to the slot so that zpNameIntern can test it and later refill it without
// hashing again. The upper half of the hash is folded into the lower because the remainder by 256
// keeps just the low eight bits.
ZPName*& textSlot(const char* text, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; i++) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return t_namesByText[(h ^ (h >> 16)) % kNamesByText];
}

// The check for the terminator rejects longer names with the same start: with "FontFile" in the
// slot and "Font" asked for, the first four characters agree but text[4] is 'F', so it is a miss.
ZPName* nameByText(ZPName*& slot, const char* text, size_t length) {
  ZPName* name = slot;
  return name && strncmp(name->text, text, length) == 0 && name->text[length] == 0 ? name : nullptr;
}

}  // namespace

// May be called repeatedly: the pool is created once and later calls return the same tree.
// zpNameIntern creates the pool itself when needed, so this call does not have to come first.
RBTree* zpNameTreeCreate() {
  NameTable& t = nameTable();
  std::unique_lock guard(t.lock);
  if (!t.pool) {
    t.pool = dvkChainCreate(16384);
    if (!t.pool) return nullptr;
  }
  return &t.tree;
}

// Unlike zpNameIntern this never adds a name, so the shared lock is enough. NULL tells the caller
// that no such name has been interned, and no error is recorded for it.
ZPName* zpNameFind(const char* text) {
  if (!text) return nullptr;
  if (ZPName* name = recentName(text)) return name;
  NameTable& t = nameTable();
  std::shared_lock guard(t.lock);
  auto found = t.index.find(std::string_view(text, strnlen(text, ZPNAME_MAX)));
  return found == t.index.end() ? nullptr : remember(text, found->second);
}

// Tries the cheapest source first: the cache by address, the cache by text, the index under the
// shared lock, and then insertion under the exclusive one. Whichever step succeeds also refills
// the caches before it. NULL comes back for a NULL text, a text that is too long or a failed
// allocation.
ZPName* zpNameIntern(const char* text) {
  if (!text) return nullptr;
  if (ZPName* name = recentName(text)) return name;
  // Scanning one character past the limit separates a name of exactly ZPNAME_MAX characters, which
  // is accepted, from a longer one, without walking the whole of an overlong text.
  size_t length = strnlen(text, ZPNAME_MAX + 1);
  if (length > ZPNAME_MAX) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Name too long");
    return nullptr;
  }
  ZPName*& byText = textSlot(text, length);
  if (ZPName* name = nameByText(byText, text, length)) return remember(text, name);
  const std::string_view key(text, length);
  NameTable& t = nameTable();
  {
    std::shared_lock guard(t.lock);
    if (auto found = t.index.find(key); found != t.index.end()) return remember(text, byText = found->second);
  }
  std::unique_lock guard(t.lock);
  // The index is searched again because another thread may have inserted the name after the shared
  // lock was released. Without this, one text could get two ZPName records, and comparing names by
  // pointer would fail.
  if (auto found = t.index.find(key); found != t.index.end()) return remember(text, byText = found->second);
  if (!t.pool) {
    t.pool = dvkChainCreate(16384);
    if (!t.pool) return nullptr;
  }
  // The record is cut to its text: "Type" takes the bytes before text plus five, four characters
  // and the terminator. Code must not copy a ZPName by sizeof.
  ZPName* name = static_cast<ZPName*>(dvkChainAllocr(t.pool, offsetof(ZPName, text) + length + 1));
  if (!name) return nullptr;
  memset(&name->node, 0, sizeof(name->node));
  // Written through a plain pointer: the node is allocated to fit its own text.
  char* dst = reinterpret_cast<char*>(name) + offsetof(ZPName, text);
  memcpy(dst, text, length);
  dst[length] = 0;
  try {
    // The key views the pooled copy, not the caller's buffer, which may be reused. The index comes
    // before the tree because only this step can throw: on failure neither structure holds the
    // name, so they stay in agreement.
    t.index.emplace(std::string_view(dst, length), name);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Name table");
    return nullptr;
  }
  rbTreeInsert(&name->node, &t.tree);
  return remember(text, byText = name);
}

// A NULL name yields printable text, so the result can go straight into a message. It also means
// the result cannot be tested against NULL to detect a missing name.
const char* zpNameGetStr(const ZPName* name) { return name ? name->text : "<NULL>"; }

ZPName* zpValueNameDVUID() {
  static ZPName* const name = zpNameIntern("DVUID");
  return name;
}
ZPName* zpValueNameDVUIDProtect() {
  static ZPName* const name = zpNameIntern("DVUIDProtect");
  return name;
}
ZPName* zpValueNameType() {
  static ZPName* const name = zpNameIntern("Type");
  return name;
}

// ---------------------------------------------------------------------------------------------
// Constructors and setters

ZPObj* zpObjCreate() { return static_cast<ZPObj*>(dvkMalloc(sizeof(ZPObj), "zpObjCreate")); }

// One value per thread, rewritten on each call so that a change made through an earlier pointer
// does not persist. Callers that need to keep a null value copy it, as the setters here do with
// *out = *zpObjNull().
ZPObj* zpObjNull() {
  static thread_local ZPObj shared;
  shared.kind = ZPOBJ_NULL;
  shared.payload.raw = 0;
  return &shared;
}

// The result is shared per thread: the next call on the same thread overwrites it, so copy it if
// it must outlive that call.
ZPObj* zpObjFromStream(ZPStream* stream) {
  static thread_local ZPObj shared;
  return zpObjSetStream(stream, &shared);
}

ZPObj* zpObjSetInt(int32_t n, ZPObj* out) { return zpObjSetInt64(n, out); }

ZPObj* zpObjSetInt64(int64_t n, ZPObj* out) {
  if (!out) return nullptr;
  out->kind = ZPOBJ_INT;
  // Clearing raw before the real member is set leaves no bytes of the previous value behind when
  // the member is narrower than the payload, as the float and the packed reference are. The other
  // setters do the same.
  out->payload.raw = 0;
  out->payload.i = n;
  return out;
}

ZPObj* zpObjSetReal(float x, ZPObj* out) {
  if (!out) return nullptr;
  out->kind = ZPOBJ_REAL;
  out->payload.raw = 0;
  out->payload.f = x;
  return out;
}

ZPObj* zpObjSetBool(int flag, ZPObj* out) {
  if (!out) return nullptr;
  out->kind = ZPOBJ_BOOL;
  out->payload.raw = 0;
  out->payload.i = flag ? 1 : 0;
  return out;
}

ZPObj* zpObjSetName(const char* text, ZPObj* out) {
  if (!out) return nullptr;
  ZPName* name = zpNameIntern(text);
  // On failure out becomes a null value but is still returned, so a caller finds out by looking at
  // the kind, not by testing the pointer.
  if (!name) {
    *out = *zpObjNull();
    return out;
  }
  out->kind = ZPOBJ_NAME;
  out->payload.raw = 0;
  out->payload.name = name;
  return out;
}

namespace {

// The kinds whose payload is a pointer to their record.
ZPObj* setRecord(uint8_t kind, void* record, ZPObj* out) {
  if (!out) return nullptr;
  out->kind = kind;
  out->payload.raw = 0;
  // The pointer is stored as given, even when it is NULL. A kind of ZPOBJ_STRING or ZPOBJ_ARRAY
  // therefore does not promise a record, which is why zpObjGetString, zpObjGetID and valueText
  // test the payload too.
  out->payload.p = record;
  return out;
}

}  // namespace

ZPObj* zpObjSetString(ZPString* string, ZPObj* out) { return setRecord(ZPOBJ_STRING, string, out); }
ZPObj* zpObjSetArray(ZPArray* array, ZPObj* out) { return setRecord(ZPOBJ_ARRAY, array, out); }
ZPObj* zpObjSetDict(ZPDict* dict, ZPObj* out) { return setRecord(ZPOBJ_DICT, dict, out); }
ZPObj* zpObjSetStream(ZPStream* stream, ZPObj* out) { return setRecord(ZPOBJ_STREAM, stream, out); }

ZPObj* zpObjSetRef(uint32_t packed, ZPObj* out) {
  if (!out) return nullptr;
  out->kind = ZPOBJ_REF;
  out->payload.raw = 0;
  out->payload.ref = packed;
  return out;
}

ZPObj* zpObjSetRandomID(DVKChain* pool, ZPObj* out) {
  if (!out) return nullptr;
  // The date makes identifiers of different moments differ even if two random draws collided.
  uint8_t bytes[16] = {};
  const char* date = dvkPdfDateNow();
  // Takes at most the first 16 characters of the date; if it is shorter, the remaining bytes stay
  // zero and end up as pure noise after the XOR below.
  memcpy(bytes, date, strnlen(date, sizeof(bytes)));
  uint8_t noise[16];
  // Without random bytes no identifier is made: out becomes a null value and the result is NULL,
  // unlike zpObjSetName, which returns out on failure.
  if (dvkRandomBytes(noise, sizeof(noise)) != 0) {
    *out = *zpObjNull();
    return nullptr;
  }
  for (int i = 0; i < 16; i++) bytes[i] ^= noise[i];
  ZPString* s = zpStringCreate(pool, bytes, sizeof(bytes));
  if (!s) {
    *out = *zpObjNull();
    return nullptr;
  }
  s->hex = 1;
  return zpObjSetString(s, out);
}

// ---------------------------------------------------------------------------------------------
// Typed accessors

int zpObjGetType(const ZPObj* value) { return value ? value->kind : 0; }

// A NULL value is an error here, whereas zpDocGetDict quietly returns NULL for it. Use that one
// where the entry is optional or may be a reference.
ZPDict* zpObjGetDict(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_DICT) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a dict object");
    return nullptr;
  }
  return value->payload.dict;
}

ZPDict* zpDocGetDict(ZPDoc* doc, const ZPObj* value) {
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(doc, value->payload.ref);
    // An object that cannot be loaded counts as absent.
    if (!value) return nullptr;
  }
  return zpObjGetDict(value);
}

ZPName* zpObjGetName(const ZPObj* value) {
  if (!value) return nullptr;
  if (value->kind != ZPOBJ_NAME) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a name object");
    return nullptr;
  }
  return value->payload.name;
}

int32_t zpObjGetInt(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_INT) {
    int64_t n = value->payload.i;
    // Integers are held in 64 bits and are clamped, not wrapped: 3000000000 gives 2147483647, not
    // a negative number.
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
  }
  if (value->kind == ZPOBJ_REAL) {
    float f = value->payload.f;
    // Reals from a file may lie outside the integer range; converting those is undefined.
    if (std::isnan(f)) return 0;
    // As a float 2147483647 rounds up to 2147483648, so >= catches every float too large for the
    // cast. The largest float below it, 2147483520, still converts exactly. The cast drops the
    // fraction: -2.7 gives -2.
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
  }
  zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not an integer");
  return 0;
}

int64_t zpObjGetInt64(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_INT) return value->payload.i;
  if (value->kind == ZPOBJ_REAL) {
    float f = value->payload.f;
    if (std::isnan(f)) return 0;
    // The constant rounds to two to the power 63, the first value that does not fit, so this test
    // must be >= and not >.
    if (f >= 9223372036854775807.0f) return INT64_MAX;
    if (f <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<int64_t>(f);
  }
  zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not an integer");
  return 0;
}

float zpObjGetReal(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_REAL) return value->payload.f;
  // A float holds integers exactly only up to 16777216; 16777217 comes back as 16777216. Read
  // large integers with zpObjGetInt64.
  if (value->kind == ZPOBJ_INT) return static_cast<float>(value->payload.i);
  zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a real");
  return 0;
}

// Records no error for a value of the wrong kind, so it suits probing. With an infinity or NaN,
// out has already been written when false is returned, so use out only after true.
bool zpObjGetFiniteNumber(const ZPObj* value, float* out) {
  if (!value || !out) return false;
  if (value->kind == ZPOBJ_REAL) *out = value->payload.f;
  else if (value->kind == ZPOBJ_INT) *out = static_cast<float>(value->payload.i);
  else return false;
  return std::isfinite(*out);
}

int zpObjGetBool(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_BOOL) return value->payload.i ? 1 : 0;
  zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a boolean");
  return 0;
}

// The result points at the bytes of the string record itself, not a copy, and is valid no longer
// than that record. PDF strings may contain zero bytes, so rely on outLength. A null value gives
// NULL without an error.
char* zpObjGetString(const ZPObj* value, size_t* outLength) {
  if (outLength) *outLength = 0;
  if (!value || value->kind == ZPOBJ_NULL) return nullptr;
  if (value->kind != ZPOBJ_STRING || !value->payload.str) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a string");
    return nullptr;
  }
  if (outLength) *outLength = value->payload.str->length;
  return value->payload.str->bytes;
}

ichar* zpObjGetIString(const ZPObj* value, size_t* outByteLength) {
  if (outByteLength) *outByteLength = 0;
  if (!value) return nullptr;
  if (value->kind != ZPOBJ_STRING || !value->payload.str) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a string");
    return nullptr;
  }
  ichar* text = zpString2ichar(value->payload.str);
  if (text && outByteLength) {
    // Counts the units before the terminating zero and reports bytes at two per unit: a text of
    // five units gives 10, terminator excluded.
    size_t n = 0;
    while (text[n]) n++;
    *outByteLength = 2 * n;
  }
  return text;
}

ZPArray* zpObjGetArray(const ZPObj* value) {
  // A procedure keeps its items in the same kind of record, so it is accepted too. Any other kind
  // gives NULL with no error recorded, unlike the dictionary, name and stream getters.
  if (value && (value->kind == ZPOBJ_ARRAY || value->kind == ZPOBJ_PROC)) return value->payload.array;
  return nullptr;
}

ZPStream* zpObjGetStream(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_STREAM) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a stream");
    return nullptr;
  }
  // More than a getter: each call resets the stream, and a failed reset returns NULL although the
  // value is a stream. Use payload.stream where the stream must not be reset.
  if (zpStreamReset(value->payload.stream) != 0) return nullptr;
  return value->payload.stream;
}

uint32_t zpObjGetID(const ZPObj* value) {
  if (!value) return 0;
  // For a container this is the id stored in its record, and for a stream that of its dictionary;
  // a reference gives its own packed number. 0 means there is no id.
  switch (value->kind) {
    case ZPOBJ_DICT:
      return value->payload.dict ? value->payload.dict->id : 0;
    case ZPOBJ_ARRAY:
      return value->payload.array ? value->payload.array->id : 0;
    case ZPOBJ_REF:
      return value->payload.ref;
    case ZPOBJ_STREAM: {
      ZPDict* d = zpStreamGetDict(value->payload.stream);
      return d ? d->id : 0;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Comparison

int zpObjEqual(const ZPObj* a, const ZPObj* b) {
  bool aNull = !a || a->kind == ZPOBJ_NULL;
  bool bNull = !b || b->kind == ZPOBJ_NULL;
  if (!a && !b) return 1;
  // A NULL pointer equals only another NULL pointer here, not a value of kind ZPOBJ_NULL;
  // zpObjEqualAsText treats the two as the same.
  if (!a || !b) return 0;
  if (aNull && bNull) return 1;
  if (a->kind != b->kind) {
    // Both pointers are set only when one side is an integer and the other a real; every other mix
    // of kinds, such as a boolean and an integer, is unequal.
    const ZPObj* i = a->kind == ZPOBJ_INT ? a : b->kind == ZPOBJ_INT ? b : nullptr;
    const ZPObj* r = a->kind == ZPOBJ_REAL ? a : b->kind == ZPOBJ_REAL ? b : nullptr;
    if (!i || !r) return 0;
    // The tolerance applies to mixed kinds only: integer 3 equals real 3.0004 but not 3.001, while
    // two reals must match exactly. Equality is thus not transitive, which rules it out as a key
    // for sorting or hashing.
    float diff = static_cast<float>(i->payload.i) - r->payload.f;
    return std::fabs(static_cast<double>(diff)) < 0.0005 ? 1 : 0;
  }
  switch (a->kind) {
    case ZPOBJ_DICT:
    case ZPOBJ_NAME:
    case ZPOBJ_ARRAY:
    case ZPOBJ_STREAM:
      // Identity, not content: two dictionaries with the same entries in separate records are
      // unequal. For names this amounts to comparing text, since each text is interned once.
      return a->payload.p == b->payload.p ? 1 : 0;
    case ZPOBJ_OPERATOR:
      return a->payload.op == b->payload.op ? 1 : 0;
    case ZPOBJ_STRING: {
      const ZPString* s = a->payload.str;
      const ZPString* t = b->payload.str;
      if (s == t) return 1;
      if (!s || !t || s->length != t->length) return 0;
      return s->length == 0 || memcmp(s->bytes, t->bytes, s->length) == 0 ? 1 : 0;
    }
    case ZPOBJ_INT:
    case ZPOBJ_BOOL:
      return a->payload.i == b->payload.i ? 1 : 0;
    case ZPOBJ_REF:
      return a->payload.ref == b->payload.ref ? 1 : 0;
    case ZPOBJ_REAL:
      return a->payload.f == b->payload.f ? 1 : 0;
    default:
      dvkTrace(__FILE__, __LINE__, "Comparison on strange types\n");
      return 0;
  }
}

// Two numbers are equal when they print alike: under a format that keeps two decimals, 1.001 and
// 1.004 match. Apart from two nulls, values that are not numbers are unequal, even a name compared
// with itself.
int zpObjEqualAsText(const ZPObj* a, const ZPObj* b, const char* format) {
  bool aNull = !a || a->kind == ZPOBJ_NULL;
  bool bNull = !b || b->kind == ZPOBJ_NULL;
  if (aNull && bNull) return 1;
  if (aNull || bNull) return 0;
  // Two integers are compared directly, so format plays no part and large ones lose no digits in a
  // conversion to double.
  if (a->kind == ZPOBJ_INT && b->kind == ZPOBJ_INT) return a->payload.i == b->payload.i ? 1 : 0;
  bool aNumber = a->kind == ZPOBJ_INT || a->kind == ZPOBJ_REAL;
  bool bNumber = b->kind == ZPOBJ_INT || b->kind == ZPOBJ_REAL;
  if (!aNumber || !bNumber) return 0;
  double x = a->kind == ZPOBJ_REAL ? a->payload.f : a->payload.i;
  double y = b->kind == ZPOBJ_REAL ? b->payload.f : b->payload.i;
  std::string tx = dvkFloatToStrFmt(x, format);
  std::string ty = dvkFloatToStrFmt(y, format);
  return tx == ty ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Trace text

namespace {

constexpr size_t kTextMax = 255;  // the text of one value fits 256 bytes with its terminator

std::string valueText(const ZPObj* value, int depth) {
  if (!value) return "<null>";
  char buffer[64];
  switch (value->kind) {
    case ZPOBJ_NULL:
      return "<null>";
    case ZPOBJ_DICT:
      return "<<dict>>";
    case ZPOBJ_NAME:
      return std::string("/") + zpNameGetStr(value->payload.name);
    case ZPOBJ_STRING: {
      std::string text;
      const ZPString* s = value->payload.str;
      // The size is tested before each append, so an escape begun at 252 characters can reach 256;
      // zpObjToStr cuts the result to 255.
      for (uint64_t i = 0; s && i < s->length && text.size() < 253; i++) {
        unsigned char c = static_cast<unsigned char>(s->bytes[i]);
        if (c >= 32 && c <= 126) {
          text += static_cast<char>(c);
        } else {
          // Bytes outside printable ASCII become a slash and three octal digits: a line feed, 10,
          // prints as "/012".
          snprintf(buffer, sizeof(buffer), "/%03o", c);
          text += buffer;
        }
      }
      return text;
    }
    case ZPOBJ_BOOL:
      return value->payload.i ? "true" : "false";
    case ZPOBJ_INT:
      snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value->payload.i));
      return buffer;
    case ZPOBJ_REAL: {
      // Fixed with six decimals, as "%2f" prints, but independent of the process locale.
      auto r = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value->payload.f, std::chars_format::fixed, 6);
      if (r.ec != std::errc()) return "<real>";
      // to_chars writes no terminator, so the text is built from the range that ends at r.ptr.
      return std::string(buffer, r.ptr);
    }
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC: {
      const ZPArray* array = value->payload.array;
      // A structure that contains itself would otherwise print forever.
      if (depth >= 32) return "[ ...]";
      std::string text = "[";
      for (int32_t i = 0; array && i < array->count; i++) {
        std::string item = valueText(&array->items[i], depth + 1);
        // Room is kept for the space, the item and " ...]", so the closing bracket always fits.
        if (text.size() + 1 + item.size() + 5 > kTextMax) {
          // With 240 characters so far, an item of 9 just fits: 240 + 1 + 9 + 5 = 255. An item of
          // 10 does not, and the list ends in " ...]" at 245 characters.
          text += " ...";
          break;
        }
        text += " ";
        text += item;
      }
      text += "]";
      return text;
    }
    case ZPOBJ_REF:
      snprintf(buffer, sizeof(buffer), "%u %u R", zpRefNumber(value->payload.ref), zpRefGen(value->payload.ref));
      return buffer;
    case ZPOBJ_ARRAYMARK:
      return "<array mark>";
    case ZPOBJ_DICTMARK:
      return "<dict mark>";
    case ZPOBJ_MARK:
      return "<mark>";
    case ZPOBJ_SIGPOS:
      return "Digital signature insertion position";
    case ZPOBJ_STREAM:
      return "<stream>";
    case ZPOBJ_OPERATOR: {
      const char* name = value->payload.op ? zpOperatorName(value->payload.op) : nullptr;
      if (!name) return "<UNKNOWN FUNCTION>";
      return std::string("<") + name + ">";
    }
    case ZPOBJ_STOP:
      return "<stop>";
    case ZPOBJ_LOOPMARK:
      return "<loop mark>";
    default:
      return "** Unknown **";
  }
}

}  // namespace

char* zpObjToStr(const ZPObj* value) {
  std::string text = valueText(value, 0);
  if (text.size() > kTextMax) text.resize(kTextMax);
  // The caller gets a separate copy made by dvkStrdup and has to release it; the local string goes
  // away on return.
  return dvkStrdup(text.c_str());
}

// ---------------------------------------------------------------------------------------------
// obj / endobj

int zpObjOp(ZPParseContext* context, ZPObj* op) {
  if (!context) return 0;
  // A non-zero objNum means an earlier obj has had no endobj yet. zpEndObjOp sets it back to 0.
  if (context->objNum != 0) {
    dvkTrace(__FILE__, __LINE__, "Attempting to define an object within another\n");
    // Close the open object with its own number and value: the new object's number and
    // generation sit on top of it and are put back afterwards.
    if (zpParseContextCount(context) >= 2) {
      // The generation is on top, so it is popped first. For "5 0 value 6 0 obj", 0 and 6 are set
      // aside, endobj consumes 5 0 value, and then 6 and 0 are pushed back in their original
      // order.
      ZPObj generation = *zpParseContextPop(context);
      ZPObj number = *zpParseContextPop(context);
      int rc = zpEndObjOp(context, op);
      int rc2 = zpParseContextPush(context, &number);
      if (rc2 == 0) rc2 = zpParseContextPush(context, &generation);
      if (rc2) return rc2;
      // Other errors from closing the old object do not stop the new one from being opened; only
      // running out of memory does.
      if (rc == DVK_ERR_NO_MEMORY) return rc;
    } else {
      zpEndObjOp(context, op);
    }
  }
  ZPDoc* doc = context->doc;
  if (!zpDocFileEncrypted(doc)) {
    context->objNum = 1;  // an object is open
    return 0;
  }
  if (zpParseContextCount(context) < 2) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "obj");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  // The two numbers are read but left on the stack, because zpEndObjOp pops them together with the
  // value.
  ZPObj* generation = zpParseContextPeek(context, 0);
  ZPObj* number = zpParseContextPeek(context, 1);
  if (!generation || !number || generation->kind != ZPOBJ_INT || number->kind != ZPOBJ_INT) {
    zpValueErrorT(DVK_ERR_SYNTAX, "Invalid parameter for 'obj'");
    return DVK_ERR_SYNTAX;
  }
  // Only an encrypted file has the real number and generation recorded here; otherwise objNum is
  // just a flag and must not be read as an object number.
  context->objNum = number->payload.i;
  context->objGen = generation->payload.i;
  return 0;
}

namespace {
thread_local ZPObjScratch* t_scratch = nullptr;
}

// Applies to the calling thread only. Keep the returned pointer and set it again afterwards, so
// that nested uses restore the outer scratch.
ZPObjScratch* zpObjSetScratch(ZPObjScratch* scratch) {
  ZPObjScratch* previous = t_scratch;
  t_scratch = scratch;
  return previous;
}

int zpEndObjOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  // Cleared before any check, so that a failing endobj does not leave the object marked as open
  // for the next obj.
  context->objNum = 0;
  if (zpParseContextCount(context) < 3) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "endobj");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  ZPObj value = *zpParseContextPop(context);
  ZPObj generation = *zpParseContextPop(context);
  ZPObj number = *zpParseContextPop(context);
  if (generation.kind != ZPOBJ_INT || number.kind != ZPOBJ_INT || number.payload.i < 0 ||
      number.payload.i > ZP_REF_MAX_NUMBER || generation.payload.i < 0 ||
      generation.payload.i > ZP_REF_MAX_GEN) {
    // A number outside the packed range would alias another object.
    zpValueErrorT(DVK_ERR_SYNTAX, "Invalid parameter for 'endobj'");
    return DVK_ERR_SYNTAX;
  }
  uint32_t n = static_cast<uint32_t>(number.payload.i);
  uint32_t g = static_cast<uint32_t>(generation.payload.i);
  uint32_t ref = zpRefPack(n, g);
  ZPDoc* doc = context->doc;
  DVKChain* pool = zpParseContextGetPool(context);
  // The scratch counts only for its own document and its own pool; a value built in another
  // temporary pool is still ignored below.
  bool scratch = doc && t_scratch && t_scratch->doc == doc && t_scratch->pool == pool && pool;
  if (doc && pool != zpDocFile(doc)->pool && !scratch) {
    // Only the document's own reads define objects: a value built in a page's or another
    // temporary pool would dangle in the object table once that pool is released.
    dvkTrace(__FILE__, __LINE__, "Ignoring %d %d obj outside the document's pool\n", n, g);
  } else if (zpDocFindObjIndex(doc, ref) == -1) {
    // Reached only when the table has no entry for ref, so the first definition read wins and
    // later ones are merely traced.
    int rc = zpDocPutObj(doc, n, g, &value);
    if (rc) return rc;
    if (scratch && t_scratch->defined) {
      // Notes the reference so that the entry can be found again when the scratch pool is emptied.
      // The cast keeps the bit pattern: a large packed value may look negative but converts back
      // to the same uint32_t.
      rc = dvkBufferPutInt(t_scratch->defined, static_cast<int32_t>(ref));
      if (rc) {
        // Unnoted, the value would dangle once the pool is emptied.
        zpDocForgetObj(doc, ref);
        return rc;
      }
    }
    // Only a stream that was just stored is decrypted, under the number and generation it was
    // defined with. An ignored redefinition does not get here, and without a hook the data is left
    // as it is.
    if (zpDocFileEncrypted(doc) && value.kind == ZPOBJ_STREAM) {
      const ZPFileHooks* hooks = zpDocFileHooks(doc);
      rc = hooks->decryptStream ? hooks->decryptStream(doc, value.payload.stream, n, g) : 0;
      if (rc) return rc;
    }
  } else {
    dvkTrace(__FILE__, __LINE__, "Ignoring new, using previous definition of %d %d obj\n", n, g);
  }
  // Set even when the definition was ignored, so lastObjId tells which object was read last, not
  // that its value was stored.
  context->lastObjId = ref;
  ZPObj stop;
  stop.kind = ZPOBJ_STOP;
  stop.payload.raw = 0;
  return zpParseContextExecPush(context, &stop);
}
