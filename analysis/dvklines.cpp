#include "analysis/dvklines.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "export/dvkdisplay.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

DVKLine* lineAlloc(DVKPage* page) {
  auto* line = static_cast<DVKLine*>(dvkCalloc(sizeof(DVKLine), "createNewLine"));
  if (!line) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("createNewLine"));
    return nullptr;
  }
  line->page = page;
  return line;
}

void lineChainFree(DVKLine* line) {
  while (line) {
    DVKLine* next = line->next;
    free(line);
    line = next;
  }
}

void lineBuilderAppend(DVKPage* page, DVKLine* line) {
  if (!page || !line) return;
  if (!page->firstLine) {
    page->firstLine = line;
  } else if (page->currentLine && page->currentLine != page->dummyLine) {
    page->currentLine->next = line;
  }
  page->currentLine = line;
}

int lineBuilderReset(DVKPage* page) {
  if (!page) return 0;
  if (!page->dummyLine) {
    page->dummyLine = lineAlloc(page);
    if (!page->dummyLine) return DVK_ERR_NO_MEMORY;
  }
  page->firstLine = nullptr;
  page->currentLine = page->dummyLine;
  return 0;
}

void itemNodeListFree(DVKListNode* node) {
  while (node) {
    DVKListNode* next = node->next;
    free(node);
    node = next;
  }
}

ZPRect linesGetBox(const DVKLine* line) {
  ZPRect box{};
  bool first = true;
  for (; line; line = line->next) {
    ZPRect bounds;
    dvkQuadBounds(&bounds, &line->quad);
    if (first) box = bounds;
    else dvkRectUnion(&box, &box, &bounds);
    first = false;
  }
  return box;
}

// ---- Not built yet -------------------------------------------------------------------------

DVKLine* createNewLine(DVKPage* /*page*/, DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int lineAddWord(Runway* /*runway*/, DVKLine* /*line*/, DVKWord* /*word*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int isNewParagraph(DVKPage* /*page*/, DVKWord* /*word*/, uint32_t* /*reason*/, int /*force*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKLine* lineFindPrevious(DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ZPQuad linesGetQuad(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return {};  // stub
}

int32_t lineCharCount(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t chainCharCount(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t lineWordCount(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t chainWordCount(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t chainLineCount(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

ichar* lineMakeText(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ichar* convertWordBreak(const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

float lineDominantSize(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineFontAtWord(DVKPage* /*page*/, char* /*fontOut*/, float* /*sizeOut*/, const DVKWord* /*word*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineEndsBold(const DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineIsBlank(const DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineIsLeaderDots(const ichar* /*text*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t listLabelKind(DVKDoc* /*doc*/, const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int chainIsList(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int listItemRepeats(const DVKLine* /*firstLine*/, const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int clipSeparates(ZPVisual* /*a*/, ZPVisual* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int verticalNewColumn(DVKPage* /*page*/, const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int structParaCompare(DVKDoc* /*doc*/, void* /*tagA*/, void* /*tagB*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int32_t lineGapCount(DVKPage* /*page*/, uint32_t /*writingFlags*/, const ZPRect* /*boxA*/, const ZPRect* /*boxB*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

float quadBaselineGap(const ZPQuad* /*lineQuad*/, const ZPQuad* /*wordQuad*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
