// The records of paragraph line breaking, shared by its three files:
//   zptljustify.cpp        the search: parameters, justification characters and words, the
//                          depth-first search with its alternatives, hyphenation and tab segments;
//   zptljustify_lines.cpp  candidate lines: limits, baselines, the next line below, the spacing
//                          solution and the scores;
//   zptljustify_write.cpp  writing the winning configuration into the text lines, spacing by
//                          alignment, change detection and the paragraph's finish.
//
// Coordinates: every x, y and width here is in the upright layout space of the page (the page's
// quad space with its quarter turns taken out), in points. A candidate line's `left`, `right` and
// `end` are measured from the left edge of its galley box (or from the text line's run-around left
// limit when it has run-around); `y` is an absolute baseline in layout space.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"
#include "text/zptljustify.h"

struct DVKChain;
struct ZPDict;
struct ZPVisual;
struct ZPFont;
struct ZPText;
struct ZPTLine;

// A search result meaning "this branch cannot be laid out".
constexpr float ZPJ_IMPOSSIBLE = 100000.0f;

// One character of the paragraph as the search sees it (16 bytes). A JC string ends with an entry
// whose value is 0.
struct JC {
  uint16_t value;   // Unicode value; 0xE001 when the character's font gives none
  float width;      // advance with its own character spacing (and word spacing for a space), page units
  ZPText* visual;   // NULL for a hyphen inserted by the search
};

// A word: its characters and the spaces that follow it, as a JC string.
struct JWord {
  JC* chars;
  int32_t length;
  JWord* next;
};

// Metrics of a word, computed when needed.
struct JWordMetrics {
  float size;        // largest font size of its non-space characters, rise taken off
  float letters;     // summed widths of the non-space characters
  float trailing;    // summed widths of the spaces after the last non-space character
  int32_t letterCount;
  int32_t spaceCount;
};

// A candidate line: a measure at a baseline in a galley box, and the words put on it so far.
// Made zero-filled; freeing a line frees its whole `next` chain.
struct JLine {
  float right;
  float end;             // where the content ends so far; starts at `left`
  float maxSize;         // tallest word size on the line
  float y;               // baseline
  JWord* wordsHead;
  JWord* wordsTail;      // starts at a dummy node so that appending to an empty list sets the head
  int32_t hyphenated;   // 1 hyphenated by this layout, 2 at a hyphen of the page's producer
  double wordRatio;
  double letterRatio;
  ZPTLine* line;         // the text line that will receive it
  JLine* owner;          // first segment of the same text line; itself unless a tab segment
  uint32_t tabType;      // 0, 'L', 'C', 'R', 'D', 'S'
  float tabPos;
  float left;
  uint32_t tabPushed;
  float leaderWidth;
  float trailing;        // width of the trailing spaces of the line's content
  JLine* prev;
  JLine* next;
};

// One line of the best configuration found so far (in the work record's pool).
struct JBestLine {
  ZPText** visuals;
  int32_t count;
  float score;           // cumulative score up to and including this line
  ZPTLine* line;
};

// A text line's characters as they were before the search emptied it: put back when no layout is
// found, so that a failed run never loses text.
struct JRestoreLine {
  ZPTLine* line;
  ZPVisual** chars;
  int32_t count;
  uint64_t start;  // index of the line's first character among the paragraph's characters
  float measure;   // the span the line had (right - left)
  uint8_t changed; // the line is to be laid out again for more than text typed into it
};

// Kind of a word found by the word scan.
enum JWordKind : int32_t { JWORD_ORDINARY = 0, JWORD_TAB = 1, JWORD_LINE_BREAK = 2 };

// The work record of one paragraph run; zero-filled by the entry point.
struct ZPJustify {
  // Line-breaking parameters, set by alignment.
  float minWordRatio;
  float maxWordRatio;
  float minLetterRatio;
  float maxLetterRatio;
  int32_t maxHyphens;
  int32_t minHyphenWord;
  float penaltyWeight;
  float linePenalty;

  float firstIndent;
  float startIndent;
  ZPJustifyFontCallback fontCallback;
  void* callbackData;
  ZPDict* attribs;               // the paragraph's TextAttribs
  const char* leadingMode;       // "Auto", "AtLeast", "Exactly"
  float leadingValue;
  ZPTLine* firstLine;
  JLine sentinel;                // its `next` is the first candidate line
  int32_t startsPara;
  JC* chars;
  uint64_t count;                // excludes the terminating entry
  void* breaker;                 // line-break iterator over `text`
  char16_t* text;
  int32_t hyphensLeft;
  int32_t bestLineCount;
  int64_t bestTime;              // whole seconds
  float bestScore;
  JBestLine* best;
  DVKChain* pool;                // holds the best configuration
  uint8_t alternatives;
  uint8_t align;
  uint8_t fitsVertically;
  uint8_t overflowed;
  DVKChain* snapshotPool;        // layout snapshots of the paragraph's text lines
  uint8_t rtl;

  // Bounds and repair of the run (beyond the line-breaking parameters).
  ZPTLine* lastLine;             // the text line that ends the paragraph
  JRestoreLine* restore;         // per text line of the paragraph, in snapshotPool
  int32_t restoreCount;
  // Where the paragraph's settled lines start (ZPTEXT_SETTLED_START), ascending, in snapshotPool;
  // the first is always 0. Ragged lines keep these breaks while only typing changed them.
  uint64_t* settled;
  uint64_t settledCount;
  uint8_t settles;               // a line changed for more than typing: this layout's breaks settle
  ZPVisual** softHyphens;        // soft hyphens taken out; unlinked from the page once a layout is found
  int32_t softHyphenCount;
  // Where a soft hyphen taken out stood: the index of the character after it, ascending, in
  // snapshotPool. A settled line starting there began inside a word the line before hyphenated.
  uint64_t* hyphenBreaks;
  uint64_t hyphenBreakCount;
  uint64_t steps;                // calls of the search in this run
  uint64_t stepBudget;           // 0: ZPJ_STEP_BUDGET
  uint8_t cutOff;                // the time limit or the step budget stopped the search
  int32_t tabDepth;              // tab steps open on the current search path
};

// Calls of the search after which a run stops looking at alternatives, so that hostile input
// cannot make it run for ever (the time limit alone only starts once a layout exists).
constexpr uint64_t ZPJ_STEP_BUDGET = 200000;
// Each tab on a search path nests the search one level deeper: past this many, a tab is laid out
// as a plain character of no width, so that a line of countless tabs cannot exhaust the stack.
constexpr int32_t ZPJ_MAX_TAB_DEPTH = 256;
// Paragraphs of this many characters or more are broken greedily.
constexpr uint64_t ZPJ_ALTERNATIVES_LIMIT = 850;

// The clock of the search's time limit: whole seconds of a monotonic clock. Tests replace it; NULL
// restores the real one. The previous clock.
using ZPJustifyClock = int64_t (*)();
ZPJustifyClock zpJustifySetClock(ZPJustifyClock clock);

// ---- zptljustify_lines.cpp: candidate lines and their scores ------------------------------------
JLine* createJLine(ZPJustify* js, ZPTLine* line, float baseline, int firstLine);
JLine* zpJustifyCopyLine(ZPJustify* js, const JLine* line);
void zpJustifyFreeLine(JLine* line);   // frees the line, its words and its whole `next` chain
void zpJustifyFreeWords(JWord* words);  // a word list and its characters
// Also sets the width of a tab in the word to 0.
JWordMetrics zpJustifyWordMetrics(JWord* word);
// What a decimal stop aligns on: the width of the line's content before its first decimal point
// ('.'), or, without one, the width of all its content but its trailing spaces.
float zpJustifyDecimalLead(const JLine* line);
int addJCWordToLine(ZPJustify* js, JLine* line, const JWord* word, const JWordMetrics& metrics);
float zpTLLineWidth(ZPTLine* line, ZPDict* paraAttribs, int firstLine);
float zpJustifyBaseline(ZPJustify* js, JLine* line, float size);
JLine* zpJustifyNewLine(ZPJustify* js, JLine* line, float size);
int zpJustifySpacing(ZPJustify* js, JLine* line, float* letterExtra, float* wordExtra, double* letterRatio,
                     double* wordRatio);
float zpJustifyLineScore(ZPJustify* js, JLine* line, int32_t* hyphens, float* pending);
float zpJustifyTotalScore(ZPJustify* js);
int zpJustifyBetter(float a, float b);
// The galley box of a text line (upright layout space); all zero without a galley.
ZPRect zpJustifyBox(const ZPTLine* line);
// 1 when the text line is the first of its galley box.
int zpJustifyIsBoxFirst(const ZPTLine* line);
// Distance between baselines for a font size under the paragraph's leading rule.
float zpJustifyLineAdvance(const ZPJustify* js, float size);

// ---- zptljustify.cpp: the search -----------------------------------------------------------------
void zpJustifySetParams(int align, ZPJustify* js);
int zpJustifyRun(ZPJustify* js, ZPTLine* first);
// The run up to a winning configuration (js->sentinel.next), without writing it: 0 or an error
// code; on failure the paragraph's text lines hold their characters again. zpJustifyRun is this,
// the writing, and zpJustifyFreeRun.
int zpJustifySearch(ZPJustify* js, ZPTLine* first);
// The two halves of zpJustifySearch: the paragraph's parameters and characters (its lines are
// emptied; js->chars stays NULL when it has none), then the search over them.
int zpJustifyPrepare(ZPJustify* js, ZPTLine* first);
int zpJustifySearchPrepared(ZPJustify* js);
// Frees what a run made (candidate lines, characters, ICU objects, pools); the record can be reused.
void zpJustifyFreeRun(ZPJustify* js);
// Puts the paragraph's characters back into the text lines they came from.
void zpJustifyRestoreLines(ZPJustify* js);
JC* createJCFromTLine(ZPJustify* js, ZPTLine* first, uint64_t* count);
int createJWords(ZPJustify* js);
float zpJustifyFill(ZPJustify* js, uint64_t index, JLine* line);
JC* jcstrndup(const JC* s, int32_t n);
// Whether a justification character is space-like, a tab, a line-break mark.
int zpJCIsSpace(const JC* c);
int zpJCIsTab(const JC* c);
int zpJCIsLineBreak(const JC* c);
// Hyphenation values of a word (out has room for its length); 1 when it has any. A word with a
// digit, or mixing capitals into lower case, has none.
int zpJustifyWordHyphens(const JWord* word, int32_t* out);

// ---- zptljustify_write.cpp: writing the configuration --------------------------------------------
// Layout snapshot kept in a text line's `cache` while its paragraph is laid out.
struct ZPTLSnapshot {
  ZPText** visuals;
  float* positions;     // x, y per character
  int32_t count;
};
int zpTLLayoutParaAligned(ZPJustify* js, ZPTLine** first);
int zpJustifyBindLines(ZPJustify* js);
int zpJustifyWriteLine(ZPJustify* js, JLine* line);
void zpJustifyApplySpacing(ZPJustify* js, JLine* line);
void zpJustifyNaturalSpacing(int align, ZPTLine* line);
void zpJustifyShiftLine(ZPJustify* js, JLine* line, float divisor);
ZPTLSnapshot* zpTLLayoutSnapshot(DVKChain* pool, ZPTLine* line);
int zpTLLayoutChanged(ZPTLine* line, const ZPTLSnapshot* snapshot);
ZPTLine* zpJustifyFinishPara(ZPJustify* js);
void zpTLFitParaMark(ZPTLine* line);
ZPTLine* zpTLParaLayoutStart(ZPTLine* line);
// The set-up before the search: the layout's first line (replacing *first), the tab leaders taken
// out and every character's spacing reset for the alignment in js->align. 0 or an error code.
int zpJustifySetupPara(ZPJustify* js, ZPTLine** first);
// Everything after the search: binds the candidate lines, writes them with their spacing, marks
// the lines that changed and clears the snapshots. On a failure the paragraph's lines get their
// characters back from their snapshots before the code is returned.
int zpJustifyWriteConfig(ZPJustify* js);
// Spacing of a written line from the solved extras (page units): letter extra h between
// non-space characters, word extra x on spaces; then the line is placed and measured.
void zpJustifySetExtras(ZPJustify* js, JLine* line, float letterExtra, float wordExtra);
// Spacing by alignment of a written text line whose last segment is line.
void zpJustifySpaceLine(ZPJustify* js, JLine* line);
// Puts the snapshot's characters back into the line at their recorded positions (the line is
// emptied first). 0 or DVK_ERR_NO_MEMORY.
int zpTLRestoreSnapshot(ZPTLine* line, const ZPTLSnapshot* snapshot);
// The largest size (superscript undone) among the line's characters before its last, list labels
// left out; 0 when none.
float zpTLParaMarkSize(ZPTLine* line);
