// The document's selection object and undo stack as the document and the layers below the editing
// layer reach them. Both are the editing layer's records (edit/zpselect.h, edit/zpselectundo.h): the
// engine's set-up installs the editing layer's implementations here (zpEditInstallHooks) before
// any document is made: a document cannot be made without its selection object. The calls below go
// through them; with no selection object every recorder records nothing and answers 0.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPPage;
struct ZPSelect;
struct ZPTextGalley;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

// ---- Text-line record types and their entries ----------------------------------------------------
// Types 0x8000 plus a kind, and the snapshot of text matrices. They are undone with their group.
enum : uint16_t {
  ZPUNDO_TL_MATRIX = 0x8001,         // text matrix of a character
  ZPUNDO_TL_REMOVE = 0x800A,         // a character removed from a page
  ZPUNDO_TL_ADD = 0x800F,            // a character added
  ZPUNDO_TL_CHAR_SPACING = 0x8013,   // ZPUndoSpacingEntry array
  ZPUNDO_TL_WORD_SPACING = 0x8014,   // two floats
  ZPUNDO_TL_FONT_SIZE = 0x8016,      // the float size
  ZPUNDO_TL_FONT = 0x8017,           // ZPUndoFontState
  ZPUNDO_TL_ATTRIB = 0x8018,         // ZPUndoAttribEntry
  ZPUNDO_TL_RISE = 0x801B,           // the float rise
  ZPUNDO_TL_COLOURS = 0x8020,        // no data: the visual's paint and colours
  ZPUNDO_TL_CHANGE_ID = 0x8021,      // no data: the character's change id
  ZPUNDO_TL_PARA_DICT = 0x8022,      // no data: the paragraph-end mark's attribute dictionary
  ZPUNDO_TL_DECORATION = 0x802A,     // the decoration record
  ZPUNDO_TL_LINES = 0x802B,          // text-line snapshot payload
  ZPUNDO_TL_HORIZ_SCALE = 0x8030,    // ZPUndoScaleEntry array
  ZPUNDO_TL_REDACT = 0x8034,         // a character blanked by redaction
  ZPUNDO_TL_MATRICES = 0xC001,       // ZPUndoMatrixEntry array, from an array of characters
};

// One attribute entry of type 0x8018: the old value (kind ZPOBJ_NULL when the key was absent), the
// dictionary and the key.
struct ZPUndoAttribEntry {
  uint8_t oldValue[16];  // a ZPObj
  ZPDict* dict;
  const ZPName* key;
};
// Entries of types 0x8013 (spacing and its second value), 0x8030 and 0xC001.
struct ZPUndoSpacingEntry {
  float spacing;
  float spacing2;
  ZPVisual* character;
};
struct ZPUndoScaleEntry {
  float scale;
  ZPVisual* character;
};
struct ZPUndoMatrixEntry {
  ZPVisual* character;
  ZPMatrix matrix;
};

// Kinds of the galley-structure records (type 0x802B): the payload begins with its kind byte.
enum : uint8_t {
  ZPTL_UNDO_REFLOW = 1,        // a line (with a selection and layout mode) to lay out again
  ZPTL_UNDO_DELETE = 2,        // a character taken out of its line
  ZPTL_UNDO_INSERT = 3,        // a character put into a line
  ZPTL_UNDO_MARK_ADDED = 3,    // a paragraph mark given to an empty line (the line form of kind 3)
  ZPTL_UNDO_SNAPSHOT = 4,      // the lines of a box (or of a chain without boxes) with their characters
  ZPTL_UNDO_SELECTION = 5,     // a text selection before an edit
  ZPTL_UNDO_BOX = 6,           // a text box's rectangle
  ZPTL_UNDO_BOX_DIRECT = 7,    // a text box's rectangle, put back as it was
  ZPTL_UNDO_BOX_COPY = 8,      // a copy of a whole box record
  ZPTL_UNDO_LINKS = 9,         // line links of a chain
  ZPTL_UNDO_NEW_GALLEY = 10,
  ZPTL_UNDO_SPARES = 11,       // lines moved into a box's spare list
  ZPTL_UNDO_SPLIT = 12,
  ZPTL_UNDO_MERGE = 13,
  ZPTL_UNDO_VALIGN = 14,
  ZPTL_UNDO_REMOVED_GALLEY = 15,
  ZPTL_UNDO_TAB = 16,
  ZPTL_UNDO_CUT_LINE = 17,
  ZPTL_UNDO_REBUILD_GALLEY = 18,
  ZPTL_UNDO_INDENT = 19,
  ZPTL_UNDO_LIST = 20,
};
// Kinds of the text-line undo record of one character (zpDocUndoSaveCharEdit).
enum : int { ZPTL_CHAR_EDIT_DELETE = 2, ZPTL_CHAR_EDIT_INSERT = 3 };

// ---- The editing layer's implementations -------------------------------------------------------
// Each entry is the editing layer's function of that purpose (named beside the entries whose own
// name says less); the calls below describe them.
struct ZPDocUndoHooks {
  ZPSelect* (*createSelect)(ZPDoc* doc);                                       // zpSelectCreate
  void (*freeSelect)(ZPSelect* select);                                        // zpSelectFree
  void (*countChange)(ZPDoc* doc);                                             // zpSelectCountChange
  void (*forgetPage)(ZPSelect* select, ZPPage* page);                          // zpSelectUndoForgetPage
  void (*forgetPageContents)(ZPSelect* select, ZPPage* page, int textOnly);    // ...ForgetPageContents
  void (*suspend)(ZPSelect* select, int on);                                   // zpSelectUndoSuspend
  int (*saveRemove)(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag);
  int (*saveInsertImage)(ZPSelect* select, ZPVisual* image, ZPVisual* replaced, int32_t page);
  int (*saveAdd)(ZPSelect* select, int32_t page, ZPVisual* visual, const char* label);  // zpSelectUndoSaveAdd
  int (*savePatternMatrix)(ZPSelect* select, ZPVisual* path, const ZPMatrix* matrix);
  int (*saveText)(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type,
                  int32_t page);                                               // zpTLUndoSave
  int (*saveCharSpacing)(ZPSelect* select, const ZPUndoSpacingEntry* entries, int32_t number);
  int (*saveCharEdit)(int kind, ZPTLine* line, int32_t index, ZPVisual* character);
  int (*saveGalley)(int kind, ZPTLine* line, int32_t count, const void* data);  // zpTLUndoSaveGalley
  int (*saveMakeSpares)(ZPTLine* first, ZPTLine* last);
  int (*saveSplitGalleys)(ZPTLine* a, ZPTLine* b);
  int (*saveJoinGalleys)(ZPTLine* line);
  int (*saveGalleyLink)(ZPTLine* line, ZPTLine* other);
  int (*saveTabStop)(ZPTLine* line, ZPDict* tab);
  int (*saveListLevel)(ZPTLine* line, int32_t oldLevel, int32_t oldType);
  int (*saveBox)(ZPSelect* select, ZPTextGalley* box);                         // zpSelectUndoSaveBox
  int (*saveChainSnapShots)(ZPTLine* line);
  int (*saveChainSnapShotsInGroup)(ZPTLine* line);
  int (*saveSelection)(ZPTLSelect* selection);                                 // zpTLSelectSaveUndo
};
// Installs the implementations for the whole process (NULL: none); the previous ones.
const ZPDocUndoHooks* zpDocSetUndoHooks(const ZPDocUndoHooks* hooks);

// ---- The selection object's life -----------------------------------------------------------------
// A selection object for doc with an empty undo stack; NULL without the editing layer's hooks, or
// (error recorded) when memory runs out.
ZPSelect* zpDocSelectCreate(ZPDoc* doc);
// Drops every undo record (giving back the pages they hold) and frees the object; NULL is accepted.
void zpDocSelectFree(ZPSelect* select);
// Raises the change counter of the document's selection (every modification of the document).
void zpDocSelectCountChange(ZPDoc* doc);

// ---- The stack ---------------------------------------------------------------------------------
// For a page record about to be freed: every record that names it forgets it.
void zpDocUndoForgetPage(ZPSelect* select, ZPPage* page);
// The page's display list (textOnly: its text lines) is about to be freed or rebuilt while the page
// stays: every record that names what goes undoes as nothing.
void zpDocUndoForgetPageContents(ZPSelect* select, ZPPage* page, int textOnly);
// Suspends (1) or resumes (0) undo recording: a counter, never below 0.
void zpDocUndoSuspend(ZPDoc* doc, int on);
// An undo recorder's status for the edit that asked for the record: rc, 0 when the record was made
// or there was nothing to record (no selection object, recording suspended, the document
// reflowing). Any other code, DVK_ERR_NOT_IN_VERSION included, is a failure that the edit returns
// before it changes anything; the error is recorded when the recorder did not record it.
int zpSelectUndoStatus(int rc);

// ---- Recorders (0 without recording when there is no selection object) ---------------------------
// A visual about to be removed (title: the undo label); an image inserted over replaced (NULL for
// none); the pattern matrix of a path's fill before a transform changes it.
int zpDocUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag);
int zpDocUndoSaveInsertImage(ZPSelect* select, ZPVisual* image, ZPVisual* replaced, int32_t page);
// A visual just added to the page (a drawn shape), undone by taking it off again.
int zpDocUndoSaveAdd(ZPSelect* select, int32_t page, ZPVisual* visual, const char* label);
int zpDocUndoSavePatternMatrix(ZPSelect* select, ZPVisual* path, const ZPMatrix* matrix);
// One text-line record of the type (ZPUNDO_TL_*) for the visual, holding a copy of count bytes of
// data (type 0xC001: data is an array of count characters); page is the 0-based page index, -1 for
// none (0x800A needs the page loaded). 0 without recording while recording is suspended.
int zpDocUndoSaveText(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type,
                      int32_t page);
// One 0x8013 record holding a copy of the entries.
int zpDocUndoSaveCharSpacing(ZPSelect* select, const ZPUndoSpacingEntry* entries, int32_t number);
// Galley-structure records of the line's chain (they find the selection object through the line);
// each is the editing layer's recorder of edit/zpselectundo.h that its hook above names.
int zpDocUndoSaveCharEdit(int kind, ZPTLine* line, int32_t index, ZPVisual* character);
int zpDocUndoSaveGalley(int kind, ZPTLine* line, int32_t count, const void* data);
int zpDocUndoSaveMakeSpares(ZPTLine* first, ZPTLine* last);
int zpDocUndoSaveSplitGalleys(ZPTLine* a, ZPTLine* b);
int zpDocUndoSaveJoinGalleys(ZPTLine* line);
int zpDocUndoSaveGalleyLink(ZPTLine* line, ZPTLine* other);
int zpDocUndoSaveTabStop(ZPTLine* line, ZPDict* tab);
int zpDocUndoSaveListLevel(ZPTLine* line, int32_t oldLevel, int32_t oldType);
int zpDocUndoSaveBox(ZPSelect* select, ZPTextGalley* box);
int zpDocUndoSaveChainSnapShots(ZPTLine* line);
int zpDocUndoSaveChainSnapShotsInGroup(ZPTLine* line);
int zpDocUndoSaveSelection(ZPTLSelect* selection);
