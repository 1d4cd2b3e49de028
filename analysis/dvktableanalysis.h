// Table analysis inside a table box: words into row bands, column lines from gaps and ruling
// lines, and the cell grid recorded on the page.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPPathOps;
struct ZPVisual;

struct DVKAnnot;
struct DVKTableInfo;
struct DVKProgress;
struct DVKPage;
struct DVKWord;

enum {
  DVK_TABLE_MAX_BANDS = 256,
  DVK_TABLE_MAX_LINES = 4096,
};

struct DVKTabWord {
  DVKWord* word;                // valid while the analysis gathers (words of other pages go)
  ZPRect box;
  int32_t row;
  uint8_t lastInRow;
  int32_t chars;                // characters of its text
};

struct DVKTabInterval {
  float from;
  float to;
  DVKTabInterval* next;
};

// A column or row line: its position and the intervals it covers.
struct DVKTabLine {
  float position;
  DVKTabInterval* intervals;
};

struct DVKTabBand {
  float top;
  float bottom;
};

struct DVKTabRect {
  ZPRect box;
  DVKTabRect* next;
};

// Work record of one analysis (tag "Table Info Structure").
struct DVKTableInfo {
  DVKPage* page;
  DVKAnnot* annotation;
  ZPRect box;                   // in the page's quad space
  DVKTabWord* words;            // tag "Words in table link zone"
  int32_t wordCount;
  ZPRect wordsBox;
  int32_t avgCharWidth;
  float minWordHeight;
  DVKTabBand rowBands[DVK_TABLE_MAX_BANDS];
  int32_t bandCount;
  DVKTabLine* columnLines;      // room for DVK_TABLE_MAX_LINES
  int32_t columnLineCount;
  DVKTabLine* rowLines;
  int32_t rowLineCount;
  DVKTabRect* recordedCells;
  int32_t recordedCellCount;
  int32_t ruled;
};

struct DVKPageTableCell {
  uint8_t covered;
  int32_t zoneId;
  int32_t colSpan;
  int32_t rowSpan;
  float textRight;
  ZPRect box;
};

// A table structure recorded on the page (tags "Page Table Structure", "Page Table Cells").
struct DVKPageTable {
  int32_t columns;
  int32_t rows;
  DVKPageTableCell* cells;      // rows x columns
  ZPRect box;
  int32_t ruled;
  DVKAnnot* annotation;
  ZPRect tableBox;
  uint8_t done;
  DVKPageTable* next;
};

// Gap density work record of one rectangle: how many rows have text at each character position.
struct DVKTabGap {
  DVKTableInfo* info;
  ZPRect rect;
  int32_t avgCharWidth;
  int32_t rows;                 // distinct rows met by recordGaps
  int32_t* density;             // count counters (tag "Gap Density Array for table")
  int32_t count;
  int32_t* positions;           // gap positions found by tableFindGaps
  int32_t positionCount;
};

// ---- Records --------------------------------------------------------------------------------
// Pushes a table structure of rows x columns zeroed cells on the page's list; NULL with error 4.
DVKPageTable* pageTableCreate(DVKPage* page, int32_t rows, int32_t columns);
// Frees one table structure with its cells. NULL is accepted.
void pageTableFree(DVKPageTable* table);
// Frees a table information record with everything it holds. NULL is accepted.
void tableInfoFree(DVKTableInfo* info);
// Frees an array of count lines and their intervals.
void tableLinesFree(DVKTabLine* lines, int32_t count);

// ---- Analysis -------------------------------------------------------------------------------
// Flag 1: ignore ruling lines. 0 or an error code.
// range: the index of the last page whose words take part (a table box reaching over the following
// pages); -1 or the page's own index for the page alone.
int tableAnalyse(DVKPage* page, const ZPRect* box, uint32_t flags, float share, int32_t range,
                 DVKAnnot* annotation);
int tableGatherWords(DVKTableInfo* info, DVKPage* page, float share, int32_t range);
int tableRowBands(DVKTableInfo* info);
int tableAssignRows(DVKTableInfo* info);
int tableMarkRowEnds(DVKTableInfo* info);
// 1 when any ruling line was found.
int tableFindRulingLines(DVKTableInfo* info, float share);
// Gives the segments of every path of the page that paints (filled or stroked; clips and invisible
// paths draw no rule) to ops with walk as their data; beforePath runs first on each path and ends
// the walk by answering false.
void tableWalkPaintedPaths(ZPPage* core, const ZPPathOps* ops, void* walk, bool (*beforePath)(ZPVisual*, void*));
// Adds a line with one interval; ignored at DVK_TABLE_MAX_LINES or when memory runs out.
void addLineToTabInfo(DVKTabLine* list, int32_t* count, float position, float from, float to);
void tableSortLines(DVKTabLine* lines, int32_t count, int columns);
void tableMergeLines(DVKTabLine* lines, int32_t* count);
void tableSplitUnruledRows(DVKTableInfo* info);
// Grid, recorded cells and column lines from gaps. 0 or an error code.
int tableBuildGrid(DVKTableInfo* info, int final, float share);
int addRecordedCell(DVKTableInfo* info, const ZPRect* rect);
// Rows a cell spans down from row at x.
int32_t tableRowSpanAt(DVKTableInfo* info, int32_t row, float x);
// Column lines from text gaps; the gap density and its positions. 0 or an error code.
int processTableGaps(int32_t* code, DVKTableInfo* info, const ZPRect* cell, int addRowLines,
                     float share);
// 0 or an error code.
int recordGaps(DVKTabGap* gap, DVKProgress* progress, float share, float factor);
// 1 when a gap was recorded (into gap->positions).
int tableFindGaps(DVKTabGap* gap, DVKProgress* progress, float share);
// Frees what a gap record holds (not the record).
void tableGapClear(DVKTabGap* gap);
