// The engine's one global context, reached by every thread through a thread-specific key.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/diag.h"
#include "runtime/dvkthreads.h"

struct ZPGStr;

// Per-thread record of the core: escape convention for 8-bit output and the code-page converter.
struct DVKThreadLocal {
  int32_t flags;          // 2 at creation; 8 decimal escapes, 0x10 UTF-8 output, 0x20 raw UTF-16LE
  char escapeStart[20];
  int64_t escapeStartLength;
  char escapeEnd[20];
  int64_t escapeEndLength;
  void* converter;        // ICU UConverter*, NULL when none
  ichar* convBuffer;      // 65,536 units, allocated with the converter
};

enum { DVK_THREADLOCAL_ESCAPE_DECIMAL = 8, DVK_THREADLOCAL_UTF8 = 0x10, DVK_THREADLOCAL_UTF16LE = 0x20 };

struct DVKGlobal {
  DVKErrorRecord* errors;
  int32_t xmlDepth;            // -1 at creation
  void* hyphenDict;
  int32_t hyphenDictRefs;
  char* hyphenDictLanguage;
  void* colourProfiles[3];
  void* colourTransforms[6];
  uint16_t tiffCompression;    // 0xFFFF: keep the source image's compression
  uint16_t tiffPredictor;
  int32_t tiffJpegQuality;     // 85
  int32_t tiffJpegColourMode;  // 1
  const char* realFormat;      // "%.3f"
  ZPGStr* messages;
  const char* language;
  DVKLock* lock;               // "global": its thread records carry each DVKThreadLocal
};

// Scratch buffers of the core are per thread, so worker threads never overwrite each other's results.
struct DVKScratch {
  char printable[2048];
  char charName[100];
  char fontName[512];
  char pdfDate[100];
  char roman[64];
  char numberText[100][50];
  int32_t numberSlot;          // -1 until first use
  int32_t lastPercent;         // last percentage shown by progress messages
  const ichar* titleCasePos;
  uint8_t replaceFlag;
};
DVKScratch* dvkGlobalScratch();

int dvkGlobalInitKeys();
void dvkGlobalFreeKeys();
int dvkGlobalGetLevel();
void dvkGlobalSetLevel(int level);
void dvkGlobalSetThread(DVKGlobal* context);
DVKGlobal* dvkGlobalGet();
void dvkGlobalAttach(DVKGlobal* context);
DVKGlobal* dvkGlobalCreate();
void dvkGlobalFree();
void dvkGlobalReset();
const char* dvkGlobalGetRealFormat();
void dvkGlobalSetRealFormat(const char* format);
void dvkGlobalSetLanguage(const char* code);
const char* dvkGlobalGetLanguage();
DVKThreadLocal* dvkGlobalGetLocal();
