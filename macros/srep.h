// The template macro engine: copies a text into an output buffer and replaces every bracketed
// macro ("[FONTSIZE html]", "[REPEAT 3 -]") by what its family writes. Families register targets
// whose match callback claims names and whose expand callbacks write the text.
//
// Callbacks write at *pos, advance it by the units written and keep their last unit strictly
// before end (the engine writes the terminator). They return 0 or a code recorded with
// dvkErrorSet; too little room is DVK_ERR_BUFFER_TOO_SMALL.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKOutputMap;
struct SrepScratch;

typedef int (*DVKMacroMatchFn)(const ichar* name, void* user);
typedef int (*DVKMacroPlainFn)(ichar** pos, ichar* end, void* user);
typedef int (*DVKMacroArgsFn)(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user);
typedef void (*DVKMacroFreeFn)(void* user);

enum {
  SREP_MAX_TARGETS = 150,       // of which 149 are used
  SREP_MAX_ARGS = 9,
  SREP_MAX_NAME = 100,          // longer names are refused
  SREP_LAST_NAME_SIZE = 100,    // 99 characters and the terminator
  SREP_ARG_AREA = 512,          // units shared by the arguments of one macro
};

struct DVKMacroTarget {
  DVKMacroMatchFn match;
  DVKMacroPlainFn plain;        // NULL: the macro needs arguments
  DVKMacroArgsFn withArgs;      // NULL: the macro takes none
  DVKMacroFreeFn freeUser;      // NULL: free() when freeUserData is set
  void* user;
  int32_t buffered;             // 1: output passes through the output map
  int32_t freeUserData;         // 1: the engine frees the user data
  char lastName[SREP_LAST_NAME_SIZE];
};

struct SrepHotEntry {
  DVKMacroTarget* target;
  ichar name[SREP_MAX_NAME + 1];
  SrepHotEntry* next;
};

struct Srep {
  char open, close;
  DVKMacroTarget* targets[SREP_MAX_TARGETS];
  uint32_t targetCount;
  int32_t argDepth;
  int32_t schemeScan;
  DVKOutputMap* map;
  SrepHotEntry* hot;
  SrepScratch* scratch;         // the buffered targets' work areas, reused between macros
};

// ---- Engine ----------------------------------------------------------------------------------
// A new engine whose first target is the date macros; NULL (DVK_ERR_NO_MEMORY "No memory for
// search & replace module") when memory runs out.
Srep* srepCreate();
// Frees the hot list, every target and its user data (as its flags say) and the engine.
void srepFree(Srep* engine);
DVKMacroTarget* CreatTarget(DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn withArgs, void* user);
void srepTargetSetFreeUserData(DVKMacroTarget* target, DVKMacroFreeFn destructor);
// 0, or DVK_ERR_NO_MEMORY "Too many macros defined" for the 150th (the target is not taken: the
// caller frees it).
int srepAddTarget(Srep* engine, DVKMacroTarget* target);
void srepSetSchemeScan(Srep* engine, int on);

// Expands text into out, whose capacity in units (at least 1) is *length. 0: *length holds the
// units written and out is terminated. DVK_ERR_BUFFER_TOO_SMALL: the output was full before the
// text ended (*length keeps the capacity). Other codes: the failing step's. In scheme-scan mode
// nothing is written and out may be NULL.
int srepExpand(Srep* engine, ichar* out, int64_t* length, const ichar* text, DVKOutputMap* map);

// Expands text once into a new text (free with free()) of at most maxUnits units before the
// terminator, so that no macro runs twice for want of room. Pages of the work area are only
// used as they are written. NULL with DVK_ERR_BUFFER_TOO_SMALL when the result needs more, or
// with the expansion's error.
ichar* srepExpandAlloc(Srep* engine, const ichar* text, DVKOutputMap* map, int64_t maxUnits, int64_t* length);

// ---- Scope checks of family callbacks -----------------------------------------------------------
struct Runway;
// 0 with a current document; else DVK_ERR_NOT_IN_SCOPE "%s macro out of scope, no active document".
int macrosRequireDoc(Runway* runway, const char* name);
// 0 with a current document and page; else DVK_ERR_NOT_IN_SCOPE ("... no active document" or
// "... no active page").
int macrosRequirePage(Runway* runway, const char* name);

// ---- The counter target NESTING ----------------------------------------------------------------
struct BasicSrep {
  char name[16];
  int32_t* value;
};
BasicSrep* basicSrepCreate(int32_t* value);
// The target for NESTING over the counter; buffered; the engine frees its record.
DVKMacroTarget* addNestingMacro(int32_t* value);
