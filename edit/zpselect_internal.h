// The selection object's record, for the editing layer's own modules and their tests. Everyone else
// goes through the functions of edit/zpselect.h.
#pragma once
#include <cstdint>
#include <vector>

struct DVKBuffer;
struct DVKChain;
struct ZPDoc;
struct ZPUndoRecord;
struct ZPVisual;

// One undo step: a top-level group with its marks, or a lone record outside groups. Its records
// and their data come from a pool of its own, so that the oldest steps can go as a whole.
struct ZPUndoStep {
  DVKChain* pool;
  int32_t base;   // index of its first record in undoRecords
  int32_t keep;   // a failed restorer may have left its data in use: freed with the stack only
  int64_t bytes;  // the pool's size when last counted
};

struct ZPSelect {
  ZPDoc* doc;                  // not owned
  DVKBuffer* visuals;          // one visual pointer per slot; a removed visual leaves a null slot
  int32_t count;               // non-null slots
  int32_t pageNum;             // page index of the last visual appended
  ZPVisual* copyChain;         // in-memory copy kept for paste; owned
  uint32_t copyPageNum;
  DVKBuffer* undoBuffer;       // the record pointers of the undo stack
  ZPUndoRecord** undoRecords;  // the data of undoBuffer, index 0 the oldest; read again when it grows
  DVKChain* undoPool;          // the newest step's pool, which serves every allocation; NULL for none
  int32_t undoTop;             // records on the stack
  int32_t undoSlots;           // pointer slots in undoBuffer (those above undoTop are stale)
  int32_t undoLevel;           // nesting level of open groups, never below 0
  int32_t undoSuspend;         // recording is suspended while above 0
  uint32_t changeCount;        // raised by every push, pop and modification of the document
  ZPUndoStep* undoSteps;       // oldest first; owned
  int32_t undoStepCount;
  int32_t undoStepSlots;
  int64_t undoBytes;           // total of the steps' pool sizes
  int32_t undoRunning;         // an undo is running: the record it undoes may be off the stack
  DVKBuffer* undoKeptPools;    // pools of steps that left with a failed restorer; freed with the stack
  // Redactions whose records left the stack without being undone (a flush, the memory cap) or that
  // were made while recording was suspended: what they blanked stays blanked, so every save must
  // still replace their texts. Heap ZPRedaction pointers (text in the same block); freed with the
  // selection object.
  DVKBuffer* keptRedactions;
  uint8_t redactionLost;       // one of them could not be kept: saving must fail
};

// The visuals of the non-null slots, in slot order.
std::vector<ZPVisual*> zpSelectHeldVisuals(ZPSelect* select);
