// The page content-stream writer: a page's display list written back as content operators into a
// temporary file, deflated and made the page's only Contents; the list writer that groups, marked
// content, optional content and the ExtGState blocks go through; and the form content writer.
//
// Writer state lives where the interpreter keeps its own: the page's current graphics state and
// its stack record what the output has established (every q written saves, every Q restores), and
// the ExtGState block flag is the state's writerBase (1 fresh, 0 while a block's q is open). The
// parse context keeps the last written ExtGState stack (workData, depth in workIndex; NULL and -1
// when none) and the optional-content stack (layerStack, layerTop). The page's writer counters hold
// the count of open marks written (-1 when none), the top-level flag and the overset counter.
//
// Generated numbers go through dvkFloatToStr ("%.3f", trailing zeros removed, locale-free).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// Slots of the page's writer counters.
enum {
  ZPWRITER_OPEN_MARKS = 0,   // BMC/BDC written and not yet closed; -1 when none
  ZPWRITER_TOP_LEVEL = 1,    // 1 while the page's own list is written
  ZPWRITER_OVERSET = 2,      // overset text met while writing
  ZPWRITER_LAST_CI = 3,      // last written character id (the text writer's)
};

// The writers' output: the formatted text into the content file; 0, or the write error recorded.
int zpContentPrintf(FILE* file, const char* format, ...) DVK_PRINTF(2, 3);
// The same for text already formatted: the parts one after the other, in one write.
int zpContentPut(FILE* file, std::initializer_list<std::string_view> parts);
// Records and returns the error of a content file that could not be written.
int zpContentWriteFailed();

// Rewrites the page's content from its display list: the new content is deflated into a new
// stream object registered with the document and becomes the only Contents. On any failure the
// page keeps its previous Contents and the error is returned.
int zpPageStreamModify(ZPPage* page);
// What the writer asks of the text writer (content/write), which stands above the text layer and
// this one: it writes text visuals and prepares what the text layer keeps of a page for the write.
// The text writer installs the hooks at the engine's set-up (zpContentWriteInstallHooks); without
// them a page with text cannot be written (DVK_ERR_NOT_AVAILABLE).
enum { ZPPAGESTREAM_UID_SIZE = 10 };  // a decoration line's uid with its terminating zero
struct ZPPageStreamHooks {
  // Before a page is written again: lines that an edit left in reading order go back into display
  // order, as readers place glyphs, and the underlines and strike-throughs that characters hold as
  // records become lines to be written. 0 or the error; afterWrite runs in any case.
  int (*beforeWrite)(ZPPage* page);
  // After the write (or its failure): the lines made for the decorations go.
  void (*afterWrite)(ZPPage* page);
  // Writes the text run first and the runs that one text object can show with it; *outContinue
  // receives the last visual written when more than first was. 0 or the error.
  int (*writeText)(ZPPage* page, ZPVisual* first, FILE* file, ZPGState* state, ZPDict* resourceOwner,
                   ZPVisual** outContinue);
  // Whether a DP mark holds a stored galley or paragraph dictionary, which is written again from
  // the boxes once they are built.
  int (*isStoredGalleyMark)(ZPVisual* mark);
  // The marks of the text layer's galleys: a whole page's write begins (no box written yet), the
  // attributes of the box of each visual written (when it is not the box written last), and at the
  // page's end the boxes not written yet. 0 or the error.
  void (*beginGalleyMarks)(ZPPage* page);
  int (*writeGalleyMark)(FILE* file, ZPPage* page, ZPVisual* visual);
  int (*writeEmptyGalleys)(FILE* file, ZPPage* page);
  // The dictionary of the font a text visual shows; NULL when none.
  ZPDict* (*fontDict)(const ZPVisual* text);
  // The uid that ties a line drawn for a decoration to its slot (out: ZPPAGESTREAM_UID_SIZE bytes):
  // 1 when path is such a line, else 0.
  int (*decorationUid)(ZPPage* page, ZPVisual* path, char* out);
};
// Installs the hooks for the whole process (NULL: none); the installed ones, or NULL.
void zpPageStreamInstallHooks(const ZPPageStreamHooks* hooks);
const ZPPageStreamHooks* zpPageStreamGetHooks();
// Writes the list from first (up to stop, exclusive; NULL: to the end) into a new file at path.
// resourceOwner: a form's stream dictionary whose Resources are searched first, or NULL.
int zpPageStreamWrite(ZPPage* page, ZPVisual* first, ZPVisual* stop, const char* path, void* value,
                      ZPDict* resourceOwner);
// Writes the visuals of one list (groups recursing) into an open file. 0 or the first error.
int zpVisualListWrite(ZPPage* page, ZPVisual* first, ZPVisual* stop, FILE* file, void* value,
                      ZPDict* resourceOwner);

// Deflates the file at contentPath (512 bytes; replaced by a new temporary name when the rename
// must be retried) and makes it the data of stream (NULL: a new stream in the document's pool,
// registered as a new object). NULL with the error recorded; the content file is then kept.
ZPStream* _compressFile(ZPDoc* doc, char* contentPath, ZPStream* stream, const char* caller);
// The deflate step of zpPageStreamModify and _compressFile (zpFlateCompress at zlib's default
// level unless replaced, per thread): it appends the n bytes at data deflated to out and returns
// 0 or the error it recorded. The replacement, or NULL to restore it, returns the previous one.
// Tests use it to see a failing compression leave the page as it was.
typedef int (*ZPDeflateFn)(const void* data, size_t n, DVKBuffer* out);
ZPDeflateFn zpSetDeflateFn(ZPDeflateFn fn);
// Deflates data into out (its data malloc'ed) through the function set above, or at the default
// level. 0 or the error.
int zpDeflateContent(const void* data, size_t n, DVKBuffer* out);
// Deflated data at path as the data of stream (NULL: a new one): Length, Filter FlateDecode, a
// file feed under its filters; a dictionary without object id becomes a new object.
ZPStream* zpStreamFromFlateFile(ZPDoc* doc, const char* path, ZPStream* stream);

// The ExtGState block of one visual.
struct ZPExtGStateBlock {
  FILE* file;
  ZPPage* page;
  ZPVisual* visual;
  ZPGState* state;           // the writer's graphics state
  ZPDict* resourceOwner;     // NULL: the page
  int bracket;               // 1: wrap in q and the matrix; 0: gs operators only
  int insideText;            // 1: never bracket
  ZPMatrix matrix;           // the visual's matrix
};
int zpWriteExtGStateStack(ZPExtGStateBlock* block);
// 1 when the depths differ or an entry differs (two NULL stacks of equal depth are equal).
int zpExtGStateStackDiffers(ZPDict** a, int32_t depthA, ZPDict** b, int32_t depthB);

// ---- Marked content -------------------------------------------------------------------------------
int zpWriteMarkTag(FILE* file, ZPVisual* mark);
int zpWriteMarkProperties(FILE* file, ZPPage* page, ZPVisual* mark);
int zpWriteBDC(FILE* file, ZPPage* page, ZPVisual* mark);
int zpWriteBMC(FILE* file, ZPPage* page, ZPVisual* mark);
int zpWriteMP(FILE* file, ZPPage* page, ZPVisual* mark);
int zpWriteDP(FILE* file, ZPPage* page, ZPVisual* mark);
int zpWriteDravikGroupBDC(FILE* file, ZPVisual* group);
// " (" the bytes with octal and backslash escapes ")".
int zpWriteString(FILE* file, const uint8_t* bytes, int64_t length);

// ---- Optional content -----------------------------------------------------------------------------
// Before every visual: closes the open levels unless the visual's membership is the innermost one,
// then opens the visual's (parents first).
int zpWriteOCTransition(ZPPage* page, ZPVisual* visual, FILE* file);
int zpWriteOCBegin(ZPPage* page, ZPDict* group, FILE* file);
int zpWriteOCEnd(ZPPage* page, FILE* file);
int zpWriteOCEndAll(ZPPage* page, FILE* file);

// Fill and stroke colour, join, cap, miter limit, width and dash of the state.
int zpWriteLineStyle(FILE* file, ZPPage* page, ZPGState* state);
// Enters the fonts and image XObjects that the list uses in the resources that apply to them.
int zpPageAddVisualResources(ZPPage* page, ZPVisual* first);
// 1 when a Form group in first..end (exclusive; NULL: to the end), or a form nested in a group of
// the range, is modified.
int zpVisualListHasChangedForm(ZPVisual* first, ZPVisual* end);
// A Form group: invoked when unchanged, written inline when it may be, else its own stream is
// rewritten and invoked.
int zpFormWriteToStream(ZPPage* page, ZPVisual* form, FILE* file, ZPGState* state, ZPDict* resourceOwner);
