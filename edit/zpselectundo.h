// The records of a selection object's undo stack and the stack operations the recorders build on.
//
// Records and everything they point to come from the selection's undo pool. Freeing a record sets
// the pool's release mark at it, and the next allocation gives back the record and everything
// allocated after it: records are freed newest first, so this returns exactly what they took.
//
// A record that names a page keeps the page RECORD, never only its index: pages move when others
// are deleted, inserted or moved, and undo acts on the page where it stands at that moment. Each
// such page record holds one reference (zpPageAddRef) while the record lives, so that it is never
// freed under the record.
#pragma once
#include <cstdint>

#include "content/zpcolour.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

enum : uint16_t {
  ZPUNDO_FORGOTTEN = 0,  // its page record was freed: undoes as nothing
  ZPUNDO_REDACTION = 28,
  ZPUNDO_REFRESH = 37,
  ZPUNDO_BEGIN = 21,
  ZPUNDO_END = 22,
  ZPUNDO_PLACEHOLDER = 39,
  ZPUNDO_ROTATE_PAGES = 40,
  ZPUNDO_RESIZE_PAGES = 47,
  ZPUNDO_CROP_PAGE = 54,
  ZPUNDO_TEXT_LINE = 0x8000,  // and above: text-line records
};

enum { ZPUNDO_LABEL_SIZE = 40 };

// One record of the stack. Every record has this layout; each type uses the fields it needs.
struct ZPUndoRecord {
  uint16_t type;
  int32_t count;
  char label[ZPUNDO_LABEL_SIZE];  // at most 39 characters
  uint8_t reselect;
  int16_t savedPaint;
  ZPVisual* visual;
  ZPVisual* before;
  ZPVisual* after;
  ZPVisual* parent;
  ZPVisual* last;
  void* data2;
  void* data;        // type data in the pool; a begin or end mark's ZPUndoMark
  int32_t page;      // 0-based page index; a begin mark's tool
  ZPPage* pageRecord;  // one reference held (zpSelectUndoHoldPage)
  ZPColour saved[2];
  void* object2;
  ZPRect rect;
  int32_t hasMediaBox;
  ZPRect mediaBox;
  ZPRect cropBox;
  ZPArray* dashArray;
  float dashPhase;
  ZPTLine* line;
  int32_t lineCount;
  uint32_t pair;
  ZPMatrix matrix;
  float value;
  ZPPoint ends[2];
};

// What a begin or end mark points to.
struct ZPUndoMark {
  int32_t level;
  char label[ZPUNDO_LABEL_SIZE];
};

// A zero-filled record from the undo pool, of that type with that label (cut to 39 characters; NULL
// for none); NULL with DVK_ERR_NO_MEMORY when the pool is exhausted.
ZPUndoRecord* zpSelectUndoNewRecord(ZPSelect* select, uint16_t type, const char* label);
// Pushes a record: 0, or DVK_ERR_NO_MEMORY with the stack unchanged.
int zpSelectUndoPush(ZPSelect* select, ZPUndoRecord* record);
// Takes the newest record off; NULL with 21 "No undos left" when the stack is empty.
ZPUndoRecord* zpSelectUndoPop(ZPSelect* select);
// The newest record, NULL for an empty stack or no selection object.
ZPUndoRecord* zpSelectUndoPeek(ZPSelect* select);
// Gives a record off the stack back: its page references, then its memory (the memory rule above).
void zpSelectUndoFreeRecord(ZPSelect* select, ZPUndoRecord* record);
// Makes the record hold a reference to the page (NULL: none); the record gives it back when freed.
void zpSelectUndoHoldPage(ZPUndoRecord* record, ZPPage* page);
// Records above the begin mark of the newest group; 0 when there is none.
int32_t zpSelectUndoCountOpenGroup(ZPSelect* select);
// Level and label of a begin or end mark; 35 "Not a mark" for any other record.
int zpSelectUndoGetMark(const ZPUndoRecord* record, const char** label, int32_t* level);

// ---- Page records (types 40, 47 and 54) --------------------------------------------------------
struct ZPUndoInfo;
// Gives back a reference an undo record held. A page that its document has deleted since is left
// alone: the document keeps deleted pages until it closes, and took their references over.
void zpSelectUndoReleasePage(ZPPage* page);
// Gives back the references of the pages a rotate or resize record lists.
void zpSelectUndoReleasePageList(ZPUndoRecord* record);
// Takes page off a rotate or resize record's list (its reference is not given back); 1 when it was
// listed.
int zpSelectUndoForgetListedPage(ZPUndoRecord* record, ZPPage* page);
// Puts back what a record of type 40, 47 or 54 saved, on each page where it stands now; fills the
// info's page, pages and flags. 0 or the error code.
int zpSelectUndoRestorePages(ZPUndoRecord* record, ZPUndoInfo* info);
