// Markup lists: fixed-length arrays of the texts written around kinds of content (a start and an
// end text, optionally a prefix and a suffix, a force-output flag and a nesting level that orders
// closing and opening). Output styles hold two (the text kinds and the character formats), every
// entity of the run context embeds one entry, and the translation keeps a 32-entry list of its
// own in a configuration store.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKPrefs;

struct DVKMarkupEntry {
  const char* name;   // the character-format section name of the entry's position (constant)
  ichar* prefix;      // owned; the text-kind sections keep their "Middle" text here
  ichar* start;       // owned
  ichar* end;         // owned
  ichar* suffix;      // owned
  int32_t forceOutput;
  int32_t nesting;
};

enum { DVK_MARKUP_FORMAT_COUNT = 32 };

// The section name of character format index (0-31), or NULL.
const char* dvkMarkupFormatName(int32_t index);

// n entries with empty start and end texts, no prefix or suffix, flags 0 and the name of their
// position; NULL with DVK_ERR_NO_MEMORY "Markup" when memory runs out.
DVKMarkupEntry* dvkMarkupListCreate(int32_t n);
// Clears every entry and frees the block; NULL is accepted.
void dvkMarkupListFree(DVKMarkupEntry* list, int32_t n);
void dvkMarkupEntryClear(DVKMarkupEntry* entry);
// Start and end from 8-bit texts (NULL gives an empty text), and the nesting. 0 or the error code;
// on failure the entry is as it was.
int dvkMarkupEntrySet(DVKMarkupEntry* entry, const char* start8, const char* end8, int32_t nesting);
// The same from UTF-8 texts.
int dvkMarkupEntrySetUTF8(DVKMarkupEntry* entry, const char* start, const char* end, int32_t nesting);
// The four texts from copies of 16-bit texts (NULL gives an empty text), and the nesting.
int dvkMarkupEntrySetAll(DVKMarkupEntry* entry, const ichar* start, const ichar* prefix, const ichar* suffix,
                         const ichar* end, int32_t nesting);
// For each of the 32 format sections that has a "Start" key: "Start", "Prefix", "Suffix", "End"
// and "Nesting Level" into the entry of that position. The list holds at least 32 entries.
// 0 or the error code.
int dvkMarkupListLoad(DVKMarkupEntry* list, const DVKPrefs* prefs);
// "Start", "End" and "Nesting Level" of each of the 32 sections (prefix and suffix are not kept).
int dvkMarkupListSave(const DVKMarkupEntry* list, DVKPrefs* prefs);
