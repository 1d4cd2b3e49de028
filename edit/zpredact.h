// Redaction: the characters of a text selection are blanked (code and Unicode value become the blank
// marker, which draws and writes nothing) and covered by a strike-through box in the redaction
// colour with its label; the redacted text is kept on the undo stack (record type 28) so that every
// save replaces it by "XXXX" in annotation texts, bookmarks, document information and XMP.
//
// A caller opens an undo group, calls zpTLSelectRedact, records the text with
// zpSelectUndoSaveRedaction and closes the group; undoing the group gives the characters back and
// the next save no longer replaces the text.
#pragma once
#include <cstdint>

#include "pdf/zpredactstring.h"
#include "runtime/dvktypes.h"

struct ZPDoc;
struct ZPSelect;
struct ZPTLSelect;
struct ZPUndoInfo;
struct ZPUndoRecord;
struct ZPVisual;

// ---- Redaction records (type 28) ---------------------------------------------------------------
// Pushes a type-28 record holding the text (copied) and the switches. 0 without recording for a
// NULL or empty text. While recording is suspended the redaction is kept for saving without a
// record (it cannot be undone then). The pool's error code when an allocation fails.
int zpSelectUndoSaveRedaction(ZPSelect* select, const ichar* text16, int wholeWord, int wildcards);
// The redactions of the stack and those kept after their records left it, sorted by text (then by
// switches) with duplicates removed: an array (tag "zpSelectUndoGetRedactions", free()) of pointers
// into the stack's records and the kept list, valid until the stack changes. NULL and count 0 with
// the redaction switch off or without any; NULL with error 4 when the array cannot be had.
ZPRedaction** zpSelectUndoGetRedactions(ZPSelect* select, int32_t* count);
// The writer's source (pdf/zpredactstring.h): zpSelectUndoGetRedactions of the document's selection
// object copied into one heap block (*out) that outlives any change to the stack. 0 (the error slot
// untouched when there are none), DVK_ERR_INTERNAL when a redaction could not be kept after its
// record left the stack, or DVK_ERR_NO_MEMORY.
int zpDocCopyRedactions(ZPDoc* doc, ZPRedaction*** out, int32_t* count);
// A type-28 record leaving the stack without being undone: its redaction moves to the kept list
// (on failure the selection object notes the loss, which fails every later save). Other records:
// nothing.
void zpSelectKeepRedaction(ZPSelect* select, ZPUndoRecord* record);
void zpSelectFreeKeptRedactions(ZPSelect* select);

// ---- Blanking ------------------------------------------------------------------------------------
// Blanks every selected character but the control characters (tabs, paragraph marks, line breaks),
// each with its undo record, then covers the selection with the strike-through box: 1.1 times the
// largest blanked font size thick, fixed width, the label of zpGetRedactLabel (at most 39
// characters) and, when zpGetRedactCol is set, that colour. 0 or the first error (the caller
// discards its open group).
int zpTLSelectRedact(ZPSelect* select, ZPTLSelect* selection);
// The text-line undo record (type 0x8034) of one character about to be blanked: its font, codes and
// quads. 0 without recording for a NULL character or while recording is suspended.
int zpTLUndoSaveRedact(ZPSelect* select, ZPVisual* character);
// Undoes a 0x8034 record: the character gets its font, codes and quads back.
int zpTLUndoRestoreRedact(ZPUndoRecord* record, ZPUndoInfo* info);
