// The PDF writer: a document's values and objects written as plain indirect objects, strings and
// streams encrypted when the document is saved encrypted. The save driver that prepares a document,
// runs this writer and writes the cross-reference section reads the whole document and is a layer
// of its own above it (save/zpsave.h); the layers below it save through the hooks declared here.
//
// A save never damages what is on disk: the writer fills a new temporary file in the target's
// folder and puts it in the target's place (rename) only when the file is complete and flushed to
// the disk. A save that fails or is cancelled leaves the target as it was. A document saved over
// its own file reads that file lazily, so it must be closed (and the saved file opened) afterwards.
//
// A save writes every object a reader finds: before it changes anything it tries every object of
// the file once, and one that does not load where the table says rebuilds the table by the repair
// scan, as the reader does. A save never fails because one object cannot be read even so: such an
// object is left out (its number is a free entry of the new file, references to it are written as
// null) and counted (zpSerialiseGetOmitted). Only what damages the output fails a save: a write error, a
// cancellation, a missing catalog, a PDF/A limit. Objects not held in memory are loaded one at a
// time into a pool of the writer's that is emptied after each, so a save does not hold the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "runtime/diag.h"
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPObj;
struct ZPPage;
struct ZPStream;
struct ZPString;

enum {
  ZPSER_PATH_SIZE = 512,
  ZPSER_LINE_MAX = 79,              // pending characters of the line buffer
  ZPSER_SCRATCH_SIZE = 256 * 1024,  // formatting scratch
  ZPSER_POOL_BLOCK = 16384,         // blocks of the writer's pool of temporary values
  ZPSER_RECORDS_INITIAL = 768,      // written-object records at creation (doubled when full)
  ZPSER_STREAM_CHUNK = 1024,        // stream data is copied in reads of this size
  // A name as written: "/" and up to 255 bytes of three characters each, and a terminator.
  ZPSER_NAME_BUFFER = 768,
  ZPSER_PDFA_DICT_MAX = 4095,       // most entries of a dictionary in a PDF/A file
};

// A value the writer cannot put into a PDF/A file: stops the whole save.
enum { ZPSER_ERR_STOP = DVK_ERR_SAVE_STOP };

// Serialisation states of object-table and cross-reference entries. An object left out of the
// file because it cannot be read gets ZPSTATE_OMITTED in the cross-reference table (counted at
// the end of the save; references to it are written as null).
enum { ZPSTATE_TO_WRITE = 0, ZPSTATE_WRITTEN = 1, ZPSTATE_OMITTED = 2, ZPSTATE_HIDDEN = 255 };

// The kind of a dictionary value hidden from the writer (the dictionary writer leaves it out).
enum : uint8_t { ZPOBJ_HIDDEN = 0x7F };

// One written object: its number, generation and file offset.
struct ZPSerialiseRecord {
  uint32_t number;
  uint32_t generation;
  int64_t offset;
};

// The options record of the editor document: called before and after a page whose text structure
// the editor builds for the save. 0 or an error code.
typedef int (*ZPSavePageFn)(void* user, int32_t pageNumber);
struct ZPSaveOptions {
  ZPSavePageFn beforePage;
  ZPSavePageFn afterPage;
  void* user;
};
// The PDF/A callbacks of the editor document (handed on to the PDF/A conversion).
typedef int (*ZPPdfaImageFn)(ZPDoc* doc, void* editorDoc);
typedef int (*ZPPdfaRenderFn)(void* editorDoc, void* visual, const char* pngPath, ZPDoc* doc);
typedef int (*ZPPdfaInlineImageFn)(ZPDoc* doc, void* visual, void* editorDoc);

// The six save options, in the order zpSerialiseSetOptions takes them.
enum {
  ZPSAVE_OPT_PAGE = 0,     // handed to the page preparation (an ordinary save passes 0)
  ZPSAVE_OPT_AS_IS = 1,    // no preparation at all
  ZPSAVE_OPT_KEEP = 2,     // the document stays in use after the save
  ZPSAVE_OPT_KEEP_FONTS = 3,
  ZPSAVE_OPT_SUBSET = 4,
  ZPSAVE_OPT_MEMBER = 5,   // the save of one portfolio member
  ZPSAVE_OPT_COUNT = 6,
};

// The save context (allocation tag "Serialisation info").
struct ZPRedaction;
struct ZPSerialiser {
  ZPDoc* doc;
  FILE* file;                 // the temporary output file; NULL in memory mode
  DVKBuffer* memory;          // the output in memory mode
  int32_t entryCount;         // cross-reference entries of the document (refreshed by the header)
  DVKChain* objectPool;       // temporary values of the writer (trailer dictionaries)
  char* scratch;              // formatting scratch ("szCreate Scratch Memory")
  DVKBuffer* collect;         // packed references met while zpSerialiseReachable runs
  ZPRedaction** redactions;   // the document's redactions, taken when the file context is made
  int32_t redactionCount;     // (one heap block); NULL and 0 for none
  char path[ZPSER_PATH_SIZE];      // the target
  char tempPath[ZPSER_PATH_SIZE];  // the file being written; renamed over path when complete
  char line[ZPSER_LINE_MAX + 1];   // pending line
  int32_t lineLength;
  int32_t column;             // characters already written on the current line of the file
  int32_t options[ZPSAVE_OPT_COUNT];
  ZPSaveOptions* optionsRecord;
  ZPPdfaImageFn pdfaImage;
  ZPPdfaRenderFn pdfaRender;
  ZPPdfaInlineImageFn pdfaInline;
  void* editorDoc;
  int32_t skipped;            // objects skipped because they were already written
  DVKBuffer* records;         // ZPSerialiseRecord entries
  int32_t recordCount;
  uint8_t bigGeneration;      // a generation above 255 was written
  int64_t sigOffset;          // signature placeholder (0 when none)
  int32_t sigLength;
  int64_t position;           // bytes written to the file
  int32_t writeError;         // the first failed write (an error code, sticky)
  uint8_t stringsEncrypted;   // string encryption on (off for Encrypt, trailer, xref stream)
  uint8_t discard;            // never put this file in the target's place
  uint8_t committed;          // the file is in the target's place
  uint8_t pdfa;               // writing a PDF/A file
  uint32_t currentObject;     // packed reference of the object being written (encryption key)
  int32_t targetMode;         // permission bits for the new file (those of the file replaced)
  // Objects not held in memory are loaded one at a time into loadPool (emptied after each); an
  // object met first as a reference is tried in probePool (emptied after each try), so that the
  // reference is written as null when the object cannot be read.
  DVKChain* loadPool;
  DVKChain* probePool;
  uint8_t* probed;            // per cross-reference index: 1 once the object is known to load
  int32_t probedCount;
};

// ---- Context --------------------------------------------------------------------------------

// A context writing to path (a new temporary file beside it; missing folders are created), or to
// memory when path is NULL. NULL with DVK_ERR_OPEN_FAILED "'%s', reason: %s" when the file cannot
// be made or the target exists and is no regular file (a folder, a device, a FIFO),
// DVK_ERR_NO_MEMORY when memory runs out, DVK_ERR_INVALID_ARG for a NULL document or an over-long
// path.
ZPSerialiser* zpSerialiserCreate(const char* path, ZPDoc* doc);
// Writes any pending line, closes and deletes an uncommitted temporary file and frees the context.
// NULL is ignored.
void zpSerialiserFree(ZPSerialiser* context);
void zpSerialiseSetOptions(ZPSerialiser* context, int option1, int option2, int option3, int option4,
                           int option5, int option6);
void zpSerialiseSetCallbacks(ZPSerialiser* context, ZPSaveOptions* options, ZPPdfaImageFn image,
                             ZPPdfaRenderFn render, ZPPdfaInlineImageFn inlineImage, void* editorDoc);
// 0 / NULL for a NULL context.
int64_t zpSerialiseGetSigOffset(ZPSerialiser* context);
int32_t zpSerialiseGetSigLength(ZPSerialiser* context);
const char* zpSerialiseGetPath(ZPSerialiser* context);
// Bytes written so far (the pending line not included).
int64_t zpSerialiseTell(ZPSerialiser* context);

// ---- Output ---------------------------------------------------------------------------------
// Formatted output through the line buffer (locale-free: numbers are formatted by the caller or
// with integer conversions only). Printf ends a line that would reach 80 characters with a line
// feed; PrintfRaw without one. 0, or the write error.
int zpSerialisePrintf(ZPSerialiser* context, const char* format, ...) DVK_PRINTF(2, 3);
int zpSerialisePrintfRaw(ZPSerialiser* context, const char* format, ...) DVK_PRINTF(2, 3);
// Writes the pending line (followed by a line feed when asked).
int zpSerialiseFlushLine(ZPSerialiser* context, int lineFeed);
// Raw output after the pending line. 0, or the write error (DVK_ERR_WRITE_FAILED, or
// DVK_ERR_NO_MEMORY in memory).
int zpSerialiseWrite(ZPSerialiser* context, const void* bytes, size_t n);
int zpSerialisePutc(ZPSerialiser* context, int byte);
int zpSerialisePuts(ZPSerialiser* context, const char* text);

// ---- Values and objects ----------------------------------------------------------------------
// The name as written ("/" and the bytes, with #xx escapes) in buffer (ZPSER_NAME_BUFFER bytes);
// returns buffer. NULL name text: "/".
char* zpNameEscape(const char* name, char* buffer);
// Writes one value. 0, or the error code of a value that cannot be written (nothing usable is
// written in its place: the caller fails the object).
int zpSerialiseValue(ZPSerialiser* context, const ZPObj* value);
int zpSerialiseDict(ZPSerialiser* context, ZPDict* dict);
int zpSerialiseStream(ZPSerialiser* context, ZPStream* stream);
int zpSerialiseRef(ZPSerialiser* context, uint32_t ref);
int zpSerialiseString(ZPSerialiser* context, const ZPString* string);
int zpSerialiseHexString(ZPSerialiser* context, const ZPString* string);
// The bytes of a string as they go into the file (encrypted when the save is encrypted) in a new
// heap block (caller frees) and their count. NULL with the error.
uint8_t* zpSerialiseStringBytes(ZPSerialiser* context, const ZPString* string, uint64_t* outLength);
// The crypt filter a stream asks for (Identity, the Name of its Crypt filter's DecodeParms), or
// NULL for the document's default.
ZPName* zpSerialiseStreamCryptFilter(ZPSerialiser* context, ZPStream* stream);
// Writes one indirect object "N G obj ... endobj". Objects already written (or not to be written)
// are skipped. An object that is in use but cannot be loaded, or whose value cannot be written, is
// left out (its number becomes a free entry, later references to it are written as null) and
// counted in the document's omitted count; 0. Fails only with a write error or DVK_ERR_SAVE_STOP.
int zpSerialiseObj(ZPSerialiser* context, uint32_t ref);
// Whether a reference may be written as such: the object is written, held in memory or can be
// loaded (tried once per save). An object that cannot be loaded is left out as above. 1 or 0.
int zpSerialiseRefLoads(ZPSerialiser* context, uint32_t ref);
// Writes every object reachable from value that is neither written nor hidden, in reverse order of
// discovery (the signature update). 0 or the first error.
int zpSerialiseReachable(ZPSerialiser* context, ZPDoc* doc, const ZPObj* value);
// Copies the document's source file into the output unchanged (the start of an incremental
// update). 0, DVK_ERR_BAD_FILENAME without a source file, DVK_ERR_OPEN_FAILED when it cannot be
// opened, DVK_ERR_WRITE_FAILED on a write error, DVK_ERR_NO_MEMORY.
int szCopy(ZPSerialiser* context, ZPDoc* doc);
// One value written into memory: a text in the document's pool (terminated) and its length; NULL
// with the error.
char* zpObjSerialiseToMem(ZPDoc* doc, const ZPObj* value, int64_t* outLength);
// The document's trailer (made when the document has none) with a file identifier ID whose first
// element stays from save to save; NULL with the error.
ZPDict* zpSerialiseEnsureTrailerID(ZPDoc* doc);

// ---- The save layer's hooks ------------------------------------------------------------------
// Saving a whole document reads all of it (pages and their content, fonts to subset, security,
// portfolios), so the save driver is a layer of its own above those (save/). It installs these once,
// at the engine's set-up (zpSaveInstall); the layers below it save, write a page again and find what
// a save would write through the functions below, and the writer encrypts through them. Without
// them a save fails with DVK_ERR_NOT_AVAILABLE and the writer writes strings and streams in clear.
struct DVKBuffer;
struct ZPSaveHooks {
  int (*save)(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4, int option5,
              ZPSaveOptions* options, int option6);
  int (*rewritePage)(ZPPage* page, int option1);
  int (*markReachable)(ZPDoc* doc);
  // The string bytes of the object being written, encrypted as the save encrypts strings, in a new
  // heap block (*out) with their count (*length); *out stays NULL when the save writes strings in
  // clear. 0 or the error.
  int (*encryptString)(ZPSerialiser* context, const uint8_t* bytes, uint64_t* length, uint8_t** out);
  // Encrypts in place the data of the stream being written when the save encrypts it. 0 or the
  // error.
  int (*encryptStream)(ZPSerialiser* context, ZPStream* stream, DVKBuffer* data);
};
void zpSetSaveHooks(const ZPSaveHooks* hooks);
const ZPSaveHooks* zpGetSaveHooks();

// Saves the document to path. 0, DVK_ERR_CANCEL when cancelled, or the error code; on any failure
// the target is left as it was.
int zpSerialise(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4,
                int option5, ZPSaveOptions* options, int option6);
// Writes a page's content again from its display list now, as a save does for an edited page
// (parsed first when it is not yet; option1 is the save's page option, 0 drops BoxSpace). The page
// keeps its Contents when the writing fails; 0 or the error.
int zpSerialiseRewritePage(ZPPage* page, int option1);
// The writer of a page's changed annotation appearances, run on every page a save prepares; the
// annotation layer registers it when it first reads a page's annotations (the writer knows no
// annotations of its own). 0 or the error, which stops the save.
typedef int (*ZPAppearanceWriterFn)(ZPPage* page);
void zpSetAppearanceWriter(ZPAppearanceWriterFn writer);
ZPAppearanceWriterFn zpGetAppearanceWriter();
// Puts back fonts renamed for the save (none are renamed until the font layer does so). 0.
int zpDocRestoreFontNames(ZPDoc* doc);
// The catalog, the pages of the page map, the catalog's entries, Info and an indirect Encrypt are
// marked as to be written (save/zpoptimise.h). 0 or the error of the walk.
int zpDocMarkReachable(ZPDoc* doc);
