// CMaps: code-space ranges and mappings from character codes to CIDs, Unicode values, texts or
// glyph names, built by the CMap keywords of the interpreter from embedded CMap streams and from
// the predefined CMap files of the CMap folder; shared by reference count.
#pragma once
#include <cstddef>
#include <cstdint>

struct DVKBuffer;
struct DVKChain;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPName;
struct ZPObj;
struct ZPParseContext;
struct ZPStream;
struct ZPString;
struct ZPCharArray;
struct ZPCMapReverse;
struct ZPCMapIndex;
struct ZPCMapValues;

enum {
  ZP_CMAP_MAX_RANGES = 512,         // code-space ranges of one CMap
  ZP_CMAP_STACK_SLOTS = 5,          // CMaps open at once: the outer one and four usecmap parents
  ZP_CMAP_REVERSE_CODES = 20,       // codes kept per value by the reverse-lookup cache
  ZP_CMAP_MAX_MAPPINGS = 1 << 20,   // entries of one CMap; more is a hostile file
                                    // (DVK_ERR_LIMIT_CHECK)
  ZP_CMAP_MAX_PARENTS = 16,         // parent chain walked by look-ups (a longer or cyclic chain is cut)
  ZP_CMAP_NAME_MAX = 127,           // longest CMap name looked up in the CMap folder
};

// Kinds of mapping entries.
enum : uint8_t {
  ZP_CMAP_SINGLE = 1,   // one code to one value
  ZP_CMAP_RANGE = 2,    // codes low..high to value + (code - low)
  ZP_CMAP_STRING = 3,   // one code to a UTF-16BE text of more than one unit
  ZP_CMAP_NAME = 4,     // one code to a glyph name
};

// Coverage states of 16-bit codes.
enum : uint8_t { ZP_CMAP_COVER_UNKNOWN = 0, ZP_CMAP_COVER_NONE = 1, ZP_CMAP_COVER_MAPPED = 2 };

// Each bound is the big-endian value of the range's string bytes.
struct ZPCMapRange {
  uint32_t low;
  uint32_t high;
};

// 24 bytes.
struct ZPCMapEntry {
  uint8_t kind;
  uint32_t low;
  uint32_t high;
  union {
    uint32_t value;      // kinds 1 and 2
    ZPString* string;    // kind 3, in the document's pool
    ZPName* name;        // kind 4
  } payload;
};
static_assert(sizeof(ZPCMapEntry) == 24, "a CMap entry is 24 bytes");

struct ZPCMap {
  ZPCMapRange ranges[ZP_CMAP_MAX_RANGES];
  int32_t rangeCount;
  ZPCMapEntry* mappings;       // the data of mappingBuffer, refreshed after every append
  int32_t mappingCount;
  DVKBuffer* mappingBuffer;    // owned
  ZPDict* cmapDict;            // top of the dictionary stack at begincmap (WMode, CMapName)
  ZPDict* cidSystemInfo;       // found in the dictionary stack at the first range block
  DVKChain* scratch;           // owned; operands of one range block, reset at its end
  ZPDoc* document;
  int32_t refCount;
  uint32_t changed;            // mappings changed in memory after loading
  uint8_t coverage[65536];     // ZP_CMAP_COVER_* per 16-bit code
  ZPCMapReverse* reverse;      // owned; reverse-lookup cache, made on first use
  ZPCMap* parent;              // one reference held
  // Byte length of each code-space range (1 to 4), so that a two-byte range whose values stay
  // below 256 (<0000> <00FF>) still reads two bytes.
  uint8_t rangeBytes[ZP_CMAP_MAX_RANGES];
  ZPCMapIndex* index;          // owned; first entry per 16-bit code for large CMaps, made on first use
  int32_t wmode;               // 1 for vertical CMaps (WMode 1 or a built-in Identity-V)
  uint8_t cacheStale;          // mappings changed since coverage and index were filled
  uint32_t edits;              // times the caches were dropped for changed mappings
  ZPCMapValues* values;        // owned; codes by value for reverse look-ups, made on first use
};

// ---- Operators of the interpreter (CMap programs) ----------------------------------------------
int zpCMapCreate(ZPParseContext* context, ZPObj* op);            // begincmap
int zpCMapEndOp(ZPParseContext* context, ZPObj* op);             // endcmap
int zpUseCMapOp(ZPParseContext* context, ZPObj* op);             // usecmap
int zpCMapBeginRangeOp(ZPParseContext* context, ZPObj* op);      // begincodespacerange, begincidrange,
                                                                 // beginbfrange, begincidchar, beginbfchar
int zpCMapEndCodespaceOp(ZPParseContext* context, ZPObj* op);    // endcodespacerange
int zpCMapEndCidCharOp(ZPParseContext* context, ZPObj* op);      // endcidchar
int zpCMapEndBfCharOp(ZPParseContext* context, ZPObj* op);       // endbfchar
int zpCMapEndRangeOp(ZPParseContext* context, ZPObj* op);        // endcidrange, endbfrange
int zpCMapBeginNotdefOp(ZPParseContext* context, ZPObj* op);     // beginnotdefrange
int zpCMapFindResourceOp(ZPParseContext* context, ZPObj* op);    // findresource
int zpCMapDefineResourceOp(ZPParseContext* context, ZPObj* op);  // defineresource
int zpCMapDictOp(ZPParseContext* context, ZPObj* op);            // dict
int zpCMapBeginDictOp(ZPParseContext* context, ZPObj* op);       // begin
int zpCMapEndDictOp(ZPParseContext* context, ZPObj* op);         // end
int zpCMapDefOp(ZPParseContext* context, ZPObj* op);             // def
int zpCMapPopOp(ZPParseContext* context, ZPObj* op);             // pop
int zpCMapDupOp(ZPParseContext* context, ZPObj* op);             // dup

// ---- Loading ---------------------------------------------------------------------------------
// A named CMap: from the document's table, built in (Identity-H, Identity-V), or read from the
// CMap folder or one of its direct subfolders. NULL when the name is unsafe (DVK_ERR_BAD_FILENAME),
// the file is missing or it does not read. The caller owns one reference.
ZPCMap* zpCMapLoad(ZPDoc* doc, const char* name);
// The CMap that a CMap stream defines (stream rewound, program run), or NULL with the error. The
// caller owns one reference. With keepPart, a program that fails after it mapped something gives
// the CMap as read up to the failure, the failure's error left on record.
ZPCMap* zpCMapReadStream(ZPParseContext* context, ZPStream* stream, int keepPart = 0);
// Whether a CMap name taken from a file may name a file of the CMap folder: not empty, at most
// ZP_CMAP_NAME_MAX bytes, no '/', '\', ".." or NUL among its length bytes. 0 with
// DVK_ERR_BAD_FILENAME otherwise.
int zpCMapNameIsSafe(const char* name, size_t length);
// Drops the document's references to the CMaps of its table (at document close).
void zpDocFreeCMaps(ZPDoc* doc);

// ---- Record --------------------------------------------------------------------------------------
// A new empty CMap of the document (reference count 1), or NULL with DVK_ERR_NO_MEMORY.
ZPCMap* zpCMapNew(ZPDoc* doc);
void zpCMapFree(ZPCMap* cmap);
void zpCMapAddRef(ZPCMap* cmap);
// Makes parent the parent (one reference taken, the old one dropped). A parent whose chain leads
// back to cmap is refused with DVK_ERR_LIMIT_CHECK.
int zpCMapSetParent(ZPCMap* cmap, ZPCMap* parent);
ZPDict* zpCMapGetDict(ZPCMap* cmap);
ZPCMapRange* zpCMapGetRanges(ZPCMap* cmap, int32_t* countOut);
// Adds a code-space range of the given byte length; DVK_ERR_LIMIT_CHECK beyond ZP_CMAP_MAX_RANGES.
int zpCMapAddCodespace(ZPCMap* cmap, uint32_t low, uint32_t high, int bytes);
uint32_t zpCMapGetChanged(ZPCMap* cmap);
uint32_t zpCMapSetChanged(ZPCMap* cmap, uint32_t flag);
// 1 for a vertical CMap.
int zpCMapGetWMode(ZPCMap* cmap);

// ---- The CMap stack of a parse context --------------------------------------------------------
ZPCMap* zpCMapCurrent(ZPParseContext* context);
ZPCMap* zpCMapFinished(ZPParseContext* context);
void zpCMapStackReset(ZPParseContext* context);

// ---- Codes -----------------------------------------------------------------------------------
// 1 when a one-byte code-space range of the CMap or its parents holds the byte, else 2 (1 for no
// CMap).
int zpCMapCodeLength(ZPCMap* cmap, int firstByte);
// Codes of one or two bytes as the CMap's code-space ranges say (no CMap: one byte each) into a
// character array (pdf/zpstring.h); a NULL array only counts. Returns the number of codes.
size_t zpCharArrayFromString(ZPCharArray* array, const ZPString* string, ZPCMap* cmap);
// Big-endian value of a string's bytes (at most the first four).
uint32_t zpStringToCode(const ZPString* string);

// ---- Forward lookup --------------------------------------------------------------------------
// Values of a code: the count written to out (at most max); unmapped codes give one value, the
// code itself.
int zpCMapLookup(ZPCMap* cmap, ZPFont* font, uint32_t* out, int max, uint32_t code);
// The same, 0 when the code is not mapped.
int zpCMapLookupRaw(ZPCMap* cmap, ZPFont* font, uint32_t* out, int max, uint32_t code);
int zpCMapEntryMap(const ZPCMapEntry* entry, uint32_t code, uint32_t* out, int max);
int zpCMapCovers(ZPCMap* cmap, uint32_t code);
// 1 when any code of the 0-terminated list is covered.
int zpCMapCoversAny(ZPCMap* cmap, const uint16_t* chars);
// 1 when some mapping of the CMap (or of its parents) gives a value that is text: not U+0000,
// U+FFFD (the replacement character) or the noncharacters U+FFFE and U+FFFF.
int zpCMapHasTextValues(ZPCMap* cmap);

// ---- Reverse lookup --------------------------------------------------------------------------
int32_t zpCMapFindCode(ZPCMap* cmap, ZPFont* font, uint32_t value);
// Up to ZP_CMAP_REVERSE_CODES codes, -1 terminated (codes needs ZP_CMAP_REVERSE_CODES + 1 slots);
// the count.
int zpCMapFindCodes(ZPCMap* cmap, ZPFont* font, uint32_t value, int32_t* codes);
// Replaces a -1-terminated list of values (room for ZP_CMAP_REVERSE_CODES + 1) by their codes.
int zpCMapReverseMapArray(ZPCMap* cmap, ZPFont* font, int32_t* values);
void revLutSet(ZPCMap* cmap, uint32_t value, int32_t code);
// The cached codes of a value (ZP_CMAP_REVERSE_CODES slots, -2 free) or NULL.
const int32_t* zpCMapRevGet(ZPCMap* cmap, uint32_t value);
void zpCMapRevAdd(ZPCMap* cmap, uint32_t value, int32_t code);

// ---- Changes ---------------------------------------------------------------------------------
int zpCMapSetValue(ZPCMap* cmap, uint32_t code, uint32_t value);
// A new zeroed entry, or NULL (DVK_ERR_NO_MEMORY, or DVK_ERR_LIMIT_CHECK beyond
// ZP_CMAP_MAX_MAPPINGS).
ZPCMapEntry* zpCMapAppendEntry(ZPCMap* cmap);
int zpCMapAddString(ZPCMap* cmap, uint32_t code, const ZPString* string);
int zpCMapAddSingle(ZPCMap* cmap, uint32_t code, uint32_t value);
int zpCMapAddName(ZPCMap* cmap, uint32_t code, ZPName* name);
int zpCMapAddRange(ZPCMap* cmap, uint32_t low, uint32_t high, uint32_t value);
int zpCMapAddRangeString(ZPCMap* cmap, uint32_t low, uint32_t high, const ZPString* string);
int zpCMapAddRangeToArray(ZPCMap* cmap, uint32_t low, uint32_t high, ZPArray* array);

// ---- Tests -----------------------------------------------------------------------------------
int zpCMapIsManyToOne(ZPCMap* cmap, ZPFont* font);
int zpCMapIsUnicodeOrdering(ZPCMap* cmap);
