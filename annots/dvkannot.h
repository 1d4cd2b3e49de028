// The editor's annotation items: the regions the editor marks on pages for its own use (image,
// table, area, crop, zone and order boxes, snapshots) and the links (GoTo, GoToR, URI, Launch),
// each stored in the file as a Link annotation. The editor document keeps one list of them, read
// from the pages when first needed, with the run context's crop boxes joined behind a separator.
// Also the outline and article counts the document object uses.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/range.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct HyperSrc;
struct Runway;
struct ZPDict;
struct ZPDoc;
struct ZPName;

// Kinds of item (the S of the annotation's action for a box; "Link" for the four link actions).
#define DVK_ANNOT_KIND_LINK "Link"
#define DVK_ANNOT_KIND_IMAGE_BOX "Dravik Image Box"
#define DVK_ANNOT_KIND_TABLE_BOX "Dravik Table Box"
#define DVK_ANNOT_KIND_AREA_BOX "Dravik Area Box"
#define DVK_ANNOT_KIND_CROP_BOX "Dravik Crop Box"
#define DVK_ANNOT_KIND_ZONE_BOX "Dravik Zone Box"
#define DVK_ANNOT_KIND_ORDER_BOX "Dravik Order Box"
#define DVK_ANNOT_KIND_SNAPSHOT "Snapshot"

enum { DVK_ANNOT_LABEL_SIZE = 100, DVK_ANNOT_TARGET_SIZE = 513 };

// One item, allocated zero-filled. A NULL kind marks a separator: its next is the first item of a
// list another owner keeps.
struct DVKAnnot {
  ZPName* kind;               // box kind, "Snapshot" or "Link"; NULL for a separator
  ZPName* action;             // a Link item's action kind (GoTo, GoToR, URI, Launch); NULL otherwise
  ZPRect rect;                // the box on the page
  DVKPageRange pages;         // the pages the item applies to
  char label[DVK_ANNOT_LABEL_SIZE];   // written as the annotation's IID
  ZPDict* annot;              // the item's annotation; NULL until written to a page
  int32_t count;              // reported by dvkAnnotListFind; nothing here sets it
  char target[DVK_ANNOT_TARGET_SIZE]; // URI link: its address; Launch link: its file
  float destLeft, destTop;    // XYZ position; left and top of a FitR rectangle
  float destRight, destBottom;  // right and bottom of a FitR rectangle
  float zoom;                 // XYZ zoom
  int32_t pageNum;            // index of the page the item lies on
  int32_t targetPage;         // a GoTo link's target page index
  int32_t fit;                // a GoTo link's destination: 2 XYZ, 3 FitR, anything else Fit
  DVKAnnot* next;
};

// ---- Making and changing items -------------------------------------------------------------------
// A new item of kind (interned) over box, for pages first..last. NULL with 4 "No room for annots".
DVKAnnot* dvkAnnotNew(const char* kind, const ZPRect* box, int32_t first, int32_t last);
// A new zero-filled item; NULL with 4 "No room for annots".
DVKAnnot* dvkAnnotAlloc();
// A new item of a kind text dvkAnnotKindIsValid accepts (else 14 "Unknown annotation type '%s'"),
// over the pages of rangeText (1-based, dvkRangeParse; its failure gives NULL) and box.
DVKAnnot* dvkAnnotCreate(const char* kindText, const char* rangeText, const ZPRect* box);
// Copies box and range (each when given) into the item; "GoTo", "GoToR", "URI" and "Launch" make
// it a Link item of that action, any other text its kind (the action kept).
void dvkAnnotSet(DVKAnnot* item, const char* kindText, const DVKPageRange* range, const ZPRect* box);
// A new range from rangeText (NULL keeps it; a parse failure returns its code) and a new box (NULL
// keeps it); the kind stays. 15 "not a valid annot fit for alteration." for a NULL item.
int dvkAnnotAlter(DVKAnnot* item, const char* rangeText, const ZPRect* box);
// Keeps at most 99 bytes of text as the label (written as IID by dvkAnnotWriteToPage).
void dvkAnnotSetLabel(DVKAnnot* item, const char* text);
// A GoTo link's target: the page the link lies on, the target page and the fit (2 XYZ with point
// and zoom, 3 FitR with rect). Nothing for a NULL item.
void dvkAnnotSetTarget(DVKAnnot* item, int32_t pageNum, int32_t targetPage, int32_t fit);
void dvkAnnotSetTargetXYZ(int32_t pageNum, int32_t targetPage, DVKAnnot* item, const ZPPoint* point, float zoom,
                          int32_t fit);
void dvkAnnotSetTargetRect(DVKAnnot* item, int32_t pageNum, int32_t targetPage, const ZPRect* rect);
void dvkAnnotSetPageNum(DVKAnnot* item, int32_t pageNum);
int32_t dvkAnnotGetPageNum(const DVKAnnot* item);  // 0 for NULL

// ---- Reading items -------------------------------------------------------------------------------
// Copies out (each when asked) the kind text, the box, the range and the Flags of the item's
// annotation action (0 without an annotation).
void dvkAnnotGetInfo(DVKAnnot* item, const char** kind, ZPRect* box, const DVKPageRange** range,
                     int32_t* linkFlags);
ZPDict* dvkAnnotGetDict(DVKAnnot* item);         // item must exist
ZPDict* dvkAnnotGetDictChecked(DVKAnnot* item);  // NULL for NULL
const DVKPageRange* dvkAnnotGetRange(DVKAnnot* item);
const ZPRect* dvkAnnotGetBBox(DVKAnnot* item);
// The kind text; NULL for a separator and for NULL.
const char* dvkAnnotGetKind(const DVKAnnot* item);
// A Link item's action kind; NULL otherwise.
const char* dvkAnnotGetActionName(DVKAnnot* item);
// The kind of a box item (any kind but "Link" and "Snapshot"); NULL otherwise.
const char* dvkAnnotGetBoxKind(DVKAnnot* item);
// One of the eleven kind texts (the seven item kinds and the four link actions).
bool dvkAnnotKindIsValid(const char* kindText);
// Whether the action kind of the item's annotation is GoTo, URI, Launch or an image, table, zone or
// crop box (not GoToR, area, order or snapshot); false for NULL or an item without annotation.
bool dvkAnnotIsLinkOrBoxItem(DVKAnnot* item);

// ---- Lists ---------------------------------------------------------------------------------------
DVKAnnot* dvkAnnotListPrepend(DVKAnnot* list, DVKAnnot* item);
// The list without item, which is unlinked, not freed (unchanged when item is NULL or not in it).
DVKAnnot* dvkAnnotListRemove(DVKAnnot* list, DVKAnnot* item);
// From item on, the first item with a kind whose range covers page of a document of pageCount pages
// and whose kind is kindText (any for NULL); its box and count into the outputs (either may be
// NULL). Continue from dvkAnnotGetNext of the item found. NULL when none.
DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kindText, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count);
// The next item, skipping one separator; NULL at the end or for NULL.
DVKAnnot* dvkAnnotGetNext(DVKAnnot* item);
// list with a separator leading to other appended (the separator is the head of an empty list).
// Out of memory: 4 "dvkAnnotJoinLists" and list unchanged; otherwise the error slot is cleared.
DVKAnnot* dvkAnnotJoinLists(DVKAnnot* list, DVKAnnot* other);
// Frees the items up to and including the first separator, leaving what follows to its owner.
void dvkAnnotListFree(DVKAnnot* list);
// Frees one item; its next.
DVKAnnot* dvkAnnotFreeHead(DVKAnnot* item);

// ---- Documents -----------------------------------------------------------------------------------
// The document's list when it has one; otherwise its items as read from its pages, followed with
// the Full Page Render Zone feature by an image box over each page. NULL with the error of the
// failing step (NULL with no error: no items).
DVKAnnot* dvkAnnotAddFullPageBox(DVKDoc* doc);
// The items of every page of zpDoc, the last annotation of the last page first; pages that cannot
// be read are skipped. Progress through the run's progress object.
DVKAnnot* dvkDocReadAnnotItems(DVKDoc* doc, Runway* run, ZPDoc* zpDoc);
// Makes (or, for an item that has one, refreshes) the item's annotation: rectangle, action and
// target, Flags and End, IID, and the hyperlink source of the annotation. 0 or the error code.
int dvkAnnotWriteToPage(DVKDoc* doc, DVKAnnot* item);
// Puts the item at the head of the document's list unless it is in it or in the crop-box list.
void dvkDocAddAnnotItem(DVKDoc* doc, DVKAnnot* item);
// Unlinks the item from the document's list when it is there, drops the hyperlink source of its
// annotation and frees it; the annotation itself is not touched.
void dvkDocRemoveAnnotItem(DVKDoc* doc, DVKAnnot* item);
// The first item, following every link (separators included), whose annotation is dict; NULL.
DVKAnnot* dvkDocFindAnnotItem(DVKDoc* doc, ZPDict* dict);

// ---- Outline -------------------------------------------------------------------------------------
// Counts the outline items (0 when there is none). 0 or an error code (a loop in the outline
// gives 42 "Outline loop").
int dvkDocCountOutlineItems(DVKDoc* doc, int32_t* count);
// The outline items in reading order (none for a document without an outline). 0 or an error
// code (a loop in the outline gives 42 "Outline loop").
int dvkDocGetOutlineItems(DVKDoc* doc, std::vector<ZPDict*>* items);

// ---- Articles ------------------------------------------------------------------------------------
// Number of article threads (entries of the catalog's Threads array); 0 for none or NULL.
int32_t zpDocGetThreadCount(ZPDoc* doc);
