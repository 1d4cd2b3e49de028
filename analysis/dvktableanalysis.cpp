#include "analysis/dvktableanalysis.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

DVKPageTable* pageTableCreate(DVKPage* page, int32_t rows, int32_t columns) {
  if (!page || rows <= 0 || columns <= 0 || rows > DVK_TABLE_MAX_BANDS ||
      columns > DVK_TABLE_MAX_LINES + 1) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Page Table Structure"));
    return nullptr;
  }
  auto* table = static_cast<DVKPageTable*>(dvkCalloc(sizeof(DVKPageTable), "Page Table Structure"));
  if (!table) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Page Table Structure"));
    return nullptr;
  }
  table->cells = static_cast<DVKPageTableCell*>(
      dvkCalloc(sizeof(DVKPageTableCell) * static_cast<size_t>(rows) * static_cast<size_t>(columns),
                "Page Table Cells"));
  if (!table->cells) {
    free(table);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Page Table Cells"));
    return nullptr;
  }
  table->rows = rows;
  table->columns = columns;
  table->next = page->tableStructs;
  page->tableStructs = table;
  return table;
}

void pageTableFree(DVKPageTable* table) {
  if (!table) return;
  free(table->cells);
  free(table);
}

void tableLinesFree(DVKTabLine* lines, int32_t count) {
  if (!lines) return;
  for (int32_t i = 0; i < count; i++) {
    while (DVKTabInterval* interval = lines[i].intervals) {
      lines[i].intervals = interval->next;
      free(interval);
    }
  }
  free(lines);
}

void tableInfoFree(DVKTableInfo* info) {
  if (!info) return;
  free(info->words);
  tableLinesFree(info->columnLines, info->columnLineCount);
  tableLinesFree(info->rowLines, info->rowLineCount);
  while (DVKTabRect* rect = info->recordedCells) {
    info->recordedCells = rect->next;
    free(rect);
  }
  free(info);
}

// ---- Not built yet -------------------------------------------------------------------------

int tableAnalyse(DVKPage* /*page*/, const ZPRect* /*box*/, uint32_t /*flags*/, float /*share*/, int32_t /*range*/, DVKAnnot* /*annotation*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableGatherWords(DVKTableInfo* /*info*/, DVKPage* /*page*/, float /*share*/, int32_t /*range*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableRowBands(DVKTableInfo* /*info*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableAssignRows(DVKTableInfo* /*info*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableMarkRowEnds(DVKTableInfo* /*info*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableFindRulingLines(DVKTableInfo* /*info*/, float /*share*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void addLineToTabInfo(DVKTabLine* /*list*/, int32_t* /*count*/, float /*position*/, float /*from*/, float /*to*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void tableSortLines(DVKTabLine* /*lines*/, int32_t /*count*/, int /*columns*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void tableMergeLines(DVKTabLine* /*lines*/, int32_t* /*count*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int tableBuildGrid(DVKTableInfo* /*info*/, int /*final*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int addRecordedCell(DVKTableInfo* /*info*/, const ZPRect* /*rect*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t tableRowSpanAt(DVKTableInfo* /*info*/, int32_t /*row*/, float /*x*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int processTableGaps(int32_t* /*code*/, DVKTableInfo* /*info*/, const ZPRect* /*cell*/, int /*addRowLines*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int recordGaps(DVKTabGap* /*gap*/, float /*progress*/, float /*share*/, float /*factor*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tableFindGaps(DVKTabGap* /*gap*/, float /*progress*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
