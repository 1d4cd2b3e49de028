// Text lines built from the word list. The lines of one paragraph form a chain through next; the
// page's line builder holds the chain under construction until it becomes a paragraph item, which
// then owns its lines.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKPage;
struct DVKParaInfo;
struct DVKListNode;
struct DVKWord;
struct Runway;
struct ZPVisual;

enum {
  DVK_LINE_MAX_WORDS = 500,
  DVK_LINE_TEXT_UNITS = 700,   // room in text, the terminator included
  DVK_FONT_NAME_BYTES = 128,
};

// Line flags.
enum : uint32_t {
  DVK_LINE_DROP_CAP = 0x8,
  DVK_LINE_VERTICAL = 0x60,         // vertical writing (0x20 one way, 0x40 the other)
  DVK_LINE_INDENT = 0x80,           // new paragraph by indentation or two leading spaces
  DVK_LINE_HARD_BREAK = 0x100,      // after a leader line; later: a hard line break before it
  DVK_LINE_NEW_PARA = 0x200,        // starts a paragraph; as a reason: baseline nearly unchanged
  DVK_LINE_STEP = 0x800,            // vertical step, size change, angle change or pilcrow
  DVK_LINE_LIST_ITEM = 0x1000,
  DVK_LINE_OTHER_ZONE = 0x4000,     // other zone, owner or clip context
  DVK_LINE_OTHER_MCID = 0x8000,     // other marked-content id in the same sequence
  DVK_LINE_ABSORBED = 0x10000,      // its word moved into another line
  DVK_LINE_HEADING = 0x20000,       // heading line for synthetic bookmarks
  DVK_LINE_CAPTION = 0x40000,
  DVK_LINE_GAPPY_SPLIT = 0x200000,
  DVK_LINE_HANGING_LIST = 0x1000000,
  DVK_LINE_CELL_FIRST = 0x2000000,  // first paragraph of a table cell
  DVK_LINE_KEEP_BREAK = 0x4000000,  // a break the false-indent pass keeps
  DVK_LINE_CLIP_BREAK = 0x20000000, // clip text, other marked content, or a blank first line
  DVK_LINE_FOOTNOTE = 0x40000000,   // the first word carries a footnote number
};

struct DVKLine {
  DVKParaInfo* paragraph;     // set when the chain becomes a paragraph item
  DVKPage* page;
  int32_t wordCount;          // at most DVK_LINE_MAX_WORDS
  int32_t charCount;          // units in text, at most DVK_LINE_TEXT_UNITS - 1
  int32_t headingLevel;
  uint32_t flags;
  ichar text[DVK_LINE_TEXT_UNITS];  // words each followed by U+E000; zero-terminated
  ZPQuad quad;                // union of the words' quads
  float gaps[DVK_LINE_MAX_WORDS];     // word i >= 1: gap from the line so far, along the baseline
  float offsets[DVK_LINE_MAX_WORDS];  // word i >= 1: word box left minus line quad's top-left x
  DVKWord* words[DVK_LINE_MAX_WORDS]; // in order, from index 0
  uint8_t wordFlags[DVK_LINE_MAX_WORDS];
  float mainSize;             // of the first character run
  char mainFont[DVK_FONT_NAME_BYTES];
  float currentSize;          // of the last ordinary word added
  char currentFont[DVK_FONT_NAME_BYTES];
  float weightedSize;         // sum of characters x current size
  DVKLine* next;
};

// ---- Records --------------------------------------------------------------------------------
// A zeroed line of page (tag "createNewLine"), not linked anywhere; NULL with error 4.
DVKLine* lineAlloc(DVKPage* page);
// Frees a chain of lines from line on. NULL is accepted.
void lineChainFree(DVKLine* line);
// Appends line to the chain under construction and makes it current.
void lineBuilderAppend(DVKPage* page, DVKLine* line);
// No first line; the current line is the page's dummy line (made on first use). 0, or 4 when the
// dummy line cannot be made.
int lineBuilderReset(DVKPage* page);
// Frees a chain of list nodes. NULL is accepted.
void itemNodeListFree(DVKListNode* node);

// ---- Building -------------------------------------------------------------------------------
// Allocates a line, adds the word, links it after the current line and makes it current; NULL
// when memory runs out.
DVKLine* createNewLine(DVKPage* page, DVKWord* word);
// Appends a word to a line. 0 or an error code.
int lineAddWord(Runway* runway, DVKLine* line, DVKWord* word);
// 1 when the word starts a new paragraph, 0 for a new line of the same one; may store a reason
// bit into *reason.
int isNewParagraph(DVKPage* page, DVKWord* word, uint32_t* reason, int force);
// The line whose next is line, searching from the page's first line; NULL for the first.
DVKLine* lineFindPrevious(DVKLine* line);

// ---- Measures -------------------------------------------------------------------------------
// Bounds and union quadrilateral of the chain from line on.
ZPRect linesGetBox(const DVKLine* line);
ZPQuad linesGetQuad(const DVKLine* line);
// Units of text other than U+E000, of the line or the chain from it on.
int32_t lineCharCount(const DVKLine* line);
int32_t chainCharCount(const DVKLine* line);
// Runs of text between spaces or U+E001, of the line or the chain from it on.
int32_t lineWordCount(const DVKLine* line);
int32_t chainWordCount(const DVKLine* line);
// Lines from line on.
int32_t chainLineCount(const DVKLine* line);
// A new text of the words with spaces and U+E000 (tag "Line text"); NULL on failure.
ichar* lineMakeText(const DVKLine* line);
// A new copy of text without U+E000 (tag "convertWordBreak"); NULL on failure.
ichar* convertWordBreak(const ichar* text);
// The size carrying the most characters; the main size without words.
float lineDominantSize(const DVKLine* line);
// The font-statistics name (into fontOut, DVK_FONT_NAME_BYTES) and size of the word's last piece
// that has a statistics entry. 0 or an error code.
int lineFontAtWord(DVKPage* page, char* fontOut, float* sizeOut, const DVKWord* word);
int lineEndsBold(const DVKLine* line);
int lineIsBlank(const DVKLine* line);
int lineIsLeaderDots(const ichar* text);
// The list-label class of a text (0 for none).
int32_t listLabelKind(DVKDoc* doc, const ichar* text);
int chainIsList(DVKPage* page);
int listItemRepeats(const DVKLine* firstLine, const DVKWord* word);
// 0 when the visuals share their parent group or both parents are clip groups, else 1.
int clipSeparates(ZPVisual* a, ZPVisual* b);
int verticalNewColumn(DVKPage* page, const DVKWord* word);
// 1 same paragraph element, 0 not, -1 when a tag or ancestor is missing.
int structParaCompare(DVKDoc* doc, void* tagA, void* tagB);
// Line steps between two boxes for output.
int32_t lineGapCount(DVKPage* page, uint32_t writingFlags, const ZPRect* boxA, const ZPRect* boxB,
                     float size);
float quadBaselineGap(const ZPQuad* lineQuad, const ZPQuad* wordQuad);

// ---- Page context shared by the line modules ------------------------------------------------
// The document's feature bits (0 without a document).
uint32_t lineDocFeatures(const DVKPage* page);
uint32_t lineDocXFeatures(const DVKPage* page);
// A run-context limit; dflt when the page has no run context.
int32_t lineLimit(const DVKPage* page, int32_t number, int32_t dflt);
// The text angle of a word: its visual's, else its quad's.
double wordTextAngle(const DVKWord* word);
// The page angle of the quad space's quarter turns: 0, 90, 180 or -90.
double linePageAngle(const DVKPage* page);
// The marked-content dictionary of the word's visual, or NULL.
void* wordMarkedDict(const DVKWord* word);
// Reports amount to the progress object of the page's run context; the progress object's cancel
// test (0 when there is none).
int lineProgressStep(const DVKPage* page, float amount);

// The unit at either end of the line's text (the last with last), past word breaks, blank marks
// and spaces; 0 for none or a NULL line.
ichar lineTextEnd(const DVKLine* line, bool last);
