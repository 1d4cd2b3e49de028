// Beginning an edit: the page analysis (analysed boxes, paragraphs and lines) becomes text lines
// and text galleys on the engine page, once per change of the page, so that its text can be typed
// into, selected, found and replaced. dvkPageBeginEdit itself is declared with the analysis page
// (analysis/dvkpage.h), where its callers find it.
//
// The analysis model as the build reads it: a box is a DVKGalley, a paragraph is the first DVKLine
// of its chain (the flags of that line are the paragraph's flags), and a line's first text visual
// is the visual of its first word.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKGalley;
struct DVKLine;
struct DVKPage;
struct Runway;
struct ZPTLine;

// The build's own failure: the page's structure does not hold together ("Corrupt structure").
enum : int32_t { DVK_ERR_CORRUPT_STRUCTURE = 39 };

// Paragraph flags (on a paragraph's first line) that the build reads.
enum : uint32_t {
  DVK_PARA_DROP_CAP = 0x8,
  DVK_PARA_NEW_LINE = 0x100,      // a continuation piece starts on a new line
  DVK_PARA_REMOVED = 0x10000,     // the paragraph is skipped
  DVK_PARA_LIST_ITEM = 0x1000000,
};

// The analysis page's build with one retry: when the build fails with DVK_ERR_CORRUPT_STRUCTURE the
// page's galleys and parsed contents go, its analysis is discarded and the build runs once more.
// boxCount (may be NULL) receives the number of analysed boxes. 0 or the error.
int dvkPageMakeTextLinesRetry(DVKPage* page, int32_t* boxCount);
// Throws away the page's galleys, parsed contents, edit state and analysis, so that the next build
// starts from the file. NULL is accepted.
void dvkPageDiscardEdit(DVKPage* page);
// The build itself. 0 or the error; 0 at once while the engine's make-text-lines setting is off.
int dvkPageMakeTextLines(DVKPage* page, int32_t* boxCount);
// The text lines of paragraphs first..count of box (count is the index of the last paragraph),
// made into a galley on the engine page; its first line, NULL with the error.
ZPTLine* dvkGalleyMakeTextLines(DVKGalley* box, int32_t first, int32_t count);
// The text lines of a paragraph and its continuation pieces, styled when applyStyle is set; the
// first line, NULL with the error.
ZPTLine* dvkParaChainMakeTextLines(DVKLine* para, int applyStyle);
// Sets the paragraph attributes of the lines that end at last (the paragraph para); the first line
// of the paragraph, NULL when no style can be had or alignment or leading detection fails. A build
// that fails (these and the ones above) has given back the heap memory of the lines it was making.
ZPTLine* dvkParaApplyStyle(ZPTLine* last, DVKLine* para);
// The text lines of one paragraph piece; NULL with the error.
ZPTLine* tlineFromPara(DVKLine* para);
// The last character of the paragraph's last line text (the analysis's word separators are not
// text), 0 when that text is empty.
ichar dvkParaGetLastChar(const DVKLine* para);
// Whether two pieces of one paragraph need the blank marker between them: not after a space, a
// hyphen, a soft hyphen or a blank marker, nor before a leader run.
int dvkParaPiecesNeedBlank(ichar lastChar, int nextStartsWithLeader);
// Gives every paragraph of the boxes its style through the export's output driver, which stands
// above the editing layer and installs it here at the engine's set-up (zpExportInstallHooks). 0 or
// the error; DVK_ERR_NOT_IN_VERSION without it.
int dvkPageStyleGalleys(Runway* runway, DVKGalley** boxes, int32_t count);
struct DVKBeginEditHooks {
  int (*styleGalleys)(Runway* runway, DVKGalley** boxes, int32_t count);  // outputStyleGalleys
};
// Installs the hooks for the whole process (NULL: none).
void dvkInstallBeginEditHooks(const DVKBeginEditHooks* hooks);
// 1 when every text visual of the box (paragraph, line) is used only as a clip path (render mode 7);
// an absent box, paragraph or line counts as clip text.
int dvkGalleyIsClipText(const DVKGalley* box);
int dvkParaIsClipText(const DVKLine* para);
int dvkLineIsClipText(const DVKLine* line);

struct ZPAnnot;
struct ZPPage;
struct ZPVisual;
// Free-text annotations (edit/dvkfreetext.cpp). A page with no edits before counts none after them:
// its own content is left as it was read. 15 "Unable to update free text string due to NULL
// arguments" for a missing argument.
// Replaces the text of the annotation's appearance galley (its first character's font, size and
// colours) and writes the appearance, Contents and DS back. 0 or the error.
int dvkFreeTextSetString(DVKPage* page, ZPAnnot* annot, const ichar* text);
// Makes the annotation's appearance a galley of text in the font, size and colour of its DA, in
// its rectangle, and writes it back as for dvkFreeTextSetString. 0 or the error.
int dvkFreeTextCreateGalley(DVKPage* page, ZPAnnot* annot, const ichar* text);
// Takes the group off the page, clears the page's analysis and begins the edit again. 0 or the
// error of the edit.
int dvkFreeTextRebuildPage(DVKPage* page, ZPPage* corePage, ZPVisual* group);
