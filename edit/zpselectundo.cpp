// The selection object's life and its undo stack: records, marks and groups, suspending, the single
// step and the group undo, flushing and forgetting pages.
#include "edit/zpselectundo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpredact.h"
#include "edit/zpselect_internal.h"
#include "pdf/zpredactstring.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "text/zptlautofit.h"
#include "text/zpdoclayout.h"

namespace {

// Each step has a pool of its own; most steps are a few records, so its blocks are small.
constexpr size_t kStepPoolBlock = 0x1000;

bool isMark(const ZPUndoRecord* r) { return r->type == ZPUNDO_BEGIN || r->type == ZPUNDO_END; }
bool isTextLine(const ZPUndoRecord* r) { return r->type >= ZPUNDO_TEXT_LINE; }

const ZPUndoMark* markOf(const ZPUndoRecord* r) { return static_cast<const ZPUndoMark*>(r->data); }

// ---- Steps and their pools -----------------------------------------------------------------------

int64_t poolBytes(const DVKChain* pool) {
  int64_t n = 0;
  for (const DVKChain* b = pool; b; b = b->next) n += int64_t(sizeof(DVKChain)) + b->dataSize;
  return n;
}

ZPUndoStep* newestStep(ZPSelect* s) { return s->undoStepCount > 0 ? &s->undoSteps[s->undoStepCount - 1] : nullptr; }

// The step whose pool holds the record, newest first; NULL when none does.
ZPUndoStep* stepHolding(ZPSelect* s, const void* record) {
  for (int32_t i = s->undoStepCount - 1; i >= 0; i--)
    if (dvkChainBlockIndex(s->undoSteps[i].pool, record) >= 0) return &s->undoSteps[i];
  return nullptr;
}

// Gives a step's pool back; one a failed restorer may still use waits for the stack to be flushed.
void releaseStepPool(ZPSelect* s, ZPUndoStep* step) {
  if (step->keep) {
    if (!s->undoKeptPools) s->undoKeptPools = dvkBufferCreateX();
    if (s->undoKeptPools && dvkBufferPutPointer(s->undoKeptPools, step->pool) == 0) {
      step->pool = nullptr;
      return;
    }
    dvkErrorClear();  // no room to keep it: freed all the same, as a flush would
  }
  dvkChainFree(step->pool);
  step->pool = nullptr;
}

void freeKeptPools(ZPSelect* s) {
  if (!s->undoKeptPools) return;
  int64_t n = dvkBufferGetLength(s->undoKeptPools) / int64_t(sizeof(DVKChain*));
  auto** pools = reinterpret_cast<DVKChain**>(dvkBufferGetData(s->undoKeptPools));
  for (int64_t i = 0; pools && i < n; i++) dvkChainFree(pools[i]);
  dvkBufferClear(s->undoKeptPools);
}

void syncPool(ZPSelect* s) {
  ZPUndoStep* step = newestStep(s);
  s->undoPool = step ? step->pool : nullptr;
}

// The newest steps whose records have all left the stack go with their pools. Not while an undo
// runs and something records: the record being undone is off the stack and still in use.
void retireEmptySteps(ZPSelect* s) {
  while (s->undoStepCount > 0 && s->undoSteps[s->undoStepCount - 1].base >= s->undoTop) {
    ZPUndoStep* step = &s->undoSteps[--s->undoStepCount];
    s->undoBytes -= step->bytes;
    releaseStepPool(s, step);
  }
  syncPool(s);
}

// A new newest step with a fresh pool, beginning at the top of the stack. 0 or the error code.
int openStep(ZPSelect* s) {
  if (s->undoStepCount == s->undoStepSlots) {
    int32_t slots = s->undoStepSlots ? s->undoStepSlots * 2 : 16;
    auto* grown = static_cast<ZPUndoStep*>(dvkRealloc(s->undoSteps, size_t(slots) * sizeof(ZPUndoStep), "zpSelectUndo:steps"));
    if (!grown) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    s->undoSteps = grown;
    s->undoStepSlots = slots;
  }
  DVKChain* pool = dvkChainCreate(kStepPoolBlock);
  if (!pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPUndoStep& step = s->undoSteps[s->undoStepCount++];
  step = ZPUndoStep{pool, s->undoTop, 0, poolBytes(pool)};
  s->undoBytes += step.bytes;
  s->undoPool = pool;
  return 0;
}

// A record that leaves the stack without its memory going back (after a failed restorer, which may
// have left pool data in use) still gives back its pages.
void dropRecord(ZPUndoRecord* r) {
  zpSelectUndoReleasePageList(r);
  zpSelectUndoHoldPage(r, nullptr);
}

// The oldest count steps go whole, oldest first: their records give back their pages, their pools
// are freed and the records above move down once. Never the newest step.
void dropOldestSteps(ZPSelect* s, int32_t count) {
  if (count > s->undoStepCount - 1) count = s->undoStepCount - 1;
  if (count <= 0) return;
  int32_t end = s->undoSteps[count].base;
  if (end > s->undoTop) end = s->undoTop;
  int32_t from = 0;
  for (int32_t k = 0; k < count; k++) {
    int32_t to = k + 1 < count ? std::min(s->undoSteps[k + 1].base, end) : end;
    for (int32_t i = from; i < to; i++) {
      zpSelectKeepRedaction(s, s->undoRecords[i]);
      dropRecord(s->undoRecords[i]);
    }
    from = std::max(from, to);
    s->undoBytes -= s->undoSteps[k].bytes;
    releaseStepPool(s, &s->undoSteps[k]);
    s->changeCount++;
  }
  memmove(s->undoRecords, s->undoRecords + end, size_t(s->undoTop - end) * sizeof(ZPUndoRecord*));
  s->undoTop -= end;
  memmove(s->undoSteps, s->undoSteps + count, size_t(s->undoStepCount - count) * sizeof(ZPUndoStep));
  s->undoStepCount -= count;
  for (int32_t i = 0; i < s->undoStepCount; i++) s->undoSteps[i].base = s->undoSteps[i].base > end ? s->undoSteps[i].base - end : 0;
}

// Counts what the newest step has grown by and, over the cap, drops the oldest steps. The newest
// step (the one being recorded, holding any open group) always stays. Steps go until an eighth of
// the cap is free, so that a long run of small steps (typing, one step a character) moves the stack
// down once in many records rather than at each.
void enforceCap(ZPSelect* s) {
  ZPUndoStep* step = newestStep(s);
  if (!step) return;
  int64_t now = poolBytes(step->pool);
  s->undoBytes += now - step->bytes;
  step->bytes = now;
  if (s->undoRunning) return;  // a record put back while undoing takes nothing new
  const int64_t cap = zpGetUndoMemoryLimit();
  if (cap <= 0 || s->undoBytes <= cap || s->undoStepCount < 2) return;
  const int64_t goal = cap - cap / 8;
  int64_t bytes = s->undoBytes;
  int32_t count = 0;
  while (count < s->undoStepCount - 1 && bytes > goal) bytes -= s->undoSteps[count++].bytes;
  dropOldestSteps(s, count);
}

// A failed restorer's record left the stack with its memory: its pool waits for a flush.
void keepStepOf(ZPSelect* s, ZPUndoRecord* r) {
  if (ZPUndoStep* step = stepHolding(s, r)) step->keep = 1;
}

// A zero-filled record; ownStep: a record outside groups begins a step of its own (an end mark
// belongs to its group's).
ZPUndoRecord* newRecord(ZPSelect* select, uint16_t type, const char* label, bool ownStep);

// Copies text into a label field: at most 39 bytes, never ending inside a UTF-8 sequence.
void copyLabel(char* out, const char* text) {
  out[0] = 0;
  if (!text) return;
  size_t n = strnlen(text, ZPUNDO_LABEL_SIZE);
  if (n >= ZPUNDO_LABEL_SIZE) {
    n = ZPUNDO_LABEL_SIZE - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(out, text, n);
  out[n] = 0;
}

// Pushes a begin or end mark at the current nesting level; page: a begin mark's tool. 0 or the
// error code, with nothing pushed.
int pushMark(ZPSelect* select, uint16_t type, const char* label, int32_t page) {
  ZPUndoRecord* r = newRecord(select, type, nullptr, type == ZPUNDO_BEGIN);
  auto* mark = r ? static_cast<ZPUndoMark*>(dvkChainAlloc(select->undoPool, sizeof(ZPUndoMark))) : nullptr;
  int rc = mark ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    mark->level = select->undoLevel;
    copyLabel(mark->label, label);
    r->data = mark;
    r->page = page;
    rc = zpSelectUndoPush(select, r);
  }
  if (rc) zpSelectUndoFreeRecord(select, r);
  return rc;
}

// Takes the newest record off and frees it.
void popAndFree(ZPSelect* select) {
  ZPUndoRecord* r = zpSelectUndoPop(select);
  if (r && r->type == ZPUNDO_BEGIN) select->undoLevel = markOf(r)->level;
  zpSelectUndoFreeRecord(select, r);
}

void addRect(ZPRect* to, const ZPRect& rect) { zpUndoRectAdd(to, &rect); }

ZPUndoInfo* newInfo() { return static_cast<ZPUndoInfo*>(dvkCalloc(sizeof(ZPUndoInfo), "zpSelectUndo:ZPUndoInfo")); }

// Adds the step's pages to the group's (both lists are owned by their infos).
int mergePages(ZPUndoInfo* group, const ZPUndoInfo* step) {
  if (step->pageCount <= 0) return 0;
  size_t n = static_cast<size_t>(group->pageCount + step->pageCount);
  auto* pages = static_cast<int32_t*>(dvkMalloc(n * sizeof(int32_t), "zpSelectUndo:pages"));
  if (!pages) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (group->pageCount) memcpy(pages, group->pages, static_cast<size_t>(group->pageCount) * sizeof(int32_t));
  memcpy(pages + group->pageCount, step->pages, static_cast<size_t>(step->pageCount) * sizeof(int32_t));
  free(group->pages);
  group->pages = pages;
  group->pageCount = static_cast<int32_t>(n);
  return 0;
}

// The restorer of one record that is neither a mark nor a text-line record.
int restore(ZPSelect* select, ZPUndoRecord* r, ZPUndoInfo* info) {
  switch (r->type) {
    case ZPUNDO_ROTATE_PAGES:
    case ZPUNDO_RESIZE_PAGES:
    case ZPUNDO_CROP_PAGE:
      return zpSelectUndoRestorePages(r, info);
    case ZPUNDO_DELETE_PAGE:
      return zpSelectUndoRestoreDeletedPage(r, info);
    case ZPUNDO_FORGOTTEN:
    case ZPUNDO_REDACTION:  // kept for saving only
      return 0;
    default:
      return zpSelectUndoRestoreObject(select, r, info);
  }
}

ZPUndoInfo* singleStep(ZPSelect* select, ZPUndoInfo* info);

// Undoes the newest group (closed by an end mark, or a run of text-line records back to the first
// begin mark) into info. 0 or the error code; what was undone before a failure stays undone.
// Undoes the newest group. openLevel >= 0: the records of the open group whose begin mark has that
// level, which stays on the stack.
int groupUndo(ZPSelect* select, ZPUndoInfo* info, int32_t openLevel = -1) {
  ZPDoc* doc = select->doc;
  zpDocSetDeferAutoFit(doc, 1);
  ZPUndoRecord* top = zpSelectUndoPeek(select);
  info->type = top->type;
  int32_t endsAt = openLevel;  // the level of the begin mark that ends the group; -1 the first one
  if (openLevel < 0 && top->type == ZPUNDO_END) {
    endsAt = markOf(top)->level;
    zpSelectUndoFreeRecord(select, zpSelectUndoPop(select));
  }
  bool pageTaken = false;
  int rc = 0;
  for (;;) {
    if (select->undoTop == 0) {
      DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("No undos left"));
      rc = DVK_ERR_STACK_UNDERFLOW;
      break;
    }
    ZPUndoRecord* r = zpSelectUndoPop(select);
    if (r->type == ZPUNDO_BEGIN) {
      bool ends = endsAt < 0 || markOf(r)->level == endsAt;
      if (ends) info->tool = r->page;
      if (ends && openLevel >= 0) {
        zpSelectUndoPush(select, r);  // cannot fail: the slot it came from is still there
        break;
      }
      zpSelectUndoFreeRecord(select, r);
      if (ends) break;
      continue;
    }
    if (r->type == ZPUNDO_END || r->type == ZPUNDO_PLACEHOLDER) {
      zpSelectUndoFreeRecord(select, r);
      continue;
    }
    if (isTextLine(r)) {
      rc = zpTLUndoRestore(r, info);
      if (rc) {
        dropRecord(r);
        keepStepOf(select, r);
        retireEmptySteps(select);
        break;
      }
      zpSelectUndoFreeRecord(select, r);
      continue;
    }
    uint16_t type = r->type;
    zpSelectUndoPush(select, r);  // cannot fail: the slot it came from is still there
    ZPUndoInfo* step = newInfo();
    if (!step) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    if (!singleStep(select, step)) {
      rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
      break;
    }
    addRect(&info->rect, step->rect);
    addRect(&info->rect2, step->rect2);
    info->textSelected = 0;
    if (step->visual) info->visual = step->visual;
    if (!pageTaken || type == ZPUNDO_RESIZE_PAGES) {
      info->page = step->page;
      pageTaken = true;
    }
    if (step->coloursChanged) {
      info->page = step->page;
      info->coloursChanged = 1;
    }
    if (step->pagesChanged) {
      info->pagesChanged = 1;
      info->redrawAll = 1;
      rc = mergePages(info, step);
    }
    if (step->noRedraw) info->noRedraw = 1;
    if (step->linksChanged) info->linksChanged = 1;
    if (step->pageMapChanged) info->pageMapChanged = 1;
    zpUndoInfoFree(step);
    if (rc) break;
  }
  zpDocSetDeferAutoFit(doc, 0);
  zpDocRunQueuedAutoFits(doc);
  return rc;
}

// The single step on a fresh info; the info, or NULL (info freed, error kept) when the restorer
// failed.
ZPUndoInfo* singleStep(ZPSelect* select, ZPUndoInfo* info) {
  ZPUndoRecord* top = zpSelectUndoPeek(select);
  if (top->type == ZPUNDO_END || isTextLine(top)) {
    if (groupUndo(select, info) == 0) return info;
    zpUndoInfoFree(info);
    return nullptr;
  }
  ZPUndoRecord* r = zpSelectUndoPop(select);
  while (r->type == ZPUNDO_PLACEHOLDER) {
    zpSelectUndoFreeRecord(select, r);
    if (select->undoTop == 0) return info;
    r = zpSelectUndoPop(select);
  }
  info->type = r->type;
  if (r->type == ZPUNDO_REFRESH) {
    // A run of refresh records is one step.
    info->page = r->page;
    for (;;) {
      if (r->visual) addRect(&info->rect, zpVisualGetBBox(r->visual));
      zpSelectUndoFreeRecord(select, r);
      ZPUndoRecord* next = zpSelectUndoPeek(select);
      if (!next || next->type != ZPUNDO_REFRESH) return info;
      r = zpSelectUndoPop(select);
    }
  }
  if (r->type == ZPUNDO_BEGIN) {
    // A group opened and never closed, with nothing left in it.
    select->undoLevel = markOf(r)->level;
    zpSelectUndoFreeRecord(select, r);
    return info;
  }
  int rc = restore(select, r, info);
  if (rc) {
    zpUndoInfoFree(info);
    dropRecord(r);
    keepStepOf(select, r);
    retireEmptySteps(select);
    return nullptr;
  }
  // The page records set the page where their page stands now.
  if (r->type != ZPUNDO_ROTATE_PAGES && r->type != ZPUNDO_RESIZE_PAGES && r->type != ZPUNDO_CROP_PAGE)
    info->page = r->page;
  zpSelectUndoFreeRecord(select, r);
  return info;
}

// Maps the info's rectangles into the displayed orientation of its page, when that page is loaded.
void mapToDisplay(ZPSelect* select, ZPUndoInfo* info) {
  ZPDoc* doc = select->doc;
  if (!doc || info->page < 0 || info->page >= doc->pageCount || !doc->pages) return;
  ZPPage* page = doc->pages[info->page];
  if (!page || !page->quadSpace) return;
  if (!dvkRectIsEmpty(&info->rect)) dvkQuadSpaceMapRect(page->quadSpace, &info->rect);
  if (!dvkRectIsEmpty(&info->rect2)) dvkQuadSpaceMapRect(page->quadSpace, &info->rect2);
}

}  // namespace

// ---- The selection object ----------------------------------------------------------------------

ZPSelect* zpSelectCreate(ZPDoc* doc) {
  auto* select = static_cast<ZPSelect*>(dvkCalloc(sizeof(ZPSelect), "zpSelectCreate"));
  if (!select) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("ZPSelect creation"));
    return nullptr;
  }
  select->doc = doc;
  // The writer takes a document's redactions through this source when a save begins.
  zpSetRedactionSource(zpDocCopyRedactions);
  select->visuals = dvkBufferCreateX();
  select->undoBuffer = select->visuals ? dvkBufferCreateX() : nullptr;
  if (!select->undoBuffer) {
    zpSelectFree(select);
    return nullptr;
  }
  return select;
}

void zpSelectFree(ZPSelect* select) {
  if (!select) return;
  zpSelectClear(select);
  zpSelectFreeCopy(select);
  zpSelectUndoFlush(select);
  zpSelectFreeKeptRedactions(select);
  dvkBufferFree(select->visuals);
  dvkBufferFree(select->undoBuffer);
  free(select->undoSteps);
  dvkBufferFree(select->undoKeptPools);
  free(select);
}

void zpSelectCountChange(ZPDoc* doc) {
  if (doc && doc->select) doc->select->changeCount++;
}

uint32_t zpDocGetChangeCount(ZPDoc* doc) { return doc && doc->select ? doc->select->changeCount : 0; }

// ---- Records and the stack ---------------------------------------------------------------------

void zpUndoRectAdd(ZPRect* to, const ZPRect* rect) {
  if (!to || !rect || dvkRectIsEmpty(rect)) return;
  if (dvkRectIsEmpty(to)) {
    *to = *rect;
  } else {
    dvkRectUnion(to, to, rect);
  }
}

namespace {
thread_local int failCountdown = 0;
thread_local int failCode = DVK_ERR_NO_MEMORY;

bool injectedFailure() {
  if (failCountdown <= 0 || --failCountdown > 0) return false;
  DVKERR(failCode, "%s", "undo record (test hook)");
  return true;
}

ZPUndoRecord* newRecord(ZPSelect* select, uint16_t type, const char* label, bool ownStep) {
  if (!select || injectedFailure()) return nullptr;
  if (!select->undoRunning) retireEmptySteps(select);
  ZPUndoStep* step = newestStep(select);
  bool open = !step || (ownStep && select->undoLevel == 0) || step->base > select->undoTop;
  if (open && openStep(select) != 0) return nullptr;
  auto* r = static_cast<ZPUndoRecord*>(dvkChainAlloc(select->undoPool, sizeof(ZPUndoRecord)));
  if (!r) return nullptr;
  memset(r, 0, sizeof(*r));
  r->type = type;
  copyLabel(r->label, label);
  return r;
}
}  // namespace

void zpSelectUndoFailAfter(int n, int code) {
  failCountdown = n > 0 ? n : 0;
  failCode = code;
}

ZPUndoRecord* zpSelectUndoNewRecord(ZPSelect* select, uint16_t type, const char* label) {
  return newRecord(select, type, label, true);
}

int zpSelectUndoPush(ZPSelect* select, ZPUndoRecord* record) {
  if (!select || !record) return 0;
  if (select->undoTop >= select->undoSlots) {
    if (dvkBufferPutPointer(select->undoBuffer, record) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    select->undoSlots++;
    select->undoRecords = reinterpret_cast<ZPUndoRecord**>(dvkBufferGetData(select->undoBuffer));
  }
  select->undoRecords[select->undoTop++] = record;
  // A record that names a visual of a loaded page holds that page, so that the page, whose pools
  // hold the visual, stays while the record does and is forgotten before it goes.
  if (!record->pageRecord && !isMark(record) && record->type != ZPUNDO_FORGOTTEN &&
      (record->visual || record->data2) && select->doc && select->doc->pages && record->page >= 0 &&
      record->page < select->doc->pageCount)
    zpSelectUndoHoldPage(record, select->doc->pages[record->page]);
  select->changeCount++;
  enforceCap(select);
  return 0;
}

ZPUndoRecord* zpSelectUndoPop(ZPSelect* select) {
  if (!select || select->undoTop == 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("No undos left"));
    return nullptr;
  }
  select->changeCount++;
  return select->undoRecords[--select->undoTop];
}

ZPUndoRecord* zpSelectUndoPeek(ZPSelect* select) {
  return select && select->undoTop > 0 ? select->undoRecords[select->undoTop - 1] : nullptr;
}

void zpSelectUndoFreeRecord(ZPSelect* select, ZPUndoRecord* record) {
  if (!select || !record) return;
  dropRecord(record);
  if (ZPUndoStep* step = stepHolding(select, record)) dvkChainSetMark(step->pool, record);
  retireEmptySteps(select);
}

void zpSelectUndoHoldPage(ZPUndoRecord* record, ZPPage* page) {
  if (!record || record->pageRecord == page) return;
  zpPageAddRef(page);
  zpSelectUndoReleasePage(record->pageRecord);
  record->pageRecord = page;
}

int32_t zpSelectUndoCountOpenGroup(ZPSelect* select) {
  if (!select) return 0;
  int32_t balance = 0;
  for (int32_t i = select->undoTop - 1; i >= 0; i--) {
    const ZPUndoRecord* r = select->undoRecords[i];
    if (r->type == ZPUNDO_END) balance++;
    if (r->type == ZPUNDO_BEGIN && --balance <= 0) return select->undoTop - 1 - i;
  }
  return 0;
}

int zpSelectUndoGetMark(const ZPUndoRecord* record, const char** label, int32_t* level) {
  if (!record || !isMark(record) || !record->data) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Not a mark"));
    return DVK_ERR_TYPE_CHECK;
  }
  if (label) *label = markOf(record)->label;
  if (level) *level = markOf(record)->level;
  return 0;
}

// ---- Marks and groups --------------------------------------------------------------------------

void zpSelectUndoSuspend(ZPSelect* select, int on) {
  if (!select) return;
  if (on) {
    select->undoSuspend++;
  } else if (select->undoSuspend > 0) {
    select->undoSuspend--;
  }
}

void zpSelectUndoSuspend(ZPDoc* doc, int on) { zpSelectUndoSuspend(doc ? doc->select : nullptr, on); }

int zpSelectUndoIsSuspended(ZPSelect* select) { return select && select->undoSuspend > 0 ? 1 : 0; }

int zpSelectUndoBegin(ZPSelect* select, const char* label) { return zpSelectUndoBeginMark(select, label, 0); }

int zpSelectUndoBeginMark(ZPSelect* select, const char* label, int32_t tool) {
  if (!select || select->undoSuspend > 0) return 0;
  int rc = pushMark(select, ZPUNDO_BEGIN, label, tool);
  if (!rc) select->undoLevel++;
  return rc;
}

int zpSelectUndoBeginIChar(ZPSelect* select, const char16_t* label) {
  return zpSelectUndoBeginMarkIChar(select, label, 0);
}

int zpSelectUndoBeginMarkIChar(ZPSelect* select, const char16_t* label, int32_t tool) {
  // Labels are shown by the window, which reads UTF-8; whole characters only.
  char text[ZPUNDO_LABEL_SIZE] = "";
  if (label) istrtoUTF8(text, sizeof text, label);
  return zpSelectUndoBeginMark(select, text, tool);
}

int zpSelectUndoEndMark(ZPSelect* select) {
  if (!select || select->undoSuspend > 0) return 0;
  if (select->undoLevel > 0) select->undoLevel--;
  const ZPUndoRecord* begin = nullptr;
  for (int32_t i = select->undoTop - 1; i >= 0 && !begin; i--) {
    const ZPUndoRecord* r = select->undoRecords[i];
    if (r->type == ZPUNDO_BEGIN && markOf(r)->level == select->undoLevel) begin = r;
  }
  ZPUndoRecord* top = zpSelectUndoPeek(select);
  if (!top || top == begin) {
    // An empty group leaves nothing to undo; on an empty stack the pop says so.
    zpSelectUndoFreeRecord(select, zpSelectUndoPop(select));
    return DVK_ERR_NOT_AVAILABLE;
  }
  return pushMark(select, ZPUNDO_END, begin ? markOf(begin)->label : nullptr, 0);
}

int zpSelectUndoRollBackOpenGroup(ZPSelect* select) {
  if (!select || select->undoSuspend > 0) return 0;
  int32_t count = zpSelectUndoCountOpenGroup(select);
  if (count <= 0) return 0;
  const ZPUndoRecord* begin = select->undoRecords[select->undoTop - 1 - count];
  if (begin->type != ZPUNDO_BEGIN) return 0;
  // The failure that asked for the roll-back stays the recorded error.
  const int code = dvkErrorGetCode();
  char message[256];
  snprintf(message, sizeof message, "%s", dvkErrorGetMessage());
  ZPUndoInfo* info = newInfo();
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  select->undoRunning++;
  zpSelectUndoSuspend(select, 1);
  int rc = groupUndo(select, info, markOf(begin)->level);
  zpSelectUndoSuspend(select, 0);
  select->undoRunning--;
  retireEmptySteps(select);
  zpUndoInfoFree(info);
  if (rc) return rc;
  if (code) DVKERR(code, "%s", message);
  else dvkErrorClear();
  return 0;
}

void zpSelectUndoDiscardOpenGroup(ZPSelect* select) {
  if (!select || select->undoSuspend > 0 || select->undoTop == 0) return;
  int32_t n = zpSelectUndoCountOpenGroup(select) + 1;
  for (int32_t i = 0; i < n && select->undoTop > 0; i++) popAndFree(select);
}

int zpSelectCanUndo(ZPSelect* select) { return select && select->undoTop > 0 ? 1 : 0; }

const char* zpSelectUndoGetLabel(ZPSelect* select) {
  const ZPUndoRecord* r = zpSelectUndoPeek(select);
  if (!r) return "";
  return isMark(r) && r->data ? markOf(r)->label : r->label;
}

// ---- Undoing -----------------------------------------------------------------------------------

ZPUndoInfo* zpSelectUndo(ZPSelect* select) {
  if (!zpSelectUndoPeek(select)) {
    dvkErrorClear();
    return nullptr;
  }
  ZPUndoInfo* info = newInfo();
  if (!info) return nullptr;
  select->undoRunning++;
  info = singleStep(select, info);
  select->undoRunning--;
  retireEmptySteps(select);
  return info;
}

ZPUndoInfo* zpSelectUndoRun(ZPSelect* select) {
  if (!select) return nullptr;
  zpSelectUndoSuspend(select, 1);
  ZPUndoInfo* info = zpSelectUndo(select);
  zpSelectUndoSuspend(select, 0);
  if (info) mapToDisplay(select, info);
  return info;
}

ZPUndoInfo* zpSelectUndoForView(ZPSelect* select) {
  if (!zpSelectUndoPeek(select)) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("No undos left"));
    return nullptr;
  }
  return zpSelectUndoRun(select);
}

void zpUndoInfoFree(ZPUndoInfo* info) {
  if (!info) return;
  free(info->pages);
  free(info);
}

void zpSelectUndoFlush(ZPSelect* select) {
  if (!select) return;
  while (select->undoTop > 0) {
    ZPUndoRecord* r = select->undoRecords[--select->undoTop];
    zpSelectKeepRedaction(select, r);
    dropRecord(r);
  }
  select->changeCount++;
  for (int32_t i = 0; i < select->undoStepCount; i++) dvkChainFree(select->undoSteps[i].pool);
  select->undoStepCount = 0;
  select->undoBytes = 0;
  select->undoPool = nullptr;
  freeKeptPools(select);
}

void zpSelectUndoForgetPage(ZPSelect* select, ZPPage* page) {
  if (!select || !page) return;
  for (int32_t i = 0; i < select->undoTop; i++) {
    ZPUndoRecord* r = select->undoRecords[i];
    zpSelectUndoForgetListedPage(r, page);
    if (r->pageRecord != page) continue;
    // The caller frees the page: the record's reference goes with it.
    r->pageRecord = nullptr;
    r->type = ZPUNDO_FORGOTTEN;
    r->page = zpPageGetIndex(page);
  }
}

void zpSelectUndoForgetPageContents(ZPSelect* select, ZPPage* page, int textOnly) {
  if (!select || !page) return;
  for (int32_t i = 0; i < select->undoTop; i++) {
    ZPUndoRecord* r = select->undoRecords[i];
    if (r->pageRecord != page || isMark(r)) continue;
    if (textOnly && !isTextLine(r) && !r->line) continue;
    r->pageRecord = nullptr;
    zpSelectUndoDropPage(page);
    r->type = ZPUNDO_FORGOTTEN;
    r->page = zpPageGetIndex(page);
  }
}

int32_t zpDocGetUndoCount(ZPDoc* doc) { return doc && doc->select ? doc->select->undoTop : 0; }

int zpDocHasRedactions(ZPDoc* doc) {
  ZPSelect* select = doc ? doc->select : nullptr;
  if (!select) return 0;
  if (select->redactionLost || dvkBufferGetLength(select->keptRedactions) > 0) return 1;
  for (int32_t i = 0; i < select->undoTop; i++)
    if (select->undoRecords[i]->type == ZPUNDO_REDACTION) return 1;
  return 0;
}

// ---- Redaction records -------------------------------------------------------------------------

namespace {

// A heap copy of an entry with its text in the same block; NULL when memory runs out.
ZPRedaction* heapRedaction(const ichar* text, int wholeWord, int wildcards) {
  size_t units = istrlen(text) + 1;
  auto* e = static_cast<ZPRedaction*>(dvkMalloc(sizeof(ZPRedaction) + units * sizeof(ichar), "zpSelectKeepRedaction"));
  if (!e) return nullptr;
  e->text = reinterpret_cast<ichar*>(e + 1);
  memcpy(e->text, text, units * sizeof(ichar));
  e->wholeWord = wholeWord ? 1 : 0;
  e->wildcards = wildcards ? 1 : 0;
  return e;
}

int keep(ZPSelect* select, ZPRedaction* entry) {
  if (!select->keptRedactions) select->keptRedactions = dvkBufferCreateX();
  if (!entry || !select->keptRedactions || dvkBufferPutPointer(select->keptRedactions, entry) != 0) {
    free(entry);
    select->redactionLost = 1;
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

int32_t keptCount(ZPSelect* select) {
  return int32_t(dvkBufferGetLength(select->keptRedactions) / int64_t(sizeof(ZPRedaction*)));
}

ZPRedaction** keptEntries(ZPSelect* select) {
  return reinterpret_cast<ZPRedaction**>(dvkBufferGetData(select->keptRedactions));
}

int compareRedactions(const void* a, const void* b) {
  const ZPRedaction* x = *static_cast<ZPRedaction* const*>(a);
  const ZPRedaction* y = *static_cast<ZPRedaction* const*>(b);
  if (int c = istrcmp(x->text, y->text)) return c;
  if (x->wholeWord != y->wholeWord) return x->wholeWord < y->wholeWord ? -1 : 1;
  return int(x->wildcards) - int(y->wildcards);
}

}  // namespace

int zpSelectUndoSaveRedaction(ZPSelect* select, const ichar* text16, int wholeWord, int wildcards) {
  if (!select || !text16 || !text16[0]) return 0;
  // What is blanked while nothing records stays blanked: its text must still go from the file.
  if (select->undoSuspend > 0) return keep(select, heapRedaction(text16, wholeWord, wildcards));
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_REDACTION, nullptr);
  if (!r) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  size_t units = istrlen(text16) + 1;
  auto* e = static_cast<ZPRedaction*>(dvkChainAlloc(select->undoPool, sizeof(ZPRedaction)));
  auto* text = e ? static_cast<ichar*>(dvkChainAlloc(select->undoPool, units * sizeof(ichar))) : nullptr;
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(text, text16, units * sizeof(ichar));
  e->text = text;
  e->wholeWord = wholeWord ? 1 : 0;
  e->wildcards = wildcards ? 1 : 0;
  r->data = e;
  r->page = -1;
  return zpSelectUndoPush(select, r);
}

void zpSelectKeepRedaction(ZPSelect* select, ZPUndoRecord* record) {
  if (!select || !record || record->type != ZPUNDO_REDACTION || !record->data) return;
  const auto* e = static_cast<const ZPRedaction*>(record->data);
  keep(select, heapRedaction(e->text, e->wholeWord, e->wildcards));
  record->data = nullptr;
}

void zpSelectFreeKeptRedactions(ZPSelect* select) {
  if (!select) return;
  ZPRedaction** kept = keptEntries(select);
  for (int32_t i = 0; kept && i < keptCount(select); i++) free(kept[i]);
  dvkBufferFree(select->keptRedactions);
  select->keptRedactions = nullptr;
}

ZPRedaction** zpSelectUndoGetRedactions(ZPSelect* select, int32_t* count) {
  if (count) *count = 0;
  if (!select || !zpGetRedactSwitch()) return nullptr;
  std::vector<ZPRedaction*> found;
  for (int32_t i = select->undoTop - 1; i >= 0; i--) {
    ZPUndoRecord* r = select->undoRecords[i];
    if (r->type == ZPUNDO_REDACTION && r->data) found.push_back(static_cast<ZPRedaction*>(r->data));
  }
  ZPRedaction** kept = keptEntries(select);
  for (int32_t i = 0; kept && i < keptCount(select); i++) found.push_back(kept[i]);
  if (found.empty()) {
    dvkErrorClear();
    return nullptr;
  }
  auto* array = static_cast<ZPRedaction**>(dvkMalloc(found.size() * sizeof(ZPRedaction*), "zpSelectUndoGetRedactions"));
  if (!array) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpSelectUndoGetRedactions");
    return nullptr;
  }
  memcpy(array, found.data(), found.size() * sizeof(ZPRedaction*));
  shell_sort(array, found.size(), sizeof(ZPRedaction*), compareRedactions);
  // The same text under other switches stays: a whole-word entry does not cover what a plain one
  // replaces inside longer words.
  int32_t n = 0;
  for (size_t i = 0; i < found.size(); i++)
    if (n == 0 || compareRedactions(&array[n - 1], &array[i]) != 0) array[n++] = array[i];
  if (count) *count = n;
  return array;
}

int zpDocCopyRedactions(ZPDoc* doc, ZPRedaction*** out, int32_t* count) {
  *out = nullptr;
  *count = 0;
  ZPSelect* select = doc ? doc->select : nullptr;
  // Every value the writer writes asks: without redactions the answer leaves the error slot alone.
  if (!zpDocHasRedactions(doc) || !zpGetRedactSwitch()) return 0;
  if (select->redactionLost) {
    DVKERR(DVK_ERR_INTERNAL, "%s", zpGStrTr("A redaction of this document was lost; it cannot be saved"));
    return DVK_ERR_INTERNAL;
  }
  int32_t n = 0;
  ZPRedaction** entries = zpSelectUndoGetRedactions(select, &n);
  if (!entries) return n ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : dvkErrorGetCode();
  size_t bytes = size_t(n) * (sizeof(ZPRedaction*) + sizeof(ZPRedaction));
  for (int32_t i = 0; i < n; i++) bytes += (istrlen(entries[i]->text) + 1) * sizeof(ichar);
  auto* block = static_cast<char*>(dvkMalloc(bytes, "zpDocCopyRedactions"));
  if (!block) {
    free(entries);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpDocCopyRedactions");
    return DVK_ERR_NO_MEMORY;
  }
  auto** copies = reinterpret_cast<ZPRedaction**>(block);
  auto* records = reinterpret_cast<ZPRedaction*>(block + size_t(n) * sizeof(ZPRedaction*));
  auto* texts = reinterpret_cast<ichar*>(records + n);
  for (int32_t i = 0; i < n; i++) {
    size_t units = istrlen(entries[i]->text) + 1;
    memcpy(texts, entries[i]->text, units * sizeof(ichar));
    records[i] = ZPRedaction{texts, entries[i]->wholeWord, entries[i]->wildcards};
    copies[i] = &records[i];
    texts += units;
  }
  free(entries);
  *out = copies;
  *count = n;
  return 0;
}
