// The word list of a page: one record per text run of the display list, mapped into the page's
// quad space, filtered and sorted into reading order. The page owns the array (with one spare
// element) and a text pool that holds every word's text.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKPage;
struct Runway;
struct ZPFont;
struct ZPVisual;

// Private-use units of word and line texts.
enum : ichar {
  DVK_WORD_BREAK = 0xE000,    // separates the words of a line text
  DVK_BLANK_MARK = 0xE001,    // a blank inside a run; a space on output
};

// Word flags.
enum : uint8_t {
  DVK_WORD_SUPERSCRIPT = 0x20,
  DVK_WORD_SUBSCRIPT = 0x40,
};

// Text pool block size.
enum { DVK_WORD_POOL_BLOCK = 8192 };

struct DVKWord {
  const char* fontKey;    // font-statistics name of the word's font; NULL until filled
  int16_t lastIndex;      // pieces of the visual minus one
  uint8_t entity;         // entity id; 255 for none
  uint8_t grouped;        // work mark of boxWordsSort
  uint8_t overprinted;    // work mark of wordDropOverprint
  uint8_t flags;          // DVK_WORD_SUPERSCRIPT, DVK_WORD_SUBSCRIPT
  uint8_t spaceAfter;     // line building put a blank marker after the word
  uint8_t fakeBold;       // 1 when bold detection found the word printed several times over itself
  uint8_t written;        // written by an entity macro apart from its paragraph (export)
  ZPVisual* visual;       // the text visual
  ZPVisual* pageRun;      // the page's run the word's characters come from (visual itself, or the
                          // run an analysis piece was cut from)
  ZPFont* font;
  int32_t zoneId;         // 0 when built
  float size;             // font size in points
  ZPQuad quad;            // page quad space
  ZPRect box;             // bounds of quad
  int32_t colour;         // packed RGB
  ichar* text;            // in the page's text pool; NULL until filled
};

// ---- The array (page->words, page->wordCount, page->textPool) --------------------------------
// Appends a zeroed word (entity 255) to the page's array, growing it; the new element, or NULL
// with error 4 when memory runs out. The array always keeps one spare element after the last.
DVKWord* wordsAppend(DVKPage* page);
// A zero-terminated copy of text (length units) in the page's text pool; NULL with error 4.
ichar* wordsPoolText(DVKPage* page, const ichar* text, int32_t length);
// Frees the word array and the text pool; the count becomes 0.
void wordsFree(DVKPage* page);

// ---- Building -------------------------------------------------------------------------------
// Builds the word list when the page has none, then fills, filters, maps and sorts it. 0 or an
// error code.
int wordlistBuild(DVKPage* page, int statsOnly);
// Makes the word array from the display list; the number of words, or -1 on failure.
int64_t wordListCreate(DVKPage* page);
// Maps every word's quad into the quad space and drops words mostly outside the crop box. 0 or an
// error code.
int wordsMapAndClip(DVKPage* page);
// Fills font, size, colour, last index and, unless statsOnly, font key and text. 0 or an error
// code.
int wordFill(DVKPage* page, DVKWord* word, int statsOnly);
// The word's text with gap markers, in the page's text pool; NULL on failure.
ichar* wordMakeText(DVKPage* page, DVKWord* word);
// The number of wide gaps between the characters of a text visual, where wordMakeText puts blank
// markers, or an error code (4) when the characters cannot be read.
int wordInsertGaps(Runway* runway, ZPVisual* snippet, float size);
// While set (dvkPageGetText builds the list), words outside the crop box and words without text
// stay. Per thread.
void wordsSetWholeText(int on);
int wordsWholeText();

// ---- Filters and passes (each 0 or an error code) -------------------------------------------
int wordsDropSmall(DVKPage* page);
int wordsDropEmpty(DVKPage* page);
int wordsKeepLevel(DVKPage* page);
int wordDropOverprint(DVKPage* page);
int wordsSplitAtLinks(DVKPage* page);
int wordsSetEntities(DVKPage* page);

// ---- Order and tests ------------------------------------------------------------------------
// Reading order of two words (qsort style: negative, 0, positive).
int wordXYCompare(const DVKWord* a, const DVKWord* b);
// Sorts the words inside box, in place in the page's array when inPlace. 0 or an error code.
int boxWordsSort(DVKPage* page, const ZPRect* box, int inPlace);
// Word-pair tests of line building.
int wordIsAccentPair(const DVKWord* a, const DVKWord* b);
int wordIsLigatureSpace(const DVKWord* a, const DVKWord* b);
// Index of the last unit that is neither a space nor U+E000 (0 when none but the first).
int32_t wordLastNonSpace(const ichar* text);
// 1 when the text is one character and the visual's glyphs are blank.
int wordIsSingleBlank(const DVKWord* word);
// 1 when the word is a true space (below the input font map of the run context).
int wordIsTrueSpace(Runway* runway, const DVKWord* word);
// The marked-content record of the word's visual, or NULL.
void* wordGetStructElem(const DVKWord* word);
