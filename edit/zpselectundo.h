// The records of a selection object's undo stack and the stack operations the recorders build on.
//
// Steps and memory. An undo step is a top-level group with its marks, or a lone record outside
// groups. Each step takes its records and everything they point to from a pool of its own (the
// selection's undoPool is the newest step's). Freeing a record sets its pool's release mark at it,
// and the next allocation gives back the record and everything allocated after it: records are
// freed newest first, so this returns exactly what they took; a step whose records have all left
// the stack goes with its pool. The stack keeps the total of its steps' pool sizes; when a push
// takes it over the per-thread cap (zpSetUndoMemoryLimit), whole oldest steps go, their pages
// given back and their pools freed. The newest step, being recorded and holding any open group,
// always stays. A recorder allocates and pushes one record at a time. Step pools have small blocks
// (most steps are a few records), so the cap counts what steps really take.
//
// What records point at. A record that names a page keeps the page RECORD, never only its index:
// pages move when others are deleted, inserted or moved, and undo acts on the page where it stands
// at that moment. Each such page record holds one reference (zpSelectUndoHoldPage) while the record
// lives, so the page and its pools (the visuals, characters and text lines that records name live
// there) are not freed under it. Any path that frees a page record, or frees or rebuilds its display
// list or its text lines while records may hold it, first turns that page's records into type 0
// (zpSelectUndoForgetPage: undoes as nothing, still reporting its page). Nothing frees a single
// visual's memory out of a page's pools, so a record never outlives what it names.
#pragma once
#include <cstdint>

#include "content/zpcolour.h"
#include "document/zpdocundo.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

enum : uint16_t {
  ZPUNDO_FORGOTTEN = 0,  // its page record was freed: undoes as nothing
  ZPUNDO_MOVE = 1,
  ZPUNDO_MATRIX = 2,
  ZPUNDO_GALLEY_MATRIX = 3,  // applied to a text galley through its box
  ZPUNDO_HIDE = 4,
  ZPUNDO_SHOW = 5,
  ZPUNDO_UNGROUP = 7,
  ZPUNDO_REMOVE = 10,
  ZPUNDO_PASTE = 11,
  ZPUNDO_INSERT_IMAGE = 12,
  ZPUNDO_RELEASE_CLIP = 13,  // a Clip group dissolved
  ZPUNDO_MAKE_CLIP = 14,
  ZPUNDO_FILL_COLOUR = 17,
  ZPUNDO_STROKE_COLOUR = 18,
  ZPUNDO_REMOVE_FILL = 19,
  ZPUNDO_REMOVE_STROKE = 20,
  ZPUNDO_LOCK = 23,
  ZPUNDO_UNLOCK = 24,
  ZPUNDO_LAYER_CHANGE = 25,
  ZPUNDO_ARROWS = 26,
  ZPUNDO_REMOVE_TEXT_CLIP = 27,
  ZPUNDO_TIDY_PARAS = 29,
  ZPUNDO_REPLACE = 31,       // a visual replaced by a run; data: the run's first and last
  ZPUNDO_PAGE_MATRIX = 41,   // a matrix change that also keeps the page boxes
  ZPUNDO_ADD = 44,
  ZPUNDO_LINE_WIDTH = 45,
  ZPUNDO_PASTE_AS = 46,      // undone as a paste
  ZPUNDO_OPACITY = 49,
  ZPUNDO_BORDER = 50,
  ZPUNDO_PATTERN_MATRIX = 51,
  ZPUNDO_ANNOT_ADD = 55,
  ZPUNDO_ANNOT_DELETE = 56,
  ZPUNDO_WIDGET_ADD = 57,
  ZPUNDO_WIDGET_DELETE = 58,
  ZPUNDO_REPOSITION_LINE = 59,
  ZPUNDO_DASH = 60,
  ZPUNDO_FIELD_VALUE = 61,  // a form field's value typed, ticked or chosen in its window
  ZPUNDO_ANNOT_PLACE = 62,  // an annotation or widget moved or resized: its dictionaries as they were
  ZPUNDO_LINK_ADDRESS = 63,  // a hyperlink's address replaced: where it is and the value it had
  ZPUNDO_REDACTION = 28,
  ZPUNDO_REFRESH = 37,
  ZPUNDO_BEGIN = 21,
  ZPUNDO_END = 22,
  ZPUNDO_PLACEHOLDER = 39,
  ZPUNDO_ROTATE_PAGES = 40,
  ZPUNDO_RESIZE_PAGES = 47,
  ZPUNDO_CROP_PAGE = 54,
  ZPUNDO_DELETE_PAGE = 64,  // a page taken out of the page map, kept for undo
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
// Adds a rectangle to a refresh rectangle (an empty one is left out).
void zpUndoRectAdd(ZPRect* to, const ZPRect* rect);
// Level and label of a begin or end mark; 35 "Not a mark" for any other record.
int zpSelectUndoGetMark(const ZPUndoRecord* record, const char** label, int32_t* level);

// ---- Page records (types 40, 47 and 54) --------------------------------------------------------
struct ZPUndoInfo;
// Gives back a reference an undo record held. A page that its document has deleted since is left
// alone: the document keeps deleted pages until it closes, and took their references over.
void zpSelectUndoReleasePage(ZPPage* page);
// Gives back a reference as zpSelectUndoReleasePage does, never freeing the page: for a page whose
// display list is going while the page itself stays.
void zpSelectUndoDropPage(ZPPage* page);
// Gives back the references of the pages a rotate or resize record lists.
void zpSelectUndoReleasePageList(ZPUndoRecord* record);
// Takes page off a rotate or resize record's list (its reference is not given back); 1 when it was
// listed.
int zpSelectUndoForgetListedPage(ZPUndoRecord* record, ZPPage* page);
// Puts back what a record of type 40, 47 or 54 saved, on each page where it stands now; fills the
// info's page, pages and flags. 0 or the error code.
int zpSelectUndoRestorePages(ZPUndoRecord* record, ZPUndoInfo* info);

// Puts back a page that zpSelectDeletePage deleted (type 64) at the index it had, with its field
// tree and label; sets the info's page and pageMapChanged. 0 or the error code.
int zpSelectUndoRestoreDeletedPage(ZPUndoRecord* record, ZPUndoInfo* info);

// ---- Object records (types 1 to 60 but the page records) -----------------------------------------
// The recorders are edit/zpselectundo_objects.h. Puts back what an object record saved, filling the
// info; select: the stack's selection object (the restorers select again what they put back).
// 0 or the error code.
int zpSelectUndoRestoreObject(ZPSelect* select, ZPUndoRecord* record, ZPUndoInfo* info);
// Bits of an object record's count: its visual (or group) was the first child of `before`, which is
// then its group rather than the visual before it.
// ZPUNDO_OBJ_GROUP_FIRST_CHILD: the Clip group of a removed clipping path was its parent's first child.
enum : int32_t { ZPUNDO_OBJ_FIRST_CHILD = 1, ZPUNDO_OBJ_GROUP_FIRST_CHILD = 2 };

// ---- Text-line records ---------------------------------------------------------------------------
// Their types and entries, and the kinds of the galley-structure records, are document/zpdocundo.h's.

struct ZPDict;
struct ZPFont;
struct ZPName;

// What releasing a clipping mask changes of its path besides the paint type (it becomes a plain
// black hairline): kept by type 13 in the record's data.
struct ZPUndoPathStroke {
  float lineWidth;
  float effectiveWidth;
  uint8_t widthSet;
  uint8_t userStroke;
  ZPColour stroke;
};

// The font state of type 0x8017.
struct ZPUndoFontState {
  uint16_t code;
  uint16_t flags;
  ZPFont* font;
  ZPMatrix matrix;
  float size;
  float size2;  // the effective (rendered) size
  uint8_t fakeBold;  // bold drawn by stroking the outlines (a font without a bold member)
};
// zpTLUndoSave (edit/zpselect.h) records the other types.
// One 0x8013 (0x8030) record holding a copy of the entries. 0 without recording as above.
int zpTLUndoSaveCharSpacing(ZPSelect* select, const ZPUndoSpacingEntry* entries, int32_t number);
int zpTLUndoSaveHorizScale(ZPSelect* select, const ZPUndoScaleEntry* entries, int32_t number);
// Puts back what a text-line record saved, adding to the info's rectangle, page and textChanged.
// 0 or the error code.
int zpTLUndoRestore(ZPUndoRecord* record, ZPUndoInfo* info);

// ---- Galley-structure records (type 0x802B) ----------------------------------------------------
// Every recorder below records nothing (and gives 0) for a NULL line, without a selection object
// or while recording is suspended; they are undone with their group.
struct ZPTextGalley;
struct ZPTLSelect;
// A record of the kind for the line's chain holding count bytes of the caller's data after the line
// (kinds 3, 10 and 15 of the layout engine). Undo takes an added mark off its line again and makes
// a box marked removed a box again; a new galley needs the page's galleys taken apart and undoes as
// "not available in this version".
int zpTLUndoSaveGalley(int kind, ZPTLine* line, int32_t count, const void* data);
// Lines first .. last (of one chain) about to move into their box's spare list; undo takes them off
// the spare list and links them back where they stood.
int zpTLSaveMakeSpares(ZPTLine* first, ZPTLine* last);
// The box of a is about to be split before b; the box of line is about to be merged with the next
// box of the chain (nothing when there is no next line). Undoing either puts boxes back into the
// page's galley list, which is not in this version: the undo says so.
int zpTLSaveSplitGalleys(ZPTLine* a, ZPTLine* b);
int zpTLSaveJoinGalleys(ZPTLine* line);
// The link between the last line with characters from line back (A) and other (B) as it stands;
// undo links A and B again, giving A's box its empty trailing lines back as spares when A ended its
// box, cutting the chain before B when there is no A, or after A when there is no B.
int zpTLSaveGalleyLink(ZPTLine* line, ZPTLine* other);
// A tab stop's position, type and leader; a paragraph's list type and level before a change.
int zpTLSaveTabStop(ZPTLine* line, ZPDict* tab);
int zpTLSaveListLevel(ZPTLine* line, int32_t oldLevel, int32_t oldType);
// A text box's rectangle; zpGalleySaveBBox finds the selection object through the box's lines.
int zpSelectUndoSaveBox(ZPSelect* select, ZPTextGalley* box);
int zpGalleySaveBBox(ZPTextGalley* box);
// A box's vertical alignment code; nothing when its first line holds no character.
int zpTLSaveVAlign(ZPTextGalley* box);
// Snapshot of the lines of one box: their links, baselines and characters, the box's snapshot
// number, then the text matrices of their characters; the box's snapshot number goes up by one
// and its undo puts the number back. Without force, a box whose snapshot the open undo group
// already holds is skipped (later edits of a group are carried by that snapshot). 0 or the error
// of a push.
int zpTLRecordSnapShot(ZPTextGalley* box, int force);
// Snapshots of every box of the line's chain (a chain without boxes is taken as one); the plain
// form as zpTLRecordSnapShot without force, the forcing form with it. 0 or the error of a push.
int zpTLSaveChainSnapShots(ZPTLine* line);
int zpTLSaveChainSnapShotsForced(ZPTLine* line);
// Snapshots of every box of the line's chain that the open undo group does not hold yet, whatever
// the boxes' snapshot numbers: for edits where boxes hand lines to each other (cutting a box out
// of its chain), which the records of an earlier step's snapshot cannot undo. 0 or the error of a
// push.
int zpTLSaveChainSnapShotsInGroup(ZPTLine* line);
// The selection, with its start line, before an edit: undo gives the view the selection back.
int zpTLSelectSaveUndo(ZPTLSelect* selection);
// A caret at (line, index), recorded as zpTLSelectSaveUndo records a selection.
int zpTLSaveUndoAt(ZPTLine* line, int32_t index);
// Kind 1 (reflow) for the line; kind 1 with a copy of the selection and the layout mode (1: undo
// lays out only that line, else the whole chain).
int zpTLSaveLineUndo(ZPTLine* line);
int zpTLSelectSaveLayoutUndo(ZPTLSelect* selection, int mode);
// Kind 2 (delete) or 3 (insert) of the character standing at (line, index) (before it is deleted,
// after it is inserted; NULL: the one there), with the characters before and after it. Undoing a
// delete puts the character back beside its neighbours; undoing an insert takes it out. A run of
// such records of one kind is laid out again once, by its oldest record. Another kind is
// DVK_ERR_INVALID_ARG.
int zpTLSaveCharEdit(int kind, ZPTLine* line, int32_t index, ZPVisual* character);
// Kind 19: an indent change of the line's paragraph by distance (undo shifts it back).
int zpTLSaveIndentUndo(ZPTLine* line, float distance);
// The name of a 0x802B payload's kind for the "Undoing %s" message: "<unknown>" for a kind without
// one, "<NULL>" for no payload.
const char* zpTLUndoKindName(const void* payload);
