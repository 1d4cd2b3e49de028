// Replace across a document: one found match or every match of a find context replaced as a
// ZPReplaceInfo says (edit/zpreplace.h), with characters the font lacks dealt with, the changed
// galleys refitted by the reflow mode, and the changed lines marked for the view; and replacement
// inside the addresses of hyperlinks.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKFind;
struct ZPReplaceChange;
struct ZPReplaceInfo;
struct ZPSelect;
struct ZPTLSelect;
struct ZPUndoInfo;
struct ZPUndoRecord;

// Limits: an address read for one hyperlink replacement (characters), and the text one missing
// character expands to (16-bit units) and is formatted in (bytes).
enum : int32_t { DVK_REPLACE_LINK_MAX = 511, DVK_REPLACE_MISSING_BYTES = 112 };

// Every match of the find replaced, with the engine's overset remedy off for the run. The result of
// dvkReplaceAllMatches.
int dvkReplaceAll(DVKFind* find, ZPReplaceInfo* info);
// 0, DVK_ERR_CANCEL when the find was cancelled (what was replaced stays, its lines marked
// changed), or the first error.
int dvkReplaceAllMatches(DVKFind* find, ZPReplaceInfo* info);
// The user interface's reset of its question about missing characters, called at the start of every
// dvkReplaceAllMatches run so that a "do not ask again" lasts for one run. NULL (the default): none.
void dvkReplaceSetMissingCharsReset(void (*reset)());
// One match found by dvkFindNext replaced; on success the changed lines are marked.
int dvkReplaceOne(DVKFind* find, ZPReplaceInfo* info, ZPTLSelect* match);
// The replacement of one match as one undo step "Replace Text": the font named by the info loaded
// (DVK_ERR_DOES_NOT_EXIST "Font '%s' not available"), the text asked of the get-text callback when
// the info has none, its case adapted, characters the font lacks put to the problem callback (kind
// 1: 0 skips the match; non-zero with a missing-character format writes them through it, without
// one ends with that answer; without a callback DVK_ERR_CANCEL and nothing replaced), then the
// replacement and the refit by the reflow mode. A start or stop character of the find inside the
// match moves to the replacement's first character. Without a font in the info, an installed font
// of the tidied name of the match's font judges the text; when there is none, the document's
// replacement for that font (zpDocGetFontList's resource-page font of that name, else the font
// itself) is the font of the new text. The info's refitting is 1 while the refit runs. The match stays
// the caller's.
int dvkReplaceFoundText(DVKFind* find, ZPReplaceInfo* info, ZPTLSelect* match);
// With a prefix or suffix left by the find (a ligature matched in part) and a text, the info's text
// becomes prefix + text + suffix and *previous gets the caller's text to put back; otherwise
// *previous is NULL. 0 or DVK_ERR_NO_MEMORY "dvkReplaceAlterText".
int dvkReplaceAlterText(DVKFind* find, ZPReplaceInfo* info, const ichar** previous);
// The info's text in the case pattern of the match: as typed after a first character that is not
// an upper-case letter; every word capitalised after a capital followed by a small letter; all
// capitals otherwise. A new text (free()); NULL when memory runs out.
ichar* dvkReplaceAdaptCase(ZPTLSelect* match, ZPReplaceInfo* info);
// The text with each occurrence of missing written by format (one integer conversion of the
// character's code, e.g. "[%04X]"). Each occurrence takes at most max(10, length of format)
// characters: a longer output is cut there. A format with other than one integer conversion (or a
// %n) is refused: NULL with DVK_ERR_INVALID_ARG. NULL with DVK_ERR_NO_MEMORY when memory runs out.
ichar* expandMissingChar(const ichar* text, ichar missing, const char* format);
// Marks every line covered by the info's text changes as changed; stops at a change whose first
// line cannot be found.
void zpReplaceInfoMarkChangedLines(ZPReplaceInfo* info);

// ---- Hyperlinks --------------------------------------------------------------------------------
// The change record of the next hyperlink whose address holds the search text, or NULL.
ZPReplaceChange* dvkFindNextLink(DVKFind* find, ZPReplaceInfo* info);
// Replaces in the addresses of every hyperlink of the find's pages; objectCount and count (may be
// NULL) go up by one for each address changed.
int dvkReplaceAllLinks(DVKFind* find, ZPReplaceInfo* info, int32_t* objectCount, int32_t* count);
// Replaces in the address of one hyperlink (a change record of dvkFindNextLink).
int dvkReplaceLink(DVKFind* find, ZPReplaceInfo* info, ZPReplaceChange* link);
// Both record each address they change on the document's undo stack (type ZPUNDO_LINK_ADDRESS,
// "Replace Link"; a caller groups a run into one step). Undo of such a record: the address is found
// again through its annotation's object (or its place among its page's links) and gets back the
// value it had; the info's page is the link's and linksChanged is set. An address no longer there
// is an error (DVK_ERR_DOES_NOT_EXIST).
int dvkUndoLinkAddress(ZPSelect* select, ZPUndoRecord* record, ZPUndoInfo* info);
