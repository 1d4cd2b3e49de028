// The document's cross-reference table: one entry per object number with its place in the file,
// generation, in-use flag, writer state and private unique identifier.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPParseContext;
struct ZPStream;

struct ZPXRefEntry {
  uint8_t state;       // writer's serialisation state; 0 = not yet handled
  uint8_t inUse;
  uint16_t generation;
  int32_t number;
  int64_t offset;      // file offset (type 1); 1 created and unwritten; -1 reused by the writer;
                       // free entries: table index of the next free entry
  uint32_t ref;        // packed number and generation
  char uid[20];        // DVUID text, empty when none
  uint8_t type;        // 0 free, 1 at an offset, 2 in an object stream
  uint8_t reusable;    // freed by this session at a new generation: its number may be handed out
                       // again (a free entry of the file may still be named by stale references)
  int32_t index;       // place within its object stream (type 2); wider than 16 bits, so that a
                       // large object stream cannot alias its objects
  int32_t objStream;   // number of the object stream (type 2)
};

// One document whose objects were copied into this one (allocation tag "XRefImports").
struct ZPXRefImport {
  char importId[20];
  DVKBuffer* pairs;    // (source reference, reference here) as two uint32 each
  int32_t count;
  ZPXRefImport* next;
};

struct ZPXRef {
  uint32_t firstRef;
  uint32_t rootRef;
  uint32_t infoRef;
  ZPObj info;          // Info dictionary when the trailer held it directly; null otherwise
  int32_t count;
  int32_t capacity;
  int64_t prev;        // offset of the next older section while reading; 0 when none
  uint32_t encryptRef;
  ZPDict* trailer;
  ZPXRefImport* imports;
  ZPXRefEntry* entries;
  // Numbers of entries this session freed for reuse, smallest on top (a binary heap in the main
  // pool), so that a new number never needs a search of the table. An entry listed here may have
  // been handed out again or replaced since; it is checked when it comes to the top.
  int32_t* reuse;
  int32_t reuseCount;
  int32_t reuseCapacity;
};

enum { ZPXREF_INITIAL_CAPACITY = 500 };
// Longest Prev chain (sections, XRefStm streams included) the reader follows.
enum { ZPXREF_MAX_SECTIONS = 4096 };
// Deepest nesting of object loads (an object whose loading needs another object, such as a
// stream's indirect Length); deeper nesting is refused with DVK_ERR_LIMIT_CHECK.
enum { ZPXREF_MAX_LOAD_DEPTH = 16 };
// Most decoded bytes of one object stream the reader keeps and reads objects from (and of all the
// object streams it keeps decoded on a thread).
constexpr int64_t ZPXREF_OBJSTM_MAX_BYTES = 64 << 20;

// The pair table of an object stream: count pairs (object number, offset of the object in the
// decoded data, First added) and one zero pair after them. Kept in the stream's pool (or the
// document's main pool) and cached in the stream dictionary under the private key IndexArray.
struct ZPObjStreamPair {
  int32_t number;      // 0 when the text is no object number
  int64_t offset;      // -1 when the text is no offset
  int64_t length;      // bytes up to the next object's offset (to the end for the last)
};
struct ZPObjStreamOffsets {
  uint64_t magic;      // tells a table of ours from any other value under IndexArray
  ZPStream* stream;    // the stream it was made for
  int32_t count;
  ZPObjStreamPair* pairs;
};

int zpXRefCreate(ZPDoc* doc);
void zpXRefSetRootInfo(ZPDoc* doc, uint32_t root, uint32_t info);
uint32_t zpDocGetRootRef(ZPDoc* doc);
uint32_t zpXRefGetFirstRef(ZPDoc* doc);
ZPDict* zpDocGetTrailer(ZPDoc* doc);
void zpXRefSetEncryptRef(ZPXRef* table, uint32_t ref);
uint32_t zpXRefGetInfoRef(ZPDoc* doc);
int zpXRefCreateInfo(ZPDoc* doc, ZPDict* catalog);
void zpXRefFreeImports(ZPXRef* table);

int32_t zpXRefFind(ZPXRef* table, uint32_t ref);
int32_t zpXRefGetCount(ZPDoc* doc);
uint32_t zpXRefGetRef(ZPDoc* doc, int32_t index);
int64_t zpXRefGetOffset(ZPDoc* doc, uint32_t ref);
int zpXRefIsCompressed(ZPDoc* doc, uint32_t ref);
int zpXRefIsUsed(ZPDoc* doc, uint32_t ref);
void zpXRefSetUsed(ZPDoc* doc, uint32_t ref);
int zpXRefGetState(ZPDoc* doc, uint32_t ref);
void zpXRefSetState(ZPDoc* doc, uint32_t ref, int state);
void zpXRefClearStates(ZPDoc* doc);
uint32_t zpXRefNewRef(ZPDoc* doc);
int zpXRefGrow(ZPDoc* doc, ZPXRef* table);
// Keeps number from ever being handed out by zpXRefNewRef (a reference of the file names it while
// the table holds no object of it, which must not come to name a new object): a free entry that
// is never reused is added for it when it lies beyond the table. 0 or the error code.
int zpXRefReserveNumber(ZPDoc* doc, uint32_t number);
int zpXRefDeleteObj(ZPDoc* doc, uint32_t ref);
// Takes the object out of use while keeping its number and generation, which are never handed out
// meanwhile: an object an undo may bring back (zpXRefSetUsed). 0, or DVK_ERR_NO_SUCH_OBJECT.
int zpXRefSetUnused(ZPDoc* doc, uint32_t ref);

int zpXRefSetUID(ZPDoc* doc, uint32_t ref, const char* text);
uint32_t zpXRefFindUID(ZPDoc* doc, const char* text);

// What the reader found for the writer (the document's fields): the startxref value and whether
// the file used cross-reference streams; 0 for a NULL document.
int64_t zpDocGetStartXRef(ZPDoc* doc);
int zpDocHasXRefStream(ZPDoc* doc);
// Bytes of the document's file; 0 for a NULL document or one made in memory.
int64_t zpDocGetFileSize(ZPDoc* doc);

// ---- Imports (copying objects between documents; built with page copying) -------------------
int zpXRefAddImport(ZPDoc* doc, uint32_t newRef, ZPDoc* source, uint32_t sourceRef);
uint32_t zpXRefMapImport(ZPDoc* doc, ZPDoc* source, uint32_t sourceRef);

// ---- Reading the cross-reference data of a file ---------------------------------------------
// The document must have its file stream (file.stream over the whole file), its object table and
// its junk offset. Offsets given to and returned by these functions are relative to the junk
// offset, as the offsets in the file are.

// The whole read: startxref, the newest section and its Prev chain (classic tables, cross-reference
// streams, hybrid files), a rebuild by scanning when the structure is damaged, the table made the
// document's, and the decryption set up when the trailer names an Encrypt dictionary. 0 or the
// error code (DVK_ERR_MISMATCH when a password is needed).
int zpDocReadXRef(ZPDoc* doc);
// The value after the last "startxref", checked and corrected by a backward search for "xref";
// 0 when none was found.
int64_t zpXRefFindStartXRef(ZPDoc* doc);
// Reads one section and its trailer into *table (created by the first section, index 0).
// offset 0: the last trailer of the file; -1: the first trailer; else a section offset.
int zpXRefReadSection(ZPDoc* doc, ZPXRef** table, int64_t offset, int index);
// Any out pointer may be NULL. 0 or the error code (DVK_ERR_MISSING_KEY without Size,
// DVK_ERR_OUT_OF_RANGE Size below 1, DVK_ERR_SYNTAX for an Info or Prev of the wrong kind).
int zpTrailerRead(ZPDict* trailer, int32_t* size, uint32_t* root, uint32_t* info, ZPObj* infoValue,
                  int64_t* prev);
int zpXRefReadTable(ZPDoc* doc, ZPXRef* table, int64_t offset);
int zpXRefReadStream(ZPDoc* doc, ZPXRef* table, ZPStream* stream);
// Decodes n rows of a cross-reference stream for the objects first .. first + n - 1; widths holds
// count field widths (each 0 to 8). 0, or the error code when the table cannot grow.
int zpXRefReadStreamEntries(ZPDoc* doc, ZPXRef* table, ZPFeed* feed, int32_t first, int32_t n,
                            const int* widths, int count);
// Rebuilds the table by scanning the file for "N G obj" headers and trailers (once per document;
// later calls return 0). Indexes object streams and finds the catalog when the cross-reference
// data gave none. NULL table: the document's. The file's hooks hear of every rebuild.
int zpDocRebuildXRef(ZPDoc* doc, ZPXRef* table);
// Position the document's file feed at a "trailer" keyword (the last one in the last 1024 bytes,
// or the first in the file); when there is none the feed is left at its end. 0 or an error code.
int zpDocFindLastTrailer(ZPDoc* doc);
int zpDocFindTrailer(ZPDoc* doc);

// ---- Objects inside object streams ------------------------------------------------------------
// A memory feed over one object inside its object stream (caller frees it with zpFeedFree), its
// length in *length; the object's number and 0 are pushed on the document's parse context and obj
// is run, so that the value parsed next is that object. NULL when the object is not in an object
// stream, the stream cannot be had, or another object-stream fetch is under way on this thread.
ZPFeed* zpXRefGetStreamObj(ZPDoc* doc, uint32_t ref, int64_t* length);
// The pair table of an object stream (made once and cached); NULL without an integer N.
ZPObjStreamOffsets* zpObjStreamGetOffsets(ZPStream* stream);
// Offset of object index in the decoded data and its length (to the next object; 1000000 for the
// last); -1 when the stream has no such object.
int64_t zpObjStreamGetIndex(ZPStream* stream, int32_t index, int64_t* length);

// "stop", "startxref", "startref", "xref": end the current run of the interpreter.
int zpStopOp(ZPParseContext* context, ZPObj* op);
