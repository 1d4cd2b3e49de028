// The localised message table: English texts looked up in the user-interface language.
#pragma once
#include <cstddef>
#include <cstdint>

struct TransDef {
  char* english;
  char* translated;
};

struct TransDefsArray {
  TransDef** entries;
  int32_t count;
};

struct ZPGStr {
  TransDefsArray* arrays[500];
  int32_t arrayCount;
  int32_t total;
  char* text;
  int64_t textLength;
};

ZPGStr* zpGStrInit(const char* path);
const char* zpGStrGet(void* context, int flags, const char* english);
// The current language's text of an English message (zpGStrGet of the default table).
const char* zpGStrTr(const char* english);
const char* zpGStrFind(ZPGStr* table, const char* english);
void zpGStrFree(ZPGStr* table);
int parseGStr(ZPGStr* table);
size_t gstrLineLength(char* text);
void gstrUnescape(char* text);
int gstrCompare(const void* a, const void* b);
