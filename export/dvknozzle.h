// Output nozzles: the sinks that exported text goes to. A nozzle is pushed on a run context's
// nozzle stack before a piece of output and popped afterwards; popping closes (and frees) it.
#pragma once
#include <cstdint>
#include <cstdio>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKNozzle;
struct DVKOutputMap;
struct Runway;

enum { DVK_NOZZLE_FILE = 0, DVK_NOZZLE_MEMORY = 1, DVK_NOZZLE_NULL = 2 };

typedef int64_t (*DVKNozzleWriteTextFn)(DVKNozzle* nozzle, const ichar* text);
typedef int (*DVKNozzleWriteCharFn)(DVKNozzle* nozzle, ichar c);
typedef void (*DVKNozzleCloseFn)(DVKNozzle* nozzle);

struct DVKNozzle {
  int32_t kind;
  int32_t stop;          // 1: output that reaches this nozzle goes no further down the stack
  int64_t characters;    // written one at a time
  int64_t total;         // written as texts
  DVKNozzleWriteTextFn writeText;   // characters written, or -1
  DVKNozzleWriteCharFn writeChar;   // 1, or -1
  DVKNozzleCloseFn close;           // flushes, closes and frees the nozzle
  int32_t markup;        // DVK_NOZZLE_MARKUP_*: how text written as escaped is escaped
};

// The markup a nozzle's escaped writes are escaped for.
enum { DVK_NOZZLE_MARKUP_NONE = 0, DVK_NOZZLE_MARKUP_HTML = 1, DVK_NOZZLE_MARKUP_XML = 2, DVK_NOZZLE_MARKUP_RTF = 3 };

// The file nozzle writes to a file, or to standard output.
struct DVKFileNozzle {
  DVKNozzle header;
  char path[512];        // empty for standard output
  char fileType[5];      // "TEXT", "RTF "
  char creator[5];       // "DVKD"
  FILE* file;
  void* converter;       // iconv descriptor from UTF-16LE to the encoding; NULL: the thread's convention
  char encoding[64];
  char escapeStart[20];  // written around a character the encoding cannot hold
  char escapeEnd[20];
  int32_t escapeDecimal; // 1: the character's number in decimal; 0: "%04x"
};

// The memory nozzle collects what is written in a buffer.
struct DVKMemNozzle {
  DVKNozzle header;
  DVKBuffer* buffer;
};

// A memory nozzle, or NULL (DVK_ERR_NO_MEMORY "Memory nozzle"). The run context is not kept.
DVKNozzle* dvkMemNozzleCreate(Runway* runway);
// A copy of the collected text (free with free()) and its length in characters; NULL with
// length 0 for a NULL or non-memory nozzle, or DVK_ERR_NO_MEMORY when memory runs out.
ichar* dvkMemNozzleGetText(DVKNozzle* nozzle, int64_t* length);

// A file nozzle on path (UTF-8; NULL: standard output), opened for binary writing. NULL with
// DVK_ERR_NO_MEMORY "No Memory for File Nozzle", or DVK_ERR_OPEN_FAILED "Failed to open file '%s'
// for output :%s" with the system's reason. Paths of 512 bytes or more are refused with
// DVK_ERR_NAME_TOO_LONG, so the record always names the file it writes.
DVKNozzle* dvkFileNozzleCreate(const char* path);
// Stores the four-character file type code and the creator code "DVKD".
void dvkFileNozzleSetFileType(DVKNozzle* nozzle, const char* typeCode);
// Writes from now on in the encoding (an iconv name such as "ISO-8859-2"); a character the
// encoding cannot hold is written as escapeStart, its number (decimal, or "%04x"), escapeEnd.
// NULL or "" goes back to the thread's text convention. 0, DVK_ERR_INVALID_ARG for a nozzle that
// is not a file nozzle, DVK_ERR_NO_SUCH_OBJECT "Unknown encoding '%s'".
int dvkFileNozzleSetEncoding(DVKNozzle* nozzle, const char* encoding, const char* escapeStart,
                             const char* escapeEnd, int decimal);

// ---- Escaping for markup --------------------------------------------------------------------
// Text that must not be read as markup (what macros wrote) is escaped here and nowhere else:
// HTML & < > " as entities; XML those and ' ; RTF \ { } with a backslash.
void dvkNozzleSetMarkup(DVKNozzle* nozzle, int32_t markup);
// A new text escaped for the markup (a copy for DVK_NOZZLE_MARKUP_NONE); NULL when memory runs out.
ichar* dvkMarkupEscape(int32_t markup, const ichar* text);
// Writes text escaped for the nozzle's markup: characters written, or -1.
int64_t dvkNozzleWriteEscaped(DVKNozzle* nozzle, const ichar* text);

// Sends text through an output map (NULL: none) to the nozzle: each replacement as a text, each
// other character alone; without a map the whole text as one text. 0, or DVK_ERR_WRITE_FAILED.
int dvkOutputMapApplyToNozzle(DVKOutputMap* map, DVKNozzle* nozzle, const ichar* text);

// The null nozzle throws its output away, so that an export run can go on without writing; it
// reports every text as written. NULL when memory fails.
DVKNozzle* dvkNullNozzleCreate();
// The length of text in characters (0 for none); nothing is written and no count changes.
int64_t dvkNullNozzleWriteText(DVKNozzle* nozzle, const ichar* text);
// A null nozzle that records DVK_ERR_NO_MEMORY ("Null Nozzle") when memory fails.
DVKNozzle* nullNozzleCreate();

// ---- The run context's nozzle stack ---------------------------------------------------------
// 0, or DVK_ERR_STACK_OVERFLOW "Too many nozzles" when 40 are pushed; a NULL run context does
// nothing.
int runwayPushNozzle(Runway* runway, DVKNozzle* nozzle);
// Closes the top nozzle. 0, or DVK_ERR_STACK_UNDERFLOW "Nozzle stack" when the stack is empty.
int runwayPopNozzle(Runway* runway);
void runwayPopAllNozzles(Runway* runway);
