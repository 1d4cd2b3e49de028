// Find and replace over one PDF file that no window shows: the file is opened on its own, searched
// or changed, and (for a replacement) written through a temporary file in the output's folder, so
// that the output is replaced only once the new file is complete. The many-files dialog runs these
// one file after another.
#pragma once
#include <cstdint>

#include "edit/dvkfind.h"
#include "runtime/ichar.h"

struct Runway;
struct ZPTLSelect;

struct DVKBatchOptions {
  const ichar* findText = nullptr;     // the caller's
  const ichar* replaceText = nullptr;  // the caller's; replacements only
  int matchCase = 0;
  int wholeWords = 0;
  int hyperlinks = 0;  // search the addresses of the hyperlinks instead of the page text
  int wildcards = 0;   // '*', '+' and '?' in the find text stand for characters (dvkFindSetWildcards)
  int32_t oddEven = 0;  // 1: even page numbers only, 2: odd ones only (within first..last)
  int32_t firstPage = 0;  // 0-based; lastPage -1 is the document's last page
  int32_t lastPage = -1;
  // A replacement changes this many pages at a time: after each window the file is written and
  // opened again from what was written, so a large file never holds all its pages. 0: 150.
  int32_t windowPages = 0;
  int includeCropped = 1;  // text the pages' clips cut away is searched too (DVKFind::includeCropped)
  DVKFindCallback progress = nullptr;  // answers 31 to stop the run
  void* user = nullptr;
  // A portfolio is searched member by member: this hears each PDF member's name (UTF-8) before
  // its hits (may be NULL).
  void (*memberStarts)(const char* name, void* user) = nullptr;
};

// One match of a find: its page (0-based), its place among the matches of that page (from 1), the
// text around it, and for a hyperlink its place in the page's list of links (-1 for text); the
// answer true stops the search.
typedef bool (*DVKBatchHitFn)(int32_t page, int32_t ordinal, const ichar* context, int32_t link, void* user);

// The codes the per-file steps record besides the engine's own.
enum {
  DVK_BATCH_ERR_RANGE = 19,      // the search range ends past the file's last page
  DVK_BATCH_ERR_NO_EDIT = 40,    // the file's permissions forbid changes
  DVK_BATCH_ERR_OVERSET = 54,    // written, but text ran off the bottom of its box
};

// A portfolio is worked member by member: each PDF member is searched (or changed) as a file of its
// own, the page range taken within each member's pages; a replacement writes the portfolio once,
// with every changed member embedded again, and leaves its own pages and other files alone.
//
// Every match in the source file listed through hit; the number of matches in *count. 0 or the error
// code (recorded), 31 when the callback stopped it.
int dvkBatchFindFile(Runway* runway, const char* source, const DVKBatchOptions* options, DVKBatchHitFn hit,
                     void* user, int32_t* count);

// Every match in the source file replaced. When something changed, the document is written to
// output (which may be the source itself); when nothing changed, a source file is never rewritten,
// and an output elsewhere receives a byte copy with the source's file times. The number of changes
// in *changes (summed over the page windows). 0 or the error code (recorded); 54 after writing when
// text ran out of its box in the last window.
int dvkBatchReplaceFile(Runway* runway, const char* source, const char* output, const DVKBatchOptions* options,
                        int32_t* changes);

// The source copied byte for byte to target through a temporary file beside it; withTimes keeps the
// source's access and modification times. 0 or the error code (recorded).
int dvkBatchCopyFile(const char* source, const char* target, int withTimes);
