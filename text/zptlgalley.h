// Text galleys: one box of editable text on a page is a group visual of kind Text whose children are
// the character visuals of the box; the boxes of one story share one chain of text lines, which runs
// on from box to box and page to page. Each box keeps an attribute dict (a Galley style) with what
// must survive a save: bounds, quad, vertical alignment, text scale, links and kinds of box.
#pragma once
#include <cstdint>
#include "content/zpvisual.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

struct DVKBuffer;
struct DVKChain;
struct ZPColour;
struct ZPFont;
struct ZPName;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPTextGalley;
struct ZPVisual;

// One box of text on a page: a group of kind Text with the galley's own fields after it.
struct ZPTextGalley {
  ZPGroup group;
  double rotation;
  int32_t tidyCount;           // passes of paragraph-mark tidying and overset restoring done on it
  uint8_t holdsText;           // its own rectangle bounds its text (a new box, one resized, one
                               // restored with its stored quad): text that outgrows it is overset
  uint8_t vAlign;              // 'T', 'M', 'B', 'F'
  uint8_t removed;
  uint32_t galleyId;
  ZPDict* attribs;             // galley attribute dictionary, made on first use
  int32_t restored;
  int32_t nextId;
  int32_t prevId;
  ZPTLine* firstLine;
  ZPTLine* spareLines;         // lines taken out of the chain, kept for reuse
  int32_t spareCount;
  int32_t visited;
  int32_t replaced;
  int32_t unrotateDepth;
  double textScale;
  double leadingFactor;
  float (*runaround)[4];       // run-around profile: four-number entries, owned (dvkMalloc)
  int32_t runaroundCount;
  ZPQuad savedQuad;
  ZPTextGalley* nextGalley;    // next box of the page's galley list
  int32_t snapShots;           // undo snapshots of the box taken since it was made (undo lowers it)
  int32_t layoutCount;         // raised each time one of its paragraphs is laid out
  uint8_t fontChanged;         // a replacement changed fonts in it; cleared when its chain is refitted
};

// ---- Creation and lifetime ---------------------------------------------------------------------
// A new box on the page: one line holding a paragraph mark in the paragraph style of the font and
// size (0 or less reads as 12), filled with empty lines 1.2 sizes apart down to the rectangle's
// bottom; TextAlign Start, CanGrow false with MinHeight 4, and an undo record. owner is kept in the
// first line. The first line, or NULL with the error (the page's lists as they were).
ZPTLine* zpPageAddTextGalley(ZPPage* page, const ZPRect* rect, ZPFont* font, float size, uint64_t owner);
// What a form field's appearance asks of a box: only these items are read.
struct ZPTLGalleyDesc {
  int32_t page;               // 0-based
  const ichar* text;          // zero-terminated; LF dropped, CR LF read as CR
  const char* fontName;       // a system font; NULL or empty: fontFile is loaded
  const char* fontFile;
  float size;
  const ZPColour* fill;       // either may be NULL
  const ZPColour* stroke;
  ZPRect rect;                // page space
  uint8_t align;              // 'L', 'C', 'R', 'F' ...
  uint8_t vAlign;             // 'T', 'M', 'B', 'F'
  ZPFont* font;               // when set, the box's font (fontName and fontFile then unread)
  uint8_t detached;           // 1: the box is taken out of the page's display list and galley list
                              // (an appearance's text, which belongs to no page content)
};
// A box made from the description, its text inserted and reflowed; NULL with the error
// (DVK_ERR_NOT_AVAILABLE "Font %s not available" without the font).
ZPTextGalley* zpTLGalleyCreateFromDesc(ZPDoc* doc, const ZPTLGalleyDesc* desc);
// Makes the box of a line chain (the Text group around its first character, else a new one): it
// joins the head of the page's galley list with the id, is set up, has its decorations and break
// characters restored and sits in the display list. NULL with the error, the page as before.
ZPTextGalley* zpTLMakeGalley(ZPTLine* first, const ZPRect* rect, uint32_t id);
// An empty box for the stored galley dict of the id, filled with lines; NULL when the page's
// structure is not valid, the document has no dict of the id, or with the error.
ZPTextGalley* zpPageRestoreGalley(ZPPage* page, int32_t id);
// Gives an empty line that has a character buffer a paragraph mark (Times New Roman 12, or the
// best substitute) in the box's group, marked for reflow, with undo outside reflow. 0 or the error.
int zpTLAddParaMark(ZPTLine* line);
// A copy of the box with copies of its lines from pool, a new id and a copy of the attribute dict.
// With a document, a box without text is DVK_ERR_NO_SUCH_OBJECT "Cannot copy empty galley". NULL
// with the error.
ZPTextGalley* zpGalleyCopy(ZPDoc* doc, DVKChain* pool, ZPTextGalley* galley);
// Frees what the box owns beside its pool records: its lines' character buffers and its run-around
// profile.
void zpGalleyFree(ZPTextGalley* galley);

// ---- Attribute dict, stamps and vertical alignment --------------------------------------------
// The galley attribute dict of a text group: made (Type Galley, ID the galley id) and registered
// when missing; NULL for other visuals and for a box without a line or page.
ZPDict* zpGalleyGetAttribs(ZPVisual* group);
// An integer attribute; 0 when absent.
int32_t zpGalleyGetAttrInt(ZPTextGalley* galley, const char* key);
// The stamps (0 when off).
int32_t zpGalleyIsTextPlus(ZPTextGalley* galley);
int32_t zpGalleyIsCheckBox(ZPTextGalley* galley);
int32_t zpDocGalleyIsTextPlus(ZPDoc* doc, int32_t id);
// Stores 0, or with on a fresh stamp: the low 24 bits of the time shifted left 8 with a counter in
// the low 8 bits that counts stamps made within one second; the page counts an edit. 0 or the error.
int zpGalleySetAttrStamp(ZPTextGalley* galley, const char* key, int on);
// Typewriter box: only a change is stored; then every line of the box gets fitting state 1.
int zpGalleySetTextPlus(ZPTextGalley* galley, int on);
int zpGalleySetCheckBox(ZPTextGalley* galley, int on);
// The seconds stamps are made from (tests give a fixed clock); NULL restores the system's.
void zpGalleySetStampClock(int64_t (*clock)(void));
// 'T' for a name outside the table (and NULL); Top for a code outside it.
uint8_t zpGalleyVAlignFromName(const ZPName* name);
const char* zpGalleyVAlignToName(uint8_t code);
// The chain's code (its first box's); 'T' for NULL.
uint8_t zpGalleyGetVAlign(ZPTextGalley* galley);
// Sets the code on every box of the chain and marks their lines for reflow: 1 when it changed, 0
// when not.
int zpGalleySetVAlign(ZPTextGalley* galley, uint8_t code);
// The stored Overset boolean.
int zpGalleyGetOversetFlag(ZPTextGalley* galley);
int zpGalleySetOversetFlag(ZPTextGalley* galley, int on);

// ---- Galley queries ----------------------------------------------------------------------------
// 1 when any line of the box holds characters.
int zpGalleyHasLines(ZPTextGalley* galley);
int zpGalleyIsEmpty(ZPTextGalley* galley);
// The locked flag, for a box whose first line holds characters.
int zpGalleyIsLocked(ZPTextGalley* galley);
// Whether the box has lines with characters that do not fit.
int zpGalleyIsOverset(ZPTextGalley* galley);
// True for NULL.
int zpGalleyIsRemoved(ZPTextGalley* galley);
// The page's galley list (first box), NULL until built.
ZPTextGalley* zpPageGetGalleyList(ZPPage* page);
// The group visual of a text line.
ZPVisual* zpTLGetGroup(ZPTLine* line);
// First line of a text-group visual; NULL for other visuals.
ZPTLine* zpVisualGetTLine(ZPVisual* visual);
// Last line of the box; last line of the box that holds characters.
ZPTLine* zpGroupGetEndLine(ZPTextGalley* galley);
ZPTLine* zpGroupGetLastLine(ZPTextGalley* galley);
ZPVisual* zpGalleyGetFirstChar(ZPTextGalley* galley);
ZPPage* zpGalleyGetPage(ZPTextGalley* galley);
// Distinct boxes of the line's chain (only those on page pageIndex unless -1, only TextPlus boxes
// when asked) into *out (free()); the count. NULL and 0 when none.
int32_t zpTLGetGalleys(ZPTLine* line, int32_t pageIndex, int textPlusOnly, ZPTextGalley*** out);
ZPTextGalley** zpTLGetGalleysAll(ZPTLine* line, int32_t pageIndex, int32_t* count);
// The box that holds a visual (a group's first leaf, then up to the first Text group).
ZPTextGalley* zpPageGetTextGroupOf(ZPPage* page, ZPVisual* visual);
// The box before it in the page's galley list; NULL at the head.
ZPTextGalley* zpPageGetPrevTextGroup(ZPTextGalley* galley, ZPPage* page);
// First group of kind Text met depth-first from the visual.
ZPTextGalley* zpFindTextGroup(ZPPage* page, ZPVisual* first);
// Bounds of the box through its page's quad space.
void zpGroupGetBBox(ZPTextGalley* galley, ZPRect* out);
void zpVisualGetRect(ZPVisual* visual, ZPRect* out);
void zpVisualCopyQuad(ZPVisual* visual, ZPQuad* out);
ZPQuad* zpGalleyGetSavedQuad(ZPTextGalley* galley);
// 1-based position of the box's last line that holds characters; 0 when none.
int32_t zpGalleyGetLastLineIndex(ZPTextGalley* galley);
int32_t zpGalleyCountLines(ZPTextGalley* galley);
// Lines holding characters from the box's first line to the chain's end.
int32_t zpGalleyCountChainText(ZPTextGalley* galley);
int zpTLChainHasLine(ZPTLine* line, ZPTLine* other);
int zpTLChainHasGalley(ZPTLine* line, ZPTextGalley* galley);
// No line follows the box.
int zpGalleyIsLastBox(ZPTextGalley* galley);
// Changes of box walking the chain from its first line, starting from the line's box (0 for a
// chain of one box).
int32_t zpTLCountBoxes(ZPTLine* line);
// Characters of the box that are neither control marks nor tabs.
int32_t zpGalleyCountTextChars(ZPTextGalley* galley);
// Whether the box holding the visual has a character that is not a control mark, or a tab.
int zpGalleyHasVisibleText(ZPPage* page, ZPVisual* visual);
void zpGalleySetVisited(ZPTextGalley* galley, int32_t mark);
void zpGalleySetReplaced(ZPTextGalley* galley, int32_t mark);
void zpGalleySetLineState(ZPTextGalley* galley, int32_t state);
// Width of the box's quad in its own turned frame.
float zpGalleyGetWidth(ZPTextGalley* galley);
// The box's quad with its bottom edge raised by a fifth of its last line's height.
void zpGalleyGetRunaroundQuad(ZPQuad* out, ZPTextGalley* galley);
int zpGalleyIsInDisplayList(ZPTextGalley* galley);

// ---- Stored galleys ----------------------------------------------------------------------------
// Bounds, quad, VAlign, NextID, PrevID and TS from the stored dict of the box's id. 0; a box with
// no stored dict keeps what it has.
int zpGalleyLoadAttribs(ZPTextGalley* galley);
// With the stored Overset on, the box's lines from the first one written invisible (not the
// first line) to its end are clipped away again and the tidy count rises. 0.
int zpGalleyRestoreOverset(ZPTextGalley* galley);
// Puts back the break characters, hyphens and tab trailers that the marks on the lines' first
// characters record. 0 when no character carries one.
int zpGalleyRestoreBreaks(ZPTextGalley* galley);
// Removes line feeds and reads CR LF as CR, in place.
void zpTextNormaliseBreaks(ichar* text);

// ---- Chains ------------------------------------------------------------------------------------
// Cuts the previous and next links of a galley chain that lead to galleys of other groups.
void zpTLCutForeignLinks(ZPTLine* first);
// Marks the page edited when needed, the enclosing forms modified, and releases the chain's line
// data. 0.
int zpTLReleaseGalleyChain(ZPTLine* first);
// Page of the galley that the chain's PrevID (else NextID) names; -1 when none, when it is the
// line's own page, or when the document's saved structure is not valid.
int32_t zpTLGetLinkedPage(ZPTLine* line);
// Whether the text engine has marked the line against taking the attributes of a cut-off line.
int zpTLKeepsParaAttribs(ZPTLine* line);

// ---- Layout steps ------------------------------------------------------------------------------
int zpTLFinishNewLines(ZPTLine* first);
int zpTLCreateTabs(ZPTLine* first);
int zpTLDetectLists(ZPTLine* first);

// ---- Nearest line ------------------------------------------------------------------------------
struct ZPTLNearest {
  ZPTLine* line;
  float distance;
};
void zpTLNearestInit(ZPTLNearest* list);
void zpTLCollectNearest(ZPTLNearest* list, ZPPage* page, ZPTLine* first, ZPPoint point, float distance);
// Whether the line lies within distance of (x, y).
int zpTLLineNearPoint(ZPTLine* line, ZPPage* page, float x, float y, float distance);

// ---- Galleys as groups and character queries the display list uses ---------------------------
// Calls fn for every character of the galley's lines in text order; a non-zero result stops the
// walk and is returned.
int zpGalleyEnumChars(ZPTextGalley* galley, int (*fn)(ZPVisual* c, void* data), void* data);
// Marks every line of the box for layout.
void zpGalleyMarkDirty(ZPTextGalley* galley);
// Cuts the box out of its text flow the way zpGalleyUnlinkFromChain does (its neighbours join,
// the paragraphs it leaves are closed, undo records first), adding the boxes of the remaining flow
// to the thread's galley-unlink area. A box without neighbours and a removed box are left as they
// are. 0 or the failed step's code.
int zpGalleyUnlink(ZPTextGalley* galley);
// Appends box b, cut out of its own flow, to the end of a's chain: the empty lines after the text
// of the chain's last box go to that box's spare list and its last line with text runs on into b's
// first line; the chain is marked for reflow. When either chain fits its text automatically, the
// joined chain keeps the fitting of a's first box (else b's), both are laid out unscaled first and
// the joined chain is laid out and fitted again. The chain's first line; NULL when b is in a's chain
// already, when the boxes belong to different documents, or on an error of the layout.
ZPTLine* zpGalleyLinkTo(ZPTextGalley* a, ZPTextGalley* b);
