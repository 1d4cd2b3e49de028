// Parsed annotations of a page: the records the view, the renderer and the save path work on. One
// record per markup or comment annotation of the page's Annots (links, popups and widgets are not
// parsed), in Annots order, built on first request and freed with the page.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPPoint;
struct ZPVisual;

// Annotation kinds: codes of the Subtype names. Code 9 is not used; any other Subtype is 0.
enum : uint8_t {
  ZPANNOT_NONE = 0,
  ZPANNOT_TEXT = 1,
  ZPANNOT_LINK = 2,
  ZPANNOT_FREETEXT = 3,
  ZPANNOT_SQUARE = 4,
  ZPANNOT_INK = 5,
  ZPANNOT_CIRCLE = 6,
  ZPANNOT_LINE = 7,
  ZPANNOT_POLYGON = 8,
  ZPANNOT_POPUP = 10,
  ZPANNOT_WIDGET = 11,
  ZPANNOT_HIGHLIGHT = 12,
  ZPANNOT_STAMP = 13,
  ZPANNOT_STRIKEOUT = 14,
  ZPANNOT_UNDERLINE = 15,
  ZPANNOT_CARET = 16,
  ZPANNOT_SQUIGGLY = 17,
};

// Annotation flags (the F entry) that decide whether an annotation is drawn.
enum : uint32_t {
  ZPANNOT_FLAG_INVISIBLE = 1,
  ZPANNOT_FLAG_HIDDEN = 2,
  ZPANNOT_FLAG_PRINT = 4,
  ZPANNOT_FLAG_NOROTATE = 16,
  ZPANNOT_FLAG_NOVIEW = 32,
};

enum { ZPANNOT_DATE_SIZE = 100, ZPANNOT_ICON_SIZE = 1024, ZPANNOT_POOL_BLOCK = 16384 };

// One appearance of a record. The list's coordinates are relative to the bottom-left corner of the
// annotation rectangle.
struct ZPAnnotAppearance {
  ZPVisual* list;     // head of the display list, NULL when none
  ZPRect box;         // bounds of the list (for standard Text icons the icon box)
  DVKChain* pool;     // holds the list's visuals; owned
  uint32_t changed;   // normal slot only: the stream must be rewritten at save
};

// A parsed annotation (allocation tag "Annot Item", zero-filled).
struct ZPAnnot {
  uint8_t kind;
  ZPRect rect;                   // current rectangle in page space
  ZPRect parsedRect;             // as parsed
  uint32_t flags;                // the annotation flags (F)
  ZPDict* dict;                  // the annotation dictionary; not owned
  uint8_t open;
  ichar* title;                  // T; owned, NULL when absent
  ichar* contents;               // Contents, line ends as CR; owned
  ichar* subject;                // Subj; owned
  char date[ZPANNOT_DATE_SIZE];  // M as PDF date text; cut to 99 bytes
  char icon[ZPANNOT_ICON_SIZE];  // icon name of a Text annotation, stamp name of a Stamp
  ZPRect popupRect;
  ZPDict* popupDict;             // not owned
  ZPAnnotAppearance normal;
  ZPAnnotAppearance down;
  float colour[3];               // R, G, B in 0..1 (from C)
  float parsedColour[3];
  uint8_t hasColour;             // C is present (an empty C counts: black)
  uint32_t iconDirty;
  int32_t page;                  // 0-based page index
  float scaleX;                  // 1.0 when allocated; within 0.0005 of 0 counts as 1
  float scaleY;
  float parsedOpacity;           // what the stored appearance already carries
  float opacity;                 // the wanted opacity
  ZPAnnot* next;
};

// ---- List and lookup ---------------------------------------------------------------------------
// The first record of the page, parsing the page's annotations first when it has no list yet; NULL
// for a NULL page or a page without parsed annotations.
ZPAnnot* zpPageGetAnnotList(ZPPage* page);
// Builds the page's list once (nothing when it has one already); 0.
int zpPageParseAnnots(ZPPage* page);
ZPAnnot* zpPageFindAnnot(ZPPage* page, ZPDict* dict);
// Appends at the end of the page's list (next cleared); 0.
int zpPageAppendAnnot(ZPPage* page, ZPAnnot* annot);
// Unlinks the record (and frees it when mode is 1); 0, also when it is not in the list.
int zpPageRemoveAnnot(ZPPage* page, ZPAnnot* annot, int mode);
// Index of the first page whose Annots holds dict (by identity), -1 when none.
int32_t zpDocFindAnnotPage(ZPDoc* doc, ZPDict* dict);

// ---- Record life -------------------------------------------------------------------------------
// A zero-filled record with scales 1.0; NULL and error 4 "No room for annots".
ZPAnnot* zpAnnotNew();
void zpAnnotFree(ZPAnnot* annot);
// Frees a record and every record after it; NULL is ignored.
void zpAnnotListFree(ZPAnnot* list);
// One annotation dictionary into a new record whose next is next; NULL on failure (next untouched).
ZPAnnot* parseTextAnnot(ZPPage* page, ZPDict* dict, ZPAnnot* next, uint8_t kind);

// ---- Queries -----------------------------------------------------------------------------------
void zpAnnotGetInfo(ZPAnnot* annot, ZPRect* rect, ichar** title, ichar** subject, ichar** contents, char** date,
                    uint8_t* open, ZPRect* popupRect);
const char* zpAnnotGetIcon(ZPAnnot* annot);
ZPDict* zpAnnotGetDict(ZPAnnot* annot);
ZPAnnotAppearance* zpAnnotGetAppearance(ZPAnnot* annot);
ZPAnnotAppearance* zpAnnotGetDownAppearance(ZPAnnot* annot);
ZPVisual* zpAnnotGetVisList(ZPAnnot* annot);
void zpAnnotSetVisList(ZPAnnot* annot, ZPVisual* list);
float* zpAnnotGetColourRef(ZPAnnot* annot);
int zpAnnotHasPopup(ZPAnnot* annot);
int zpAnnotIsRotated(ZPAnnot* annot);
// The fill colour of the first filling (not clipping) path of the normal list as RGB, *found 1; black
// and 0 when there is none, and nothing written for a Text annotation.
void zpAnnotGetFillColour(ZPAnnot* annot, float rgb[3], int* found);
// The stroke colour and width of the last stroking path of the normal list, or the fill colour of
// the first filled text before it (ending the walk); black, width 1 and *found 0 when none. A Text
// annotation gives *found 0 and writes nothing else.
void zpAnnotGetStrokeColour(ZPAnnot* annot, float rgb[3], int* found, float* width);
// 1 when the point lies on a visual of the normal list, placed at the rectangle.
int zpAnnotHitTest(ZPPage* page, ZPAnnot* annot, const ZPPoint* point);
// Whether the annotation is shown on screen: not Hidden, not NoView, and its optional content on.
int zpAnnotIsViewable(ZPPage* page, ZPAnnot* annot);

const char* zpAnnotKindName(uint8_t kind);
// The fixed box of a standard Text icon (Note, Comment, Help, Insert, Key, NewParagraph,
// Paragraph), in points; false for any other name.
bool zpAnnotStandardIconSize(const char* name, float* width, float* height);
uint8_t zpAnnotKindFromName(const char* name);
uint8_t zpAnnotGetKind(ZPDict* dict);
int zpAnnotKindIsShape(uint8_t kind);
// Kinds parsed into records: every named kind but Link, Popup and Widget.
int zpAnnotKindIsParsed(uint8_t kind);
