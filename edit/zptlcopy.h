// Copies of a text selection's characters, and the text made from them.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct ZPDoc;
struct ZPText;
struct ZPTLine;

// Copied characters: the visuals themselves in text order; a NULL entry stands for the space that a
// wrapped line end reads as. While copiesNeeded is set the entries still belong to their lines, so
// a paste copies each; after a cut they may be reused.
struct ZPTLCopy {
  int32_t kind;         // always 1
  int32_t count;
  int32_t copiesNeeded;
  ZPText* entries[1];   // count entries (the block holds room for them)
};

// A copy of the selected characters (soft hyphens left out; a space entry between lines that wrap
// inside a word-free line end). NULL when memory runs out or the selection cannot be found.
ZPTLCopy* zpTLCopy(ZPTLSelect* selection);
// zpTLCopy, then the characters are deleted as zpTLSelectDelete does, without the reflow (the
// caller pastes them and reflows). NULL when the deletion fails.
ZPTLCopy* zpTLSelectCut(ZPTLSelect* selection);
// Inserts the copy's characters at (line, index) after a snapshot of the chain: a cut character of
// this page is moved in itself, anything else is copied; a space entry becomes a space unless a
// mark or line break was inserted last. Inserted characters are stamped. 0 or an error code.
int zpTLPasteCopy(ZPTLine* line, int32_t index, const ZPTLCopy* copy);
// Plain text of a copy: a space entry gives a space, paragraph marks and line breaks a line feed,
// other marks a tab. A new text (free()); NULL when memory runs out.
ichar* zpTLCopyToText(const ZPTLCopy* copy);
// The selection's copied characters as a buffer of count pointers (a space entry is NULL); the copy
// itself is freed. NULL on failure.
DVKBuffer* zpTLSelectGetCharBuffer(ZPTLSelect* selection);
// Number of entries; 0 for NULL.
int32_t zpTLCopyGetCount(const ZPTLCopy* copy);
// After a cut the characters may be reused by a paste instead of copied. NULL is ignored.
void zpTLCopySetMoved(ZPTLCopy* copy);
// HTML of a copy for the clipboard: paragraphs, spans with the inline font family, weight, style,
// size and colour, superscript, subscript, underline and line breaks. Text and attribute values
// are escaped and every element opened is closed in order, so the result parses without error.
// A new text (free()); NULL when memory runs out.
ichar* zpTLCopyToHTML(const ZPTLCopy* copy, ZPDoc* doc);
