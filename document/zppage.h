// Pages: the reference-counted page record, the page map of a document built from its Pages tree,
// taking and releasing pages, parsing their contents, page boxes, rotation and resources.
//
// Pages are taken with zpDocGetPage and given back with zpPageRelease, one release per take. The
// content stream is interpreted only when the display list is first needed (zpPageLoadContents).
#pragma once
#include <cstdint>
#include <cstdio>
#include "pdf/zpfobject.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKChain;
struct ZPAcroForm;
struct ZPAnnot;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPPage;
struct ZPParseContext;
struct ZPSelect;
struct ZPTextGalley;
struct ZPVisual;

enum {
  ZPPAGE_PATH_SIZE = 512,
  ZPPAGE_VIS_POOL_BLOCK = 262144,
  ZPPAGE_GALLEY_POOL_BLOCK = 16384,
  ZPPAGE_RESNAME_POOL_BLOCK = 16384,
};

// The page record: one zero-filled allocation; the layers above hang their parts on it.
struct ZPPage {
  int32_t index;                      // 0-based page number
  ZPDoc* doc;                         // owning document, borrowed
  ZPDict* dict;                       // the page object, in the document's pool
  ZPDict* resources;                  // the page's own /Resources (created on load when missing); in
                                      // the document's pool
  ZPArray* gidArray;                  // private GIDArray, in the document's pool; NULL when absent
  ZPArray* fidArray;                  // private FIDArray, in the document's pool; NULL when absent
  ZPRect mediaBox;
  ZPRect cropBox;                     // inside mediaBox after load
  int32_t bleedPresent;
  ZPRect bleedBox;                    // cropBox when absent
  int32_t trimPresent;
  ZPRect trimBox;                     // cropBox when absent
  uint8_t quarterTurns;               // 0-3 from /Rotate
  DVKQuadSpace* quadSpace;            // owned
  ZPParseContext* parseContext;       // owned; target this page, memory visPool

  // The interpreter's and page writer's state (content/zpcontentstate.h): owned, made with the page
  // by the content layer's page hook, freed last with the page (it owns nothing); NULL without the
  // content layer.
  struct ZPContentState* run;

  uint8_t parsed;                     // contents interpreted (or given up)
  uint8_t tooComplex;                 // too many paths for the underline finder to look at
  uint8_t galleysBuilt;
  uint8_t ripState;
  uint32_t editCount;                 // edits since the last save or reload
  uint16_t placementCount;
  uint16_t styleCount;

  // Display list.
  ZPVisual* head;                     // the display list's sentinel (head->next is the first
                                      // visual): the content layer's, made with the page
  ZPVisual* lastVisual;               // append position, in visPool (the head when the list is empty)
  DVKChain* visPool;                  // owned; visuals and interpreter scratch memory
  DVKChain* galleyPool;               // owned

  ZPTextGalley* galleys;              // first galley, NULL until built; owned (freed with the page)
  struct ZPPageText* textPart;        // owned; the text layer's part (text/zppagetext.h), made on
                                      // first use
  DVKChain* resNamePool;              // owned; temporary resource map names
  int32_t refCount;
  ZPDict* writerDict;                 // content-writer state, in the document's pool
  uint32_t sourceObjId;               // packed id of the page this one was copied from
  struct ZPPageAnnots* annotsPart;    // owned; the annotation layer's part (annots/zppageannots.h),
                                      // made on first use
  int32_t renderTime;
  struct ZPPageContent* contentPart;  // owned; the content layer's part (content/zppagecontent.h),
                                      // made on first use
};

// ---- Page map ----------------------------------------------------------------------------------
typedef int (*ZPPageKidFn)(ZPDoc* doc, ZPObj* kid, void* user);
// Builds pageRefs from the catalog's Pages tree. 0, or DVK_ERR_NO_SUCH_OBJECT "Page Tree Missing
// from Dictionary".
int zpDocLoadPageMap(ZPDoc* doc);
// Calls the callback with a reference for each leaf of the Pages tree.
int zpDocEnumPages(ZPDoc* doc, ZPPageKidFn callback, void* user);
// Recursive walk with repair; nodeList (may be NULL) collects the packed references of the
// intermediate nodes.
int zpDocWalkPagesTree(ZPDoc* doc, ZPObj* node, DVKBuffer* nodeList, ZPPageKidFn callback,
                       int32_t walk, void* user);
int zpPageMapAddKid(ZPDoc* doc, ZPObj* kid, void* user);
// The page dictionary of page n of the map; NULL (DVK_ERR_OUT_OF_RANGE or DVK_ERR_NO_SUCH_OBJECT)
// when there is none.
ZPDict* zpDocGetPageDict(ZPDoc* doc, int32_t n);
// Replaces the Pages tree by one flat Pages dictionary made from the page map.
int zpDocRebuildPagesTree(ZPDoc* doc);

// ---- Page records ------------------------------------------------------------------------------
ZPPage* zpPageAlloc(ZPDoc* doc);
// A record (reference count 0) from a page dictionary of the document.
ZPPage* zpPageFromDict(ZPDoc* doc, ZPDict* dict, int32_t index);
// For a step that needs no more of a page without a record than its dictionary (the save's
// preparation): leaves the dictionary as making a record and letting it go would (the temporary
// resource keys and the structure mark removed) and gives its own Resources dictionary. NULL, the
// dictionary untouched, when making the record would do more (copy the inherited resources) or
// fail (a box that cannot be read, a dictionary of another document): the caller makes it then.
ZPDict* zpPageDictSettle(ZPDoc* doc, ZPDict* dict);
// A blank page record with a new page dictionary (MediaBox and CropBox 612 x 792).
ZPPage* zpPageCreate(ZPDoc* doc);
// Page n (0-based) with one more reference; NULL with DVK_ERR_OUT_OF_RANGE when out of range,
// DVK_ERR_NO_SUCH_OBJECT when its dictionary is missing.
ZPPage* zpDocGetPage(ZPDoc* doc, int32_t n);
// The loaded record without taking a reference.
ZPPage* zpDocGetLoadedPage(ZPDoc* doc, int32_t n);
// One reference less; 1 when the record was freed. An edited page stays loaded.
int zpPageRelease(ZPPage* page);
void zpPageAddRef(ZPPage* page);
void zpPageDropRef(ZPPage* page);
int32_t zpPageGetRefCount(ZPPage* page);
// Parses the contents when not yet parsed, holding a reference meanwhile.
int zpPageLoadContents(ZPPage* page);
int zpPageParseContents(ZPPage* page);
int zpPageIsParsed(ZPPage* page);
void zpPageDiscardContents(ZPPage* page);

int32_t zpPageGetIndex(ZPPage* page);
ZPDoc* zpPageGetDoc(ZPPage* page);
ZPDict* zpPageGetDict(ZPPage* page);
ZPDict* zpPageGetResources(ZPPage* page);
ZPArray* zpPageGetBeads(ZPPage* page);
int zpPageHasGalleys(ZPPage* page);
void zpPageSetGalleysBuilt(ZPPage* page, int flag);
uint32_t zpPageGetEditCount(ZPPage* page);
void zpPageSetEditCount(ZPPage* page, uint32_t count);
void zpPageClearEdited(ZPPage* page);
void zpPageSetEdited(ZPPage* page);
void zpPageCountPlacements(ZPPage* page);
uint16_t zpPageGetPlacementCount(ZPPage* page);
uint16_t zpPageGetStyleCount(ZPPage* page);
uint8_t zpPageGetRipState(ZPPage* page);
void zpPageSetRipState(ZPPage* page, uint8_t value);
int zpPageHasValidStructure(ZPPage* page);
void zpPageSetStructureValid(ZPPage* page, int flag);
// 19 random-name characters and a zero, stored once as the page's DVOID.
void zpPageGetObjectId(ZPPage* page, char* out20);
// Writes MediaBox, CropBox and a copy of the resources into the page dictionary.
int zpPageStoreBoxes(ZPPage* page);

// ---- Boxes, rotation and resources -------------------------------------------------------------
// First non-null value of key in the page dictionary or its ancestors (cycles end the walk).
ZPObj* zpPageGetInheritedAttr(ZPPage* page, const char* key);
// The same for a page dictionary of doc that has no record (NULL for a dictionary of another document).
ZPObj* zpPageDictInheritedAttr(ZPDoc* doc, ZPDict* dict, const char* key);
// 0; DVK_ERR_MISSING_KEY when absent; DVK_ERR_TYPE_CHECK not an array; DVK_ERR_SYNTAX not four
// items; or the number reader's error.
int zpPageReadBox(ZPPage* page, const char* name, ZPRect* out);
int zpPageDictReadBox(ZPDoc* doc, ZPDict* dict, const char* name, ZPRect* out);
ZPRect* zpPageGetMediaBox(ZPPage* page, ZPRect* out);
ZPRect* zpPageGetCropBox(ZPPage* page, ZPRect* out);
ZPRect* zpPageGetBleedBox(ZPPage* page, ZPRect* out);
ZPRect* zpPageGetTrimBox(ZPPage* page, ZPRect* out);
// The length of the page's unit in points (1/72 inch): its /UserUnit when that is a positive finite
// number, else 1. Boxes and content are in these units; only a picture of the page applies it.
double zpPageGetUserUnit(ZPPage* page);
void zpPageGetQuadSpace(ZPPage* page, DVKQuadSpace* out);
// Puts a new stream of before ahead of the page's content streams and one of after behind them
// (the Contents becomes an array). 0 or an error code; DVK_ERR_SYNTAX for a Contents array holding
// something other than streams.
int zpPageWrapContents(ZPPage* page, const char* before, const char* after);
int zpPageSetBox(ZPPage* page, const ZPRect* rect, const char* name);
int zpPageSetMediaBox(ZPPage* page, const ZPRect* rect);
int zpPageSetCropBox(ZPPage* page, const ZPRect* rect);
int zpPageSetCropAndMediaBox(ZPPage* page, const ZPRect* rect, int alsoMedia);
int zpPageWriteBoxArray(ZPPage* page, const char* name, const ZPRect* rect);
int zpPageSetAllBoxes(ZPPage* page, const ZPRect* rect);
// Resizes by fx, fy: mode 1 about the centre, mode 2 in the displayed orientation (quad space
// given), mode 0 with the content (the selection, when given, is scaled by the editing layer).
int zpPageResize(ZPPage* page, ZPSelect* select, float fx, float fy, int mode, const DVKQuadSpace* space,
                 int flags);
int32_t zpPageGetRotate(ZPPage* page);
int zpPageGetRotationQuarter(ZPPage* page);
int zpPageSetRotation(ZPPage* page, int32_t degrees);
int zpPageRotate(ZPPage* page, int32_t degrees);
// New array (caller frees) of the absolute rotations after turning each listed page: kind 0 left,
// 1 right, 2 over.
int32_t* zpPageRangeGetRotationAngles(ZPDoc* doc, const int32_t* pages, int32_t count, int kind);
void zpPageGetRotationMatrix(ZPPage* page, ZPMatrix* out);
uint8_t zpPageGetQuarterTurns(ZPPage* page);
void zpPageSetQuadSpace(ZPPage* page, const DVKQuadSpace* space, uint8_t quarterTurns);
void zpPageClearQuadSpace(ZPPage* page);
// Fills a quad space from a media box and quarter turns.
void zpPageFillQuadSpace(DVKQuadSpace* space, const ZPRect* mediaBox, uint8_t quarterTurns);
int zpPageObjSetParent(ZPDoc* doc, ZPObj* pageValue, uint32_t parentRef);
ZPObj* zpPageFindResource(ZPPage* page, const char* category, const char* name);
ZPObj* zpPageFindResourceIn(ZPPage* page, const char* category, const char* name, ZPDict** where);
ZPDict* zpPageFindFont(ZPPage* page, const char* name);
ZPStream* zpPageFindXObject(ZPPage* page, const char* name);
// Name under which the value (or the object it refers to) is stored, or NULL.
const char* zpPageFindResourceName(ZPPage* page, const char* category, const ZPObj* value);
int zpResDictPutInCategory(ZPDict* resources, const ZPName* key, const ZPObj* value,
                           const char* category);
// The temporary resource map of a resources dictionary (tmpResMap and tmpResCounter, private
// entries of the operator kind that the writer never writes). Generated names are the category
// and a number ("XObject7"), or with a positive page key the category, the key, a hyphen and the
// number ("Font3-12"); the counter only grows.
// One node of the temporary map, newest first.
struct ZPTmpResNode {
  ZPDoc* doc;              // the document the value belongs to
  ZPObj* value;            // in the node's pool
  const char* category;    // interned name text
  ZPName* name;            // the name given to the value
  ZPTmpResNode* next;
};

// The name for the value in the category: the one already given to an equal value, else a new one
// not yet listed. The node comes from the dictionary's own pool when it has one (so that it lives as
// long as the dictionary), else from pool. NULL (with the error) when no node can be had.
ZPName* zpResDictAddTmpResource(ZPDict* resources, ZPDoc* doc, const ZPObj* value, const char* category,
                                DVKChain* pool, int32_t pageKey);
// The name already given to an equal value of the category in the map; NULL when none.
ZPName* zpResDictFindTmpResource(ZPDict* resources, const ZPObj* value, const char* category);
// The first node of the map; NULL when there is none.
ZPTmpResNode* zpResDictGetTmpMap(ZPDict* resources);
// Stores every mapped value under its name (values of other documents copied in first) and removes
// the map. 0 or the error code, the map left in place on failure.
int zpResDictTmpResFlush(ZPDict* resources);

// The temporary resource map of the page's resources (names from the page's resource-name pool):
// the name the value of the source document gets in its category, an existing one when the value
// is mapped already; NULL on failure. The Ref forms take a packed reference.
ZPName* zpPageAddTmpResource(ZPPage* page, ZPDoc* source, const ZPObj* value, const char* category);
const char* zpPageAddTmpResourceRef(ZPPage* page, ZPDoc* source, uint32_t ref, const char* category);
// The name already given in the map, or NULL.
ZPName* zpPageFindTmpResource(ZPPage* page, const ZPObj* value, const char* category);
ZPName* zpPageFindTmpResourceRef(ZPPage* page, uint32_t ref, const char* category);
// Stores every mapped value under its name in the page's resources (values of other documents
// copied in), removes the map and stores the resources as the page's /Resources. 0 or the error.
int zpPageFlushTmpResources(ZPPage* page);
// The same for the resources of a page dictionary without a record (zpPageDictSettle's).
int zpPageDictFlushTmpResources(ZPDict* dict, ZPDict* resources);
// A name "CATEGORY%d" for the value in the temporary map of a resources dictionary; NULL on failure.
ZPName* zpResDictAddTmpResourcePlain(ZPDict* resources, ZPDoc* source, const ZPObj* value, const char* category,
                                     DVKChain* pool);
// The name under which this page can use the resource of a category (ColorSpace, Shading,
// Pattern ...) defined as name in the defining dictionary (NULL: the page's resources): the name
// that the page or an open form already has for the value, or the value's own name when it was
// defined in a dictionary in scope here. NULL with DVK_ERR_NO_SUCH_OBJECT "Missing colourSpace
// resource '%s'" (function names the caller in the error) when the defining resources lack it. A
// value defined in resources out of scope here gets a name in the temporary resource map (with
// pattern set in the innermost open form's, else the page's).
ZPName* zpPageResolveResourceName(ZPPage* page, const char* category, ZPName* name, ZPDict* defining,
                                  const char* function, bool pattern);
int zpPageCanTranslate(ZPPage* page);

int zpPageHasParaStyles(ZPPage* page);
