// The engine's one value record (ZPObj), its kind codes, packed references and interned names.
// Values are small and copied by value; the larger kinds point to records that live in a pool.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/rbtree.h"

struct ZPDict;
struct ZPArray;
struct ZPString;
struct ZPStream;
struct ZPDoc;
struct ZPParseContext;
struct DVKChain;
struct ZPObj;

// An operator handler: takes its operands from the parse context's operand stack and pushes its
// results there; 0 or an error code. The operator value being executed is the second argument.
typedef int (*ZPOpHandler)(ZPParseContext* context, ZPObj* op);

// Kind codes. Codes with the high bit set are the executable forms run from the exec stack.
enum : uint8_t {
  ZPOBJ_NULL = 0,
  ZPOBJ_DICT = 1,
  ZPOBJ_NAME = 2,
  ZPOBJ_STRING = 3,
  ZPOBJ_BOOL = 4,
  ZPOBJ_INT = 5,
  ZPOBJ_REAL = 6,
  ZPOBJ_ARRAY = 7,
  ZPOBJ_REF = 10,
  ZPOBJ_ARRAYMARK = 12,  // payload: depth of the array being built
  ZPOBJ_DICTMARK = 13,   // payload: depth of the dictionary being built
  ZPOBJ_MARK = 14,
  ZPOBJ_SIGPOS = 18,     // where the writer later puts a digital signature's contents
  ZPOBJ_PROC = 135,      // executable array
  ZPOBJ_STREAM = 136,
  ZPOBJ_OPERATOR = 139,  // payload: handler; payload NULL for private marker entries
  ZPOBJ_STOP = 143,
  ZPOBJ_UNKNOWN = 144,   // payload: copy of the token's text
  ZPOBJ_LOOPMARK = 145,
};
enum : uint8_t { ZPOBJ_EXEC_FLAG = 0x80 };

struct ZPName;

// 16 bytes: the kind byte and one 8-byte payload cell. Integers are 64-bit, so that a number read
// from a file is written back with the value it had; reals and references use the low half.
struct ZPObj {
  uint8_t kind;
  union {
    int64_t i;        // integer, boolean (0/1), mark depths
    float f;          // real
    uint32_t ref;     // packed reference
    void* p;
    ZPDict* dict;
    ZPName* name;
    ZPString* str;
    ZPArray* array;   // array and procedure
    ZPStream* stream;
    ZPOpHandler op;
    char* text;       // unknown token
    uint64_t raw;
  } payload;
};
static_assert(sizeof(ZPObj) == 16, "ZPObj is one kind byte and one 8-byte payload");

// ---- Packed references: N << 10 | G, unsigned; 0 means no object ---------------------------
constexpr uint32_t ZP_REF_MAX_NUMBER = 0x3FFFFF;  // object numbers below 0x400000
constexpr uint32_t ZP_REF_MAX_GEN = 1023;
inline uint32_t zpRefPack(uint32_t number, uint32_t generation) {
  return (number << 10) | (generation & 0x3FF);
}
inline uint32_t zpRefNumber(uint32_t ref) { return ref >> 10; }
inline uint32_t zpRefGen(uint32_t ref) { return ref & 0x3FF; }

// ---- Interned names --------------------------------------------------------------------------
// One process-wide, thread-safe table; names live until the process ends, so a name interned by any
// thread compares by identity everywhere. The node is allocated with room for its own text only.
enum { ZPNAME_MAX = 255 };  // longest name text in characters
struct ZPName {
  RBNode node;
  char text[1];  // NUL-terminated, at most ZPNAME_MAX characters (allocated to fit)
};

// The unique name of the text, inserted on first use. 256 characters or more: DVK_ERR_LIMIT_CHECK
// "Name too long", NULL. NULL text gives NULL.
ZPName* zpNameIntern(const char* text);
// Look-up without inserting; only the first 255 characters take part.
ZPName* zpNameFind(const char* text);
// The text of a name; "<NULL>" for NULL.
const char* zpNameGetStr(const ZPName* name);
// Creates the shared name table on first use and returns it (the same tree for every caller);
// NULL with DVK_ERR_NO_MEMORY when memory runs out. Called by zpdInit; safe to call any number of
// times.
RBTree* zpNameTreeCreate();

// ---- Constructors and setters (each returns out; a NULL out gives NULL) ----------------------
// Uninitialised record from the heap (tag "zpObjCreate"); the caller frees it.
ZPObj* zpObjCreate();
// The calling thread's shared null value, reset to kind 0.
ZPObj* zpObjNull();
// The calling thread's shared stream value set to the stream; copy it before the next call.
ZPObj* zpObjFromStream(ZPStream* stream);
ZPObj* zpObjSetInt(int32_t n, ZPObj* out);
ZPObj* zpObjSetInt64(int64_t n, ZPObj* out);
ZPObj* zpObjSetReal(float x, ZPObj* out);
ZPObj* zpObjSetBool(int flag, ZPObj* out);
// Interns the text; when that fails the record becomes null.
ZPObj* zpObjSetName(const char* text, ZPObj* out);
ZPObj* zpObjSetString(ZPString* string, ZPObj* out);
ZPObj* zpObjSetArray(ZPArray* array, ZPObj* out);
ZPObj* zpObjSetDict(ZPDict* dict, ZPObj* out);
ZPObj* zpObjSetStream(ZPStream* stream, ZPObj* out);
ZPObj* zpObjSetRef(uint32_t packed, ZPObj* out);
// A 16-byte file identifier string (hex flag set) in the pool: the current PDF date XOR-ed with
// random bytes. NULL with the error when the pool or the random source fails.
ZPObj* zpObjSetRandomID(DVKChain* pool, ZPObj* out);

// ---- Typed accessors -------------------------------------------------------------------------
int zpObjGetType(const ZPObj* value);  // 0 for NULL
// DVK_ERR_TYPE_CHECK "Not a dict object" (also for NULL).
ZPDict* zpObjGetDict(const ZPObj* value);
// A dictionary, or a reference to one resolved through the document; NULL value: NULL, no error.
ZPDict* zpDocGetDict(ZPDoc* doc, const ZPObj* value);
ZPName* zpObjGetName(const ZPObj* value);
// For 32-bit callers: an integer beyond the 32-bit range is clamped to INT32_MIN or INT32_MAX; a
// real is truncated toward zero (and clamped likewise).
int32_t zpObjGetInt(const ZPObj* value);
// The integer as read (64-bit); a real truncated toward zero and clamped to the 64-bit range.
int64_t zpObjGetInt64(const ZPObj* value);
float zpObjGetReal(const ZPObj* value);    // an integer converted
// A finite number (integer or real) into *out: false, with no error recorded, for anything else.
bool zpObjGetFiniteNumber(const ZPObj* value, float* out);
int zpObjGetBool(const ZPObj* value);
// Bytes of a string value and their count; NULL or the null kind: NULL without error.
char* zpObjGetString(const ZPObj* value, size_t* outLength);
// New 16-bit text of a string value (caller frees) and its length in bytes (2 per character).
ichar* zpObjGetIString(const ZPObj* value, size_t* outByteLength);
// Array or procedure; NULL without error otherwise.
ZPArray* zpObjGetArray(const ZPObj* value);
// The stream with its feeds rewound; NULL when the rewind fails; DVK_ERR_TYPE_CHECK "Not a stream".
ZPStream* zpObjGetStream(const ZPObj* value);
// Packed id of an indirect dictionary, array, stream dictionary, or the reference itself; else 0.
uint32_t zpObjGetID(const ZPObj* value);

// ---- Comparison and text ---------------------------------------------------------------------
int zpObjEqual(const ZPObj* a, const ZPObj* b);
// Equality of numbers as printed with the printf format (reals involved), see the value layer.
int zpObjEqualAsText(const ZPObj* a, const ZPObj* b, const char* format);
// New heap text describing the value for traces (caller frees); NULL when memory runs out.
char* zpObjToStr(const ZPObj* value);
// One-line text of a value for messages and traces. buffer needs ZP_SPRINT_SIZE bytes.
enum { ZP_SPRINT_SIZE = 320 };
char* zpObjSprint(const ZPObj* value, char* buffer);
// zpObjSprint into the calling thread's own buffer, overwritten by the next call.
char* zpObjSprintStatic(const ZPObj* value);

// ---- Loading into a pool of the caller's -----------------------------------------------------
// Objects read into a pool other than the document's own are normally not defined (they would
// dangle once that pool is emptied). The writer loads objects one at a time into a pool it empties
// after each: while a scratch record is set on this thread, objects read into its pool are defined
// as well and their packed references appended to `defined` (int32 values), so that the caller
// can forget them before it empties the pool.
struct DVKBuffer;
struct ZPObjScratch {
  ZPDoc* doc;
  DVKChain* pool;
  DVKBuffer* defined;
};
// Sets the thread's scratch record (NULL: none) and returns the previous one.
ZPObjScratch* zpObjSetScratch(ZPObjScratch* scratch);

// ---- Operators -------------------------------------------------------------------------------
int zpObjOp(ZPParseContext* context, ZPObj* op);     // "obj"
int zpEndObjOp(ZPParseContext* context, ZPObj* op);  // "endobj"
