// Output nozzles: the sinks that exported text goes to. A nozzle is pushed on a run context's
// nozzle stack before a piece of output and popped afterwards; popping closes (and frees) it.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKNozzle;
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
