// The selection object's record, for the editing layer's own modules and their tests. Everyone else
// goes through the functions of edit/zpselect.h.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct DVKChain;
struct ZPDoc;
struct ZPUndoRecord;
struct ZPVisual;

struct ZPSelect {
  ZPDoc* doc;                  // not owned
  DVKBuffer* visuals;          // one visual pointer per slot; a removed visual leaves a null slot
  int32_t count;               // non-null slots
  int32_t pageNum;             // page index of the last visual appended
  ZPVisual* copyChain;         // in-memory copy kept for paste; owned
  uint32_t copyPageNum;
  DVKBuffer* undoBuffer;       // the record pointers of the undo stack
  ZPUndoRecord** undoRecords;  // the data of undoBuffer, index 0 the oldest; read again when it grows
  DVKChain* undoPool;          // records, marks and their data
  int32_t undoTop;             // records on the stack
  int32_t undoSlots;           // pointer slots in undoBuffer (those above undoTop are stale)
  int32_t undoLevel;           // nesting level of open groups, never below 0
  int32_t undoSuspend;         // recording is suspended while above 0
  uint32_t changeCount;        // raised by every push, pop and modification of the document
};
