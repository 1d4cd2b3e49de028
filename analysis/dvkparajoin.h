// Joining and splitting line chains and lines, and measures of paragraphs.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKGalley;
struct DVKLine;
struct DVKPage;
struct Runway;

enum { DVK_NULL_NOZZLE_KIND = 2 };

// Appends next to line and frees next. 0 or an error code.
int lineJoin(DVKLine* line, DVKLine* next);
// Chain passes of analyseGalleys. 0 or an error code.
int paraJoinSplitLines(DVKPage* page);
int paraJoinCentred(DVKPage* page);
// Joins the paragraphs of a galley set flush right that were broken only because a line starts
// further right than the one before, where that line had no room for the next one's first word.
int paraJoinFlushRight(DVKPage* page);
int paraJoinHanging(DVKPage* page);
int paraSplitAtBreaks(DVKPage* page);
// Cuts paragraph index of galley after line; the rest becomes a new paragraph after it. 0 or an
// error code.
int paraSplitAfter(DVKGalley* galley, int32_t index, DVKLine* line);
int paraMoveChain(DVKLine* lastLine, DVKLine* chainFirst, DVKGalley* galley);
int paraAppendChain(DVKLine* firstLine, DVKLine* chain);
void paraRemoveFromGalley(DVKGalley* galley, int32_t index);
// Splits the current line at wide gaps. 0 or an error code.
int lineGappySplit(DVKPage* page);
// Index of the first word after a wide gap, not among the first skip words; -1 when none.
int32_t lineGapSplitPoint(Runway* runway, const DVKLine* line, int32_t skip);
int lineGapSplitAllowed(const DVKLine* line, int32_t index, uint32_t features);
// Moves the words from index on into newLine. 0 or an error code.
int lineSplitAt(DVKLine* newLine, DVKLine* line, int32_t index);
void lineRecomputeQuad(DVKLine* line);
void lineDropFirstWord(DVKLine* line);
void lineDropFirstChar(DVKLine* line);
// Name (NULL for none) and size of the font carrying most characters of the chain.
const char* paraGetMainFont(const DVKLine* line, float* sizeOut);
// 1 centred, 2 justified, else 1024.
int32_t paraAlignment(const DVKLine* line);
DVKGalley* paraFindGalley(const DVKLine* line, int32_t* indexOut);
DVKLine* paraItemOfLine(DVKPage* page, const DVKLine* line);
float paraGetLeading(const DVKLine* line, int32_t* countOut);
// The run context's limit of the page's document (the built-in default without one).
int32_t paraPageLimit(const DVKPage* page, int32_t number);
// 1 when a line or chain text reads left to right (its word separators count as blanks).
int paraTextIsLeftToRight(const ichar* text);
