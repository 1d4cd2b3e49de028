// Annotation dictionaries of a page: the page's Annots array, new annotation dictionaries, the
// entries every kind shares (Subtype, rectangle, colours, border, texts, icon, private item label
// and render settings), the list summary and the enclosing quad of a text markup; and link
// annotations with their actions (zpannot_link.cpp).
//
// Annots entries may be references or direct dictionaries; both are accepted everywhere. Failures
// are recorded (dvkErrorSet) and their code returned, or NULL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPAnnot;
struct ZPPage;
struct ZPVisual;

// The arrow heads of a line path of an Arrows group, taken off before its geometry changes and
// made again after it (annots/zparrow). Both give 0.
int zpArrowRemoveHeads(ZPPage* page, ZPVisual* path);
int zpArrowAddHeads(ZPPage* page, ZPVisual* path);

// ---- The page's Annots array ---------------------------------------------------------------------
// Entries of Annots; 0 when there is none (or it is no array), and when the page dictionary belongs
// to a document other than the page's own.
int32_t zpPageGetAnnotCount(ZPPage* page);
// The annotation dictionary at index (a reference loaded); NULL without an error when the entry is
// no dictionary or there is no Annots; 19 "Array index out of bounds" outside 0..count-1.
ZPDict* zpPageGetAnnot(ZPPage* page, int32_t index);
// Appends a reference to the indirect dictionary, making Annots when missing. 0 (no change) for
// NULL; 24 for a direct dictionary, which has no object to refer to.
int zpPageAddAnnot(ZPPage* page, ZPDict* dict);
// Removes the entry at index; a referenced object goes too unless keep. 0 when there is no Annots;
// 19 "Index for zpPageDeleteAnnot" outside 0..count-1.
int zpPageDeleteAnnot(ZPPage* page, int32_t index, int keep);
// Removes every entry and the objects they refer to.
void zpPageDeleteAnnots(ZPPage* page);
// The first entry that refers to the dictionary's object or is the dictionary; -1 when none.
int32_t zpPageGetAnnotIndex(ZPPage* page, ZPDict* dict);

// ---- New dictionaries ----------------------------------------------------------------------------
// A new indirect annotation dictionary of the kind (the kind codes of the parsed annotations: 1
// Text, 2 Link, 3 FreeText, 4 Square ...) with Type, Subtype, Rect and F (28 for Text and Popup, 4
// for the others, none for Link). With popupRect a Popup annotation (Parent, F 28, Open) is made,
// entered into the page's Annots and named under Popup; the new dictionary itself is not entered.
// NULL on failure.
ZPDict* zpAnnotCreateDict(ZPDoc* doc, ZPPage* page, const ZPRect* rect, const ZPRect* popupRect, int open,
                          uint8_t kind);
// A new Rect array of four reals (left, bottom, right, top).
int zpAnnotNewRect(ZPDoc* doc, ZPDict* dict, const ZPRect* rect);

// ---- Entries every kind has ----------------------------------------------------------------------
ZPName* zpAnnotGetSubtype(ZPDict* dict);  // NULL when absent
bool zpAnnotIsText(ZPDict* dict);
// Writes R when the dictionary has it (an article bead), else Rect (made when missing).
int zpAnnotSetRect(ZPDict* dict, const ZPRect* rect);
// Reads R, else Rect, normalised (a file may give any two opposite corners). 0; or the error with
// the rectangle untouched: 34 when neither exists, 12 for an array that is not four numbers, 24
// for a number that is not finite.
int zpAnnotGetRect(ZPDict* dict, ZPRect* rect);
// Writes C (stroke non-zero) or IC as three reals, reusing an array of three or more.
int zpAnnotSetColour(ZPDict* dict, float r, float g, float b, int stroke);
// The colour C as RGB in 0..1: three numbers as they are, one a grey, four CMYK; 0, 0, 0 with
// status 0 when C is absent or empty (no colour). 12 "Array too short for annot colour" for two
// numbers, 12 for any other malformed C.
int zpAnnotGetColour(ZPDict* dict, float* r, float* g, float* b);
// The third element of Border (a real truncated, anything else 1) and whether a dash array follows;
// both 0 without Border. 35 "zpAnnotSetBorderWidth: Not an annot" for NULL.
int zpAnnotGetBorderWidth(ZPDict* dict, int32_t* width, int* dashed);
// Sets the third element of Border, dropping a dash array ([0 0 width] when there is no Border).
int zpAnnotSetBorderWidth(ZPDict* dict, int32_t width);
// Contents as new 16-bit text (caller frees); NULL when absent.
ichar* zpAnnotGetContents(ZPDict* dict);
// A terminated copy of the bytes of T (caller frees); NULL when absent.
char* zpAnnotGetTitle(ZPDict* dict);
// T as new 16-bit text (caller frees); NULL when absent.
ichar* zpAnnotGetTitleIStr(ZPDict* dict);
// Stores a text string under key, from UTF-8 text when given, else from wideText; both NULL remove
// the key. 0 with no change for a NULL document or dictionary.
int zpAnnotSetString(ZPDoc* doc, ZPDict* dict, const char* text, const ichar* wideText, const char* key);
int zpAnnotRemoveKey(ZPDict* dict, const char* key);
int zpAnnotSetOpen(ZPDict* dict, int open);
// Writes Name (and removes NM), or removes Name for NULL.
int zpAnnotSetIconName(ZPDoc* doc, ZPDict* dict, const char* name);
// The private item label IID: empty or NULL removes it.
int zpAnnotSetIID(ZPDict* dict, const char* label);
char* zpAnnotGetIID(ZPDict* dict);  // caller frees; NULL when absent
// The private render settings of an image box.
int zpAnnotSetRenderSettings(ZPDict* dict, int32_t format, int32_t depth, int32_t rez, int32_t transparent);
// Reads each setting present into its out-argument (NULL ones skipped); found 1 when one was read.
int zpAnnotGetRenderSettings(ZPDict* dict, int32_t* format, int32_t* depth, int32_t* rez, int32_t* transparent,
                             int* found);

// ---- Icons of Text annotations -------------------------------------------------------------------
// Room for any icon name and its terminator (a name has at most 255 characters).
enum { ZPANNOT_ICON_NAME_SIZE = 256 };
// The icon name into out (size bytes, cut to fit): "Note" without Name, a stamp's "SB"/"SH" prefix
// dropped; empty for NULL.
void zpAnnotGetIconName(ZPDict* dict, char* out, size_t size = ZPANNOT_ICON_NAME_SIZE);
// Note 1, Comment 2, Help 3, Insert 4, Key 5, NewParagraph 6, Paragraph 7; any other name 1.
int zpAnnotIconIndexFromName(const char* name);
int zpAnnotGetIconIndex(ZPDict* dict);
// A Text annotation without Name or with one of the seven names.
bool zpAnnotHasStandardIcon(ZPDict* dict);

// ---- Texts for lists and geometry ----------------------------------------------------------------
// One line for the annotation list: "Kind: " (with withKind, or the stamp name of a Stamp with
// stampName), then the link target or Contents, control characters removed; the Subtype alone when
// nothing else. New text (caller frees); NULL for NULL or without Subtype.
ichar* zpAnnotGetSummary(ZPDict* dict, int withKind, int stampName);
// Removes every character below 32 in place.
void istrRemoveControls(ichar* text);
// The quad enclosing a text markup's QuadPoints (kinds 12, 14, 15, 17: each group of eight numbers
// upper-left, upper-right, lower-left, lower-right, or counter-clockwise from lower-left as some
// producers write them); for other kinds, without QuadPoints, or with fewer than eight numbers, the
// quad of rect. Groups with a number that is not finite are skipped.
void zpAnnotGetMarkupQuad(ZPDict* dict, uint8_t kind, const ZPRect* rect, ZPQuad* quad);
// The same for a parsed annotation, from its dictionary, kind and rectangle.
void zpAnnotGetQuadRects(ZPAnnot* annot, ZPQuad* quad);

// ---- Links and their actions (zpannot_link.cpp) --------------------------------------------------
// New Link dictionary (indirect): Type, Subtype Link, C [0 0 0], H /I, Border [0 0 1] and Rect;
// not entered into any Annots. NULL on failure.
ZPDict* zpPageCreateLinkAnnot(ZPDoc* doc, const ZPRect* rect);
// A new indirect action dictionary with S kindName, stored under A (replacing an earlier one).
ZPDict* zpAnnotAddAction(ZPDict* dict, const char* kindName);
// URI of the action; an address without "://" or "mailto:" gets "http://" in front.
int zpAnnotSetURL(ZPDict* dict, const char* address);
char* zpAnnotGetURL(ZPDict* dict);  // caller frees; NULL without action or URI
bool zpAnnotHasURL(ZPDict* dict);
// F of the action (backslashes become slashes); F and UF of a file specification dictionary.
int zpAnnotSetFile(ZPDict* dict, const char* path);
// F of the action, or UF (else F) of its file specification; caller frees; NULL otherwise.
char* zpAnnotGetFile(ZPDict* dict);
bool zpAnnotHasFile(ZPDict* dict);
// The URL, else the file; caller frees.
char* zpAnnotGetLinkTarget(ZPDict* dict);
// NewWindow of the annotation: 0 absent, 1 true, 2 false.
int zpAnnotGetNewWindow(ZPDict* dict);
// 0 removes NewWindow, 1 writes true, anything else false.
void zpAnnotSetNewWindow(ZPDict* dict, int value);
// D of the action: [page /Fit], [page /XYZ left top zoom] (point: left, top), [page /FitR left
// bottom right top] (topLeft: left, top; bottomRight: right, bottom). targetPage is 0-based; 19 for
// a page outside the document. 0 and no change for a NULL document.
int zpAnnotSetGoToFit(ZPDoc* doc, ZPDict* dict, int32_t targetPage);
int zpAnnotSetGoToXYZ(ZPDoc* doc, ZPDict* dict, int32_t targetPage, const ZPPoint* point, float zoom);
int zpAnnotSetGoToFitR(ZPDoc* doc, ZPDict* dict, int32_t targetPage, const ZPPoint* topLeft,
                       const ZPPoint* bottomRight);
// S of the link's action, GoTo for a Dest without action; NULL with the error otherwise.
ZPName* zpAnnotGetActionType(ZPDict* dict);
// GoTo, GoToR, URI, Launch or one of the editor's box kinds.
bool zpAnnotIsLinkOrBox(ZPDict* dict);
// The link or box annotation that covers most (over half) of rect; the first of equals; NULL.
ZPDict* zpPageFindAnnotAt(ZPPage* page, const ZPRect* rect);
