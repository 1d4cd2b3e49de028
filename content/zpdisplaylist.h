// The services of a page's display list: the clean-up passes run after the contents are read, extra
// streams run in the page's context, queries, marks, bounds, and the pools, parse state and form
// resources of the interpreter. What reads or changes the page's text lines and galleys is the text
// layer's (text/zppagegalleys.h).
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPParseContext;
struct ZPRect;
struct ZPVisual;
struct ZPGState;
struct ZPStream;
struct ZPTLine;

// Clean-up passes run after the contents are interpreted, in this order. None of them fails; the
// steps they call clear the errors they meet.
// Closes the groups still open, from the top of the open-group stack.
void zpPageCloseOpenGroups(ZPPage* page);
// Removes empty marked-content pairs, superseded change-id spans and repeated unpainted paths.
void zpPageRemoveEmptyMarks(ZPPage* page);
// Removes a marked-content start and its matching end.
void zpPageRemoveChangeIdTag(ZPPage* page, ZPVisual* start);
// Unlinks clip groups without children and dissolves rectangular clips that cut nothing.
void zpPageRemoveEmptyClips(ZPPage* page);
// Examines the clip whose clipping path is given; the visual to continue from when something was
// dissolved, else NULL.
ZPVisual* zpClipGroupSimplify(ZPPage* page, ZPVisual* clipPath);
// Drops clip groups around text that lies (almost) wholly inside them, until nothing changes.
void zpPageDropAllTextClips(ZPPage* page);
// One pass; 1 when it changed something.
int zpPageDropTextClips(ZPPage* page);
// Union of the glyph-outline bounds of the text visuals of a run (first up to stop, exclusive; NULL:
// to the end; groups in the run entered), each character's outline made in a scratch pool.
// Characters without an outline are skipped: 0 with *found 0 when no character has one (a run
// without text has none). Otherwise the error code of the outline that failed (DVK_ERR_NOT_AVAILABLE
// when no font layer answers), with nothing found.
int zpTextOutlineBounds(ZPPage* page, ZPVisual* first, ZPVisual* stop, ZPRect* out, int* found);
// The glyph outlines are the font layer's, above this one: the union of one text visual's outline
// bounds (zpTextGlyphOutlineBounds, fonts/zpglyphoutline.h), installed at the engine's set-up
// (zpFontsInstallHooks; NULL: none).
typedef int (*ZPTextOutlineBoundsFn)(ZPVisual* text, DVKChain* scratch, ZPRect* out, int* found);
void zpTextOutlineBoundsInstallHook(ZPTextOutlineBoundsFn fn);

// Text compaction, run when an edited page frees its galleys: every text visual of the display
// list in the editor's control-character font goes, the others lose their deleted characters (the
// blank marker 0xE001) and go when none is left. 0.
int zpPageCompactTextVisuals(ZPPage* page);

// Interprets an extra stream in the page's context into a separate chain of visuals allocated from
// pool; the page's own display list is left as it was. The first visual of the chain, or NULL
// (DVK_ERR_PARSING when the page is not parsed yet).
ZPVisual* zpPageParseStreamToVisuals(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPMatrix* matrix,
                                     const ZPGState* gstate);


// Writing part of a page: the visuals outside the array are left out of a one-page PDF file, written
// from the display list. 0, or the error code of the writing. Every visual's flags and the page's
// edit count are as before afterwards. Nothing without a page or a path (0).
int zpPageExtractVisuals(ZPPage* page, const char* path, ZPVisual** visuals, int32_t count, int32_t flags,
                         int32_t option);
// Takes page pageNum of doc and writes the listed visuals of it (extract flags 2). 0 or an error code
// (that of zpPageExtractVisuals among them); nothing for an empty list (0).
int zpPageSaveVisualsAsPdf(ZPDoc* doc, ZPVisual** visuals, int32_t count, int32_t pageNum, const char* path,
                           int32_t option);
// Marks every visual removed unless it is in the array or inside an array entry that is a group of
// kind Select, Shade, Form, Text, Arrows, Border or Signature.
void zpVisualsKeepOnly(ZPVisual* first, ZPVisual** visuals, int32_t count);

// Colour-space kind used most by the page's text and path visuals; -1 when none.
int zpPageDominantColourKind(ZPPage* page);

// Queries.
// The page's first visual, its contents parsed when needed; an error of the parse is cleared (the
// queries answer for what could be read).
ZPVisual* zpPageGetVisListQuiet(ZPPage* page);
ZPVisual** zpPageGetVisObjects(ZPVisual* first, int32_t* count);
ZPVisual** zpPageGetTextVisuals(ZPVisual* first, int32_t* count);
ZPVisual* zpPageFindImageAt(ZPPage* page, float x, float y);
ZPVisual* zpPageFindTextAt(ZPPage* page, float x, float y);
ZPVisual* zpVisualListFindAt(ZPVisual* first, ZPPoint point);
ZPVisual* zpPageFindLockedAt(ZPPage* page, float x, float y);
int zpPageHasLockedVisuals(ZPPage* page);

// Marks.
ZPVisual* zpPageClearVisualMarksOnly(ZPPage* page);
void zpPageMarkAllVisuals(ZPPage* page);
void zpPageSetAllRemoved(ZPPage* page, int flag);
void zpPageSaveRemovedMarks(ZPPage* page);
void zpPageRestoreRemovedMarks(ZPPage* page);

// Images and links.
void zpPageForgetImages(ZPPage* page);
void zpPageRelinkAfter(ZPPage* page, ZPVisual* visual, ZPVisual* following);

int zpPageSetOverset(ZPPage* page, int flag);
int zpPageHasFIDArray(ZPPage* page);
void zpPageClearFIDArray(ZPPage* page);
// The next page after page (by number) whose FIDArray has items, taken (the caller releases it);
// with wrap the search goes on from page 0 up to the page itself. NULL when none.
ZPPage* zpDocFindNextPageWithFIDs(ZPPage* page, int wrap);
void zpPageStampRenderTime(ZPPage* page);
// Appends the 32-bit value unless the buffer's 32-bit entries already hold it.
void zpIntBufferAddUnique(DVKBuffer* buffer, int32_t value);

// Display-list operations of the page.
// The outermost group holding the last visual, or the last visual itself at top level.
ZPVisual* zpPageGetLastTopVisual(ZPPage* page);
// Saves an undo record of v's removal ("Delete") and deletes v. 0 or the undo step's error.
int zpPageDeleteVisualWithUndo(ZPPage* page, ZPVisual* v);
// Saves a text undo record (kind 32778) for v, then unlinks it. 0 or the undo step's error.
int zpPageRemoveVisualWithTextUndo(ZPPage* page, ZPVisual* v);
// Replaces old by the array's visuals linked in order; nothing for count 0 or an array of old
// alone. A visual without a previous one is left unlinked, its chain linked.
void zpPageReplaceVisual(ZPPage* page, ZPVisual* old, ZPVisual** array, int32_t count);
void zpPageReplaceVisualOne(ZPPage* page, ZPVisual* old, ZPVisual* replacement);
// Parses when needed, fills the parent caches and returns the page's visible objects (new array,
// caller frees); NULL and 0 on failure or when there are none.
ZPVisual** zpPageGetVisObjectArray(ZPPage* page, int32_t* outCount);
// Render-failure marks of the document: (page number, code) pairs. A page with unsaved edits never
// has one.
int zpPageHasFailureMark(ZPPage* page, int32_t code);
int zpPageAddFailureMark(ZPPage* page, int32_t code);
// Adds the boxes of the list's page objects (guides and, with skipWhite, white paths left out),
// Clip groups entered. 0.
int zpVisualListGetContentBounds(ZPPage* page, ZPVisual* v, ZPRect* out, int skipWhite);
// The content bounds of the page cut to its CropBox. 0 or the parse error.
int zpPageGetContentBounds(ZPPage* page, ZPRect* out);
// Adds the parts of the list's page objects that the clips in force let show.
void zpPageListVisibleBounds(ZPPage* page, ZPVisual* v, const ZPRect* clipRect, ZPRect* out);
// What ink the page shows, within the MediaBox and cut to the CropBox; whether it is non-empty.
int zpPageGetInkBounds(ZPPage* page, ZPRect* out);
// Bounds of the list's page objects from v to stop (inclusive; NULL: the end) meeting rect (NULL:
// all), clipping paths narrowing what follows them; stroke widths added when asked.
void zpVisualListGetBoundsInRect(ZPPage* page, ZPVisual* v, ZPVisual* stop, ZPRect* out, const ZPRect* rect,
                                 int withStroke, int clearFirst);
// zpVisualListGetBoundsInRect over the page within the CropBox, no stroke widths. 0 or the parse
// error.
int zpPageGetVisibleBounds(ZPPage* page, ZPRect* out);
// Wraps every image of v's list (and of Select, Clip, Form, Border and Signature groups in it) into
// a Multiply transparency group; the list's new first visual. Stops at the first failure.
ZPVisual* zpVisualListMultiplyImages(ZPPage* page, ZPVisual* v);
// Writes "\n/DravikCID <</CI cid>> DP\n" to an open content file and makes cid the page's current
// character id; nothing without a file.
void zpPageWriteCharIdMark(ZPPage* page, uint16_t cid, FILE* file);

// Pools, parse state and the form-resource stack.
void zpPageResetGStateStack(ZPPage* page);
DVKChain* zpPageGetVisPool(ZPPage* page);
void zpPageSetVisPool(ZPPage* page, DVKChain* pool);
DVKChain* zpPageGetGalleyPool(ZPPage* page);
void zpPageSetGalleyPool(ZPPage* page, DVKChain* pool);
ZPParseContext* zpPageGetParseContext(ZPPage* page);
void zpPageResetParseState(ZPPage* page);
void* zpPageGetParseNesting(ZPPage* page);
void zpPageSetParseNesting(ZPPage* page, void* record);
// Push: 0, or DVK_ERR_STACK_OVERFLOW when the 50 entries are in use. Pop: top - 1 unless already
// -1.
int zpPagePushFormResources(ZPPage* page, ZPDict* resources);
void zpPagePopFormResources(ZPPage* page);
