// Whether a word continues the current line; superscripts, subscripts, drop capitals and
// footnote marks that belong to a line; baselines and word widths of lines.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKLine;
struct DVKPage;
struct DVKWord;
struct ZPVisual;

// 1 when word continues line; *stopFlag becomes 1 when a vertical rule separates them.
int lineContinues(DVKLine* line, const ZPRect* lineBox, DVKWord* word, int* stopFlag);
// The geometric part of lineContinues.
int lineAcceptsWord(DVKLine* line, const ZPRect* lineBox, DVKWord* word, const ZPRect* wordBox,
                    DVKWord* lastWord, const ZPRect* lastBox, int* stopFlag, float lastAngle,
                    float wordAngle);
// The same for vertical writing.
int lineContinuesVertical(DVKLine* line, const ZPRect* lineBox, const ZPRect* wordBox);
// 1 when a vertical rule of the page separates the two boxes.
int lineRuleBetween(DVKPage* page, const ZPRect* boxA, const ZPRect* boxB);
// The modal baseline of line into *out. 0 or an error code.
int getModalBaseLine1(float* out, const DVKLine* line);
// The word that defines the line's baseline, or NULL.
DVKWord* lineBaseWord(const DVKLine* line);
// The word's box with its bottom at its baseline into *out; 0 when the word has no characters,
// else 1.
int wordBaseline(DVKPage* page, const DVKWord* word, ZPRect* out);
int wordIsSuperscript(const DVKLine* line, const ZPRect* lineBox, const DVKWord* word,
                      const ZPRect* wordBox);
int wordIsSubscript(const DVKLine* line, const ZPRect* lineBox, const DVKWord* word);
// Marks the superscript and subscript words of the current line. 0 or an error code.
int lineMarkScripts(DVKPage* page);
ichar lineLastChar(const DVKLine* line);
int lineEndsWithDots(const DVKLine* line);
// The last character of the word's visual's text (0 when empty).
uint32_t wordLastChar(const DVKWord* word);
int wordEndsInEmptyGlyph(const DVKWord* word);
// Moves a small raised word into line; 1 when it did.
int lineAbsorbsMark(DVKLine* line, DVKWord* word);
// Absorbing passes. 0 or an error code.
int lineAbsorbDropCaps(DVKPage* page);
int lineAbsorbFootnoteMarks(DVKPage* page);
// The placement test of a mark before a line.
int markFitsLine(const ZPRect* markBox, const DVKLine* line);
// Regroups a visual array in place into baseline runs, each read left to right; visuals that are
// not text leave it and the entries after the last kept one become NULL. 0 or an error code.
int iplineGroupRuns(ZPVisual** visuals, int32_t count);
// Widths of the line's words along the baseline (new array, tag "getWordWidths", count into
// *countOut); NULL on failure.
float* getWordWidths(const DVKLine* line, int32_t* countOut);
float lineLastWordWidth(const DVKLine* line);
float lineFirstWordWidth(const DVKLine* line);
