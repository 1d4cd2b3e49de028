// Right-to-left pages: the word list in galley reading order with reversed words, and mirrored
// characters.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKLine;
struct DVKPage;
struct DVKWord;

// Rebuilds the word list in galley reading order with reversed words. 0 or an error code.
int hebrewReorderWords(DVKPage* page);
// Turns a word's text from the order it was drawn in (left to right) into the order it is read in.
void hebrewReverseWord(DVKWord* word);
// 1 and the partner into *out when c is in a mirror pair, else 0.
int hebrewMirrorChar(ichar c, ichar* out);
void hebrewMirrorChars(ichar* text);
int textIsMostlyLatin(const ichar* text);
int hebrewLatinRun(const DVKLine* line, int32_t start, int32_t* out);
// 1 when the page's text is mostly right-to-left letters, so that the page reads right to left.
int hebrewPageIsRightToLeft(DVKPage* page);
